// The band-report layer: page layout, running count, sums, and what reaches the paper.
#include "common/TestSupport.h"

#include "platform/Dialogs.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// Records 1..n.
class Numbers : public DataSource {
public:
    explicit Numbers(int n) : m_n(n) {}
    void first() override { m_i = 1; }
    bool eof() const override { return m_i > m_n; }
    void next() override { ++m_i; }
    int value() const { return m_i; }

private:
    int m_n;
    int m_i = 1;
};

QFont font(double points)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    return f;
}

// A4 portrait, 10 mm margins (277 mm of bands): title 20, header 10, details 10,
// summary 15.
struct Layout {
    Numbers numbers;
    Report report;
    explicit Layout(int n)
        : numbers(n)
    {
        report.setPage(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
        report.setDataSource(&numbers);
        report.setTitle(QStringLiteral("Prova"));
        report.addBand(BandKind::Title, 20).centred(5, [](const PrintContext &c) { return c.report.title(); }, font(11));
        report.addBand(BandKind::ColumnHeader, 10)
            .setFramed(true)
            .field(0, 1, 0, [](const PrintContext &c) { return QStringLiteral("pagina %1").arg(c.page); }, font(10));
        const int sum = report.addSum([this] { return double(numbers.value()); });
        report.addBand(BandKind::Detail, 10)
            .setFramed(true)
            .field(0, 1, 20, [](const PrintContext &c) { return QStringLiteral("#%1").arg(c.detailCount); }, font(8))
            .field(30, 1, 20, [this](const PrintContext &) { return QString::number(numbers.value()); }, font(8));
        report.addBand(BandKind::Summary, 15)
            .fieldEndingAt(150, 2, [this, sum](const PrintContext &) { return QStringLiteral("totale %1").arg(report.sum(sum)); },
                           font(10));
        report.prepare();
    }
    QStringList page(int p) const { return report.pageTexts(p); }
};

TEST(ReportLayout, TitleOnceHeadersOnEveryPageRunningCountAndSummaryOnce)
{
    // 24 details under the title and the header, 26 on the next pages.
    Layout l(30);
    ASSERT_EQ(l.report.pageCount(), 2);
    EXPECT_DOUBLE_EQ(l.report.bandWidth(), 190.0);
    const QStringList one = l.page(1);
    EXPECT_EQ(one.mid(0, 2), (QStringList{"Prova", "pagina 1"}));
    EXPECT_EQ(one.size(), 2 + 24 * 2);
    EXPECT_EQ(one.at(2 + 23 * 2), QStringLiteral("#24"));
    const QStringList two = l.page(2);
    EXPECT_EQ(two.first(), QStringLiteral("pagina 2"));
    EXPECT_EQ(two.at(1), QStringLiteral("#25")); // the count goes on across pages
    EXPECT_EQ(two.at(2), QStringLiteral("25"));
    EXPECT_EQ(two.last(), QStringLiteral("totale 465"));
    EXPECT_EQ(two.size(), 1 + 6 * 2 + 1);
}

TEST(ReportLayout, SummaryThatDoesNotFitGoesToAPageWithItsHeader)
{
    Layout l(50); // 24 + 26 details fill two pages exactly
    ASSERT_EQ(l.report.pageCount(), 3);
    EXPECT_EQ(l.page(3), (QStringList{"pagina 3", "totale 1275"}));
    // Laid out again, the same pages.
    l.report.prepare();
    EXPECT_EQ(l.report.pageCount(), 3);
    EXPECT_EQ(l.page(2).at(1), QStringLiteral("#25"));
}

TEST(ReportLayout, EmptySourcePrintsNothing)
{
    Layout l(0);
    EXPECT_EQ(l.report.pageCount(), 0);
    EXPECT_TRUE(l.page(1).isEmpty());
}

TEST(ReportPaint, FramesAndTextsStayInTheirPlaces)
{
    Numbers n(1);
    Report r;
    r.setPage(QPageSize::A5, QPageLayout::Landscape, QMarginsF(10, 10, 10, 10));
    r.setDataSource(&n);
    Band &b = r.addBand(BandKind::Detail, 20);
    b.setFramed(true).verticalLines({100}, 0, 20);
    // Too long for its 20 mm: cut at its edge; as a heading it prints smaller instead.
    const QString lunga = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    b.text(5, 2, 20, lunga, font(10));
    b.heading(5, 10, 20, lunga, font(10));
    b.fieldEndingAt(180, 2, [](const PrintContext &) { return QStringLiteral("WWW"); }, font(10));
    r.prepare();
    ASSERT_EQ(r.pageCount(), 1);

    const double dpm = 8; // ~203 dpi
    QImage img(QSize(int(210 * dpm), int(148 * dpm)), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpm * 1000));
    img.setDotsPerMeterY(int(dpm * 1000));
    img.fill(Qt::white);
    QPainter p(&img);
    r.paintPage(p, 1);
    p.end();
    // Ink within a quarter of a millimetre of a point (lines are 0.2 mm wide).
    auto dark = [&](double xmm, double ymm) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (qGray(img.pixel(int(xmm * dpm) + dx, int(ymm * dpm) + dy)) < 128)
                    return true;
        return false;
    };
    auto inkBetween = [&](double x1, double x2, double y1, double y2) {
        for (int y = int(y1 * dpm); y < int(y2 * dpm); ++y)
            for (int x = int(x1 * dpm); x < int(x2 * dpm); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    // The frame: band from (10, 10), 190 wide, 20 high; the line at 100 mm from its left.
    EXPECT_TRUE(dark(10, 20));
    EXPECT_TRUE(dark(200, 20));
    EXPECT_TRUE(dark(50, 10));
    EXPECT_TRUE(dark(50, 30));
    EXPECT_TRUE(dark(110, 20));
    // Both long texts have ink inside their 20 mm and none past them.
    EXPECT_TRUE(inkBetween(15.5, 35, 12, 19));
    EXPECT_FALSE(inkBetween(35.5, 99, 11, 29));
    // The right-aligned text ends at 180 mm from the band's edge (190 on the page).
    EXPECT_TRUE(inkBetween(185, 190, 12, 17));
    EXPECT_FALSE(inkBetween(190.3, 199, 12, 17));
}

TEST(ReportPreviewWindow, NavigatesAndZoomsThePreparedPages)
{
    Layout l(60);
    ASSERT_EQ(l.report.pageCount(), 3);
    ReportPreview preview(l.report);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Anteprima di stampa - Prova"));
    EXPECT_EQ(preview.currentPage(), 1);
    // The whole page fits the room the window gives it, whatever its size.
    preview.setWindowState(Qt::WindowNoState);
    preview.resize(500, 400);
    preview.show();
    QCoreApplication::processEvents();
    const double small = preview.zoom();
    preview.resize(700, 700);
    QCoreApplication::processEvents();
    EXPECT_GT(preview.zoom(), small);
    EXPECT_LE(preview.pageImage().width(), 700);
    preview.hide();
    preview.nextPage();
    preview.nextPage();
    preview.nextPage(); // stays on the last
    EXPECT_EQ(preview.currentPage(), 3);
    preview.firstPage();
    EXPECT_EQ(preview.currentPage(), 1);
    preview.setZoomPercent(100);
    const QImage real = preview.pageImage();
    EXPECT_NEAR(real.width(), 210 / 25.4 * 96, 2);
    preview.zoomIn();
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.25);
    preview.zoomOut();
    preview.zoomOut();
    EXPECT_DOUBLE_EQ(preview.zoom(), 0.75);
    // It returns when closed.
    platform::ScriptedResponder r;
    r.onForm([](QDialog &d) { d.accept(); });
    EXPECT_EQ(platform::Dialogs::execModal(preview), int(QDialog::Accepted));
}

// Printing to a file proposes a plain file name, not the title, whose date slashes would
// make folders; the title stays the print job's name.
TEST(ReportPreviewWindow, ThePrinterDialogProposesAPlainFileName)
{
    Layout l(5);
    l.report.setTitle(QStringLiteral("Registrazioni effettuate dal 01/06/2026 al 24/06/2026"));
    ReportPreview preview(l.report);
    preview.setPdfName(QStringLiteral("StampaCoge.pdf"));
    platform::ScriptedResponder r;
    QString nome;
    r.onForm([&](QDialog &d) {
        auto &dialog = dynamic_cast<QPrintDialog &>(d);
        nome = dialog.printer()->docName();
        d.reject();
    });
    EXPECT_FALSE(preview.setupPrinter());
    EXPECT_EQ(nome, QStringLiteral("StampaCoge.pdf"));
    EXPECT_FALSE(nome.contains(u'/'));
}

// A long document is written page by page under a progress box that names the page and
// the count, the windows still painted; "Annulla" stops it and leaves the file as it was.
TEST(ReportPreviewWindow, SavingAPdfShowsItsProgressAndCanBeStopped)
{
    Layout l(600);
    ASSERT_EQ(l.report.pageCount(), 24);
    const QString file = QDir(testsupport::home()).absoluteFilePath(QStringLiteral("lungo.pdf"));
    {
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("prima");
    }
    ReportPreview preview(l.report);
    preview.show();
    auto salva = [&](bool ferma) {
        platform::ScriptedResponder r;
        r.onForm([&](QDialog &d) {
            auto &dialog = dynamic_cast<QFileDialog &>(d);
            dialog.setOption(QFileDialog::DontConfirmOverwrite); // the toolkit's own question
            dialog.selectFile(file);
            QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
        });
        QStringList visti;
        QTimer guarda;
        QObject::connect(&guarda, &QTimer::timeout, [&] {
            // The event loop runs while the pages are written.
            if (auto *box = preview.findChild<QProgressDialog *>(QStringLiteral("Avanzamento"))) {
                if (!visti.contains(box->labelText()))
                    visti << box->labelText();
                if (ferma && visti.size() > 3)
                    box->cancel();
            }
        });
        guarda.start(0);
        preview.savePdf();
        return std::make_pair(visti, r.requests().size());
    };

    const auto [fermato, messaggiFermato] = salva(true);
    ASSERT_FALSE(fermato.isEmpty());
    EXPECT_EQ(messaggiFermato, 0u);
    EXPECT_EQ(QFile(file).size(), 5); // left as it was
    EXPECT_TRUE(QFile::exists(file));

    const auto [visti, messaggi] = salva(false);
    ASSERT_FALSE(visti.isEmpty());
    EXPECT_TRUE(visti.front().startsWith(QStringLiteral("Salvataggio in PDF: pagina ")));
    EXPECT_TRUE(visti.front().endsWith(QStringLiteral(" di 24")));
    EXPECT_EQ(messaggi, 1u); // "Documento salvato in ..."
    QFile scritto(file);
    ASSERT_TRUE(scritto.open(QIODevice::ReadOnly));
    EXPECT_TRUE(scritto.read(5).startsWith("%PDF"));
}

TEST(ReportLayout, ProgressIsToldOfEveryPageAndStopsTheWriting)
{
    Layout l(60);
    QList<std::pair<int, int>> pagine;
    QBuffer tutto;
    tutto.open(QIODevice::WriteOnly);
    EXPECT_TRUE(l.report.writePdf(tutto, [&](int p, int n) {
        pagine << std::make_pair(p, n);
        return true;
    }));
    EXPECT_EQ(pagine, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    QBuffer fermato;
    fermato.open(QIODevice::WriteOnly);
    EXPECT_FALSE(l.report.writePdf(fermato, [](int p, int) { return p < 2; }));
}

} // namespace
