#pragma once

#include "store/Dialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace store {

// One open location (an archive file or a database schema on a server). Every dataset
// of the process that works on this location shares it, so one transaction covers them.
class Connection {
public:
    // Opens the location; an archive that does not exist is an error unless `mode` is
    // Create. `aliasName` names it in messages (the alias it was reached by).
    explicit Connection(const QString &url, DisplayFormats formats = {}, OpenMode mode = OpenMode::Existing,
                        const QString &aliasName = QString());
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &url() const { return m_location.url; }
    // The alias the connection was first reached by (empty when opened by location), and
    // the archive as messages name it: "'Lombrivo' (/path/lombrivo.sqlite)".
    const QString &aliasName() const { return m_aliasName; }
    void setAliasName(const QString &alias);
    QString archiveLabel() const;
    const Location &location() const { return m_location; }
    // The archive itself, whatever spelling reached it (Dialect::archiveIdentity).
    QString archiveIdentity();
    const Dialect &dialect() const { return *m_dialect; }
    QSqlDatabase &db() { return m_db; }
    // Expires when the connection closes: what a backend keeps of its own on the
    // connection (a prepared statement) is let go only while the connection lives.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    // Catalogue. Table names are the historic file names: the extension is dropped and
    // the name matches whatever its case.
    static QString baseTableName(const QString &fileName);
    std::optional<QString> findTable(const QString &fileName);
    QString resolveTable(const QString &fileName); // throws when the table does not exist
    // The catalogue's description of a table, its fields completed with their display
    // formats.
    const TableInfo &tableInfo(const QString &table);
    QList<IndexDef> indexes(const QString &table);
    void forgetCatalogue();
    void setDisplayFormats(DisplayFormats formats);
    // Creates a table with its indexes; refuses one that exists.
    void createTable(const QString &table, const QList<FieldDef> &fields, const QList<IndexDef> &indexes = {});

    // Statements. `statement` keeps a prepared statement per SQL text; every caller
    // finishes it before returning, so that no read lock outlives the call.
    QSqlQuery &statement(const QString &sql);
    // The same for the texts of queries, which a filter typed by the user may make
    // endless: only the last few are kept prepared (a viewer opens its totals' queries
    // again after every move).
    QSqlQuery &recentStatement(const QString &sql);
    // A prepared statement of the caller's own (kept by the caller while it needs it).
    std::unique_ptr<QSqlQuery> prepare(const QString &sql);
    void bindAll(QSqlQuery &q, const QVariantList &binds);
    void exec(QSqlQuery &q);
    void execute(const QString &sql, const QVariantList &binds = {});
    [[noreturn]] void fail(const QSqlQuery &q) const;
    // The message of an engine error: the user's causes (locked, full, not an archive,
    // ...) in Italian with the archive's name, any other as the engine gave it.
    QString errorMessage(const QSqlError &e) const;
    QString errorMessage(const Dialect::ErrorText &t) const;

    // Transactions (one at a time per location).
    void begin();
    // A read transaction (Dialect::beginReadSql): ended by rollback().
    void beginRead();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    void lockTable(const QString &table);

private:
    Location m_location;
    QString m_aliasName;
    std::unique_ptr<Dialect> m_dialect;
    DisplayFormats m_displayFormats;
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> m_recent; // the latest used last
    QHash<QString, QString> m_tableNames;   // lower-case base name -> stored name
    bool m_tableNamesLoaded = false;
    QHash<QString, TableInfo> m_tableInfo;  // stored name -> info
    bool m_inTransaction = false;
    QString m_archiveIdentity;
    std::shared_ptr<const void> m_lifetime = std::make_shared<int>(0);
};

} // namespace store
