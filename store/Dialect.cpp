#include "store/Dialect.h"
#include "store/Error.h"
#include "store/postgres/PostgresDialect.h"
#include "store/sqlite/SqliteDialect.h"
#include "store/Connection.h"
#include "store/FieldValues.h"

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
    if (colon <= 0)
        throw DatabaseError(QStringLiteral("Indirizzo dell'archivio non valido: '%1'").arg(url));
    loc.scheme = url.left(colon).toLower();
    if (loc.scheme == u"sqlite") {
        loc.path = url.mid(colon + 1);
        if (loc.path.startsWith(u"//"))
            loc.path = QUrl(url).toLocalFile();
        if (loc.path.isEmpty())
            throw DatabaseError(QStringLiteral("Indirizzo dell'archivio senza file: '%1'").arg(url));
        return loc;
    }
    if (loc.scheme == u"postgresql" || loc.scheme == u"postgres") {
        loc.scheme = QStringLiteral("postgresql");
        const QUrl u(url);
        if (!u.isValid() || !url.mid(colon + 1).startsWith(u"//"))
            throw DatabaseError(QStringLiteral("Indirizzo dell'archivio non valido: '%1'").arg(url));
        loc.host = u.host();
        loc.port = u.port(5432);
        loc.user = u.userName();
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
            if (key.compare(u"schema", Qt::CaseInsensitive) == 0) {
                loc.schema = value;
                continue;
            }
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
    const QString key = QUrl::fromPercentEncoding(param.section(u'=', 0, 0).toUtf8()).trimmed().toLower();
    return key.endsWith(QStringLiteral("password")) || key == u"passwd" || key == u"pwd";
}

} // namespace

bool Location::carriesSecret(const QString &url)
{
    if (url.indexOf(u':') <= 0)
        return false;
    const UrlParts p = splitUrl(url);
    if (p.hasUserInfo && p.userInfo.contains(u':'))
        return true;
    for (const QString &param : p.params)
        if (secretKey(param))
            return true;
    return false;
}

QString Location::redacted(const QString &url)
{
    if (url.indexOf(u':') <= 0 || !carriesSecret(url))
        return url;
    const UrlParts p = splitUrl(url);
    QString out = p.head;
    if (p.hasUserInfo) {
        const int colon = p.userInfo.indexOf(u':');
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
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

class SqlIdReader : public IdReader {
public:
    SqlIdReader(Connection &c, const QString &sql) : m_c(c), m_q(c.prepare(sql)) {}
    void read(const QVariantList &binds, std::vector<qint64> &out) override
    {
        m_c.bindAll(*m_q, binds);
        m_c.exec(*m_q);
        while (m_q->next())
            out.push_back(m_q->value(0).toLongLong());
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
        m_q->bindValue(0, id);
        m_c.exec(*m_q);
        const bool found = m_q->next();
        if (found)
            for (int i = 0; i < fields.size() && i < values.size(); ++i)
                values[i] = fieldValue(fields.at(i).kind, VariantCell(m_q->value(i)));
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

QVariant RowStream::fieldValue(int column, FieldKind kind) const
{
    return Dialect::fromDb(kind, value(column));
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
    BatchRowWriter(Connection &c, const QString &table, const QStringList &columns)
        : m_c(c), m_table(table), m_columns(columns),
          m_batch(std::max(1, std::min(200, 16000 / int(std::max<qsizetype>(1, columns.size())))))
    {
        m_values.reserve(m_batch * columns.size());
    }
    void add(const QVariantList &row) override
    {
        m_values.append(row);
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
        const QString row = QStringLiteral("(%1)").arg(QStringList(m_columns.size(), QStringLiteral("?")).join(u','));
        return m_c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                               .arg(m_table, m_columns.join(QStringLiteral(", ")), QStringList(rows, row).join(u',')));
    }
    void flush()
    {
        std::unique_ptr<QSqlQuery> last;
        QSqlQuery *write;
        if (m_pending == m_batch) {
            if (!m_full)
                m_full = insertOf(m_batch);
            write = m_full.get();
        } else {
            last = insertOf(m_pending);
            write = last.get();
        }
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

QString Dialect::columnDecl(const FieldDef &f) const
{
    const QString &type = forms().types[int(f.kind)];
    return f.name + u' ' + (f.kind == FieldKind::String ? type.arg(f.size > 0 ? f.size : 255) : type);
}

QString Dialect::hiddenIdentityDecl() const
{
    return hiddenIdentity() + u' ' + forms().hiddenIdentityType;
}

QStringList Dialect::createIndexSql(const QString &table, const IndexDef &index, const QList<FieldDef> &fields) const
{
    QStringList cols;
    for (const QString &name : index.fields)
        cols << orderTerm(name, kindOf(fields, name), index.options.testFlag(IndexOption::CaseInsensitive));
    const bool unique = index.options.testFlag(IndexOption::Unique) || index.isPrimary();
    const QString name = index.isPrimary() ? primaryIndexName(table) : index.name;
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4")
                      .arg(unique ? QStringLiteral("UNIQUE ") : QString(), name, table, cols.join(QStringLiteral(", ")));
    if (!forms().indexesCarryIdentity) {
        sql += u')';
    } else {
        // A unique index stays unique on its own fields; the identity rides along.
        QString identity = hiddenIdentity();
        for (const FieldDef &f : fields)
            if (f.kind == FieldKind::AutoInc) {
                identity = f.name;
                break;
            }
        sql += unique ? QStringLiteral(") INCLUDE (%1)").arg(identity) : QStringLiteral(", %1)").arg(identity);
    }
    return QStringList{sql} + afterCreateIndexSql(name);
}

QVariant Dialect::toDb(FieldKind kind, const QVariant &value) const
{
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

QVariant Dialect::fromDb(FieldKind kind, const QVariant &value)
{
    return fieldValue(kind, VariantCell(value));
}

QVariant Dialect::dateTimeParam(const QDateTime &value) const
{
    if (!value.isValid())
        return QVariant();
    if (value.time() == QTime(0, 0))
        return toDb(FieldKind::Date, value.date());
    return toDb(FieldKind::DateTime, value);
}

QString Dialect::orderTerm(const QString &column, FieldKind kind, bool caseInsensitive) const
{
    const DialectForms &f = forms();
    return (caseInsensitive && kind == FieldKind::String ? f.orderCaseInsensitive : f.order).arg(column);
}

QString Dialect::equalsTerm(const QString &column, FieldKind kind, bool caseInsensitive) const
{
    if (caseInsensitive && kind == FieldKind::String)
        return forms().equalsCaseInsensitive.arg(column);
    return column + QStringLiteral(" = ?");
}

QString Dialect::lockTableSql(const QString &table) const
{
    const QString &lock = forms().lockTable;
    return lock.isEmpty() ? QString() : lock.arg(table);
}

QString Dialect::insertSql(const QString &table, const QStringList &columns, const QString &identity) const
{
    QString sql;
    if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    } else {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    if (forms().insertReturnsIdentity)
        sql += QStringLiteral(" RETURNING ") + identity;
    return sql;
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
    return loc.url;
}

QString Dialect::openFailure(const Location &loc, const QString &engineMessage) const
{
    return engineMessage;
}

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
    return QString();
}

QStringList splitFieldList(const QString &list)
{
    QStringList out;
    for (const QString &p : list.split(u';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace store
