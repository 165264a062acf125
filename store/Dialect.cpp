/*
 * Parses and redacts location URLs, and supplies the parts of a dialect that do not depend on the
 * backend: error text, catalogue lookup, and the readers, streams and batching writer that run
 * prepared QtSql statements on a connection. Location::parse checks the scheme, refuses a password
 * in a server URL and keeps only an allowed set of parameters. carriesSecret and redacted share
 * one split of the URL into head, user part, host and path, parameters and fragment. forScheme
 * picks the SQLite or PostgreSQL dialect from the normalized scheme, and the default staging,
 * publish and discard do nothing.
 */
#include "store/Dialect.h"
#include "store/Error.h"
#include "store/postgres/PostgresDialect.h"
#include "store/sqlite/SqliteDialect.h"
#include "store/Connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace store {

Location Location::parse(const QString &url)
{
    Location loc;
    loc.url = url;
    const int colon = url.indexOf(u':');
    // With no colon at all indexOf gives -1, and a colon at index 0 leaves an empty scheme; both
    // are refused.
    if (colon <= 0)
        throw DatabaseError(QStringLiteral("Indirizzo dell'archivio non valido: '%1'").arg(url));
    loc.scheme = url.left(colon).toLower();
    if (loc.scheme == u"sqlite") {
        // The path is everything after the colon, as written: "sqlite:/data/a.sqlite" gives
        // "/data/a.sqlite".
        loc.path = url.mid(colon + 1);
        if (loc.path.startsWith(u"//"))
            loc.path = QUrl(url).toLocalFile();
        // An empty path, as in "sqlite:", is refused.
        if (loc.path.isEmpty())
            throw DatabaseError(QStringLiteral("Indirizzo dell'archivio senza file: '%1'").arg(url));
        return loc;
    }
    if (loc.scheme == u"postgresql" || loc.scheme == u"postgres") {
        loc.scheme = QStringLiteral("postgresql");
        const QUrl u(url);
        // A server URL needs "//" after the colon, so "postgresql:host/db" is refused even when
        // QUrl accepts it.
        if (!u.isValid() || !url.mid(colon + 1).startsWith(u"//"))
            throw DatabaseError(QStringLiteral("Indirizzo dell'archivio non valido: '%1'").arg(url));
        loc.host = u.host();
        // The port is 5432 when the URL gives none.
        loc.port = u.port(5432);
        loc.user = u.userName();
        // The database is the path without its leading slash, so "/sales" names "sales".
        loc.database = u.path().mid(1);
        if (!u.password().isEmpty())
            throw DatabaseError(QStringLiteral("l'indirizzo contiene una password, che non va nella configurazione: "
                                               "indicarla nel file .pgpass dell'utente"));
        // The settings a desk may give in the URL; anything else (a password above all)
        // is refused rather than passed to the server.
        static const QStringList allowed{QStringLiteral("service"), QStringLiteral("sslmode"),
                                         QStringLiteral("connect_timeout"), QStringLiteral("application_name"),
                                         QStringLiteral("host")};
        const auto items = QUrlQuery(u).queryItems(QUrl::FullyDecoded);
        for (const auto &[key, value] : items) {
            // The schema key matches in any case and is kept apart from options.
            if (key.compare(u"schema", Qt::CaseInsensitive) == 0) {
                loc.schema = value;
                continue;
            }
            // Keys are compared lowercased, so "SSLMode" passes and is stored as "sslmode". A
            // refused key that names a password gets a hint about the user's .pgpass file in its
            // message.
            if (!allowed.contains(key.toLower()))
                throw DatabaseError(QStringLiteral("Parametro '%1' non ammesso nell'indirizzo dell'archivio%2")
                                        .arg(key, key.contains(u"password", Qt::CaseInsensitive)
                                                      ? QStringLiteral(": la password va nel file .pgpass dell'utente")
                                                      : QString()));
            loc.options.append({key.toLower(), value});
        }
        return loc;
    }
    throw DatabaseError(QStringLiteral("Tipo di archivio sconosciuto: '%1'").arg(loc.scheme));
}

namespace {

// The parts of a location URL that may hold a secret: the user part of the authority
// (with or without "//") and the parameters.
struct UrlParts {
    QString head;       // scheme and "//" if any
    QString userInfo;   // before the last '@' of the authority, empty when none
    bool hasUserInfo = false;
    QString hostAndPath;
    QStringList params; // "key=value" pieces of the query
    bool hasQuery = false;
    QString fragment;
};

UrlParts splitUrl(const QString &url)
{
    UrlParts p;
    // Both callers return early unless a colon sits past index 0, so head always ends with the
    // scheme's colon.
    const int colon = url.indexOf(u':');
    QString rest = url.mid(colon + 1);
    p.head = url.left(colon + 1);
    if (rest.startsWith(u"//")) {
        p.head += QStringLiteral("//");
        rest = rest.mid(2);
    }
    if (const int hash = rest.indexOf(u'#'); hash >= 0) {
        p.fragment = rest.mid(hash);
        rest.truncate(hash);
    }
    if (const int q = rest.indexOf(u'?'); q >= 0) {
        p.hasQuery = true;
        p.params = rest.mid(q + 1).split(u'&');
        rest.truncate(q);
    }
    // The authority ends at the first '/'; a path that starts with it has none.
    const int slash = rest.indexOf(u'/');
    const QString authority = slash < 0 ? rest : rest.left(slash);
    // The last '@' is taken, so a user part that holds '@' stays whole. Because the authority is a
    // prefix of rest, the same index also cuts the user part off rest.
    if (const int at = authority.lastIndexOf(u'@'); at >= 0) {
        p.hasUserInfo = true;
        p.userInfo = authority.left(at);
        rest = rest.mid(at + 1);
    }
    p.hostAndPath = rest;
    return p;
}

bool secretKey(const QString &param)
{
    // The key is percent-decoded, trimmed and lowercased: " SSLPassword=x" gives "sslpassword",
    // which ends in "password" and so counts as a secret.
    const QString key = QUrl::fromPercentEncoding(param.section(u'=', 0, 0).toUtf8()).trimmed().toLower();
    return key.endsWith(QStringLiteral("password")) || key == u"passwd" || key == u"pwd";
}

} // namespace

bool Location::carriesSecret(const QString &url)
{
    // Without a scheme nothing is split, and nothing counts as a secret.
    if (url.indexOf(u':') <= 0)
        return false;
    const UrlParts p = splitUrl(url);
    // A user part counts only when it holds ':': "user@host" carries nothing, while "user:x@host"
    // carries a password.
    if (p.hasUserInfo && p.userInfo.contains(u':'))
        return true;
    for (const QString &param : p.params)
        if (secretKey(param))
            return true;
    return false;
}

QString Location::redacted(const QString &url)
{
    // A URL with nothing to hide comes back unchanged, spelling and all.
    if (url.indexOf(u':') <= 0 || !carriesSecret(url))
        return url;
    const UrlParts p = splitUrl(url);
    QString out = p.head;
    if (p.hasUserInfo) {
        const int colon = p.userInfo.indexOf(u':');
        // Only the text after the first ':' is hidden: "u:s@" becomes "u:***@", and a user part
        // without ':' stays as it is.
        out += (colon >= 0 ? p.userInfo.left(colon) + QStringLiteral(":***") : p.userInfo) + u'@';
    }
    out += p.hostAndPath;
    if (p.hasQuery) {
        QStringList params;
        for (const QString &param : p.params)
            params << (secretKey(param) ? param.section(u'=', 0, 0) + QStringLiteral("=***") : param);
        out += u'?' + params.join(u'&');
    }
    return out + p.fragment;
}

Dialect::ErrorText Dialect::describeError(const QSqlError &e) const
{
    // The engine's text is tried first, then the driver's, then a generic one. This default never
    // sets environment.
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Errore del motore di archivio");
    return {text, false};
}

std::unique_ptr<Dialect::StagingReservation> Dialect::reserveStaging(const Location &) const
{
    return nullptr;
}

void Dialect::publish(const Location &, const Location &) const
{
}

void Dialect::discard(const Location &) const
{
}

int TableInfo::indexOf(const QString &field) const
{
    // This is a linear scan, and the first match wins when two names differ only in case.
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

class SqlIdReader : public IdReader {
public:
    // The statement is prepared once here and reused by every read.
    SqlIdReader(Connection &c, const QString &sql) : m_c(c), m_q(c.prepare(sql)) {}
    void read(const QVariantList &binds, std::vector<qint64> &out) override
    {
        // The binds are set again on each call. The identities are appended to out, which is not
        // cleared first.
        m_c.bindAll(*m_q, binds);
        m_c.exec(*m_q);
        while (m_q->next())
            out.push_back(m_q->value(0).toLongLong());
        // finish releases the result, so the same prepared statement can run again on the next
        // read.
        m_q->finish();
    }

private:
    Connection &m_c;
    std::unique_ptr<QSqlQuery> m_q;
};

class SqlRowReader : public RowReader {
public:
    SqlRowReader(Connection &c, const QString &sql) : m_c(c), m_q(c.prepare(sql)) {}
    bool read(qint64 id, const QList<FieldDef> &fields, QVector<QVariant> &values) override
    {
        // The identity is the statement's only parameter, at position 0.
        m_q->bindValue(0, id);
        m_c.exec(*m_q);
        const bool found = m_q->next();
        // Columns map to fields by position and are converted through the dialect, up to the
        // shorter of fields and values. When no row is found, values keep what they held.
        if (found)
            for (int i = 0; i < fields.size() && i < values.size(); ++i)
                values[i] = m_c.dialect().fromDb(fields.at(i).kind, m_q->value(i));
        m_q->finish();
        return found;
    }

private:
    Connection &m_c;
    std::unique_ptr<QSqlQuery> m_q;
};

} // namespace

std::unique_ptr<IdReader> Dialect::idReader(Connection &c, const QString &sql) const
{
    return std::make_unique<SqlIdReader>(c, sql);
}

std::unique_ptr<RowReader> Dialect::rowReader(Connection &c, const QString &sql) const
{
    return std::make_unique<SqlRowReader>(c, sql);
}

namespace {

// Forward-only through the driver: SQLite steps its statement one row at a time.
class SqlRowStream : public RowStream {
public:
    // The statement runs during construction, so the column names come from the result before the
    // first next().
    SqlRowStream(Connection &c, const QString &sql, const QVariantList &binds) : m_c(c), m_q(c.prepare(sql))
    {
        c.bindAll(*m_q, binds);
        c.exec(*m_q);
        const QSqlRecord rec = m_q->record();
        for (int i = 0; i < rec.count(); ++i)
            m_names << rec.fieldName(i);
    }
    ~SqlRowStream() override { m_q->finish(); }
    QStringList columnNames() const override { return m_names; }
    bool next() override { return m_q->next(); }
    void rewind() override
    {
        // Rewinding runs the same statement again with the values bound at construction; a failure
        // goes to the connection's fail.
        m_q->finish();
        if (!m_q->exec())
            m_c.fail(*m_q);
    }
    QVariant value(int column) const override { return m_q->value(column); }

private:
    Connection &m_c;
    std::unique_ptr<QSqlQuery> m_q;
    QStringList m_names;
};

} // namespace

QVariant RowStream::fieldValue(int column, FieldKind kind, const Dialect &dialect) const
{
    return dialect.fromDb(kind, value(column));
}

std::unique_ptr<RowStream> Dialect::rowStream(Connection &c, const QString &sql, const QVariantList &binds) const
{
    return std::make_unique<SqlRowStream>(c, sql, binds);
}

namespace {

// Many rows to an INSERT: one statement per row made a copy of a million registrations
// last the best part of an hour on a server, a round trip each. A batch stays well under
// the parameters both engines take in one statement.
class BatchRowWriter : public RowWriter {
public:
    // The batch holds 16000 parameters divided among the columns, capped at 200 rows and never
    // below 1. For example, 10 columns give 200 rows, 100 columns give 160, and 20000 columns give
    // 1. No columns counts as one column, which gives 200.
    BatchRowWriter(Connection &c, const QString &table, const QStringList &columns)
        : m_c(c), m_table(table), m_columns(columns),
          m_batch(std::max(1, std::min(200, 16000 / int(std::max<qsizetype>(1, columns.size())))))
    {
        m_values.reserve(m_batch * columns.size());
    }
    void add(const QVariantList &row) override
    {
        // The row's values are appended flat, so each row must hold exactly one value per column
        // for the bind positions to line up.
        m_values.append(row);
        // A full batch is sent at once, and finish sends whatever remains.
        if (++m_pending == m_batch)
            flush();
    }
    void finish() override
    {
        if (m_pending > 0)
            flush();
    }

private:
    std::unique_ptr<QSqlQuery> insertOf(int rows) const
    {
        // With columns a and b and 3 rows, this builds "INSERT INTO t (a, b) VALUES
        // (?,?),(?,?),(?,?)".
        const QString row = QStringLiteral("(%1)").arg(QStringList(m_columns.size(), QStringLiteral("?")).join(u','));
        return m_c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                               .arg(m_table, m_columns.join(QStringLiteral(", ")), QStringList(rows, row).join(u',')));
    }
    void flush()
    {
        std::unique_ptr<QSqlQuery> last;
        QSqlQuery *write;
        // A full batch reuses one statement, prepared the first time it is needed. The shorter
        // last batch can only come from finish, because add flushes at exactly m_batch, and it
        // gets a statement of its own.
        if (m_pending == m_batch) {
            if (!m_full)
                m_full = insertOf(m_batch);
            write = m_full.get();
        } else {
            last = insertOf(m_pending);
            write = last.get();
        }
        // Row r, column c sits at index r * columns + c of the flattened values and binds to the
        // placeholder of the same index.
        for (int i = 0; i < m_values.size(); ++i)
            write->bindValue(i, m_values.at(i));
        m_c.exec(*write);
        write->finish();
        m_values.clear();
        m_pending = 0;
    }

    Connection &m_c;
    QString m_table;
    QStringList m_columns;
    int m_batch;
    int m_pending = 0;
    QVariantList m_values;
    std::unique_ptr<QSqlQuery> m_full;
};

} // namespace

std::unique_ptr<RowWriter> Dialect::rowWriter(Connection &c, const QString &table, const QStringList &columns) const
{
    return std::make_unique<BatchRowWriter>(c, table, columns);
}

FieldKind Dialect::kindOf(const QList<FieldDef> &fields, const QString &name)
{
    for (const FieldDef &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.kind;
    return FieldKind::Integer;
}

QString Dialect::archiveIdentity(QSqlDatabase &, const Location &loc) const
{
    // By default the identity is the URL itself, so two spellings of one archive count as two
    // archives.
    return loc.url;
}

QString Dialect::openFailure(const Location &loc, const QString &engineMessage) const
{
    return engineMessage;
}

// The scheme must be as parse leaves it: "postgres" has already become "postgresql", and any other
// name throws.
std::unique_ptr<Dialect> Dialect::forScheme(const QString &scheme)
{
    if (scheme == u"sqlite")
        return std::make_unique<SqliteDialect>();
    if (scheme == u"postgresql")
        return std::make_unique<PostgresDialect>();
    throw DatabaseError(QStringLiteral("Motore di archivio non disponibile: '%1'").arg(scheme));
}

QString fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String: return QStringLiteral("String");
    case FieldKind::Integer: return QStringLiteral("Integer");
    case FieldKind::Float: return QStringLiteral("Float");
    case FieldKind::Date: return QStringLiteral("Date");
    case FieldKind::Time: return QStringLiteral("Time");
    case FieldKind::DateTime: return QStringLiteral("DateTime");
    case FieldKind::Boolean: return QStringLiteral("Boolean");
    case FieldKind::AutoInc: return QStringLiteral("AutoInc");
    }
    // A value outside the listed kinds gives an empty name.
    return QString();
}

QStringList splitFieldList(const QString &list)
{
    // Pieces are trimmed and empty ones dropped, so " a; ;b " gives ["a", "b"].
    QStringList out;
    for (const QString &p : list.split(u';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace store
