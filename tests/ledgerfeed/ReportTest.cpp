// The transit report: its pages as a PDF document, read back with the poppler tools.
#include "TransitoFixture.h"

#include "ledgerfeed/UQRStampaCoge.h"
#include "platform/Regional.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

using namespace transitotest;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pageText(const QString &pdf, int page)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                            QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}

// On SQLite only: the report's layout; its rows come from the data module, whose cases run
// on both backends.
class TransitoReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::set(QDateTime(today, QTime(9, 41, 7)));
        freshArchive();
        header();
    }
    void TearDown() override { platform::Clock::reset(); }

    TDmTransitoCoge dm;
};

TEST_F(TransitoReport, PdfHasTitleHeadingsOnEveryPageRunningCountAndTotalsOnce)
{
    // 40 lines: 16 on the first page (under the title), 17 on the next, 7 and the totals
    // on the last. Entries alternate in sign, so the totals add signed values.
    double entrate = 0, uscite = 0, varie = 0;
    for (int i = 1; i <= 40; ++i) {
        const double e = (i % 4 == 0 ? -1 : 1) * (1000.0 + i * 10.25);
        const double u = i * 1.5;
        const double v = i % 5 == 0 ? 2.5 : 0.0;
        entrate += e;
        uscite += u;
        varie += v;
        coge(1 + (i > 20), 5000 + i, QDate(2026, 3, 1 + i % 9), 1,
             {{"ImportoEntrata", e}, {"ImportoUscita", u}, {"Varie", v}});
    }
    ASSERT_TRUE(dm.ApriSelezione(QDate(2026, 3, 1), QDate(2026, 3, 31)));
    TQRStampaCoge report(dm);
    report.setReportTitle(TitoloStampaCoge(QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026")));
    const QString pdf = QDir(home()).absoluteFilePath(QStringLiteral("stampa.pdf"));
    ASSERT_EQ(report.SalvaPdf(pdf), 3);
    EXPECT_EQ(QFileInfo(pdf).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const QString title = QStringLiteral("Registrazioni di Contabilità di Agenzia Generale effettuate dal 01/03/2026 al 31/03/2026");
    // "Prg.  Cs.  N. Reg. ..." : the detail lines start with the running count.
    static const QRegularExpression detail(QStringLiteral("^\\s*(\\d+)\\s+([129])\\s+(50\\d\\d)\\s"),
                                           QRegularExpression::MultilineOption);
    int expected = 0;
    for (int page = 1; page <= 3; ++page) {
        const QString text = pageText(pdf, page);
        ASSERT_FALSE(text.isEmpty()) << "pdftotext could not read page " << page;
        EXPECT_EQ(text.count(title), page == 1 ? 1 : 0) << page;
        EXPECT_EQ(text.contains(QStringLiteral("Data/Ora: 20/03/2026 09:41:07")), page == 1) << page;
        EXPECT_EQ(text.contains(QStringLiteral("Pag. n. 1")), page == 1) << page;
        EXPECT_FALSE(text.contains(QStringLiteral("Pag. n. 2")));
        for (const char *heading : {"Descrizione causale", "Descrizione aggiuntiva", "Importo Varie", "Data Doc."})
            EXPECT_TRUE(text.contains(QString::fromLatin1(heading))) << heading << " on page " << page;
        int onPage = 0;
        for (auto it = detail.globalMatch(text); it.hasNext(); ++onPage) {
            const auto m = it.next();
            ++expected;
            EXPECT_EQ(m.captured(1).toInt(), expected) << "page " << page;
        }
        EXPECT_EQ(onPage, page == 1 ? 16 : page == 2 ? 17 : 7);
        EXPECT_EQ(text.contains(QStringLiteral("Totale Entrate")), page == 3) << page;
        if (page == 3) {
            const platform::Regional &reg = platform::Regional::current();
            static const QRegularExpression spaces(QStringLiteral("\\s+"));
            const QString flat = QString(text).replace(spaces, QStringLiteral(" "));
            EXPECT_TRUE(flat.contains(QStringLiteral("Totale Entrate ") + reg.formatFloat(QStringLiteral("#,##0.00"), entrate)))
                << flat.toStdString();
            EXPECT_TRUE(flat.contains(reg.formatFloat(QStringLiteral("#,##0.00"), uscite)));
            EXPECT_TRUE(flat.contains(QStringLiteral("Totale Varie ") + reg.formatFloat(QStringLiteral("#,##0.00"), varie)));
        }
    }
    EXPECT_EQ(expected, 40);
    EXPECT_LT(entrate, 41000.0); // the negative entries did count

    // The pages as pictures: A4 landscape, and the boxes drawn down the left edge of the
    // band area (10 mm) through the detail lines of the first page.
    const QString prefix = QDir(home()).absoluteFilePath(QStringLiteral("pagina"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf, prefix});
    for (int page = 1; page <= 3; ++page) {
        const QImage img(prefix + QStringLiteral("-%1.png").arg(page));
        ASSERT_FALSE(img.isNull()) << page;
        EXPECT_NEAR(img.width(), 297 / 25.4 * 100, 2);
        EXPECT_NEAR(img.height(), 210 / 25.4 * 100, 2);
    }
    const QImage first(prefix + QStringLiteral("-1.png"));
    const double dpm = 100 / 25.4;
    for (double mm = 45; mm < 180; mm += 15) {
        int darkest = 255;
        for (int x = int(9 * dpm); x <= int(11 * dpm); ++x)
            darkest = std::min(darkest, qGray(first.pixel(x, int(mm * dpm))));
        EXPECT_LT(darkest, 160) << "no frame at " << mm << " mm";
    }
}

TEST_F(TransitoReport, EmptyDocumentFieldsPrintEmptyCells)
{
    coge(1, 1, QDate(2026, 3, 2), 1, {{"NumeroDocumento", ""}, {"DataDocumento", QVariant()}, {"ImportoEntrata", -5.5}});
    coge(1, 2, QDate(2026, 3, 2), 1);
    ASSERT_TRUE(dm.ApriSelezione(QDate(2026, 3, 1), QDate(2026, 3, 31)));
    TQRStampaCoge report(dm);
    report.setReportTitle(QStringLiteral("Prova"));
    report.QuickRep1.prepare();
    ASSERT_EQ(report.QuickRep1.pageCount(), 1);
    const QStringList texts = report.QuickRep1.pageTexts(1);
    // Title band (3 texts), headings (18), then two details of 18 values each.
    const int firstDetail = 3 + 18;
    ASSERT_GE(texts.size(), firstDetail + 36);
    const QStringList one = texts.mid(firstDetail, 18);
    EXPECT_EQ(one.at(0), QStringLiteral("1"));
    EXPECT_EQ(one.at(10), QStringLiteral("-5,50"));    // Importo Entrata, signed
    EXPECT_EQ(one.at(14), QString());                   // N. Doc
    EXPECT_EQ(one.at(16), QString());                   // Data Doc.
    const QStringList two = texts.mid(firstDetail + 18, 18);
    EXPECT_EQ(two.at(0), QStringLiteral("2"));
    EXPECT_EQ(two.at(16), QStringLiteral("02/03/2026"));
    EXPECT_EQ(texts.mid(firstDetail + 36).value(1), QStringLiteral("94,50")); // Totale Entrate
}

// A count of five digits stays inside its "Prg." box, printed smaller as the headings are:
// its first digit neither crosses the frame nor goes missing.
TEST_F(TransitoReport, TheRunningCountOfTenThousandAndMoreStaysInItsBox)
{
    sql(QStringLiteral(
        "INSERT INTO Coge (Cassa, NumeroRegistrazione, DataRegistrazione, Riga, Conto, Causale, ImportoEntrata, "
        "ImportoUscita, Varie, Flag) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "SELECT 1, 50000 + i, '2026-03-02', 1, '10100001', 'INC', 1.0, 0.0, 0.0, 0 FROM n"));
    ASSERT_TRUE(dm.ApriSelezione(QDate(2026, 3, 1), QDate(2026, 3, 31)));
    TQRStampaCoge report(dm);
    report.setReportTitle(QStringLiteral("Prova"));
    report.QuickRep1.prepare();
    const int ultima = report.QuickRep1.pageCount();
    ASSERT_TRUE(report.QuickRep1.pageTexts(ultima).contains(QStringLiteral("10000")));

    // The last page alone, as the printer gets it, and where its words stand.
    const QString pdf = QDir(home()).absoluteFilePath(QStringLiteral("ultima.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageLayout(report.QuickRep1.pageLayout());
        QPainter painter(&writer);
        report.QuickRep1.paintPage(painter, ultima);
    }
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_FALSE(html.isEmpty());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">(\\d+)</word>"));
    const double mm = 72 / 25.4;
    bool trovata = false;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3) != QStringLiteral("10000") && m.captured(3) != QStringLiteral("9999"))
            continue;
        trovata = trovata || m.captured(3) == QStringLiteral("10000");
        // The box: from the band's left frame (10 mm) to its first line (10 + 6.6 mm).
        EXPECT_GE(m.captured(1).toDouble(), 10 * mm) << m.captured(3).toStdString();
        EXPECT_LE(m.captured(2).toDouble(), (10 + 6.6) * mm) << m.captured(3).toStdString();
    }
    EXPECT_TRUE(trovata) << html.left(2000).toStdString();
}

} // namespace
