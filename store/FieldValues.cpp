/*
 * Out-of-line parts of the shared reading table: VariantCell's sorting of a QtSql value into a
 * Stored class, and the text readers for whole numbers, reals, ISO times and date-times that
 * fieldValue calls.
 */
#include "store/FieldValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace store {

Stored VariantCell::stored() const
{
    if (m_v.isNull() || !m_v.isValid())
        return Stored::Null;
    // Every integer width maps to Integer; any type not listed is read as Text.
    switch (m_v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return Stored::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return Stored::Real;
    case QMetaType::Bool: return Stored::Logical;
    case QMetaType::QDate: return Stored::Date;
    case QMetaType::QTime: return Stored::Time;
    case QMetaType::QDateTime: return Stored::DateTime;
    case QMetaType::QByteArray: return Stored::Other;
    default: return Stored::Text;
    }
}

namespace values {

QVariant whole(QStringView text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // Goes through whole(qint64), so "3000000000" reads blank rather than wrapping.
    return ok ? whole(v) : QVariant();
}

QVariant real(QStringView text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

QTime isoTime(QStringView s)
{
    const char16_t *p = s.utf16();
    // Needs at least "HH:mm:ss", with colons at positions 2 and 5.
    if (s.size() < 8 || p[2] != u':' || p[5] != u':')
        return QTime();
    const int h = detail::digits(p, 0, 2), m = detail::digits(p, 3, 2), sec = detail::digits(p, 6, 2);
    if (h < 0 || m < 0 || sec < 0)
        return QTime();
    // Milliseconds are read only with 12 or more characters and a dot at position 8; otherwise 0.
    const int ms = s.size() >= 12 && p[8] == u'.' ? detail::digits(p, 9, 3) : 0;
    return QTime(h, m, sec, std::max(ms, 0));
}

QTime timeOfText(QStringView s)
{
    const QTime t = isoTime(s);
    // For "yyyy-MM-ddTHH:mm:ss" the time starts after the 11-character date part.
    return !t.isValid() && s.size() > 10 ? isoTime(s.mid(11)) : t;
}

QDateTime dateTimeOfText(QStringView s)
{
    const QDate d = isoDate(s);
    if (!d.isValid())
        return QDateTime();
    // Texts shorter than 19 characters, or with a time that does not read, give midnight.
    const QTime t = s.size() >= 19 ? isoTime(s.mid(11)) : QTime(0, 0);
    return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

} // namespace values
} // namespace store
