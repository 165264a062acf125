/*
 * Adapts the engine's generic storage layer to SQLite through Qt's QSQLITE driver. configure and
 * afterOpen set up a connection; columnDecl, hiddenIdentityDecl, createIndexSql and insertSql
 * build DDL and DML text; tableNames, tableInfo and indexes read the schema back into FieldDef,
 * TableInfo and IndexDef. toDb and fromDb convert values both ways, storing dates and times as
 * fixed-format text, and dateTimeParam uses the same text for query parameters. All queries go
 * through run, which throws DatabaseError with the driver's message on any prepare or exec
 * failure.
 */
#include "store/SqliteDialect.h"
#include "store/Error.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

namespace store {

namespace {

QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    // Forward-only, because every caller reads its rows once with next() and then calls finish().
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text());
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    return q;
}

// The text forms stored for Date, Time and DateTime fields. fromDb parses them back by taking the
// leading 10, 8 or 19 characters.
const QString kDate = QStringLiteral("yyyy-MM-dd");
const QString kTime = QStringLiteral("HH:mm:ss");
const QString kDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDate parseDate(const QString &s)
{
    // Only the first 10 characters are parsed, so the date part of a date-time text is read as a
    // date.
    return QDate::fromString(s.left(10), kDate);
}

} // namespace

void SqliteDialect::configure(QSqlDatabase &db, const Location &loc) const
{
    db.setDatabaseName(loc.path);
    // Writers of other programs wait for each other instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
}

void SqliteDialect::afterOpen(QSqlDatabase &db) const
{
    // Readers go on while another program writes.
    run(db, QStringLiteral("PRAGMA journal_mode=WAL")).finish();
    // Set after WAL is enabled, so each commit syncs less often; it is run on every opened
    // connection.
    run(db, QStringLiteral("PRAGMA synchronous=NORMAL")).finish();
}

QString SqliteDialect::columnDecl(const FieldDef &f) const
{
    switch (f.kind) {
    // A String field without a positive size becomes VARCHAR(255).
    case FieldKind::String: return QStringLiteral("%1 VARCHAR(%2)").arg(f.name).arg(f.size > 0 ? f.size : 255);
    case FieldKind::Integer: return f.name + QStringLiteral(" INTEGER");
    case FieldKind::Float: return f.name + QStringLiteral(" DOUBLE");
    case FieldKind::Date: return f.name + QStringLiteral(" DATE");
    case FieldKind::Time: return f.name + QStringLiteral(" TIME");
    case FieldKind::DateTime: return f.name + QStringLiteral(" TIMESTAMP");
    case FieldKind::Boolean: return f.name + QStringLiteral(" BOOLEAN");
    case FieldKind::AutoInc: return f.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    return QString();
}

QString SqliteDialect::hiddenIdentityDecl() const
{
    // Declared INTEGER PRIMARY KEY, so the column is SQLite's rowid alias. tableInfo recognizes it
    // by that form and hides it.
    return hiddenIdentity() + QStringLiteral(" INTEGER PRIMARY KEY");
}

QString SqliteDialect::createIndexSql(const QString &table, const IndexDef &index,
                                      const QList<FieldDef> &fields) const
{
    QStringList cols;
    for (const QString &name : index.fields) {
        // A field missing from `fields` counts as Integer, so it never gets COLLATE NOCASE.
        FieldKind kind = FieldKind::Integer;
        for (const FieldDef &f : fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                kind = f.kind;
        const bool ci = index.options.testFlag(IndexOption::CaseInsensitive) && kind == FieldKind::String;
        cols << (ci ? name + QStringLiteral(" COLLATE NOCASE") : name);
    }
    // A primary index is always unique and takes the table's primary-index name. For example, a
    // unique case-insensitive index on String field Nome gives "CREATE UNIQUE INDEX n ON t (Nome
    // COLLATE NOCASE)".
    const bool unique = index.options.testFlag(IndexOption::Unique) || index.isPrimary();
    const QString name = index.isPrimary() ? primaryIndexName(table) : index.name;
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), name, table, cols.join(QStringLiteral(", ")));
}

QStringList SqliteDialect::tableNames(QSqlDatabase &db) const
{
    // The ESCAPE makes '_' literal, so only SQLite's own sqlite_ tables are excluded, not a table
    // like "sqliteX".
    QSqlQuery q = run(db, QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    q.finish();
    return out;
}

TableInfo SqliteDialect::tableInfo(QSqlDatabase &db, const QString &table) const
{
    TableInfo info;
    info.name = table;
    QSqlQuery q = run(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    struct Col { QString name, type; int pk; };
    QList<Col> cols;
    int pkCount = 0;
    while (q.next()) {
        // table_info columns used: 1 is the name, 2 the declared type (upper-cased for the checks
        // below), and 5 the position in the primary key (0 when not part of it).
        Col c{q.value(1).toString(), q.value(2).toString().toUpper(), q.value(5).toInt()};
        if (c.pk > 0)
            ++pkCount;
        cols << c;
    }
    q.finish();
    static const QRegularExpression sized(QStringLiteral("^(?:VAR)?CHAR\\s*\\((\\d+)\\)"));
    for (const Col &c : cols) {
        FieldDef f;
        f.name = c.name;
        // Only a single-column primary key declared exactly INTEGER is a rowid alias. The hidden
        // identity column is left out of the fields; any other such column becomes AutoInc.
        if (c.pk > 0 && pkCount == 1 && c.type == u"INTEGER") {
            // The rowid alias: the row's identity.
            info.identity = c.name;
            info.identityHidden = c.name.compare(hiddenIdentity(), Qt::CaseInsensitive) == 0;
            if (info.identityHidden)
                continue;
            f.kind = FieldKind::AutoInc;
        } else if (const auto m = sized.match(c.type); m.hasMatch()) {
            f.kind = FieldKind::String;
            f.size = m.captured(1).toInt();
        } else if (c.type.startsWith(u"INT") || c.type == u"BIGINT" || c.type == u"SMALLINT") {
            f.kind = FieldKind::Integer;
        } else if (c.type.startsWith(u"DOUBLE") || c.type == u"REAL" || c.type == u"FLOAT"
                   || c.type.startsWith(u"NUMERIC") || c.type.startsWith(u"DECIMAL")) {
            f.kind = FieldKind::Float;
        } else if (c.type == u"DATE") {
            f.kind = FieldKind::Date;
        } else if (c.type == u"TIME") {
            f.kind = FieldKind::Time;
        } else if (c.type == u"TIMESTAMP" || c.type == u"DATETIME") {
            f.kind = FieldKind::DateTime;
        } else if (c.type == u"BOOLEAN" || c.type == u"BOOL") {
            f.kind = FieldKind::Boolean;
        } else {
            // Any type not recognized is read as String(255).
            f.kind = FieldKind::String;
            f.size = 255;
        }
        info.fields << f;
    }
    // A table with no rowid alias falls back to SQLite's implicit rowid, kept hidden.
    if (info.identity.isEmpty()) {
        info.identity = QStringLiteral("rowid");
        info.identityHidden = true;
    }
    return info;
}

QList<IndexDef> SqliteDialect::indexes(QSqlDatabase &db, const QString &table) const
{
    QList<IndexDef> primary, secondary;
    // Names are listed in creation order.
    QSqlQuery list = run(db, QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE ORDER BY rowid"),
        {table});
    QStringList names;
    while (list.next())
        names << list.value(0).toString();
    list.finish();
    QSqlQuery ul = run(db, QStringLiteral("PRAGMA index_list(%1)").arg(table));
    QHash<QString, bool> uniqueByName;
    while (ul.next()) {
        uniqueByName.insert(ul.value(1).toString(), ul.value(2).toInt() != 0);
        // Names that index_list reports but the first query did not return are added after the
        // others.
        if (!names.contains(ul.value(1).toString()))
            names << ul.value(1).toString(); // automatic indexes of constraints
    }
    ul.finish();
    for (const QString &name : names) {
        IndexDef idx;
        idx.name = name;
        bool expression = false;
        QSqlQuery xi = run(db, QStringLiteral("PRAGMA index_xinfo(%1)").arg(name));
        while (xi.next()) {
            // index_xinfo columns used: 1 is the column number, 2 the column name, 4 the
            // collation, and 5 whether it is a key column; non-key entries are skipped.
            if (xi.value(5).toInt() == 0)
                continue; // not a key column
            if (xi.value(1).toInt() < 0 || xi.value(2).isNull())
                expression = true;
            else
                idx.fields << xi.value(2).toString();
            if (xi.value(4).toString().compare(u"NOCASE", Qt::CaseInsensitive) == 0)
                idx.options |= IndexOption::CaseInsensitive;
        }
        xi.finish();
        // An index with any entry that has a negative column number or no name reports no fields
        // at all.
        if (expression)
            idx.fields.clear();
        if (uniqueByName.value(name))
            idx.options |= IndexOption::Unique;
        // The primary index loses its name and is placed before all the others in the result.
        if (name.compare(primaryIndexName(table), Qt::CaseInsensitive) == 0) {
            idx.name.clear();
            idx.options |= IndexOption::Primary;
            primary << idx;
        } else {
            secondary << idx;
        }
    }
    return primary + secondary;
}

QVariant SqliteDialect::toDb(FieldKind kind, const QVariant &value) const
{
    // A null or invalid value stays SQL NULL for every kind.
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (kind) {
    case FieldKind::String: return value.toString();
    case FieldKind::Integer:
    case FieldKind::AutoInc: return value.toInt();
    case FieldKind::Float: return value.toDouble();
    case FieldKind::Date: return value.toDate().toString(kDate);
    case FieldKind::Time: return value.toTime().toString(kTime);
    case FieldKind::DateTime: return value.toDateTime().toString(kDateTime);
    // Booleans are stored as 1 or 0.
    case FieldKind::Boolean: return value.toBool() ? 1 : 0;
    }
    return value;
}

QVariant SqliteDialect::fromDb(FieldKind kind, const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (kind) {
    case FieldKind::String: return value.toString();
    case FieldKind::Integer:
    // Read as 64-bit, then narrowed to int.
    case FieldKind::AutoInc: return int(value.toLongLong());
    case FieldKind::Float: return value.toDouble();
    case FieldKind::Date: {
        const QDate d = parseDate(value.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldKind::Time: {
        const QString s = value.toString();
        QTime t = QTime::fromString(s.left(8), kTime);
        // Text longer than 10 characters is tried as a date-time, taking the 8 characters at index
        // 11, which is where HH:mm:ss falls in kDateTime.
        if (!t.isValid() && s.size() > 10)
            t = QTime::fromString(s.mid(11, 8), kTime);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldKind::DateTime: {
        const QString s = value.toString();
        QDateTime dt = QDateTime::fromString(s.left(19), kDateTime);
        // Date-only text becomes a date-time at midnight; text that parses as neither becomes
        // NULL.
        if (!dt.isValid()) {
            const QDate d = parseDate(s);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldKind::Boolean: return value.toLongLong() != 0;
    }
    return value;
}

QVariant SqliteDialect::dateTimeParam(const QDateTime &value) const
{
    if (!value.isValid())
        return QVariant();
    // At midnight only the date text is sent, so the value compares equal to a DATE column stored
    // as yyyy-MM-dd.
    if (value.time() == QTime(0, 0))
        return value.date().toString(kDate);
    return value.toString(kDateTime);
}

QString SqliteDialect::orderTerm(const QString &column, FieldKind kind, bool caseInsensitive) const
{
    // NOCASE applies to String columns only; other kinds ignore caseInsensitive.
    if (caseInsensitive && kind == FieldKind::String)
        return column + QStringLiteral(" COLLATE NOCASE");
    return column;
}

QString SqliteDialect::equalsTerm(const QString &column, FieldKind kind, bool caseInsensitive) const
{
    if (caseInsensitive && kind == FieldKind::String)
        return column + QStringLiteral(" = ? COLLATE NOCASE");
    return column + QStringLiteral(" = ?");
}

QString SqliteDialect::insertSql(const QString &table, const QStringList &columns,
                                 const QString &) const
{
    // With no columns the row takes every default. The third argument is not used by this dialect.
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

} // namespace store
