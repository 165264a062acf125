/*
 * Formats and reads dates, times and numbers the way the desk's settings ask. The settings are
 * read once, by the constructor, into a single instance that current() builds on first use and
 * reload() replaces. Numbers go through a decimal form of the double, its digits and exponent.
 * formatFloat rounds that form and lays it out by a picture of 0, #, comma and point, and
 * roundDecimal rounds the same way before turning the digits back into a double.
 */
#include "Regional.h"
#include "Error.h"
#include "Settings.h"
#include "Clock.h"

#include <QRegularExpression>
#include <QStringList>

#include <charconv>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

namespace {

// The one shared instance, kept in a function-local static so it is built on first use.
std::unique_ptr<Regional> &instanceSlot()
{
    static std::unique_ptr<Regional> slot;
    return slot;
}

// Takes only the first character of the setting, so a value of ". " gives '.'; an empty or missing
// setting gives the fallback.
QChar settingChar(const char *key, QChar fallback)
{
    const QString v = Settings::value(QString::fromLatin1(key)).toString();
    return v.isEmpty() ? fallback : v.at(0);
}

// Decimal digits of |value| to 18 significant digits: value = 0.d1d2d3... x 10^exp.
struct Decimal {
    bool negative = false;
    std::string digits; // without leading zeros; empty for zero
    // 12.5 is digits "125" with exp 2; 0.05 is digits "5" with exp -1.
    int exp = 0;
};

// Zero, NaN and infinities all come back as empty digits, so they format and round as zero.
Decimal toDecimal(double value)
{
    Decimal d;
    if (value == 0.0 || !std::isfinite(value))
        return d;
    d.negative = value < 0;
    char buf[64];
    // "d.ddddddddddddddddde+XX", correctly rounded; to_chars is many times faster than
    // snprintf, which matters when a million amounts are formatted.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    std::string s(buf, written.ptr);
    const auto e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    std::string digits;
    // Keeps only the digits before the 'e', which drops the point.
    for (size_t i = 0; i < e; ++i)
        if (s[i] >= '0' && s[i] <= '9')
            digits.push_back(s[i]);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    d.digits = digits;
    // to_chars writes d.ddd x 10^e, while Decimal counts from 0.ddd, hence the +1: exponent 1 for
    // 12.5 gives exp 2.
    d.exp = exponent + 1;
    return d;
}

// Rounds half away from zero, keeping `decimals` digits after the point.
void roundAt(Decimal &d, int decimals)
{
    if (d.digits.empty())
        return;
    // keep counts the significant digits that survive. For 1.25 (digits "125", exp 1) with 1
    // decimal, keep is 2, the dropped digit is '5' and the result is "13", that is 1.3.
    const int keep = d.exp + decimals;
    // Every digit lies below half a unit of the last kept place, so the value becomes zero. 0.0009
    // at 2 decimals has exp -3, keep -1.
    if (keep < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    if (keep >= int(d.digits.size()))
        return;
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        // The carry runs through trailing 9s. 9.96 at 1 decimal: "99" rounds up to "00", then a
        // leading '1' is added and exp goes to 2, giving digits "1", which is 10.
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exp += 1;
        } else {
            d.digits[size_t(i)] += 1;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // keep 0 with a digit below 5 (0.004 at 2 decimals) leaves no digits. exp is reset so zero has
    // its one form. With keep 0 and 0.006, the insert above gives "1" with exp -1, that is 0.01.
    if (d.digits.empty())
        d.exp = 0;
}

// With digits "125" and exp 2 (12.5), position 0 gives '2', -1 gives '5', and 2 falls outside and
// gives '0'.
char digitAt(const Decimal &d, int position) // position 0 = units, 1 = tens, -1 = tenths
{
    const int index = d.exp - 1 - position;
    if (index < 0 || index >= int(d.digits.size()))
        return '0';
    return d.digits[size_t(index)];
}

// One section of a format pattern. Text before the first and after the last of 0 # . , is kept as
// prefix and suffix. Other characters between them are ignored, and so are '#'s before the point,
// since integer width comes only from requiredInt.
struct Picture {
    QString prefix, suffix;
    int requiredInt = 0;   // '0's before the point
    int requiredDec = 0;   // '0's after the point
    int optionalDec = 0;   // '#'s after the last '0' after the point
    bool thousands = false;
    bool hasPoint = false;
};

Picture parsePicture(const QString &section)
{
    Picture p;
    int first = -1, last = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no picture characters is all prefix. formatFloat then still writes the
    // integer digits after it, but no decimals.
    if (first < 0) {
        p.prefix = section;
        return p;
    }
    p.prefix = section.left(first);
    p.suffix = section.mid(last + 1);
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = section.at(i);
        if (c == u'.') {
            if (!afterPoint) {
                afterPoint = true;
                p.hasPoint = true;
            }
        } else if (c == u',') {
            // A comma anywhere before the point turns on grouping by threes; commas after the
            // point are ignored.
            if (!afterPoint)
                p.thousands = true;
        } else if (c == u'0') {
            if (afterPoint) {
                // '#'s followed by a '0' become required too: "0.#0" needs two decimals.
                p.requiredDec += 1 + p.optionalDec;
                p.optionalDec = 0;
            } else {
                ++p.requiredInt;
            }
        } else if (c == u'#') {
            if (afterPoint)
                ++p.optionalDec;
        }
    }
    return p;
}

} // namespace

// Italian is the default locale, replaced by any name in Regional/Locale. The short date format is
// checked here because parseShortDate and dateSeparator rely on its shape. A bad one throws Error
// from current() or reload(), and the Italian message names the value and the reason.
Regional::Regional()
    : m_locale(QLocale::Italian, QLocale::Italy)
{
    const QString loc = Settings::value(QStringLiteral("Regional/Locale")).toString();
    if (!loc.isEmpty())
        m_locale = QLocale(loc);
    m_shortDate = Settings::value(QStringLiteral("Regional/ShortDate"), QStringLiteral("dd/MM/yyyy")).toString();
    if (const QString why = shortDateFormatProblem(m_shortDate); !why.isEmpty())
        throw Error(QStringLiteral("Impostazione Regional/ShortDate non utilizzabile ('%1'): %2. "
                                   "Correggerla nelle impostazioni (per esempio dd/MM/yyyy).")
                        .arg(m_shortDate, why));
    m_longDate = Settings::value(QStringLiteral("Regional/LongDate"), QStringLiteral("dddd d MMMM yyyy")).toString();
    m_time = Settings::value(QStringLiteral("Regional/Time"), QStringLiteral("HH:mm:ss")).toString();
    m_decimal = settingChar("Regional/DecimalSeparator", u',');
    m_thousands = settingChar("Regional/ThousandSeparator", u'.');
}

// If the constructor throws, the slot stays empty and the next call tries again.
const Regional &Regional::current()
{
    auto &slot = instanceSlot();
    if (!slot)
        slot.reset(new Regional());
    return *slot;
}

void Regional::reload()
{
    // The new instance is built before the old one is destroyed, so a throw keeps the previous
    // settings. After a successful reload, references returned earlier by current() no longer
    // refer to a live object.
    instanceSlot().reset(new Regional());
}

// Returns an empty string when the format is usable, else the Italian reason. Letters gather into
// a part and each other character ends it. "dd/MM/yyyy" gives dd, MM, yyyy with '/'. "dd.MM-yyyy"
// fails on the second separator, and "dd//MM" fails on its empty part. Only numeric forms pass,
// matching parseShortDate, which reads digits only.
QString Regional::shortDateFormatProblem(const QString &format)
{
    if (format.trimmed().isEmpty())
        return QStringLiteral("il formato è vuoto");
    QStringList parts;
    QChar separator;
    QString run;
    for (QChar c : format) {
        if (c.isLetter()) {
            run += c;
            continue;
        }
        // A blank counts as a separator like any other sign; digits and apostrophes are refused
        // because they would not separate anything in the formatted text.
        if (c.isDigit() || c == u'\'' || (!separator.isNull() && c != separator))
            return QStringLiteral("giorno, mese e anno vanno separati da uno stesso segno");
        separator = c;
        parts << run;
        run.clear();
    }
    parts << run;
    if (parts.size() != 3)
        return QStringLiteral("servono giorno, mese e anno, separati da uno stesso segno");
    int day = 0, month = 0, year = 0;
    for (const QString &p : parts) {
        if (p == u"d" || p == u"dd")
            ++day;
        else if (p == u"M" || p == u"MM")
            ++month;
        else if (p == u"yy" || p == u"yyyy")
            ++year;
        else
            return QStringLiteral("'%1' non è un giorno (d, dd), un mese in cifre (M, MM) o un anno (yy, yyyy)").arg(p);
    }
    if (day != 1 || month != 1 || year != 1)
        return QStringLiteral("servono giorno, mese e anno, una volta ciascuno");
    return QString();
}

QChar Regional::dateSeparator() const
{
    for (QChar c : m_shortDate)
        if (!c.isLetter())
            return c;
    return u'/';
}

QString Regional::shortDate(const QDate &d) const
{
    return m_locale.toString(d, m_shortDate);
}

QString Regional::longDate(const QDate &d) const
{
    return m_locale.toString(d, m_longDate);
}

QString Regional::formatDate(const QDate &d, const QString &format) const
{
    return m_locale.toString(d, format);
}

QString Regional::formatTime(const QTime &t, const QString &format) const
{
    return m_locale.toString(t, format);
}

QString Regional::shortTime(const QTime &t) const
{
    return m_locale.toString(t, m_time);
}

// A moment at exactly midnight is shown as its date alone.
QString Regional::dateTimeText(const QDateTime &dt) const
{
    if (dt.time() == QTime(0, 0))
        return shortDate(dt.date());
    return shortDate(dt.date()) + u' ' + shortTime(dt.time());
}

std::optional<QDate> Regional::parseShortDate(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Order of the parts as the format gives them.
    QString order;
    // The order follows the first appearance of each letter, case-insensitively: "yyyy-MM-dd"
    // gives "ymd".
    for (QChar c : m_shortDate) {
        const QChar l = c.toLower();
        if ((l == u'd' || l == u'm' || l == u'y') && !order.contains(l))
            order.append(l);
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    const QStringList parts = t.split(dateSeparator());
    // Two parts fill the first two fields in format order. With "dd/MM/yyyy", "5/3" is day 5,
    // month 3 of the current year.
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int day = 0, month = 0, year = Clock::today().year();
    bool yearGiven = false;
    for (int i = 0; i < parts.size(); ++i) {
        const QString p = parts.at(i).trimmed();
        // At most four digits and no sign per part.
        if (p.isEmpty() || p.size() > 4)
            return std::nullopt;
        for (QChar c : p)
            if (!c.isDigit())
                return std::nullopt;
        const int v = p.toInt();
        switch (order.at(i).unicode()) {
        case 'd': day = v; break;
        case 'm': month = v; break;
        case 'y': year = v; yearGiven = true;
            // A one- or two-digit year is placed in the current century by Clock::today, with no
            // sliding window: "7" becomes the century's year 07.
            if (p.size() <= 2)
                year += Clock::today().year() / 100 * 100;
            break;
        }
    }
    if (!yearGiven && parts.size() == 3)
        return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid() || year < 1)
        return std::nullopt;
    return d;
}

std::optional<QTime> Regional::parseTime(const QString &text) const
{
    // Hours, minutes and optional seconds, one or two digits each, separated by ':' or '.' in any
    // mix, with blanks around the whole. "7.5" reads as 07:05:00.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})[:.](\\d{1,2})(?:[:.](\\d{1,2}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(),
                  m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    // QTime refuses out-of-range parts such as 24:00 or 7:60.
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// Up to three ';' sections: the first for every value, the second for negatives with the sign left
// to its own text, the third for values that round to zero. With '.' thousands and ',' decimal,
// "#,##0.00" makes 1234.5 into "1.234,50".
QString Regional::formatFloat(const QString &pattern, double value) const
{
    const QStringList sections = pattern.split(u';');
    QString section = sections.value(0);
    bool useMinus = true;
    // An empty second section falls back to the first one, with a minus sign.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        useMinus = false;
    }
    const Picture pic = parsePicture(section);
    Decimal d = toDecimal(value);
    roundAt(d, pic.requiredDec + pic.optionalDec);
    // The zero section is formatted on its own as a whole pattern, from 0.0.
    if (d.digits.empty() && sections.size() >= 3 && !sections.at(2).isEmpty())
        return formatFloat(sections.at(2), 0.0);

    // Integer part.
    QString integer;
    // Values below 1 have no integer digits, so "#.00" writes 0.5 as ",50" while "0.00" writes
    // "0,50".
    const int intDigits = std::max(d.exp, 0);
    const int width = std::max(intDigits, pic.requiredInt);
    for (int pos = width - 1; pos >= 0; --pos) {
        integer.append(QChar::fromLatin1(digitAt(d, pos)));
        if (pic.thousands && pos > 0 && pos % 3 == 0)
            integer.append(m_thousands);
    }
    // Decimals: required ones always, optional ones while they are not trailing zeros.
    QString decimals;
    const int totalDec = pic.requiredDec + pic.optionalDec;
    int lastNonZero = 0;
    for (int i = 1; i <= totalDec; ++i) {
        const char c = digitAt(d, -i);
        decimals.append(QChar::fromLatin1(c));
        if (c != '0')
            lastNonZero = i;
    }
    // The required decimals are always kept, and the optional ones up to the last non-zero digit:
    // with "0.0##", 1.2 gives "1,2" and 1.234 gives "1,234".
    decimals.truncate(std::max(pic.requiredDec, lastNonZero));

    QString out = pic.prefix + integer;
    if (!decimals.isEmpty())
        out += m_decimal + decimals;
    out += pic.suffix;
    // A negative value that rounds to zero gets no minus: -0.004 with "0.00" gives "0,00".
    if (d.negative && !d.digits.empty() && useMinus)
        out.prepend(u'-');
    return out;
}

QString Regional::floatToText(double value) const
{
    // Up to 15 significant digits. When that form would need an exponent, fixed notation with 15
    // decimals is used instead, so 1e-7 becomes "0,0000001" and anything below 1e-15 becomes "0".
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e'))
        s = QString::number(value, 'f', 15);
    // Zeros are stripped only after a point, so "100" keeps its own.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    s.replace(u'.', m_decimal);
    return s;
}

std::optional<double> Regional::parseFloat(const QString &text) const
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The guess is made only when '.' is the thousands separator and the text has no decimal
    // separator. "12.5" is then 12.5, "12.500" is 12500 and "1.234.567" is 1234567.
    if (m_thousands != u'.' || m_decimal == u'.') {
        // A point can only be a decimal point here.
    } else if (!t.contains(m_decimal)) {
        // "12.5" typed on an Italian desktop: read as a decimal point when it cannot be
        // a thousands separator (not followed by exactly three digits).
        const int p = t.lastIndexOf(u'.');
        if (p >= 0 && t.size() - p - 1 != 3 && t.count(u'.') == 1)
            t[p] = m_decimal;
    }
    t.remove(m_thousands);
    t.replace(m_decimal, u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Rounds half away from zero in decimal and rebuilds the double from "0.digits e exp": 1.25 at 1
// decimal gives "0.13e1", that is 1.3, and -1.25 gives -1.3. NaN and infinities give 0.0.
double roundDecimal(double value, int decimals)
{
    Decimal d = toDecimal(value);
    roundAt(d, decimals);
    if (d.digits.empty())
        return 0.0;
    std::string s = d.negative ? "-0." : "0.";
    s += d.digits;
    s += "e" + std::to_string(d.exp);
    return std::strtod(s.c_str(), nullptr);
}

} // namespace platform
