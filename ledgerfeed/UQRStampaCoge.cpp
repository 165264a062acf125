/*
 * Builds, in the constructor, a landscape A4 report over the dataset dm.QCoge: a title band, a
 * framed column header, a framed two-row detail box for each record and a summary band with three
 * running sums. Righe passes the report's first/eof/next straight to that dataset, so each detail
 * box prints whatever record the cursor is on at that moment. Each printed field is a lambda that
 * looks its field up by name when it prints, and the name is resolved once at construction. The
 * dataset must outlive this object, because Righe and the lambdas keep references to it. Preview
 * and SalvaPdf each lay the report out again with prepare() before they show it or write it.
 */
#include "UQRStampaCoge.h"
#include "FileCoge.h"
#include "UDMTransitoCoge.h"

#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "platform/report/ReportPreview.h"
#include "shared/Stile.h"
#include "store/Field.h"
#include "store/agency/Fields.h"

namespace {

using platform::report::Band;
using platform::report::BandKind;
using platform::report::PrintContext;
using namespace store::agency;

// Number pattern shared by every amount cell and by the three totals: grouped thousands and always
// two decimals, with separators taken from the current regional settings.
const QString kImporto = QStringLiteral("#,##0.00");

// A field as a data-aware control shows it: text as it is, dates in the short format (an
// empty date as nothing), amounts in the euro format (an empty amount as nothing).
QString comeTesto(const store::Field &f)
{
    // Text columns print the field's string as it is, with no trimming or padding.
    return f.asString();
}

QString comeData(const store::Field &f)
{
    // Both an invalid date and the platform's zero date print as an empty cell rather than as a
    // date.
    const QDate d = ledgerfeed::dataDi(f);
    return !d.isValid() || d == platform::zeroDate() ? QString() : platform::Regional::current().shortDate(d);
}

QString comeImporto(const store::Field &f)
{
    // Only a null field prints empty; a stored zero still prints with two decimals.
    return f.isNull() ? QString() : platform::Regional::current().formatFloat(kImporto, f.asFloat());
}

using suite::arialPunti;

} // namespace

// The caller passes dal and al already formatted; this only concatenates them into the fixed
// sentence.
QString TitoloStampaCoge(const QString &dal, const QString &al)
{
    return QStringLiteral("Registrazioni di Contabilità di Agenzia Generale effettuate dal ") + dal
        + QStringLiteral(" al ") + al;
}

// The report walks the selection as it stands.
class TQRStampaCoge::Righe : public platform::report::DataSource {
public:
    // Holds only a reference to the dataset, so moving the report's cursor moves the caller's
    // selection too.
    explicit Righe(store::DataSet &ds) : m_ds(ds) {}
    void first() override { m_ds.first(); }
    bool eof() const override { return m_ds.eof(); }
    void next() override { m_ds.next(); }

private:
    store::DataSet &m_ds;
};

// m_righe is created in the initializer list, so it already exists when the body hands it to
// setDataSource.
TQRStampaCoge::TQRStampaCoge(TDmTransitoCoge &dm, QObject *parent)
    : QObject(parent)
    , m_righe(std::make_unique<Righe>(dm.QCoge))
{
    setObjectName(QStringLiteral("QRStampaCoge"));
    store::DataSet &q = dm.QCoge;
    platform::report::Report &r = QuickRep1;
    r.setPage(QPageSize::A4, QPageLayout::Landscape, QMarginsF(10, 10, 15, 10));
    r.setDataSource(m_righe.get());

    const QFont normale = arialPunti(10);
    const QFont grassetto = arialPunti(10, true);
    const QFont dettaglio = arialPunti(8);

    // A field of the current line in the form its column shows.
    auto colonna = [&q](Name campo, QString (*forma)(const store::Field &)) {
        // The name is converted once here; fieldByName runs at each print, so the cell follows the
        // current record.
        return [&q, nome = campo.toString(), forma](const PrintContext &) { return forma(q.fieldByName(nome)); };
    };
    auto testo = [&](Name campo) { return colonna(campo, &comeTesto); };
    auto data = [&](Name campo) { return colonna(campo, &comeData); };
    auto importo = [&](Name campo) { return colonna(campo, &comeImporto); };
    // The index is the one addSum returns; the text is built when the band prints, so it shows the
    // total accumulated up to then.
    auto somma = [&r](int indice) {
        return [&r, indice](const PrintContext &) { return platform::Regional::current().formatFloat(kImporto, r.sum(indice)); };
    };

    // Title: date and time, page number, the title.
    Band &titolo = r.addBand(BandKind::Title, 15.1);
    titolo.field(2.1, 1.6, 0,
                 [](const PrintContext &c) {
                     const platform::Regional &reg = platform::Regional::current();
                     return QStringLiteral("Data/Ora: ") + reg.shortDate(c.moment.date()) + u' '
                         + reg.formatTime(c.moment.time(), reg.timeFormat());
                 },
                 normale);
    // Right-anchored at x = 270.9, so the page number grows leftward as it gains digits.
    titolo.fieldEndingAt(270.9, 1.6, [](const PrintContext &c) { return QStringLiteral("Pag. n. ") + QString::number(c.page); },
                         normale);
    // Reads the title at print time, so a setReportTitle call made after construction still shows
    // up.
    titolo.centred(7.9, [this](const PrintContext &) {
        QString value;
        TitoloPrint(value);
        return value;
    }, arialPunti(11, true));

    // Column headings, on every page.
    Band &intestazione = r.addBand(BandKind::ColumnHeader, 13.8);
    intestazione.setFramed(true).horizontalLine(6.9);
    // Separators for the upper heading row, which has twelve columns.
    intestazione.verticalLines({6.6, 14.8, 30.7, 51.3, 61.9, 133.9, 157.7, 165.6, 192.6, 217.5, 224.9, 251.4}, 0, 6.9);
    // The lower row has no separators left of 61.9 or at 217.5, so those stretches form single
    // merged cells below the upper headings.
    intestazione.verticalLines({61.9, 133.9, 157.7, 165.6, 192.6, 224.9, 251.4}, 6.9, 13.8);
    const double alto = 1.1, basso = 7.9;
    intestazione.heading(0.5, alto, 5.6, QStringLiteral("Prg."), grassetto, Qt::AlignRight)
        .heading(8.5, alto, 6.1, QStringLiteral("Cs."), grassetto, Qt::AlignHCenter)
        .heading(16.9, alto, 13.5, QStringLiteral("N. Reg."), grassetto, Qt::AlignRight)
        .heading(32.8, alto, 18.3, QStringLiteral("Data Reg."), grassetto, Qt::AlignRight)
        .heading(52.9, alto, 8.7, QStringLiteral("Cod."), grassetto)
        .heading(63.5, alto, 69.8, QStringLiteral("Descrizione causale"), grassetto)
        .text(63.2, basso, 0, QStringLiteral("Descrizione aggiuntiva"), grassetto)
        .heading(138.1, alto, 15.9, QStringLiteral("Partita"), grassetto)
        .heading(138.1, basso, 15.9, QStringLiteral("ControPartita"), grassetto)
        .heading(159.3, alto, 5.6, QStringLiteral("D/A"), grassetto, Qt::AlignHCenter)
        .heading(168.5, alto, 22.8, QStringLiteral("Importo Entrata"), grassetto, Qt::AlignRight)
        .heading(168.3, basso, 23.0, QStringLiteral("Importo Uscita"), grassetto, Qt::AlignRight)
        .heading(193.9, alto, 22.8, QStringLiteral("Importo Varie"), grassetto, Qt::AlignRight)
        .heading(218.8, alto, 5.6, QStringLiteral("A/S"), grassetto, Qt::AlignHCenter)
        .heading(226.7, alto, 24.1, QStringLiteral("N. Doc"), grassetto)
        .heading(226.7, basso, 24.1, QStringLiteral("N. Rif."), grassetto)
        .heading(252.4, alto, 19.3, QStringLiteral("Data Doc."), grassetto)
        .text(258.8, basso, 0, QStringLiteral("Anno"), grassetto);

    // One box for each line: two lines of values.
    Band &riga = r.addBand(BandKind::Detail, 9.8);
    riga.setFramed(true);
    riga.verticalLines({6.6, 14.8, 30.7, 51.3, 61.9, 133.9, 157.7, 165.6, 192.1, 217.0, 224.9, 251.4}, 0, 9.8);
    // Vertical offsets of the box's upper and lower value rows within its 9.8-high band.
    const double su = 1.1, giu = 5.3;
    // The count is printed smaller once it outgrows its box (from 10,000 on), as the
    // headings are.
    riga.fittedField(0.5, su, 5.6, [](const PrintContext &c) { return QString::number(c.detailCount); }, dettaglio,
                     Qt::AlignRight)
        .field(8.5, su, 6.1, testo(kCassa), dettaglio, Qt::AlignHCenter)
        .field(16.9, su, 13.5, testo(kNumeroRegistrazione), dettaglio, Qt::AlignRight)
        .field(32.8, su, 18.3, data(kDataRegistrazione), dettaglio, Qt::AlignRight)
        .field(52.9, su, 8.7, testo(kCausale), dettaglio)
        .field(63.5, su, 69.8, testo(kDescrizioneCausale), dettaglio)
        .field(63.2, giu, 0, testo(kDescrizioneAggiuntiva), dettaglio)
        .field(138.1, su, 15.9, testo(kConto), dettaglio)
        .field(138.1, giu, 15.9, testo(kContropartita), dettaglio)
        .field(159.3, 1.6, 5.6, testo(kDaAvConto), dettaglio, Qt::AlignHCenter)
        .field(168.5, su, 22.8, importo(kImportoEntrata), dettaglio, Qt::AlignRight)
        .field(168.3, giu, 23.0, importo(kImportoUscita), dettaglio, Qt::AlignRight)
        .field(193.9, su, 22.8, importo(kVarie), dettaglio, Qt::AlignRight)
        .field(218.8, su, 5.6, testo(kAbbuono), dettaglio, Qt::AlignHCenter)
        .field(226.7, su, 24.1, testo(kNumeroDocumento), dettaglio)
        .field(226.7, giu, 24.1, testo(kRiferimento), dettaglio)
        .field(252.4, su, 19.3, data(kDataDocumento), dettaglio)
        .field(258.8, 4.8, 0, testo(kAnno), dettaglio);

    // The totals, once after the last line.
    auto valore = [&q](Name campo) {
        // Returns the raw float of the current record; the report adds it once per detail line.
        return [&q, nome = campo.toString()] { return q.fieldByName(nome).asFloat(); };
    };
    // Each addSum registers one accumulator, and the index it returns is what somma reads back in
    // the summary band.
    const int entrate = r.addSum(valore(kImportoEntrata));
    const int uscite = r.addSum(valore(kImportoUscita));
    const int varie = r.addSum(valore(kVarie));
    Band &totali = r.addBand(BandKind::Summary, 13.2);
    totali.setFramed(true);
    // The Entrate and Uscite totals are right-anchored near the right edge of the amount columns,
    // while Varie starts at 221.5 and grows rightward.
    totali.text(134.7, 1.6, 0, QStringLiteral("Totale Entrate"), grassetto)
        .fieldEndingAt(191.9, 1.6, somma(entrate), grassetto)
        .text(134.7, 6.9, 0, QStringLiteral("Totale Uscite "), grassetto)
        .fieldEndingAt(192.1, 6.9, somma(uscite), grassetto)
        .text(199.2, 1.6, 0, QStringLiteral("Totale Varie"), grassetto)
        .field(221.5, 1.6, 0, somma(varie), grassetto);
}

TQRStampaCoge::~TQRStampaCoge() = default;

// Fills value from the report's own title, and the title band prints that value.
void TQRStampaCoge::TitoloPrint(QString &value) const
{
    value = QuickRep1.title();
}

void TQRStampaCoge::Preview(QWidget *parent)
{
    // The pages are laid out again before every preview, so data or a title changed since the last
    // run is picked up.
    QuickRep1.prepare();
    platform::report::ReportPreview anteprima(QuickRep1, parent);
    // The name offered when the user saves from the preview.
    anteprima.setPdfName(QStringLiteral("StampaCoge.pdf"));
    platform::Dialogs::execModal(anteprima);
}

int TQRStampaCoge::SalvaPdf(const QString &file)
{
    // The layout runs here as well, so SalvaPdf does not depend on Preview having run first.
    QuickRep1.prepare();
    QuickRep1.writePdfFile(file);
    // The page count of the layout just written, as the caller's return value.
    return QuickRep1.pageCount();
}
