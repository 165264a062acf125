/*
 * Reads and writes one column of the owning dataset's current row by kind. Readers take the stored
 * value from DataSet::fieldValue and turn it into the type asked for, using the dataset's Regional
 * formats for text; a null reads as empty text, 0, false or the zero date. Writers pass every
 * value through convert, which checks it against the field's kind and throws DatabaseError when it
 * does not fit, before handing it to setFieldValue. Dates and times given as numbers count days
 * from platform::zeroDate, with the time of day as the fraction.
 */
#include "store/Field.h"
#include "store/DataSet.h"
#include "store/Error.h"
#include "store/TextValues.h"

#include "platform/Regional.h"

#include <cmath>
#include <limits>

namespace store {

namespace {

// Marked noreturn, so the readers and converters below need no value after calling it.
[[noreturn]] void badValue(const Field &f, const QString &text, const QString &what)
{
    throw DatabaseError(QStringLiteral("'%1' non è %2 per il campo %3").arg(text, what, f.fieldName()));
}

} // namespace

Field::Field(DataSet *owner, int index, const FieldDef &def, Role role)
    : m_owner(owner), m_index(index), m_def(def), m_role(role)
{
}

const platform::Regional &Field::regional() const
{
    return m_owner->regional();
}

QVariant Field::value() const
{
    return m_owner->fieldValue(m_index);
}

bool Field::isNull() const
{
    return m_owner->fieldValue(m_index).isNull();
}

QString Field::asString() const
{
    const QVariant &v = m_owner->fieldValue(m_index);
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
    const QVariant &v = m_owner->fieldValue(m_index);
    if (v.isNull())
        return 0;
    switch (m_def.kind) {
    // std::lround rounds halves away from zero: 2.5 reads as 3, -2.5 as -3.
    case FieldKind::Float: return int(std::lround(v.toDouble()));
    case FieldKind::Boolean: return v.toBool() ? 1 : 0;
    case FieldKind::String: {
        bool ok = false;
        // Surrounding blanks are ignored: " 12 " reads as 12, while "1.5" or "abc" throws.
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            badValue(*this, v.toString(), QStringLiteral("un valore intero valido"));
        return i;
    }
    case FieldKind::Date:
    case FieldKind::DateTime:
        // Days from the zero date to the value's date; the time of day is dropped.
        return int(platform::zeroDate().daysTo(asDate()));
    default: return v.toInt();
    }
}

double Field::asFloat() const
{
    const QVariant &v = m_owner->fieldValue(m_index);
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
        // Whole days plus the elapsed fraction of the day: 06:00 on the zero date gives 0.25.
        return double(platform::zeroDate().daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    default: return v.toDouble();
    }
}

QDateTime Field::asDateTime() const
{
    const QVariant &v = m_owner->fieldValue(m_index);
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
    // Numeric kinds are read as days: 1.5 is the day after the zero date at 12:00. The floor keeps
    // negatives right: -0.25 gives floor -1 and fraction 0.75, the day before at 18:00.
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
        // Only these spellings read as true; any other text reads as false without throwing.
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
    // The display format applies only to numeric kinds; every other kind shows as asString.
    if ((m_def.kind == FieldKind::Float || m_def.kind == FieldKind::Integer) && !m_def.displayFormat.isEmpty())
        return regional().formatFloat(m_def.displayFormat, v.toDouble());
    return asString();
}

namespace {

// What a program assigns, converted to each kind: one function a kind. A text may be
// blank (it clears the field); any other value that does not fit is refused.

bool isText(const QVariant &value)
{
    // Only a value of type QString counts as text; a QByteArray or a number does not.
    return value.typeId() == QMetaType::QString;
}

// A value typed as text: blank clears the field, any other text must read as the kind.
template <typename Read>
QVariant fromText(const Field &f, const QVariant &value, const QString &what, Read read)
{
    // Reached with a non-text value only when the caller has no other reading for that type, so it
    // throws.
    if (!isText(value))
        badValue(f, value.toString(), what);
    const QString t = value.toString().trimmed();
    // Blank text clears the field rather than failing to parse.
    if (t.isEmpty())
        return QVariant();
    const auto v = read(t);
    if (!v)
        badValue(f, t, what);
    return QVariant(*v);
}

QVariant toString(const Field &f, const QVariant &value, const platform::Regional &r)
{
    QString s;
    // Dates, date-times and doubles are written in the regional formats, so they read back through
    // the same Regional.
    if (value.typeId() == QMetaType::QDate)
        s = r.shortDate(value.toDate());
    else if (value.typeId() == QMetaType::QDateTime)
        s = r.dateTimeText(value.toDateTime());
    else if (value.typeId() == QMetaType::Double)
        s = r.floatToText(value.toDouble());
    else
        s = value.toString();
    // A positive size cuts longer text: size 5 turns "abcdefg" into "abcde". A size of 0 or less
    // keeps the full text.
    if (f.size() > 0 && s.size() > f.size())
        s.truncate(f.size());
    return s;
}

QVariant toInteger(const Field &f, const QVariant &value)
{
    const QString what = QStringLiteral("un valore intero valido");
    if (isText(value))
        return fromText(f, value, what, [](const QString &t) {
            bool ok = false;
            const int i = t.toInt(&ok);
            return ok ? std::optional<int>(i) : std::nullopt;
        });
    // NaN, infinity and values out of int range throw; others round, so 3.6 becomes 4.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d > std::numeric_limits<int>::max() || d < std::numeric_limits<int>::min())
            badValue(f, QString::number(d), what);
        return int(std::lround(d));
    }
    bool ok = false;
    // Other types go through a 64-bit read so that values beyond int's range are refused rather
    // than wrapped.
    const qlonglong l = value.toLongLong(&ok);
    if (!ok || l > std::numeric_limits<int>::max() || l < std::numeric_limits<int>::min())
        badValue(f, value.toString(), what);
    return int(l);
}

QVariant toFloat(const Field &f, const QVariant &value, const platform::Regional &r)
{
    const QString what = QStringLiteral("un numero valido");
    if (isText(value))
        return fromText(f, value, what, [&r](const QString &t) { return r.parseFloat(t); });
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        badValue(f, value.toString(), what);
    return d;
}

QVariant toDate(const Field &f, const QVariant &value, const platform::Regional &r)
{
    const QString what = QStringLiteral("una data valida");
    // An invalid date clears the field instead of throwing.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid() ? value : QVariant();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().isValid() ? QVariant(value.toDateTime().date()) : QVariant();
    return fromText(f, value, what, [&r](const QString &t) { return r.parseShortDate(t); });
}

QVariant toTime(const Field &f, const QVariant &value, const platform::Regional &r)
{
    const QString what = QStringLiteral("un'ora valida");
    if (value.typeId() == QMetaType::QTime)
        return value;
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    return fromText(f, value, what, [&r](const QString &t) { return r.parseTime(t); });
}

QVariant toDateTime(const Field &f, const QVariant &value, const platform::Regional &r)
{
    const QString what = QStringLiteral("una data valida");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().isValid() ? value : QVariant();
    // A date becomes that date at midnight.
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    return fromText(f, value, what, [&r](const QString &t) { return dateTimeFromText(t, r); });
}

QVariant toBoolean(const Field &f, const QVariant &value)
{
    // Values that are not text go through QVariant's own bool conversion.
    if (!isText(value))
        return value.toBool();
    if (value.toString().trimmed().isEmpty())
        return QVariant();
    // logicalFromText reads the text; a text it does not recognise throws.
    const auto b = logicalFromText(value.toString());
    if (!b)
        badValue(f, value.toString(), QStringLiteral("un valore logico valido"));
    return *b;
}

} // namespace

QVariant Field::convert(const QVariant &value) const
{
    // A null or invalid value clears the field for every kind, before any kind-specific check.
    if (!value.isValid() || value.isNull())
        return QVariant();
    const platform::Regional &r = regional();
    switch (m_def.kind) {
    case FieldKind::String: return toString(*this, value, r);
    case FieldKind::Integer:
    case FieldKind::AutoInc: return toInteger(*this, value);
    case FieldKind::Float: return toFloat(*this, value, r);
    case FieldKind::Date: return toDate(*this, value, r);
    case FieldKind::Time: return toTime(*this, value, r);
    case FieldKind::DateTime: return toDateTime(*this, value, r);
    case FieldKind::Boolean: return toBoolean(*this, value);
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
// Date and Time fields get only the matching part, so convert sees the type it expects.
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
// Clearing writes null directly, without going through convert.
void Field::clear() { m_owner->setFieldValue(m_index, QVariant()); }

} // namespace store
