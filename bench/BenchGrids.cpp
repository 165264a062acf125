// Painting the viewer's grids over a million registrations: the records grid of the
// registrations and a panel grid of nine panels, both on Movimenti in IdxRilevo order.
// Painting and reading the rows shown at the first, middle and last records show whether
// anything grows with the position (painting also follows the text drawn: registration
// numbers have one digit at the start and six at the end). A page-down through a thousand
// pages is set against the engine alone moving its cursor over the same rows and reading
// the same fields: the page moves with the grid reading what it shows, and the same with
// each page painted.
#include "LargeArchive.h"
#include "Timing.h"

#include "shared/controls/DBCtrls.h"
#include "shared/controls/DBGrids.h"
#include "shared/controls/EditNew.h"
#include "shared/controls/Swdbcgrids.h"
#include "store/DataSource.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/agency/Process.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <cstdio>

namespace {

using bench::median;
using bench::seconds;

const QStringList kShown = {QStringLiteral("Cassa"), QStringLiteral("DataRegistrazione"),
                            QStringLiteral("NumeroRegistrazione"), QStringLiteral("DescrizioneOperazione"),
                            QStringLiteral("CausaleMastrino"), QStringLiteral("TotaleOperazione")};

void openMovimenti(store::Table &t, const QString &name)
{
    t.setObjectName(name);
    t.setDatabaseName(QStringLiteral("Bench"));
    t.setTableName(QStringLiteral("Movimenti.db"));
    t.setIndexName(QStringLiteral("IdxRilevo"));
    t.open();
}

// The engine alone: the cursor moves over `count` rows from `recNo` and the fields a
// grid shows are read as the grid would show them.
void engineRead(store::Table &t, int recNo, int count)
{
    t.setRecNo(recNo);
    for (int i = 0; i < count && !t.eof(); ++i) {
        for (const QString &f : kShown)
            (void)fieldDisplayText(t.fieldByName(f));
        if (i + 1 < count)
            t.next();
    }
}

struct Figures {
    double atStart = 0, atMiddle = 0, atEnd = 0;
    double readStart = 0, readMiddle = 0, readEnd = 0;
    double moves = 0, painted = 0, engine = 0;
};

// What a grid does for a page: `paint` paints what shows the rows (and reads them),
// `read` reads what the grid shows of them without painting, `pageDown` moves a page
// and `top` tells the row index on the first place.
struct GridDriver {
    std::function<void()> paint;
    std::function<void()> read;
    std::function<void()> pageDown;
    std::function<int()> top;
    int rows = 0; // rows a page shows
};

Figures measure(const GridDriver &g, store::Table &shown, store::Table &reference, int pages, int repeat)
{
    const int count = shown.recordCount();
    Figures f;
    double *at[3] = {&f.atStart, &f.atMiddle, &f.atEnd};
    double *readAt[3] = {&f.readStart, &f.readMiddle, &f.readEnd};
    const int where[3] = {1, count / 2, count - 1};
    // The three places take turns, so that a busy moment of the machine falls on all.
    std::vector<double> runs[3], reads[3];
    for (int r = 0; r < repeat * 3; ++r)
        for (int k = 0; k < 3; ++k) {
            shown.setRecNo(where[k]);
            g.paint();
            runs[k].push_back(seconds([&] {
                                  for (int i = 0; i < 10; ++i)
                                      g.paint();
                              })
                              / 10);
            reads[k].push_back(seconds([&] {
                                   for (int i = 0; i < 50; ++i)
                                       g.read();
                               })
                               / 50);
        }
    for (int k = 0; k < 3; ++k) {
        *at[k] = median(runs[k]);
        *readAt[k] = median(reads[k]);
    }

    std::vector<double> moveRuns, paintRuns, engineRuns;
    for (int r = 0; r < repeat; ++r) {
        std::vector<int> tops;
        shown.first();
        moveRuns.push_back(seconds([&] {
            for (int p = 0; p < pages; ++p) {
                g.pageDown();
                g.read();
                tops.push_back(g.top());
            }
        }));
        shown.first();
        paintRuns.push_back(seconds([&] {
            for (int p = 0; p < pages; ++p) {
                g.pageDown();
                g.paint();
            }
        }));
        engineRuns.push_back(seconds([&] {
            for (int t : tops)
                engineRead(reference, t + 1, g.rows);
        }));
    }
    f.moves = median(moveRuns);
    f.painted = median(paintRuns);
    f.engine = median(engineRuns);
    return f;
}

bool report(const char *what, const Figures &f, int pages)
{
    std::printf("%s: painting at record 1 %.3f ms, at the middle %.3f ms, at the end %.3f ms; end/start ratio %.2f\n",
                what, f.atStart * 1e3, f.atMiddle * 1e3, f.atEnd * 1e3, f.atEnd / f.atStart);
    std::printf("%s: reading the rows shown at record 1 %.3f ms, at the middle %.3f ms, at the end %.3f ms; "
                "end/start ratio %.2f\n",
                what, f.readStart * 1e3, f.readMiddle * 1e3, f.readEnd * 1e3, f.readEnd / f.readStart);
    std::printf("%s: %d page moves, reading the rows shown, %.1f ms; the engine alone reading them %.1f ms; ratio %.2f\n",
                what, pages, f.moves * 1e3, f.engine * 1e3, f.moves / f.engine);
    std::printf("%s: %d page moves, each painted, %.1f ms; ratio to the engine alone %.2f (the text drawn)\n", what,
                pages, f.painted * 1e3, f.painted / f.engine);
    return f.atEnd / f.atStart <= 1.2 && f.moves / f.engine <= 2.0;
}

QFont arial(int px, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    store::setUpProcess();
    const bench::Options options = bench::parseOptions(app.arguments(), 3, {{QStringLiteral("pages"), 1000}});
    const int pages = options.counts.value(QStringLiteral("pages"));
    const int repeat = options.repeat;
    const QString path = options.archive;
    bench::prepareLargeArchive(path, options.registrations, options.regenerate);
    store::Session::instance().addAlias(QStringLiteral("Bench"), QStringLiteral("sqlite:") + path);

    store::Table movimenti, reference;
    openMovimenti(movimenti, QStringLiteral("TbMovimenti"));
    openMovimenti(reference, QStringLiteral("Reference"));
    store::DataSource ds(&movimenti);

    // The registrations' grid of the viewer's first page.
    TDBGrid grid;
    grid.resize(783, 325);
    grid.setDataSource(&ds);
    grid.setReadOnly(true);
    grid.setOptions(grid.Options() | TDBGrid::dgRowSelect);
    grid.setColor(QColor(192, 192, 192));
    grid.setFont(arial(13));
    grid.setFontColor(QColor(0, 0, 128));
    grid.setFixedColor(QColor(0x20, 0x8E, 0xB9));
    grid.setTitleFont(arial(13, true));
    grid.setTitleFontColor(QColor(255, 255, 0));
    for (const QString &f : kShown)
        grid.AddColumn(f);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        return 2;
    grid.setFocus();
    // Every line on screen is read, the partly shown one included.
    const int gridRows = (grid.viewport()->height() - grid.TitleHeight() + grid.DefaultRowHeight())
                         / (grid.DefaultRowHeight() + 1);
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QImage rowsCanvas(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    GridDriver records;
    records.rows = gridRows;
    records.paint = [&] { grid.viewport()->render(&rowsCanvas); };
    records.read = [&] {
        for (int line = 0; line < gridRows; ++line)
            (void)grid.LineTexts(line);
    };
    records.pageDown = [&] { QApplication::sendEvent(&grid, &pageDown); };
    records.top = [&] { return grid.TopRow(); };
    const Figures recordFigures = measure(records, movimenti, reference, pages, repeat);
    grid.hide();
    grid.setDataSource(nullptr);

    // A panel grid of nine panels, each with the registration's fields.
    TSWDBCtrlGrid panels;
    panels.setRowCount(9);
    panels.resize(779, 261);
    panels.setDataSource(&ds);
    panels.setAllowInsert(false);
    panels.setAllowDelete(false);
    int x = 4;
    for (const QString &f : kShown) {
        QWidget *w;
        if (f == u"DataRegistrazione") {
            auto *e = new TDBDateEdit(panels.Panel());
            e->setDataSource(&ds);
            e->setDataField(f);
            w = e;
        } else {
            auto *e = new TDBEditN(panels.Panel());
            e->setDataSource(&ds);
            e->setDataField(f);
            e->setReadOnly(true);
            w = e;
        }
        const int width = f == u"DescrizioneOperazione" ? 240 : 90;
        w->setGeometry(x, 4, width, 21);
        x += width + 16;
        auto *label = new QLabel(QStringLiteral("€"), panels.Panel());
        label->move(x - 12, 7);
    }
    panels.show();
    if (!QTest::qWaitForWindowExposed(&panels))
        return 2;
    // The panels, without the scroll bar beside them.
    const QRegion panelArea(QRect(0, 0, panels.PanelWidth(), panels.PanelHeight() * panels.RowCount()));
    QImage panelCanvas(panels.size(), QImage::Format_ARGB32_Premultiplied);
    GridDriver panelDriver;
    panelDriver.rows = panels.PanelCount();
    panelDriver.paint = [&] { panels.render(&panelCanvas, QPoint(), panelArea); };
    panelDriver.top = [&] { return movimenti.recNo() - 1 - panels.PanelIndex(); };
    panelDriver.pageDown = [&] { panels.DoKey(TSWDBCtrlGrid::gkPageDown); };
    // What a painted panel reads: its record, the fields its controls show.
    panelDriver.read = [&] {
        const int top = panelDriver.top();
        for (int place = 0; place < panels.PanelCount(); ++place)
            if (place != panels.PanelIndex())
                movimenti.readRecord(top + place + 1, [&] {
                    for (const QString &f : kShown)
                        (void)fieldDisplayText(movimenti.fieldByName(f));
                });
    };
    const Figures panelFigures = measure(panelDriver, movimenti, reference, pages, repeat);

    std::printf("%d registrations; records grid %d rows on screen, panel grid %d panels\n",
                movimenti.recordCount(), gridRows, panels.PanelCount());
    const bool ok = report("records grid", recordFigures, pages) & report("panel grid", panelFigures, pages);
    std::printf("goal (painting end/start at most 1.2, page moves at most 2 times the engine alone): %s\n",
                ok ? "met" : "NOT met");
    return 0;
}
