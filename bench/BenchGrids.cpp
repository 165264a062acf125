// Painting the viewer's grids over a million registrations: the records grid of the
// registrations and a panel grid of nine panels, both on Movimenti in IdxRilevo order.
// Painting and reading the rows shown at the first, middle and last records show whether
// anything grows with the position (painting also follows the text drawn: registration
// numbers have one digit at the start and six at the end). A page-down through a thousand
// pages is set against the engine alone moving its cursor over the same rows and reading
// the same fields: the page moves with the grid reading what it shows, and the same with
// each page painted. The painted pages are also set against Qt's own QTableView over a
// model of the same rows, columns, fonts and size, what a Qt program would use instead.
#include "LargeArchive.h"
#include "Timing.h"

#include "shared/Stile.h"
#include "shared/controls/DBCtrls.h"
#include "shared/controls/DBGrids.h"
#include "shared/controls/EditNew.h"
#include "shared/controls/Swdbcgrids.h"
#include "store/DataSource.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/agency/Process.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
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
    const char *name = "";
    QWidget *widget = nullptr;      // takes the focus for its turn, as a grid paged by the user
    std::function<int()> count;     // rows shown
    std::function<void(int)> go;    // makes a row (1-based) current
    std::function<void()> paint;
    std::function<void()> read;
    std::function<void()> pageDown;
    std::function<int()> top;
    int rows = 0; // rows a page shows
    Figures figures;
};

// Painting and reading the rows shown at the first, middle and last records.
void measurePlaces(GridDriver &g, int repeat)
{
    g.widget->setFocus();
    const int count = g.count();
    Figures &f = g.figures;
    double *at[3] = {&f.atStart, &f.atMiddle, &f.atEnd};
    double *readAt[3] = {&f.readStart, &f.readMiddle, &f.readEnd};
    const int where[3] = {1, count / 2, count - 1};
    // The three places take turns, so that a busy moment of the machine falls on all.
    std::vector<double> runs[3], reads[3];
    for (int r = 0; r < repeat * 10; ++r)
        for (int k = 0; k < 3; ++k) {
            g.go(where[k]);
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
}

// The page moves of every grid, the grids taking turns at each repetition so that a busy
// moment of the machine falls on all of them and their ratios hold.
void measurePages(std::vector<GridDriver *> grids, store::Table &reference, int pages, int repeat)
{
    std::vector<std::vector<double>> moveRuns(grids.size()), paintRuns(grids.size()), engineRuns(grids.size());
    for (int r = 0; r < repeat; ++r)
        for (size_t k = 0; k < grids.size(); ++k) {
            GridDriver &g = *grids[k];
            g.widget->setFocus();
            std::vector<int> tops;
            g.go(1);
            moveRuns[k].push_back(seconds([&] {
                for (int p = 0; p < pages; ++p) {
                    g.pageDown();
                    g.read();
                    tops.push_back(g.top());
                }
            }));
            g.go(1);
            paintRuns[k].push_back(seconds([&] {
                for (int p = 0; p < pages; ++p) {
                    g.pageDown();
                    g.paint();
                }
            }));
            engineRuns[k].push_back(seconds([&] {
                for (int t : tops)
                    engineRead(reference, t + 1, g.rows);
            }));
        }
    for (size_t k = 0; k < grids.size(); ++k) {
        Figures &f = grids[k]->figures;
        f.moves = median(moveRuns[k]);
        f.painted = median(paintRuns[k]);
        f.engine = median(engineRuns[k]);
    }
}

void report(const GridDriver &g, int pages)
{
    const char *what = g.name;
    const Figures &f = g.figures;
    std::printf("%s: painting at record 1 %.3f ms, at the middle %.3f ms, at the end %.3f ms; end/start ratio %.2f\n",
                what, f.atStart * 1e3, f.atMiddle * 1e3, f.atEnd * 1e3, f.atEnd / f.atStart);
    std::printf("%s: reading the rows shown at record 1 %.3f ms, at the middle %.3f ms, at the end %.3f ms; "
                "end/start ratio %.2f\n",
                what, f.readStart * 1e3, f.readMiddle * 1e3, f.readEnd * 1e3, f.readEnd / f.readStart);
    std::printf("%s: %d page moves, reading the rows shown, %.1f ms; the engine alone reading them %.1f ms; ratio %.2f\n",
                what, pages, f.moves * 1e3, f.engine * 1e3, f.moves / f.engine);
    std::printf("%s: %d page moves, each painted, %.1f ms; ratio to the engine alone %.2f (the text drawn)\n", what,
                pages, f.painted * 1e3, f.painted / f.engine);
}

// What a Qt developer would put in place of the records grid: a table model over the same
// engine table, read a row at a time as the view asks for its cells (the view paints row
// by row, so the last row read answers the other columns), for a QTableView.
class EngineModel : public QAbstractTableModel {
public:
    explicit EngineModel(store::Table &t)
        : m_table(t)
        , m_rows(t.recordCount())
    {
        for (const QString &f : kShown)
            m_fields << &t.fieldByName(f);
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_fields.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const store::Field &f = *m_fields.at(index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(fieldAlignment(f) | Qt::AlignTop);
        if (role != Qt::DisplayRole)
            return {};
        if (index.row() != m_cachedRow) {
            m_texts.clear();
            m_cachedRow = -1;
            if (!m_table.readRecord(index.row() + 1, [&] {
                    for (const store::Field *field : m_fields)
                        m_texts << fieldDisplayText(*field);
                }))
                return {};
            m_cachedRow = index.row();
        }
        return m_texts.at(index.column());
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
            return m_fields.at(section)->displayLabel();
        return {};
    }

private:
    store::Table &m_table;
    const int m_rows;
    QList<const store::Field *> m_fields;
    mutable int m_cachedRow = -1;
    mutable QStringList m_texts;
};

using suite::arial;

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

    // Each grid on a table of its own, so that all stand ready and take turns.
    store::Table movimenti, panelRows, qtRows, reference;
    openMovimenti(movimenti, QStringLiteral("TbMovimenti"));
    openMovimenti(panelRows, QStringLiteral("TbPannelli"));
    openMovimenti(qtRows, QStringLiteral("QtRows"));
    openMovimenti(reference, QStringLiteral("Reference"));
    store::DataSource ds(&movimenti);
    store::DataSource panelSource(&panelRows);
    const QColor silver(192, 192, 192), navy(0, 0, 128), titleFill(0x20, 0x8E, 0xB9), titleInk(255, 255, 0);

    // The three side by side in one window, which stays active.
    QWidget window;
    window.resize(2400, 330);
    // The registrations' grid of the viewer's first page.
    auto &grid = *new TDBGrid(&window);
    grid.resize(783, 325);
    grid.setDataSource(&ds);
    grid.setReadOnly(true);
    grid.setOptions(grid.Options() | TDBGrid::dgRowSelect);
    grid.setColor(silver);
    grid.setFont(arial(13));
    grid.setFontColor(navy);
    grid.setFixedColor(titleFill);
    grid.setTitleFont(arial(13, true));
    grid.setTitleFontColor(titleInk);
    for (const QString &f : kShown)
        grid.AddColumn(f);
    // Shown before the lines are counted: the viewport has its size then.
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        return 2;
    // Every line on screen is read, the partly shown one included.
    const int gridRows = (grid.viewport()->height() - grid.TitleHeight() + grid.DefaultRowHeight())
                         / (grid.DefaultRowHeight() + 1);
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QImage rowsCanvas(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    GridDriver records;
    records.name = "records grid";
    records.widget = &grid;
    records.rows = gridRows;
    records.count = [&] { return movimenti.recordCount(); };
    records.go = [&](int recNo) { movimenti.setRecNo(recNo); };
    records.paint = [&] { grid.viewport()->render(&rowsCanvas); };
    records.read = [&] {
        for (int line = 0; line < gridRows; ++line)
            (void)grid.LineTexts(line);
    };
    records.pageDown = [&] { QApplication::sendEvent(&grid, &pageDown); };
    records.top = [&] { return grid.TopRow(); };

    // Qt's own table view over the same rows, with the same columns, fonts, colours and
    // size, the titles as its header.
    EngineModel model(qtRows);
    auto &view = *new QTableView(&window);
    view.move(800, 0);
    view.setModel(&model);
    view.resize(grid.size());
    view.setFont(arial(13));
    view.horizontalHeader()->setFont(arial(13, true));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, silver);
    palette.setColor(QPalette::Text, navy);
    palette.setColor(QPalette::Highlight, navy);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Button, titleFill);
    palette.setColor(QPalette::ButtonText, titleInk);
    view.setPalette(palette);
    view.horizontalHeader()->setPalette(palette);
    view.verticalHeader()->setPalette(palette);
    view.horizontalHeader()->setFixedHeight(grid.TitleHeight());
    view.horizontalHeader()->setHighlightSections(false);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(grid.DefaultRowHeight() + 1);
    // No row header: the records grid's indicator column is left out, which only spares
    // the view work.
    view.verticalHeader()->hide();
    for (int c = 0; c < int(kShown.size()); ++c)
        view.setColumnWidth(c, grid.columnWidth(c) + 1);
    // The headers and the cells, without the scroll bar, as the records grid's viewport.
    view.show();
    const QRect viewArea(QPoint(), view.viewport()->geometry().bottomRight() + QPoint(1, 1));
    QImage viewCanvas(viewArea.size(), QImage::Format_ARGB32_Premultiplied);
    auto setViewRow = [&](int row) {
        view.setCurrentIndex(model.index(row, 0));
        view.scrollTo(model.index(row, 0));
    };
    GridDriver qtView;
    qtView.name = "Qt table view";
    qtView.widget = &view;
    qtView.rows = gridRows;
    qtView.count = [&] { return model.rowCount(); };
    qtView.go = [&](int recNo) {
        if (recNo == 1)
            view.scrollToTop();
        setViewRow(recNo - 1);
    };
    qtView.paint = [&] { view.render(&viewCanvas, QPoint(), QRegion(viewArea)); };
    qtView.top = [&] { return view.rowAt(0); };
    qtView.read = [&] {
        const int top = view.rowAt(0);
        for (int row = top; row < top + gridRows && row < model.rowCount(); ++row)
            for (int c = 0; c < model.columnCount(); ++c)
                (void)model.data(model.index(row, c), Qt::DisplayRole);
    };
    qtView.pageDown = [&] { QApplication::sendEvent(&view, &pageDown); };

    // A panel grid of nine panels, each with the registration's fields.
    auto &panels = *new TSWDBCtrlGrid(&window);
    panels.move(1600, 0);
    panels.setRowCount(9);
    panels.resize(779, 261);
    panels.setDataSource(&panelSource);
    panels.setAllowInsert(false);
    panels.setAllowDelete(false);
    int x = 4;
    for (const QString &f : kShown) {
        QWidget *w;
        if (f == u"DataRegistrazione") {
            auto *e = new TDBDateEdit(panels.Panel());
            e->setDataSource(&panelSource);
            e->setDataField(f);
            w = e;
        } else {
            auto *e = new TDBEditN(panels.Panel());
            e->setDataSource(&panelSource);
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
    // The panels, without the scroll bar beside them.
    const QRegion panelArea(QRect(0, 0, panels.PanelWidth(), panels.PanelHeight() * panels.RowCount()));
    QImage panelCanvas(panels.size(), QImage::Format_ARGB32_Premultiplied);
    GridDriver panelDriver;
    panelDriver.name = "panel grid";
    panelDriver.widget = &panels;
    panelDriver.rows = panels.PanelCount();
    panelDriver.count = [&] { return panelRows.recordCount(); };
    panelDriver.go = [&](int recNo) { panelRows.setRecNo(recNo); };
    panelDriver.paint = [&] { panels.render(&panelCanvas, QPoint(), panelArea); };
    panelDriver.top = [&] { return panelRows.recNo() - 1 - panels.PanelIndex(); };
    panelDriver.pageDown = [&] { panels.DoKey(TSWDBCtrlGrid::gkPageDown); };
    // What a painted panel reads: its record, the fields its controls show.
    panelDriver.read = [&] {
        const int top = panelDriver.top();
        for (int place = 0; place < panels.PanelCount(); ++place)
            if (place != panels.PanelIndex())
                panelRows.readRecord(top + place + 1, [&] {
                    for (const QString &f : kShown)
                        (void)fieldDisplayText(panelRows.fieldByName(f));
                });
    };

    for (GridDriver *g : {&records, &panelDriver, &qtView})
        measurePlaces(*g, repeat);
    measurePages({&records, &panelDriver, &qtView}, reference, pages, repeat);

    std::printf("%d registrations; records grid %d rows on screen, Qt's table view %d, panel grid %d panels\n",
                movimenti.recordCount(), gridRows, view.rowAt(view.viewport()->height() - 1) - view.rowAt(0) + 1,
                panels.PanelCount());
    for (const GridDriver *g : {&records, &panelDriver, &qtView})
        report(*g, pages);
    const Figures &r = records.figures, &pn = panelDriver.figures, &qt = qtView.figures;
    const double recordsToQt = r.painted / qt.painted, panelsToQt = pn.painted / qt.painted;
    std::printf("%d page moves, each painted: records grid %.2f times Qt's table view (goal at most 1), "
                "panel grid %.2f times (goal at most 1.5)\n",
                pages, recordsToQt, panelsToQt);
    const bool ok = r.atEnd / r.atStart <= 1.2 && pn.atEnd / pn.atStart <= 1.2 && r.moves / r.engine <= 2.0
                    && pn.moves / pn.engine <= 2.0 && recordsToQt <= 1.0 && panelsToQt <= 1.5;
    std::printf("goal (painting end/start at most 1.2, page moves at most 2 times the engine alone, painted page "
                "moves at most 1 (records) and 1.5 (panels) times Qt's table view): %s\n",
                ok ? "met" : "NOT met");
    return 0;
}
