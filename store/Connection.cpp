/*
 * Wraps one named Qt SQL connection opened through the dialect its URL's scheme chooses. It caches
 * the catalogue (table names and table info) and prepared statements, all dropped by
 * forgetCatalogue after schema changes, and keeps a single transaction flag that begin, commit and
 * rollback hold in step with the server. Failures surface as DatabaseError, whose text may carry
 * the archive's label.
 */
#include "store/Connection.h"
#include "store/Error.h"
#include "store/TableSql.h"

#include "platform/FaultPoint.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace store {

Connection::Connection(const QString &url, DisplayFormats formats, OpenMode mode, const QString &aliasName)
    : m_location(Location::parse(url))
    , m_aliasName(aliasName)
    , m_dialect(Dialect::forScheme(m_location.scheme))
    , m_displayFormats(std::move(formats))
    , m_connectionName(QStringLiteral("store-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    const auto refuse = [this](const QString &why) {
        return DatabaseError(QStringLiteral("Impossibile aprire l'archivio %1: %2").arg(archiveLabel(), why));
    };
    try {
        m_dialect->prepareOpen(m_location, mode);
    } catch (const DatabaseError &e) {
        throw refuse(e.message());
    }
    m_db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_connectionName);
    m_dialect->configure(m_db, m_location);
    bool failed = false;
    QString failure;
    if (!m_db.open()) {
        failed = true;
        failure = m_dialect->openFailure(m_location, m_dialect->describeFailure(m_db, m_db.lastError()).text);
    } else {
        try {
            m_dialect->afterOpen(m_db, m_location);
        } catch (const DatabaseError &e) {
            failed = true;
            failure = e.message();
            m_db.close();
        }
    }
    if (failed) {
        // The handle is released before removeDatabase, as Qt warns when a connection still in use
        // is removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw refuse(failure);
    }
}

void Connection::setAliasName(const QString &alias)
{
    m_aliasName = alias;
}

QString Connection::archiveIdentity()
{
    // An empty identity is asked of the dialect again on the next call.
    if (m_archiveIdentity.isEmpty())
        m_archiveIdentity = m_dialect->archiveIdentity(m_db, m_location);
    return m_archiveIdentity;
}

QString Connection::archiveLabel() const
{
    // Without a dialect the URL is shown redacted; with the alias "vendite" the label is 'vendite'
    // followed by the location in brackets.
    const QString where = m_dialect ? m_dialect->describeLocation(m_location) : Location::redacted(m_location.url);
    if (m_aliasName.isEmpty())
        return where;
    return QStringLiteral("'%1' (%2)").arg(m_aliasName, where);
}

QString Connection::errorMessage(const QSqlError &e) const
{
    return errorMessage(m_dialect->describeFailure(m_db, e));
}

QString Connection::errorMessage(const Dialect::ErrorText &t) const
{
    if (!t.environment)
        return t.text;
    return QStringLiteral("Archivio %1: %2").arg(archiveLabel(), t.text);
}

Connection::~Connection()
{
    m_lifetime.reset();
    // Prepared statements are dropped while the connection is still open, and an open transaction
    // is rolled back before closing.
    m_statements.clear();
    m_recent.clear();
    if (m_inTransaction)
        m_db.exec(QStringLiteral("ROLLBACK"));
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString Connection::baseTableName(const QString &fileName)
{
    QString name = QFileInfo(fileName).fileName();
    const int dot = name.indexOf(u'.');
    // "dati/Clienti.DB" gives "Clienti" and "a.b.c" gives "a"; a leading dot is kept, so ".cfg"
    // stays whole.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

std::optional<QString> Connection::findTable(const QString &fileName)
{
    // Loaded once and reused until forgetCatalogue or a missed lookup in resolveTable clears the
    // flag.
    if (!m_tableNamesLoaded) {
        m_tableNames.clear();
        for (const QString &t : m_dialect->tableNames(m_db))
            m_tableNames.insert(t.toLower(), t);
        m_tableNamesLoaded = true;
    }
    const auto it = m_tableNames.constFind(baseTableName(fileName).toLower());
    if (it == m_tableNames.constEnd())
        return std::nullopt;
    return *it;
}

QString Connection::resolveTable(const QString &fileName)
{
    if (auto t = findTable(fileName))
        return *t;
    // The catalogue may have changed under us (another program created the table).
    m_tableNamesLoaded = false;
    if (auto t = findTable(fileName))
        return *t;
    throw DatabaseError(QStringLiteral("Tabella '%1' inesistente nell'archivio %2").arg(fileName, url()));
}

const TableInfo &Connection::tableInfo(const QString &table)
{
    auto it = m_tableInfo.find(table);
    if (it == m_tableInfo.end()) {
        TableInfo info = m_dialect->tableInfo(m_db, table);
        if (m_displayFormats)
            for (FieldDef &f : info.fields)
                f.displayFormat = m_displayFormats(info.name, f.name);
        // The returned reference points into the cache, which setDisplayFormats and
        // forgetCatalogue empty.
        it = m_tableInfo.insert(table, info);
    }
    return *it;
}

void Connection::setDisplayFormats(DisplayFormats formats)
{
    m_displayFormats = std::move(formats);
    // Cached infos carry the old formats, so they are dropped and rebuilt on next use.
    m_tableInfo.clear();
}

void Connection::createTable(const QString &table, const QList<FieldDef> &fields, const QList<IndexDef> &indexes)
{
    if (findTable(table))
        throw DatabaseError(QStringLiteral("La tabella %1 esiste già nell'archivio %2").arg(table, url()));
    for (const QString &sql : TableSql::create(*m_dialect, table, fields, indexes))
        execute(sql);
    forgetCatalogue();
}

QList<IndexDef> Connection::indexes(const QString &table)
{
    return m_dialect->indexes(m_db, table);
}

void Connection::forgetCatalogue()
{
    m_tableNamesLoaded = false;
    m_tableInfo.clear();
    // Statements go too, since they were prepared against the old catalogue.
    m_statements.clear();
    m_recent.clear();
}

QSqlQuery &Connection::statement(const QString &sql)
{
    auto it = m_statements.find(sql);
    // Kept until forgetCatalogue; every caller with the same SQL text gets the same query object,
    // sharing its bindings and results.
    if (it == m_statements.end())
        it = m_statements.insert(sql, std::shared_ptr<QSqlQuery>(prepare(sql)));
    return **it;
}

QSqlQuery &Connection::recentStatement(const QString &sql)
{
    // Holds at most 16 statements, the least recently used at the front; a new one evicts the
    // front when full.
    constexpr size_t kRecent = 16;
    auto it = std::find_if(m_recent.begin(), m_recent.end(), [&](const auto &r) { return r.first == sql; });
    if (it == m_recent.end()) {
        auto q = prepare(sql);
        if (m_recent.size() == kRecent)
            m_recent.erase(m_recent.begin());
        m_recent.emplace_back(sql, std::move(q));
    } else {
        // A hit moves to the back: for A B C with B hit, the order becomes A C B.
        std::rotate(it, it + 1, m_recent.end());
    }
    return *m_recent.back().second;
}

std::unique_ptr<QSqlQuery> Connection::prepare(const QString &sql)
{
    auto q = std::make_unique<QSqlQuery>(m_db);
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        fail(*q);
    return q;
}

void Connection::bindAll(QSqlQuery &q, const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
}

void Connection::exec(QSqlQuery &q)
{
    if (!q.exec()) {
        // The error is read first, then the query is finished, so a failed statement keeps no
        // active result.
        const QSqlError e = q.lastError();
        q.finish();
        throw DatabaseError(errorMessage(e));
    }
}

void Connection::execute(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // A statement without parameters runs as it is: a server cannot prepare every
    // statement (SET, DDL).
    if (binds.isEmpty()) {
        if (!q.exec(sql))
            fail(q);
        q.finish();
        return;
    }
    if (!q.prepare(sql))
        fail(q);
    bindAll(q, binds);
    exec(q);
    q.finish();
}

void Connection::fail(const QSqlQuery &q) const
{
    throw DatabaseError(errorMessage(q.lastError()));
}

void Connection::begin()
{
    // One transaction at a time; the flag is set only after the begin statement succeeds, so a
    // failed begin records none.
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("Transazione già attiva sull'archivio %1").arg(url()));
    execute(m_dialect->beginWriteSql());
    m_inTransaction = true;
}

void Connection::beginRead()
{
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("Transazione già attiva sull'archivio %1").arg(url()));
    execute(m_dialect->beginReadSql());
    m_inTransaction = true;
}

void Connection::commit()
{
    if (!m_inTransaction)
        throw DatabaseError(QStringLiteral("Nessuna transazione attiva sull'archivio %1").arg(url()));
    // If COMMIT throws, the flag stays set, so a later rollback or the destructor still ends the
    // transaction.
    execute(QStringLiteral("COMMIT"));
    m_inTransaction = false;
    // Fault injection: the connection drops right after a commit went through.
    if (platform::FaultPoint::reached("commit-connection-lost"))
        m_dialect->dropConnection(m_db);
}

void Connection::rollback()
{
    if (!m_inTransaction)
        return;
    // Cleared before executing, so a failing ROLLBACK still leaves the connection marked outside a
    // transaction and the destructor does not retry it.
    m_inTransaction = false;
    execute(QStringLiteral("ROLLBACK"));
}

void Connection::lockTable(const QString &table)
{
    const QString sql = m_dialect->lockTableSql(resolveTable(table));
    // An empty statement means the dialect has no table lock; resolveTable throws first for an
    // unknown table.
    if (!sql.isEmpty())
        execute(sql);
}

} // namespace store
