#include "FileCoge.h"

#include "platform/Regional.h"
#include "store/DataSet.h"
#include "store/Field.h"
#include "store/agency/Fields.h"

#include <charconv>
#include <cmath>
#include <cstring>

QString RiempiZeri(int larghezza, const QString &testo)
{
    return testo.size() >= larghezza ? testo : QString(larghezza - testo.size(), u'0') + testo;
}

QString RiempiSpazi(int larghezza, const QString &testo)
{
    return testo.size() >= larghezza ? testo : testo + QString(larghezza - testo.size(), u' ');
}

static QDate oZero(const QDate &data)
{
    return data.isValid() ? data : platform::zeroDate();
}

// The last `larghezza` decimal digits of a number, "0" in front.
static void cifre(char *&out, int valore, int larghezza)
{
    for (int i = larghezza - 1; i >= 0; --i, valore /= 10)
        out[i] = char('0' + valore % 10);
    out += larghezza;
}

static void conTrattini(char *&out, const QDate &data)
{
    // The hyphens are the record's own, whatever the regional date separator.
    int y = 0, m = 0, d = 0;
    oZero(data).getDate(&y, &m, &d);
    cifre(out, d, 2);
    *out++ = '-';
    cifre(out, m, 2);
    *out++ = '-';
    cifre(out, y, 4);
}

static void compatta(char *&out, const QDate &data)
{
    int y = 0, m = 0, d = 0;
    oZero(data).getDate(&y, &m, &d);
    cifre(out, y, 4);
    cifre(out, m, 2);
    cifre(out, d, 2);
}

QString DataConTrattini(const QDate &data)
{
    char buf[10];
    char *out = buf;
    conTrattini(out, data);
    return QString::fromLatin1(buf, out - buf);
}

QString DataCompatta(const QDate &data)
{
    char buf[8];
    char *out = buf;
    compatta(out, data);
    return QString::fromLatin1(buf, out - buf);
}

// The amount's sign and eleven characters as ImportoCoge writes them, straight into `out`;
// false when it does not fit them (a million amounts are written in a run, and going
// through the regional picture and its texts for each costs more than reading them).
// The rounding is the regional format's: half away from zero on the amount's 18
// significant decimal digits.
static bool importoInByte(char *out, double valore, char separatore)
{
    if (valore == 0.0) {
        std::memcpy(out, "+00000000,00", 12);
        return true;
    }
    if (!std::isfinite(valore))
        return false;
    char buf[64];
    const auto scritto = std::to_chars(buf, buf + sizeof buf, std::fabs(valore), std::chars_format::scientific, 17);
    // "d.ddddddddddddddddde+XX": 18 digits, the value being 0.d1d2... x 10^esponente.
    char digits[18];
    int n = 0;
    const char *p = buf;
    for (; p < scritto.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < 18)
            digits[n++] = *p;
    int esponente = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), scritto.ptr, esponente);
    esponente += 1;
    // Cents: the digits down to the hundredths, rounded on the next one.
    const int tieni = esponente + 2;
    if (tieni > 12)
        return false; // nine or more digits before the comma
    quint64 centesimi = 0;
    for (int i = 0; i < tieni && i < n; ++i)
        centesimi = centesimi * 10 + quint64(digits[i] - '0');
    for (int i = n; i < tieni; ++i)
        centesimi *= 10;
    if (tieni >= 0 && tieni < n && digits[tieni] >= '5')
        ++centesimi;
    if (centesimi >= 10000000000ULL)
        return false;
    out[0] = valore > 0 ? '+' : '-'; // a value that rounds to 0,00 keeps its sign
    char *o = out + 1;
    cifre(o, int(centesimi / 100), 8);
    *o++ = separatore;
    cifre(o, int(centesimi % 100), 2);
    return true;
}

QString ImportoCoge(double valore)
{
    const char16_t separatore = platform::Regional::current().decimalSeparator().unicode();
    char buf[12];
    if (separatore < 0x100 && importoInByte(buf, valore, char(separatore)))
        return QString::fromLatin1(buf, 12);
    const QString cifre = platform::Regional::current().formatFloat(QStringLiteral("0.00"), std::fabs(valore));
    return (valore > 0 ? QStringLiteral("+") : QStringLiteral("-")) + RiempiZeri(11, cifre);
}

QString ImportoCoge(const QVariant &valore)
{
    return ImportoCoge(valore.isNull() ? 0.0 : valore.toDouble());
}

namespace ledgerfeed {

namespace {

using namespace store::agency;

// What 0x80-0x9F hold in code page 1252 (0 where the code page has a hole).
constexpr char16_t kAlti[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char byte1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kAlti[i] != 0 && kAlti[i] == c)
            return char(0x80 + i);
    return '?';
}

const store::Field &campo(const store::DataSet &ds, store::agency::Name nome)
{
    return ds.fieldByName(nome);
}

} // namespace

QDate dataDi(const store::Field &campo)
{
    if (campo.isNull())
        return QDate();
    const QVariant v = campo.value();
    return v.typeId() == QMetaType::QDate ? v.toDate() : campo.asDate();
}

// Appends a text in code page 1252, one byte for each character.
static void append1252(QByteArray &out, const QString &testo)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(testo.constData());
    const char16_t *end = p + testo.size();
    while (p < end) {
        char32_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        out.append(byte1252(c));
    }
}

QByteArray Windows1252(const QString &testo)
{
    QByteArray out;
    out.reserve(testo.size());
    append1252(out, testo);
    return out;
}

RecordCoge::RecordCoge(const store::DataSet &s)
    : m_cassa(campo(s, kCassa))
    , m_numero(campo(s, kNumeroRegistrazione))
    , m_data(campo(s, kDataRegistrazione))
    , m_conto(campo(s, kConto))
    , m_documento(campo(s, kNumeroDocumento))
    , m_dataDocumento(campo(s, kDataDocumento))
    , m_riferimento(campo(s, kRiferimento))
    , m_anno(campo(s, kAnno))
    , m_causale(campo(s, kCausale))
    , m_daAv(campo(s, kDaAvConto))
    , m_entrata(campo(s, kImportoEntrata))
    , m_uscita(campo(s, kImportoUscita))
    , m_descrizione(campo(s, kDescrizioneCausale))
    , m_aggiuntiva(campo(s, kDescrizioneAggiuntiva))
    , m_contropartita(campo(s, kContropartita))
    , m_abbuono(campo(s, kAbbuono))
    , m_flag(campo(s, kFlag))
    , m_varie(campo(s, kVarie))
{
    // A separator outside code page 1252's Latin-1 part reads "?", as the record's encoding makes it.
    const char16_t c = platform::Regional::current().decimalSeparator().unicode();
    m_separatore = c < 0x100 ? char(c) : '?';
}

void RecordCoge::rifiuta(const store::Field &f, const QString &valore, const QString &motivo) const
{
    throw RecordRifiutato(
        QStringLiteral("Impossibile generare il file Coge: nella registrazione n. %1 del %2 della cassa %3 "
                       "il campo %4 (%5) %6.\nNessun file è stato scritto e nessuna riga è stata segnata.")
            .arg(m_numero.asString(), platform::Regional::current().shortDate(oZero(dataDi(m_data))),
                 m_cassa.asString(), f.fieldName(), valore, motivo));
}

void RecordCoge::testo(char *&out, const store::Field &f, int larghezza) const
{
    const QString t = f.asString();
    const char16_t *p = reinterpret_cast<const char16_t *>(t.constData());
    const char16_t *end = p + t.size();
    // The whole text is looked at before its length is judged: a line end is the worse fault.
    int scritti = 0;
    while (p < end) {
        char32_t c = *p++;
        if (c == u'\r' || c == u'\n')
            rifiuta(f, t.simplified(), QStringLiteral("contiene un ritorno a capo, che spezzerebbe il record"));
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        if (scritti < larghezza)
            out[scritti] = byte1252(c);
        ++scritti;
    }
    if (scritti > larghezza)
        rifiuta(f, t, QStringLiteral("supera i %1 caratteri previsti").arg(larghezza));
    std::memset(out + scritti, ' ', size_t(larghezza - scritti)); // RiempiSpazi
    out += larghezza;
}

void RecordCoge::importo(char *&out, const store::Field &f) const
{
    const double v = f.isNull() ? 0.0 : f.asFloat();
    if (!importoInByte(out, v, m_separatore))
        rifiuta(f, platform::Regional::current().formatFloat(QStringLiteral("#,##0.00"), v),
                QStringLiteral("non è inferiore a 100.000.000,00 in valore assoluto"));
    out += 12;
}

void RecordCoge::scrivi(char *r) const
{
    char *const inizio = r;
    const int cassa = m_cassa.asInteger();
    if (cassa < 0 || cassa > 9)
        rifiuta(m_cassa, m_cassa.asString(), QStringLiteral("non è di una sola cifra"));
    cifre(r, cassa, 1);
    const int numero = m_numero.asInteger();
    if (numero < 0 || numero > 99999)
        rifiuta(m_numero, m_numero.asString(), QStringLiteral("supera le 5 cifre previste"));
    cifre(r, numero, 5); // RiempiZeri to 5
    conTrattini(r, dataDi(m_data));
    testo(r, m_conto, 8);
    testo(r, m_documento, 10);
    compatta(r, dataDi(m_dataDocumento));
    testo(r, m_riferimento, 10);
    testo(r, m_anno, 4);
    testo(r, m_causale, 3);
    testo(r, m_daAv, 1);
    importo(r, m_entrata);
    importo(r, m_uscita);
    testo(r, m_descrizione, 30);
    testo(r, m_aggiuntiva, 15);
    testo(r, m_contropartita, 8);
    testo(r, m_abbuono, 1);
    const int flag = m_flag.asInteger();
    if (flag < 0 || flag > 9)
        rifiuta(m_flag, m_flag.asString(), QStringLiteral("non è di una sola cifra"));
    cifre(r, flag, 1);
    importo(r, m_varie);
    // Every field has its width, so the record is whole.
    Q_ASSERT(r - inizio == kLunghezzaRecord);
}

QByteArray RecordCoge::record() const
{
    char r[kLunghezzaRecord];
    scrivi(r);
    return QByteArray(r, kLunghezzaRecord);
}

} // namespace ledgerfeed
