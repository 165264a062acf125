/*
 * Adapts the store to PostgreSQL: connection settings and failure wording, session setup,
 * catalogue queries that describe tables and indexes, the SQL forms used to create, order and
 * lock, and readers that bypass Qt's row interface. Setup and catalogue queries go through
 * QSqlQuery via run; bulk reads go through libpq with prepared Statements and a server-side cursor
 * from PgNative. The archive lives in one schema that schemaOf checks before connecting and
 * afterOpen puts on the search path. Tables, columns and indexes carry comments holding their
 * names as declared, since the server folds unquoted names to lower case; tableInfo and indexes
 * read them back.
 */
#include "store/postgres/PostgresDialect.h"
#include "store/postgres/PgNative.h"
#include "store/Catalogue.h"
#include "store/Connection.h"
#include "store/Error.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QAtomicInteger>

#include <libpq-fe.h>

namespace store {

namespace {

// Forward-only, so QSqlQuery does not keep rows already read. With values the statement is
// prepared and bound by position; any failure reports the server's own text.
QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (binds.isEmpty()) {
        // SET and DDL cannot be prepared on the server.
        if (!q.exec(sql))
            throw DatabaseError(q.lastError().databaseText().trimmed());
        return q;
    }
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().databaseText().trimmed());
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        throw DatabaseError(q.lastError().databaseText().trimmed());
    return q;
}

bool plainIdentifier(const QString &s)
{
    // A letter or underscore, then up to 62 more: 63 characters in all, the server's identifier
    // length.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(s).hasMatch();
}

// A connection setting's value as libpq's connection string wants it (quoted, with
// quotes and backslashes escaped).
QString conninfoValue(const QString &v)
{
    // Backslashes are doubled before quotes are escaped, so the added backslashes are not doubled
    // again: it's becomes 'it\'s'.
    QString out = v;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + out + u'\'';
}

QString quoted(const QString &text)
{
    // A SQL literal with doubled quotes: it's becomes 'it''s'.
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

} // namespace

QString PostgresDialect::schemaOf(const Location &loc)
{
    // The name is lowered because the server folds unquoted names, and afterOpen uses it unquoted
    // while looking it up in pg_namespace.
    const QString schema = loc.schema.isEmpty() ? QStringLiteral("public") : loc.schema;
    if (!plainIdentifier(schema))
        throw DatabaseError(QStringLiteral("Nome di schema non valido nell'indirizzo dell'archivio: '%1' "
                                           "(lettere, cifre e _ soltanto, al più 63, non una cifra per prima)")
                                .arg(schema));
    return schema.toLower();
}

void PostgresDialect::configure(QSqlDatabase &db, const Location &loc) const
{
    schemaOf(loc); // refused before any connection is tried
    if (!loc.host.isEmpty())
        db.setHostName(loc.host);
    if (loc.port > 0)
        db.setPort(loc.port);
    if (!loc.user.isEmpty())
        db.setUserName(loc.user);
    if (!loc.database.isEmpty())
        db.setDatabaseName(loc.database);
    // No password is ever set here: libpq reads it from the user's .pgpass, PGPASSFILE or
    // the service file, with its own checks on the file's permissions.
    QStringList options;
    bool timeout = false, application = false;
    // A host option overrides loc.host; every other option goes into the connection options quoted
    // by conninfoValue.
    for (const auto &[key, value] : loc.options) {
        if (key == u"host")
            db.setHostName(value);
        else
            options << key + u'=' + conninfoValue(value);
        timeout = timeout || key == u"connect_timeout";
        application = application || key == u"application_name";
    }
    // The 10-second timeout and the application name are added only when the address gives none of
    // its own.
    if (!timeout)
        options << QStringLiteral("connect_timeout=10");
    if (!application)
        options << QStringLiteral("application_name=moravista");
    db.setConnectOptions(options.join(u';'));
}

QString PostgresDialect::openFailure(const Location &loc, const QString &engineMessage) const
{
    // A host among the options overrides loc.host; a service is named only when no host is known.
    QString host = loc.host;
    for (const auto &[key, value] : loc.options)
        if (key == u"host")
            host = value;
        else if (key == u"service" && host.isEmpty())
            host = QStringLiteral("servizio %1").arg(value);
    const QString server = host.isEmpty() ? QStringLiteral("locale") : QStringLiteral("%1:%2").arg(host).arg(loc.port);
    QString message = engineMessage;
    // Strips the server's leading FATAL or ERROR label so the message reads in the sentence.
    message.remove(QRegularExpression(QStringLiteral("^(FATAL|ERROR):\\s*")));
    const QString who = QStringLiteral("utente %1, database %2")
                            .arg(loc.user.isEmpty() ? QStringLiteral("predefinito") : loc.user,
                                 loc.database.isEmpty() ? QStringLiteral("predefinito") : loc.database);
    static const QRegularExpression refusal(
        QStringLiteral("password|authentication|pg_hba\\.conf|role .* does not exist|permission denied"),
        QRegularExpression::CaseInsensitiveOption);
    // Access refusals (password, authentication, pg_hba.conf, unknown role, permission) get the
    // hint about where the password is read from.
    if (refusal.match(message).hasMatch())
        return QStringLiteral("Il server PostgreSQL %1 ha rifiutato l'accesso (%2): %3\n"
                              "La password si legge dal file .pgpass dell'utente (o da quello indicato da "
                              "PGPASSFILE) o dal servizio indicato con service=.")
            .arg(server, who, message.trimmed());
    return QStringLiteral("Impossibile collegarsi al server PostgreSQL %1 (%2): %3").arg(server, who, message.trimmed());
}

Dialect::ErrorText PostgresDialect::describeError(const QSqlError &error) const
{
    // SQLSTATE class 53, insufficient resources: 53100 is the server's disk full.
    if (error.nativeErrorCode() == u"53100")
        return {QStringLiteral("disco pieno sul server: liberare spazio e riprovare"), true};
    return Dialect::describeError(error);
}

void PostgresDialect::afterOpen(QSqlDatabase &db, const Location &loc) const
{
    const QString schema = schemaOf(loc);
    // Raises the threshold for messages so that server notices, such as the one from CREATE SCHEMA
    // IF NOT EXISTS, are not reported.
    run(db, QStringLiteral("SET client_min_messages TO warning")).finish();
    // The schema of the archive is made with the archive; a missing one is no archive.
    QSqlQuery q = run(db, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"), {schema});
    const bool exists = q.next();
    q.finish();
    // The schema is interpolated unquoted, which relies on schemaOf having limited it to a plain
    // identifier.
    if (!exists)
        run(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema)).finish();
    // Unqualified table names in every later statement of this session resolve in the archive's
    // schema.
    run(db, QStringLiteral("SET search_path TO %1").arg(schema)).finish();
}

void PostgresDialect::dropConnection(QSqlDatabase &db) const
{
    // The server ends this session, as when it goes away: the next statement finds the
    // connection closed.
    QSqlQuery q(db);
    // The result is ignored: the session ends either way.
    q.exec(QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())"));
    q.finish();
}

QString PostgresDialect::archiveIdentity(QSqlDatabase &db, const Location &loc) const
{
    // The server by the moment it started and its port (the same whatever host name or
    // socket reached it), then the database and the schema.
    QSqlQuery q = run(db, QStringLiteral("SELECT pg_postmaster_start_time()::text, current_setting('port'), "
                                         "current_database(), current_schema()"));
    // The four values are joined with |; when the query gives no row the location's url stands in.
    QString identity = QStringLiteral("postgresql:");
    if (q.next())
        identity += QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join(u'|');
    else
        identity += loc.url;
    q.finish();
    return identity;
}

const DialectForms &PostgresDialect::forms() const
{
    static const DialectForms f = [] {
        DialectForms d;
        // The C collation compares strings byte by byte.
        d.types[int(FieldKind::String)] = QStringLiteral("VARCHAR(%1) COLLATE \"C\"");
        // BY DEFAULT lets rows be written with explicit identities; identityResetSql then moves
        // the sequence past them.
        d.types[int(FieldKind::AutoInc)] = QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        d.hiddenIdentityType = QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        // Dates in the server's own type; times and date-times as text, which the driver
        // would otherwise move to UTC: the columns keep local time.
        d.time = QStringLiteral("HH:mm:ss.zzz");
        d.dateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        // Blank values first, as SQLite sorts them.
        d.order = QStringLiteral("%1 NULLS FIRST");
        d.orderCaseInsensitive = QStringLiteral("lower(%1) NULLS FIRST");
        d.equalsCaseInsensitive = QStringLiteral("lower(%1) = lower(?)");
        d.indexesCarryIdentity = true;
        d.insertReturnsIdentity = true;
        d.beginWrite = QStringLiteral("BEGIN");
        // The header row is locked until the transaction ends: every writer that takes the
        // same lock waits for the one holding it, and then reads the row as committed.
        d.lockTable = QStringLiteral("SELECT 1 FROM %1 FOR UPDATE");
        return d;
    }();
    return f;
}

QStringList PostgresDialect::afterCreateIndexSql(const QString &index) const
{
    // The comment keeps the name as given, since the index's stored name is folded to lower case.
    return {QStringLiteral("COMMENT ON INDEX %1 IS %2").arg(index, quoted(index))};
}

QStringList PostgresDialect::afterCreateTableSql(const QString &table, const QList<FieldDef> &fields) const
{
    QStringList out{QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(table, quoted(table))};
    for (const FieldDef &f : fields)
        out << QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3").arg(table, f.name, quoted(f.name));
    return out;
}

QStringList PostgresDialect::identityResetSql(const QString &table, const QString &identity) const
{
    // setval with false makes the next value exactly the one set: a largest identity of 41 gives
    // 42 next, an empty table 1. The sequence is looked up by the lowered names under which the
    // server stores them.
    return {QStringLiteral("SELECT setval(pg_get_serial_sequence(%1, %2), COALESCE(MAX(%3), 0) + 1, false) FROM %4")
                .arg(quoted(table.toLower()), quoted(identity.toLower()), identity, table)};
}

QStringList PostgresDialect::tableNames(QSqlDatabase &db) const
{
    // Kinds r and p take ordinary and partitioned tables only.
    QSqlQuery q = run(db, QStringLiteral(
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p')"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    q.finish();
    return out;
}

TableInfo PostgresDialect::tableInfo(QSqlDatabase &db, const QString &table) const
{
    TableInfo info;
    info.name = table;
    QSqlQuery q = run(db, QStringLiteral(
        "SELECT a.attname, t.typname, a.atttypmod, a.attidentity, col_description(a.attrelid, a.attnum) "
        "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
        "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relname = ? AND a.attnum > 0 AND NOT a.attisdropped "
        "ORDER BY a.attnum"), {table});
    while (q.next()) {
        const QString stored = q.value(0).toString();
        const QString declared = q.value(4).toString();
        // For a VARCHAR, atttypmod is the length plus 4: VARCHAR(30) gives 34, read back as 30; a
        // column with no limit gives −1 and so 0.
        const int mod = q.value(2).toInt();
        // The declared name from the comment is used only when it differs from the stored one by
        // case alone, so a stale or unrelated comment is ignored. A non-empty attidentity marks
        // the identity column.
        catalogue::addColumn(info, declared.compare(stored, Qt::CaseInsensitive) == 0 ? declared : stored, stored,
                             q.value(1).toString(), mod > 4 ? mod - 4 : 0, !q.value(3).toString().isEmpty());
    }
    q.finish();
    if (info.identity.isEmpty())
        throw DatabaseError(QStringLiteral("La tabella %1 non ha una colonna di identità: non è una tabella dell'archivio")
                                .arg(table));
    return info;
}

QList<IndexDef> PostgresDialect::indexes(QSqlDatabase &db, const QString &table) const
{
    const TableInfo info = tableInfo(db, table);
    // Each key column's definition, excluding INCLUDE columns, joined with tabs; rows come in
    // order of creation by oid.
    QSqlQuery q = run(db, QStringLiteral(
        "SELECT i.relname, obj_description(i.oid, 'pg_class'), x.indisunique, x.indisprimary, "
        "array_to_string(ARRAY(SELECT pg_get_indexdef(x.indexrelid, k, true) "
        "FROM generate_series(1, x.indnkeyatts) AS k ORDER BY k), chr(9)) "
        "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
        "JOIN pg_namespace n ON n.oid = t.relnamespace "
        "WHERE n.nspname = current_schema() AND t.relname = ? ORDER BY i.oid"), {table});
    static const QRegularExpression lowered(QStringLiteral("^lower\\(\\(?\"?([A-Za-z0-9_]+)\"?\\)?(?:::text)?\\)$"));
    static const QRegularExpression plain(QStringLiteral("^\"?([A-Za-z0-9_]+)\"?$"));
    QList<IndexDef> found;
    while (q.next()) {
        if (q.value(3).toBool())
            continue; // the identity's own key, no index of the table's description
        IndexDef idx;
        const QString stored = q.value(0).toString();
        const QString declared = q.value(1).toString();
        idx.name = declared.compare(stored, Qt::CaseInsensitive) == 0 ? declared : stored;
        bool expression = false;
        QStringList cols = q.value(4).toString().split(u'\t', Qt::SkipEmptyParts);
        // The identity that closes a non-unique index is the cursor's, not a field of it.
        if (!cols.isEmpty() && cols.last().section(u' ', 0, 0).compare(info.identity, Qt::CaseInsensitive) == 0)
            cols.removeLast();
        for (QString col : cols) {
            static const QRegularExpression ordering(QStringLiteral("\\s+(ASC|DESC|NULLS\\s+FIRST|NULLS\\s+LAST)\\b.*$"));
            col.remove(ordering);
            QString folded;
            // lower((nome)::text) gives field nome and marks the index case-insensitive; a bare or
            // quoted name gives the field itself.
            if (const auto m = lowered.match(col); m.hasMatch()) {
                folded = m.captured(1);
                idx.options |= IndexOption::CaseInsensitive;
            } else if (const auto p = plain.match(col); p.hasMatch()) {
                folded = p.captured(1);
            } else {
                // Any other expression cannot be mapped to fields, so the index is still reported
                // but with no fields.
                expression = true;
                continue;
            }
            const int k = info.indexOf(folded);
            // The catalogue's spelling of the field is used when the table has it.
            idx.fields << (k >= 0 ? info.fields.at(k).name : folded);
        }
        if (expression)
            idx.fields.clear();
        if (q.value(2).toBool())
            idx.options |= IndexOption::Unique;
        found << idx;
    }
    q.finish();
    return catalogue::primaryFirst(table, found);
}

namespace {

class NativeIdReader : public IdReader {
public:
    NativeIdReader(Connection &c, const QString &sql) : m_st(c, sql) {}
    // Appends the first column of each row, decoded as a binary integer.
    void read(const QVariantList &binds, std::vector<qint64> &out) override
    {
        const pg::Result r = m_st.exec(binds);
        const int n = r.rows();
        out.reserve(out.size() + size_t(n));
        for (int i = 0; i < n; ++i)
            out.push_back(r.integer(i, 0));
    }

private:
    pg::Statement m_st;
};

class NativeRowReader : public RowReader {
public:
    NativeRowReader(Connection &c, const QString &sql) : m_st(c, sql) {}
    // Fills at most as many values as the fields, the vector and the result's columns all allow;
    // false means no row has that identity.
    bool read(qint64 id, const QList<FieldDef> &fields, QVector<QVariant> &values) override
    {
        const pg::Result r = m_st.exec(id);
        if (r.rows() == 0)
            return false;
        for (int i = 0; i < fields.size() && i < values.size() && i < r.columns(); ++i)
            values[i] = r.value(0, i, fields.at(i).kind);
        return true;
    }

private:
    pg::Statement m_st;
};

// Rows fetched from the cursor at a time: a few hundred kilobytes of the transit's lines.
constexpr int kFetchRows = 2000;

QAtomicInteger<quint64> cursorCount;

// A server-side cursor read in batches of kFetchRows binary rows. The constructor fetches the
// first batch to learn the column names, then sets the position before its first row. next steps
// within the batch and fetches another only when the last one was full: 4500 rows come as 2000,
// 2000 and 500, and the short one ends the stream; with 4000 rows a third, empty fetch ends it.
class CursorStream : public RowStream {
public:
    CursorStream(Connection &c, const QString &sql, const QVariantList &binds)
        : m_conn(pg::handle(c)), m_alive(c.lifetime()), m_name("mv_cursor_" + QByteArray::number(++cursorCount))
    {
        // WITH HOLD: the cursor outlives the transaction it was opened in (or the implicit
        // one of its own statement), so writes and commits may come between two fetches;
        // the server keeps its rows, so reading again gives the same ones.
        pg::execute(m_conn, "DECLARE " + m_name + " SCROLL CURSOR WITH HOLD FOR " + pg::numberedPlaceholders(sql),
                    binds, false);
        m_open = true;
        fetch();
        for (int i = 0; i < m_batch.columns(); ++i)
            m_names << m_batch.columnName(i);
        m_row = -1;
    }
    ~CursorStream() override
    {
        // m_open is set only once DECLARE has succeeded, so a cursor that was never made is not
        // closed.
        if (m_open && !m_alive.expired()) {
            // A failed transaction refuses the close; the cursor then ends with it.
            pg::executeIgnoringFailure(m_conn, "CLOSE " + m_name);
        }
    }
    QStringList columnNames() const override { return m_names; }
    bool next() override
    {
        if (m_row + 1 < m_batch.rows()) {
            ++m_row;
            return true;
        }
        if (m_done)
            return false;
        fetch();
        m_row = 0;
        return m_batch.rows() > 0;
    }
    // Each column is read in the kind its server type maps to.
    QVariant value(int column) const override { return m_batch.value(m_row, column, m_batch.naturalKind(column)); }
    QVariant fieldValue(int column, FieldKind kind, const Dialect &) const override
    {
        return m_batch.value(m_row, column, kind);
    }
    void rewind() override
    {
        // Position 0 lies before the first row; the fetch that follows refills the first batch and
        // sets m_done afresh.
        pg::execute(m_conn, "MOVE ABSOLUTE 0 IN " + m_name, {}, false);
        fetch();
        m_row = -1;
    }

private:
    void fetch()
    {
        m_batch = pg::execute(m_conn, "FETCH FORWARD " + QByteArray::number(kFetchRows) + " FROM " + m_name, {}, true);
        m_done = m_batch.rows() < kFetchRows;
    }

    pg_conn *m_conn;
    std::weak_ptr<const void> m_alive;
    QByteArray m_name;
    bool m_open = false;
    bool m_done = false;
    pg::Result m_batch;
    int m_row = -1;
    QStringList m_names;
};

} // namespace

std::unique_ptr<RowStream> PostgresDialect::rowStream(Connection &c, const QString &sql, const QVariantList &binds) const
{
    return std::make_unique<CursorStream>(c, sql, binds);
}

std::unique_ptr<IdReader> PostgresDialect::idReader(Connection &c, const QString &sql) const
{
    return std::make_unique<NativeIdReader>(c, sql);
}

std::unique_ptr<RowReader> PostgresDialect::rowReader(Connection &c, const QString &sql) const
{
    return std::make_unique<NativeRowReader>(c, sql);
}

} // namespace store
