/*
 * Maps a local database name to an alias and, through the session, to a connection, and wraps that
 * connection's transactions in scoped objects. A rename or an alias change is refused while any
 * dataset reached through this component is open. A write transaction rolls back on destruction
 * unless committed, and a read transaction always ends by rolling back. A joined transaction
 * begins one of its own only when none is active on the connection.
 */
#include "store/Database.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/Session.h"

namespace store {

Database::Database(QObject *parent)
    : QObject(parent)
{
}

Database::~Database()
{
    Session::instance().unregisterDatabase(this);
}

void Database::setDatabaseName(const QString &localName)
{
    if (!m_open.isEmpty())
        throw DatabaseError(QStringLiteral("Impossibile rinominare il database %1: ci sono tabelle aperte").arg(m_databaseName));
    // The database is unregistered while it still carries the old name, then registered again once
    // it carries the new one.
    Session::instance().unregisterDatabase(this);
    m_databaseName = localName;
    Session::instance().registerDatabase(this);
}

void Database::setAliasName(const QString &alias)
{
    // The same alias in another case only changes the spelling, and this is allowed even while
    // datasets are open.
    if (alias.compare(m_aliasName, Qt::CaseInsensitive) == 0) {
        m_aliasName = alias;
        return;
    }
    if (!m_open.isEmpty())
        throw DatabaseError(QStringLiteral("Impossibile cambiare l'alias del database %1: ci sono tabelle aperte").arg(m_databaseName));
    m_aliasName = alias;
}

Connection &Database::connection()
{
    if (m_aliasName.isEmpty())
        throw DatabaseError(QStringLiteral("Il database %1 non ha un alias").arg(m_databaseName));
    // The alias is resolved to its URL first, and the connection is looked up by that URL under
    // the alias name.
    return Session::instance().connectionForUrl(Session::instance().aliasUrl(m_aliasName), m_aliasName);
}

void Database::startTransaction() { connection().begin(); }
void Database::commit() { connection().commit(); }
void Database::rollback() { connection().rollback(); }
bool Database::inTransaction() { return connection().inTransaction(); }

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    m_connection.begin();
}

Transaction::Transaction(const QString &databaseName)
    : Transaction(Session::instance().connectionFor(databaseName))
{
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_connection.rollback();
        } catch (...) {
            // Nothing more can be done: the connection gives the rollback up itself
            // when it closes.
        }
    }
}

void Transaction::commit()
{
    m_connection.commit();
    // This is set only after the commit returns, so a commit that throws still leaves the rollback
    // to the destructor.
    m_done = true;
}

ReadTransaction::ReadTransaction(Connection &connection)
    : m_connection(connection)
{
    m_connection.beginRead();
}

ReadTransaction::~ReadTransaction()
{
    try {
        // Only reads ran inside, so ending by rollback loses nothing.
        m_connection.rollback();
    } catch (...) {
        // The connection gives the transaction up itself when it closes.
    }
}

JoinedTransaction::JoinedTransaction(Connection &connection)
{
    if (!connection.inTransaction())
        m_own.emplace(connection);
}

void JoinedTransaction::commit()
{
    if (m_own)
        m_own->commit();
}

} // namespace store
