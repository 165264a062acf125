/*
 * Builds the SQL text and written values that the backends share, all from the table of forms each
 * backend returns through forms(). Column and index declarations, order and equality terms, lock
 * and insert statements read that table, and toDb shapes each value to be written to match the
 * column types it declares. Values read back go through fieldValue with a VariantCell, the same
 * conversion table the native readers use. createIndexSql adds the backend's afterCreateIndexSql
 * statements after its CREATE INDEX.
 */
#include "store/DialectBase.h"
#include "store/FieldValues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace store {

QString DialectBase::columnDecl(const FieldDef &f) const
{
    // The types array is indexed by the kind's integer value, so its order must follow
    // FieldKind's. A String type takes the size in its "%1", or 255 when the size is 0 or less: a
    // field "code" of size 40 gives "code VARCHAR(40)".
    const QString &type = forms().types[int(f.kind)];
    return f.name + u' ' + (f.kind == FieldKind::String ? type.arg(f.size > 0 ? f.size : 255) : type);
}

QString DialectBase::hiddenIdentityDecl() const
{
    return hiddenIdentity() + u' ' + forms().hiddenIdentityType;
}

QStringList DialectBase::createIndexSql(const QString &table, const IndexDef &index, const QList<FieldDef> &fields) const
{
    QStringList cols;
    for (const QString &name : index.fields)
        cols << orderTerm(name, kindOf(fields, name), index.options.testFlag(IndexOption::CaseInsensitive));
    // A primary index is always declared unique and takes its name from primaryIndexName rather
    // than the index's own name.
    const bool unique = index.options.testFlag(IndexOption::Unique) || index.isPrimary();
    const QString name = index.isPrimary() ? primaryIndexName(table) : index.name;
    // The column list is left open so that the identity can be appended in the branch below.
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4")
                      .arg(unique ? QStringLiteral("UNIQUE ") : QString(), name, table, cols.join(QStringLiteral(", ")));
    if (!forms().indexesCarryIdentity) {
        sql += u')';
    } else {
        // A unique index stays unique on its own fields; the identity rides along.
        QString identity = hiddenIdentity();
        // The first AutoInc field of the table serves as the identity; without one, the hidden
        // identity column does.
        for (const FieldDef &f : fields)
            if (f.kind == FieldKind::AutoInc) {
                identity = f.name;
                break;
            }
        // A unique index only includes the identity, so uniqueness is still checked on its own
        // fields alone; a plain one gets it as a last key column, e.g. "CREATE INDEX ix ON t (a,
        // id)".
        sql += unique ? QStringLiteral(") INCLUDE (%1)").arg(identity) : QStringLiteral(", %1)").arg(identity);
    }
    return QStringList{sql} + afterCreateIndexSql(name);
}

QVariant DialectBase::toDb(FieldKind kind, const QVariant &value) const
{
    // A null or invalid value is written as null whatever the kind.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const DialectForms &f = forms();
    switch (kind) {
    case FieldKind::String: return value.toString();
    case FieldKind::Integer:
    case FieldKind::AutoInc: return value.toInt();
    case FieldKind::Float: return value.toDouble();
    case FieldKind::Date: {
        const QDate d = value.toDate();
        return f.date.isEmpty() ? QVariant(d) : QVariant(d.toString(f.date));
    }
    case FieldKind::Time: {
        // A time keeps its milliseconds (an imported one has them).
        const QTime t = value.toTime();
        if (f.time.isEmpty())
            return t;
        // The full time form is used when there are milliseconds or no whole-second form is given;
        // 10:15:30.000 uses wholeSecondTime when the backend has one.
        return t.toString(t.msec() || f.wholeSecondTime.isEmpty() ? f.time : f.wholeSecondTime);
    }
    case FieldKind::DateTime: {
        // As text where the backend's own type would be moved to UTC by the driver: the
        // column keeps local time.
        const QDateTime dt = value.toDateTime();
        return f.dateTime.isEmpty() ? QVariant(dt) : QVariant(dt.toString(f.dateTime));
    }
    case FieldKind::Boolean: return f.logicalsAsNumbers ? QVariant(value.toBool() ? 1 : 0) : QVariant(value.toBool());
    }
    return value;
}

QVariant DialectBase::fromValue(FieldKind kind, const QVariant &value)
{
    return fieldValue(kind, VariantCell(value));
}

QVariant DialectBase::dateTimeParam(const QDateTime &value) const
{
    if (!value.isValid())
        return QVariant();
    // A date-time at exactly midnight is passed as a date alone, in the Date column form.
    if (value.time() == QTime(0, 0))
        return toDb(FieldKind::Date, value.date());
    return toDb(FieldKind::DateTime, value);
}

QString DialectBase::orderTerm(const QString &column, FieldKind kind, bool caseInsensitive) const
{
    const DialectForms &f = forms();
    // Only String columns use the case-insensitive form; every other kind falls back to the plain
    // order term.
    return (caseInsensitive && kind == FieldKind::String ? f.orderCaseInsensitive : f.order).arg(column);
}

QString DialectBase::equalsTerm(const QString &column, FieldKind kind, bool caseInsensitive) const
{
    if (caseInsensitive && kind == FieldKind::String)
        return forms().equalsCaseInsensitive.arg(column);
    return column + QStringLiteral(" = ?");
}

QString DialectBase::lockTableSql(const QString &table) const
{
    const QString &lock = forms().lockTable;
    return lock.isEmpty() ? QString() : lock.arg(table);
}

QString DialectBase::insertSql(const QString &table, const QStringList &columns, const QString &identity) const
{
    QString sql;
    // With no columns, every column takes its default.
    if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    } else {
        QStringList marks;
        // One "?" per column: columns a and b give "INSERT INTO t (a, b) VALUES (?, ?)".
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    // RETURNING is appended to both forms, DEFAULT VALUES included.
    if (forms().insertReturnsIdentity)
        sql += QStringLiteral(" RETURNING ") + identity;
    return sql;
}

} // namespace store
