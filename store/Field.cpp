#include "store/Field.h"
#include "store/DataSet.h"
#include "store/Error.h"

#include "platform/Regional.h"

#include <cmath>
#include <limits>

namespace store {

namespace {

const platform::Regional &regional() { return platform::Regional::current(); }

[[noreturn]] void badValue(const Field &f, const QString &text, const QString &what)
{
    throw DatabaseError(QStringLiteral("'%1' non è %2 per il campo %3").arg(text, what, f.fieldName()));
}

} // namespace

Field::Field(DataSet *owner, int index, const FieldDef &def, Role role)
    : m_owner(owner), m_index(index), m_def(def), m_role(role)
{
}

QVariant Field::value() const
{
    return m_owner->fieldValue(m_index);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (m_def.kind) {
    case FieldKind::String: return v.toString();
    case FieldKind::Integer:
    case FieldKind::AutoInc: return QString::number(v.toInt());
    case FieldKind::Float: return regional().floatToText(v.toDouble());
    case FieldKind::Date: return regional().shortDate(v.toDate());
    case FieldKind::Time: return regional().shortTime(v.toTime());
    case FieldKind::DateTime: return regional().dateTimeText(v.toDateTime());
    case FieldKind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return v.toString();
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    switch (m_def.kind) {
    case FieldKind::Float: return int(std::lround(v.toDouble()));
    case FieldKind::Boolean: return v.toBool() ? 1 : 0;
    case FieldKind::String: {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            badValue(*this, v.toString(), QStringLiteral("un valore intero valido"));
        return i;
    }
    case FieldKind::Date:
    case FieldKind::DateTime:
        return int(platform::zeroDate().daysTo(asDate()));
    default: return v.toInt();
    }
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    switch (m_def.kind) {
    case FieldKind::String: {
        const auto d = regional().parseFloat(v.toString());
        if (!d)
            badValue(*this, v.toString(), QStringLiteral("un numero valido"));
        return *d;
    }
    case FieldKind::Boolean: return v.toBool() ? 1.0 : 0.0;
    case FieldKind::Date:
    case FieldKind::DateTime:
    case FieldKind::Time: {
        const QDateTime dt = asDateTime();
        return double(platform::zeroDate().daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    default: return v.toDouble();
    }
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    const QDateTime zero(platform::zeroDate(), QTime(0, 0));
    if (v.isNull())
        return zero;
    switch (m_def.kind) {
    case FieldKind::Date: return QDateTime(v.toDate(), QTime(0, 0));
    case FieldKind::Time: return QDateTime(platform::zeroDate(), v.toTime());
    case FieldKind::DateTime: return v.toDateTime();
    case FieldKind::String: {
        const auto d = regional().parseShortDate(v.toString());
        if (!d)
            badValue(*this, v.toString(), QStringLiteral("una data valida"));
        return QDateTime(*d, QTime(0, 0));
    }
    default: {
        const double days = v.toDouble();
        const double whole = std::floor(days);
        return QDateTime(platform::zeroDate().addDays(qint64(whole)), QTime(0, 0))
            .addMSecs(qint64(std::llround((days - whole) * 86400000.0)));
    }
    }
}

QDate Field::asDate() const
{
    return asDateTime().date();
}

QTime Field::asTime() const
{
    return asDateTime().time();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    switch (m_def.kind) {
    case FieldKind::Boolean: return v.toBool();
    case FieldKind::String: {
        const QString s = v.toString().trimmed().toLower();
        return s == u"true" || s == u"t" || s == u"1" || s == u"si" || s == u"sì" || s == u"s";
    }
    default: return v.toDouble() != 0.0;
    }
}

QString Field::displayText() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    if ((m_def.kind == FieldKind::Float || m_def.kind == FieldKind::Integer) && !m_def.displayFormat.isEmpty())
        return regional().formatFloat(m_def.displayFormat, v.toDouble());
    return asString();
}

QVariant Field::convert(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    switch (m_def.kind) {
    case FieldKind::String: {
        QString s;
        if (value.typeId() == QMetaType::QDate)
            s = regional().shortDate(value.toDate());
        else if (value.typeId() == QMetaType::QDateTime)
            s = regional().dateTimeText(value.toDateTime());
        else if (value.typeId() == QMetaType::Double)
            s = regional().floatToText(value.toDouble());
        else
            s = value.toString();
        if (m_def.size > 0 && s.size() > m_def.size)
            s.truncate(m_def.size);
        return s;
    }
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        if (isText) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            bool ok = false;
            const int i = t.toInt(&ok);
            if (!ok)
                badValue(*this, t, QStringLiteral("un valore intero valido"));
            return i;
        }
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            if (!std::isfinite(d) || d > std::numeric_limits<int>::max() || d < std::numeric_limits<int>::min())
                badValue(*this, QString::number(d), QStringLiteral("un valore intero valido"));
            return int(std::lround(d));
        }
        bool ok = false;
        const qlonglong l = value.toLongLong(&ok);
        if (!ok || l > std::numeric_limits<int>::max() || l < std::numeric_limits<int>::min())
            badValue(*this, value.toString(), QStringLiteral("un valore intero valido"));
        return int(l);
    }
    case FieldKind::Float: {
        if (isText) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const auto d = regional().parseFloat(t);
            if (!d)
                badValue(*this, t, QStringLiteral("un numero valido"));
            return *d;
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            badValue(*this, value.toString(), QStringLiteral("un numero valido"));
        return d;
    }
    case FieldKind::Date: {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? QVariant(value.toDateTime().date()) : QVariant();
        if (isText) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const auto d = regional().parseShortDate(t);
            if (!d)
                badValue(*this, t, QStringLiteral("una data valida"));
            return *d;
        }
        badValue(*this, value.toString(), QStringLiteral("una data valida"));
    }
    case FieldKind::Time: {
        if (value.typeId() == QMetaType::QTime)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().time();
        if (isText) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const auto tm = regional().parseTime(t);
            if (!tm)
                badValue(*this, t, QStringLiteral("un'ora valida"));
            return *tm;
        }
        badValue(*this, value.toString(), QStringLiteral("un'ora valida"));
    }
    case FieldKind::DateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (isText) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const int blank = t.indexOf(u' ');
            const auto d = regional().parseShortDate(blank > 0 ? t.left(blank) : t);
            const auto tm = blank > 0 ? regional().parseTime(t.mid(blank + 1)) : std::optional<QTime>(QTime(0, 0));
            if (!d || !tm)
                badValue(*this, t, QStringLiteral("una data valida"));
            return QDateTime(*d, *tm);
        }
        badValue(*this, value.toString(), QStringLiteral("una data valida"));
    }
    case FieldKind::Boolean: {
        if (isText) {
            const QString s = value.toString().trimmed().toLower();
            if (s.isEmpty())
                return QVariant();
            if (s == u"true" || s == u"t" || s == u"1" || s == u"si" || s == u"sì" || s == u"vero")
                return true;
            if (s == u"false" || s == u"f" || s == u"0" || s == u"no" || s == u"falso")
                return false;
            badValue(*this, value.toString(), QStringLiteral("un valore logico valido"));
        }
        return value.toBool();
    }
    }
    return value;
}

void Field::setValue(const QVariant &value)
{
    m_owner->setFieldValue(m_index, convert(value));
}

void Field::setAsString(const QString &value) { setValue(value); }
void Field::setAsInteger(int value) { setValue(value); }
void Field::setAsFloat(double value) { setValue(value); }
void Field::setAsDateTime(const QDateTime &value)
{
    if (m_def.kind == FieldKind::Date)
        setValue(value.date());
    else if (m_def.kind == FieldKind::Time)
        setValue(value.time());
    else
        setValue(value);
}
void Field::setAsDate(const QDate &value) { setValue(value); }
void Field::setAsBoolean(bool value) { setValue(value); }
void Field::clear() { m_owner->setFieldValue(m_index, QVariant()); }

} // namespace store
