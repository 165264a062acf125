#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace store {

class Connection;
class DataSet;

// A database component: a local name (a program's own) that datasets use instead of an
// alias. Its alias can be changed while none of its datasets is open, and then moves
// them all to the other archive.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &localName);

    QString aliasName() const { return m_aliasName; }
    void setAliasName(const QString &alias);

    Connection &connection();

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction();

    // Open datasets that reach their archive through this component.
    void attach(DataSet *ds) { m_open.insert(ds); }
    void detach(DataSet *ds) { m_open.remove(ds); }
    int openDataSets() const { return int(m_open.size()); }

private:
    QString m_databaseName;
    QString m_aliasName;
    QSet<DataSet *> m_open;
};

// Scoped write transaction on a location: rolls back unless committed. On SQLite it
// takes the write lock at once, so a read-then-write inside it cannot be overtaken by
// another writer.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    explicit Transaction(const QString &databaseName);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    Connection &connection() { return m_connection; }

private:
    Connection &m_connection;
    bool m_done = false;
};

// Scoped read transaction: every statement inside it reads the archive as it was at the
// first one, whatever other programs commit meanwhile; ends (rolls back) when it goes.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection &connection);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Connection &m_connection;
};

// A write transaction of its own, or the caller's when one is already active on the
// location: the work then commits (or goes back) with the caller's.
class JoinedTransaction {
public:
    explicit JoinedTransaction(Connection &connection);
    // Commits the transaction it began; nothing when it joined the caller's.
    void commit();

private:
    std::optional<Transaction> m_own;
};

} // namespace store
