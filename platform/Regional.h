#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace platform {

// The regional settings of the agency's desktop. The defaults are the Italian ones
// whatever the system locale (short date dd/MM/yyyy, long date with weekday and month
// names, decimal comma, thousands point); the [Regional] group of the settings file
// overrides them. Formats use Qt's date-format letters.
class Regional {
public:
    static const Regional &current();
    // Reads the settings again (after the settings file or MORAVISTA_HOME changed).
    // A short date format the engine could not read dates back with is refused
    // (platform::Error naming the setting); the formats in force stay as they were.
    static void reload();
    // Why a short date format cannot be used (empty when it can): dates are written in
    // it and read back, so it needs day, month and year in digits, once each, between
    // one same separator.
    static QString shortDateFormatProblem(const QString &format);

    QString shortDateFormat() const { return m_shortDate; }
    QString longDateFormat() const { return m_longDate; }
    QString timeFormat() const { return m_time; }
    QChar decimalSeparator() const { return m_decimal; }
    QChar thousandSeparator() const { return m_thousands; }
    QChar dateSeparator() const;
    const QLocale &locale() const { return m_locale; }

    QString shortDate(const QDate &d) const;
    QString longDate(const QDate &d) const;
    QString formatDate(const QDate &d, const QString &format) const;
    QString formatTime(const QTime &t, const QString &format) const;
    QString shortTime(const QTime &t) const;
    // Date and time the way the desktop shows a date-time: short date, then the time
    // when it is not midnight.
    QString dateTimeText(const QDateTime &dt) const;

    // A date typed in the short format. Day and month may have one or two digits; a
    // year below 100 is taken in the current century; missing year = current year.
    std::optional<QDate> parseShortDate(const QString &text) const;
    std::optional<QTime> parseTime(const QString &text) const;

    // Number formatting with the classic picture patterns: '0' a required digit, '#' an
    // optional one, '.' the decimal separator, ',' anywhere before it turns on the
    // thousands separator; up to three sections separated by ';' (positive; negative;
    // zero). The value is taken to 18 significant digits and rounded half away from zero.
    QString formatFloat(const QString &pattern, double value) const;
    // Plain text of a number with the regional decimal separator and no thousands
    // separator, as many digits as needed (15 significant).
    QString floatToText(double value) const;
    // Reads a number written with the regional decimal separator (the point is also
    // accepted when it is not the thousands separator).
    std::optional<double> parseFloat(const QString &text) const;

private:
    Regional();
    QString m_shortDate;
    QString m_longDate;
    QString m_time;
    QChar m_decimal;
    QChar m_thousands;
    QLocale m_locale;
};

// The zero of the date arithmetic: an empty date field reads as this day.
inline QDate zeroDate() { return QDate(1899, 12, 30); }

// Rounds at the given number of decimals the way the number pictures do: 18 significant
// digits of the binary value, then half away from zero.
double roundDecimal(double value, int decimals);

} // namespace platform
