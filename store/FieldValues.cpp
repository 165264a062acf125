#include "store/FieldValues.h"

#include <cmath>
#include <limits>

namespace store {

Stored VariantCell::stored() const
{
    if (m_v.isNull() || !m_v.isValid())
        return Stored::Null;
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

QVariant whole(qint64 v)
{
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return QVariant();
    return int(v);
}

QVariant whole(double d)
{
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || d != std::floor(d))
        return QVariant();
    return int(d);
}

QVariant whole(QStringView text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? whole(v) : QVariant();
}

QVariant real(QStringView text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

namespace {

// Three numbers of fixed widths with a separator between them, from the start of `s`;
// false when the text does not start so.
bool threeNumbers(QStringView s, const int (&widths)[3], char16_t separator, int (&out)[3])
{
    qsizetype at = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && (at >= s.size() || s.at(at++).unicode() != separator))
            return false;
        if (at + widths[k] > s.size())
            return false;
        int v = 0;
        for (qsizetype i = at; i < at + widths[k]; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        out[k] = v;
        at += widths[k];
    }
    return true;
}

} // namespace

QDate isoDate(QStringView s)
{
    int v[3];
    return threeNumbers(s, {4, 2, 2}, u'-', v) ? QDate(v[0], v[1], v[2]) : QDate();
}

QTime isoTime(QStringView s)
{
    int v[3];
    return threeNumbers(s, {2, 2, 2}, u':', v) ? QTime(v[0], v[1], v[2]) : QTime();
}

QTime isoTimeOf(QStringView s)
{
    const QTime t = isoTime(s);
    return !t.isValid() && s.size() > 10 ? isoTime(s.mid(11)) : t;
}

QDateTime isoDateTime(QStringView s)
{
    const QDate d = isoDate(s);
    if (!d.isValid())
        return QDateTime();
    const QTime t = s.size() >= 19 ? isoTime(s.mid(11)) : QTime(0, 0);
    return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

} // namespace values
} // namespace store
