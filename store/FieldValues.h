#pragma once

#include "store/Types.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <cmath>
#include <limits>

namespace store {

// The classes of values an archive holds, whatever the backend: what a reader finds in a
// column before it becomes a field's value.
enum class Stored : quint8 {
    Null,
    Integer,
    Real,
    Text,
    Logical,
    Date,
    Time,
    DateTime,
    Other, // bytes of a type without a reading of its own (a blob, an unknown server type)
};

namespace values {

// A whole 32-bit number, or blank when the stored value is anything else (a fraction, a
// number out of range, text that is no number): a damaged value never passes for a
// wrong number.
inline QVariant whole(qint64 v)
{
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return QVariant();
    return int(v);
}
inline QVariant whole(double d)
{
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || d != std::floor(d))
        return QVariant();
    return int(d);
}
QVariant whole(QStringView text);
// A number in text, blank when the text is no number.
QVariant real(QStringView text);
namespace detail {
// `count` decimal digits of `s` from `from`; -1 when one is not a digit.
template <typename Char>
inline int digits(const Char *s, qsizetype from, int count)
{
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const auto c = s[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + int(c - '0');
    }
    return v;
}
template <typename Char>
inline QDate dateOf(const Char *s, qsizetype n)
{
    if (!s || n < 10 || s[4] != '-' || s[7] != '-')
        return QDate();
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return QDate();
    return QDate(y, m, d);
}
} // namespace detail
// "yyyy-MM-dd" at the start of a text, read without the general date parser (it runs at
// every row read); invalid when the text does not start so. The second reads the bytes
// an engine holds (UTF-8) without making a text of them.
inline QDate isoDate(QStringView s)
{
    return detail::dateOf(s.utf16(), s.size());
}
inline QDate isoDate(const char *s, qsizetype n)
{
    return detail::dateOf(s, n);
}
// "HH:mm:ss" with its milliseconds when it has them (".zzz").
QTime isoTime(QStringView s);
// A time alone, or the time of a date-time text.
QTime timeOfText(QStringView s);
// A date-time text; a date alone (or with a time that does not read) at midnight.
QDateTime dateTimeOfText(QStringView s);

inline QVariant valid(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }
inline QVariant valid(const QTime &t) { return t.isValid() ? QVariant(t) : QVariant(); }
// A date-time as the desk's local time, however the reader marked it.
inline QVariant local(const QDateTime &dt)
{
    if (!dt.isValid())
        return QVariant();
    return dt.timeSpec() == Qt::LocalTime ? QVariant(dt) : QVariant(QDateTime(dt.date(), dt.time()));
}

} // namespace values

// What a field of each kind reads from each class of stored value: the one table of
// conversions of every reader (QtSql's values, SQLite's statements, libpq's binary
// results), so that no backend reads a value otherwise than another. A value that does not
// fit the kind reads blank.
//
// A cell is the reader's view of one column of the row it is on: `stored()` and the
// accessor of that class (`integer()`, `real()`, `text()`, `logical()`, `date()`, `time()`,
// `dateTime()`, `bytes()`); accessors of a class the backend never holds may be left out.
// A cell that can read a date from its stored text faster than through `text()` gives
// `textDate()`. Everything is resolved at compile time: no call through a table per value.
// Inlined into each reader: the per-value path of a native reader stays as short as one
// written for it alone.
template <typename Cell>
[[gnu::always_inline]] inline QVariant fieldValue(FieldKind kind, const Cell &cell)
{
    using namespace values;
    switch (cell.stored()) {
    case Stored::Null: return QVariant();
    case Stored::Integer:
        if constexpr (requires { cell.integer(); }) {
            const qint64 v = cell.integer();
            switch (kind) {
            case FieldKind::String: return QString::number(v);
            case FieldKind::Integer:
            case FieldKind::AutoInc: return whole(v);
            case FieldKind::Float: return double(v);
            case FieldKind::Boolean: return v != 0;
            default: return QVariant();
            }
        }
        break;
    case Stored::Real:
        if constexpr (requires { cell.real(); }) {
            const double d = cell.real();
            switch (kind) {
            case FieldKind::String: return QString::number(d, 'g', QLocale::FloatingPointShortest);
            case FieldKind::Integer:
            case FieldKind::AutoInc: return whole(d);
            case FieldKind::Float: return d;
            case FieldKind::Boolean: return d != 0;
            default: return QVariant();
            }
        }
        break;
    case Stored::Text:
        if constexpr (requires { cell.text(); }) {
            switch (kind) {
            case FieldKind::String: return cell.text();
            case FieldKind::Integer:
            case FieldKind::AutoInc: return whole(cell.text());
            case FieldKind::Float: return real(cell.text());
            case FieldKind::Boolean: {
                const QVariant v = whole(cell.text());
                return v.isNull() ? QVariant() : QVariant(v.toInt() != 0);
            }
            case FieldKind::Date:
                if constexpr (requires { cell.textDate(); })
                    return valid(cell.textDate());
                else
                    return valid(isoDate(cell.text()));
            case FieldKind::Time: return valid(timeOfText(cell.text()));
            case FieldKind::DateTime: {
                const QDateTime dt = dateTimeOfText(cell.text());
                return dt.isValid() ? QVariant(dt) : QVariant();
            }
            }
        }
        break;
    case Stored::Logical:
        if constexpr (requires { cell.logical(); }) {
            const bool b = cell.logical();
            switch (kind) {
            case FieldKind::String: return b ? QStringLiteral("True") : QStringLiteral("False");
            case FieldKind::Integer:
            case FieldKind::AutoInc: return b ? 1 : 0;
            case FieldKind::Float: return b ? 1.0 : 0.0;
            case FieldKind::Boolean: return b;
            default: return QVariant();
            }
        }
        break;
    case Stored::Date:
        if constexpr (requires { cell.date(); }) {
            const QDate d = cell.date();
            switch (kind) {
            case FieldKind::String: return d.toString(Qt::ISODate);
            case FieldKind::Date: return valid(d);
            case FieldKind::DateTime: return local(QDateTime(d, QTime(0, 0)));
            default: return QVariant();
            }
        }
        break;
    case Stored::Time:
        if constexpr (requires { cell.time(); }) {
            const QTime t = cell.time();
            switch (kind) {
            case FieldKind::String: return t.toString(Qt::ISODate);
            case FieldKind::Time: return valid(t);
            default: return QVariant();
            }
        }
        break;
    case Stored::DateTime:
        if constexpr (requires { cell.dateTime(); }) {
            const QDateTime dt = cell.dateTime();
            switch (kind) {
            case FieldKind::String: return dt.toString(Qt::ISODate);
            case FieldKind::Date: return valid(dt.date());
            case FieldKind::Time: return valid(dt.time());
            case FieldKind::DateTime: return local(dt);
            default: return QVariant();
            }
        }
        break;
    case Stored::Other:
        if constexpr (requires { cell.bytes(); })
            return kind == FieldKind::String ? QVariant(QString::fromUtf8(cell.bytes())) : QVariant();
        break;
    }
    return QVariant();
}

// A value as QtSql's drivers give it.
class VariantCell {
public:
    explicit VariantCell(const QVariant &v) : m_v(v) {}
    Stored stored() const;
    qint64 integer() const { return m_v.toLongLong(); }
    double real() const { return m_v.toDouble(); }
    QString text() const { return m_v.toString(); }
    bool logical() const { return m_v.toBool(); }
    QDate date() const { return m_v.toDate(); }
    QTime time() const { return m_v.toTime(); }
    QDateTime dateTime() const { return m_v.toDateTime(); }
    QByteArray bytes() const { return m_v.toByteArray(); }

private:
    const QVariant &m_v;
};

} // namespace store
