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

// A column of one row as a reader hands it over: its class, and its value read as that
// class. Each reader has its own (QtSql's values, SQLite's statement, libpq's binary
// result); the accessors of a class the backend never holds are never called.
struct CellBase {
    qint64 integer() const { return 0; }
    double real() const { return 0; }
    QString text() const { return QString(); }
    bool logical() const { return false; }
    QDate date() const { return QDate(); }
    QTime time() const { return QTime(); }
    QDateTime dateTime() const { return QDateTime(); }
    QByteArray bytes() const { return QByteArray(); }
};

// A value as QtSql's drivers give it.
class VariantCell : public CellBase {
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

namespace values {

// A whole 32-bit number, or blank when the stored value is anything else (a fraction, a
// number out of range, text that is no number): a damaged value never passes for a
// wrong number.
QVariant whole(qint64 v);
QVariant whole(double d);
QVariant whole(QStringView text);
// A number in text, blank when the text is no number.
QVariant real(QStringView text);
// "yyyy-MM-dd" and "HH:mm:ss" at the start of a text, read without the general date
// parser (they run at every row read); invalid when the text does not start so.
QDate isoDate(QStringView s);
QTime isoTime(QStringView s);
// A time alone, or the time of a date-time text.
QTime isoTimeOf(QStringView s);
// A date-time text, or a date alone at midnight.
QDateTime isoDateTime(QStringView s);

inline QVariant valid(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }
inline QVariant valid(const QTime &t) { return t.isValid() ? QVariant(t) : QVariant(); }
// A date-time as the desk's local time, however the reader marked it.
inline QVariant local(const QDateTime &dt)
{
    return dt.isValid() ? QVariant(QDateTime(dt.date(), dt.time())) : QVariant();
}

} // namespace values

// What a field of each kind reads from each class of stored value: the one table of
// conversions of every reader, so that no backend reads a value otherwise than another.
// A value that does not fit the kind reads blank.
template <typename Cell>
QVariant fieldValue(FieldKind kind, const Cell &cell)
{
    using namespace values;
    switch (cell.stored()) {
    case Stored::Null: return QVariant();
    case Stored::Integer: {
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
    case Stored::Real: {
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
    case Stored::Text: {
        const QString s = cell.text();
        switch (kind) {
        case FieldKind::String: return s;
        case FieldKind::Integer:
        case FieldKind::AutoInc: return whole(s);
        case FieldKind::Float: return real(s);
        case FieldKind::Boolean: {
            const QVariant v = whole(s);
            return v.isNull() ? QVariant() : QVariant(v.toInt() != 0);
        }
        case FieldKind::Date: return valid(isoDate(s));
        case FieldKind::Time: return valid(isoTimeOf(s));
        case FieldKind::DateTime: return local(isoDateTime(s));
        }
        return QVariant();
    }
    case Stored::Logical: {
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
    case Stored::Date: {
        const QDate d = cell.date();
        switch (kind) {
        case FieldKind::String: return d.toString(Qt::ISODate);
        case FieldKind::Date: return valid(d);
        case FieldKind::DateTime: return local(QDateTime(d, QTime(0, 0)));
        default: return QVariant();
        }
    }
    case Stored::Time: {
        const QTime t = cell.time();
        switch (kind) {
        case FieldKind::String: return t.toString(Qt::ISODate);
        case FieldKind::Time: return valid(t);
        default: return QVariant();
        }
    }
    case Stored::DateTime: {
        const QDateTime dt = cell.dateTime();
        switch (kind) {
        case FieldKind::String: return dt.toString(Qt::ISODate);
        case FieldKind::Date: return valid(dt.date());
        case FieldKind::Time: return valid(dt.time());
        case FieldKind::DateTime: return local(dt);
        default: return QVariant();
        }
    }
    case Stored::Other:
        return kind == FieldKind::String ? QVariant(QString::fromUtf8(cell.bytes())) : QVariant();
    }
    return QVariant();
}

// A value as its own class reads it, for a column of no field (a computed one): whole
// numbers as 64-bit, numbers as double, text, dates and times as Qt's.
template <typename Cell>
QVariant rawValue(const Cell &cell)
{
    switch (cell.stored()) {
    case Stored::Null: return QVariant();
    case Stored::Integer: return QVariant(qlonglong(cell.integer()));
    case Stored::Real: return cell.real();
    case Stored::Text: return cell.text();
    case Stored::Logical: return cell.logical();
    case Stored::Date: return cell.date();
    case Stored::Time: return cell.time();
    case Stored::DateTime: return cell.dateTime();
    case Stored::Other: return cell.bytes();
    }
    return QVariant();
}

} // namespace store
