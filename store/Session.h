#pragma once

#include "store/Types.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace store {

class Connection;
class Database;

// The engine's session of this process: the aliases (those of the stored configuration,
// engine.ini, plus those the session adds for itself), the database components by local
// name, one connection per location, and the application's display formats. There is one
// per process (`instance`); the application sets it up once at start, and the datasets
// reach it through their database name (DataSet::connection).
class Session {
public:
    static Session &instance();

    bool active() const { return m_active; }
    void setActive(bool active);

    // Where alias questions look; all three by default.
    ConfigModes configMode() const { return m_configMode; }
    void setConfigMode(ConfigModes mode) { m_configMode = mode; }

    // Aliases under the present configuration mode. Starts the session if needed.
    QStringList aliasNames();
    bool isAlias(const QString &name);

    // The location of an alias, whatever the configuration mode: the session's own
    // aliases first, then the stored ones. Throws when the alias is unknown.
    QString aliasUrl(const QString &name);

    // Aliases of the running session only (not stored).
    void addAlias(const QString &name, const QString &url);
    void deleteAlias(const QString &name);

    // The stored configuration (engine.ini). Changes are made under a lock between
    // processes, with the file read again under it; every write is checked (a read-only
    // or damaged file, a full disk: DatabaseError and nothing changed) and the file is
    // readable by its owner only. A name that cannot be an alias, a URL that carries a
    // password or that could never open (an SQLite file given by a relative path, a
    // schema name a server cannot take) is refused; so is a name already stored in any
    // case (AliasExistsError).
    // The stored aliases are those of the user's engine.ini and of the administrator's
    // (Paths::systemConfigDirs): the user's win, and only the user's file is changed; an
    // administrator's alias counts as stored for addPersistentAlias.
    QMap<QString, QString> persistentAliases() const;
    // The file an alias is read from (user's or administrator's); empty when none.
    QString aliasSource(const QString &name) const;
    // Why a name cannot be an alias (empty when it can), with the rule: it is a key of
    // engine.ini and, for an archive made in the archives' folder, part of a file name.
    static QString aliasNameProblem(const QString &name);
    static constexpr int kMaxAliasName = 64;
    void addPersistentAlias(const QString &name, const QString &url);
    void removePersistentAlias(const QString &name);

    // Database components by local name.
    void registerDatabase(Database *db);
    void unregisterDatabase(Database *db);
    Database *findDatabase(const QString &localName) const;

    // The connection of a location, opened on first use (an archive that is not there
    // is an error: only the creation of an archive makes one). `alias` names it in
    // messages.
    Connection &connectionForUrl(const QString &url, const QString &alias = QString());
    // The connection behind a dataset's database name: a database component's local
    // name, or an alias.
    Connection &connectionFor(const QString &databaseName);
    QString urlFor(const QString &databaseName);
    // The alias a dataset's database name leads to (the component's alias, or the name).
    QString aliasFor(const QString &databaseName) const;

    // The application's display formats, given to every connection (installed once at
    // start; a reset keeps them).
    void setDisplayFormats(DisplayFormats formats);
    // Called once a connection is reached by an alias for the first time (the program's
    // own look at the archive it opened); installed once at start, a reset keeps it.
    // What it throws reaches the caller that opened the archive.
    using OpenedHook = std::function<void(Connection &)>;
    void setOpenedHook(OpenedHook hook) { m_openedHook = std::move(hook); }

    // Closes every connection and forgets the session's aliases and components
    // (a fresh start, used between tests).
    void reset();
    // Closes every connection (rolling back a transaction left open).
    void closeConnections();
    // Closes the connection of one location, when it is open (none of its datasets may
    // be open): the next use opens the archive afresh.
    void closeConnection(const QString &url);

private:
    Session() = default;
    bool m_active = false;
    ConfigModes m_configMode = allConfigModes();
    QMap<QString, QString> m_sessionAliases; // lower-case name -> url
    QMap<QString, QString> m_sessionAliasNames; // lower-case -> as given
    QMap<QString, Database *> m_databases;      // lower-case local name
    std::map<QString, std::unique_ptr<Connection>> m_connections;
    DisplayFormats m_displayFormats;
    OpenedHook m_openedHook;
};

} // namespace store
