#include "store/Session.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QSettings>

namespace store {

namespace {

const QString kGroup = QStringLiteral("Aliases");

} // namespace

Session &Session::instance()
{
    // Never destroyed: connections close with the application object, while the SQL
    // drivers still exist, not among the static destructors that follow.
    static Session *s = [] {
        auto *session = new Session();
        qAddPostRoutine([] { Session::instance().closeConnections(); });
        return session;
    }();
    return *s;
}

void Session::closeConnections()
{
    m_connections.clear();
}

void Session::setActive(bool active)
{
    m_active = active;
}

QStringList Session::aliasNames()
{
    if (!m_active)
        setActive(true);
    QStringList out;
    if (m_configMode.testFlag(ConfigMode::Persistent)) {
        const auto stored = persistentAliases();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            out << it.key();
    }
    if (m_configMode.testFlag(ConfigMode::Session))
        for (const QString &n : m_sessionAliasNames)
            if (!out.contains(n, Qt::CaseInsensitive))
                out << n;
    if (m_configMode.testFlag(ConfigMode::Virtual))
        for (Database *db : m_databases)
            if (!out.contains(db->databaseName(), Qt::CaseInsensitive))
                out << db->databaseName();
    return out;
}

bool Session::isAlias(const QString &name)
{
    return aliasNames().contains(name, Qt::CaseInsensitive);
}

QString Session::aliasUrl(const QString &name)
{
    const auto s = m_sessionAliases.constFind(name.toLower());
    if (s != m_sessionAliases.constEnd())
        return *s;
    const auto stored = persistentAliases();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    throw DatabaseError(QStringLiteral("Alias '%1' non definito").arg(name));
}

void Session::addAlias(const QString &name, const QString &url)
{
    if (name.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Nome di alias vuoto"));
    m_sessionAliases.insert(name.toLower(), url);
    m_sessionAliasNames.insert(name.toLower(), name);
}

void Session::deleteAlias(const QString &name)
{
    m_sessionAliases.remove(name.toLower());
    m_sessionAliasNames.remove(name.toLower());
}

QMap<QString, QString> Session::persistentAliases() const
{
    QMap<QString, QString> out;
    QSettings ini(platform::Paths::engineConfigFile(), QSettings::IniFormat);
    ini.beginGroup(kGroup);
    for (const QString &key : ini.childKeys())
        out.insert(key, ini.value(key).toString());
    return out;
}

void Session::addPersistentAlias(const QString &name, const QString &url)
{
    if (name.trimmed().isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u'='))
        throw DatabaseError(QStringLiteral("Nome di alias non valido: '%1'").arg(name));
    Location::parse(url); // refuse a location that could never open
    platform::Paths::ensure(platform::Paths::configDir());
    QSettings ini(platform::Paths::engineConfigFile(), QSettings::IniFormat);
    ini.beginGroup(kGroup);
    for (const QString &key : ini.childKeys())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            ini.remove(key);
    ini.setValue(name, url);
    ini.endGroup();
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw DatabaseError(QStringLiteral("Impossibile scrivere la configurazione %1").arg(ini.fileName()));
}

void Session::removePersistentAlias(const QString &name)
{
    QSettings ini(platform::Paths::engineConfigFile(), QSettings::IniFormat);
    ini.beginGroup(kGroup);
    bool found = false;
    for (const QString &key : ini.childKeys())
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            ini.remove(key);
            found = true;
        }
    ini.endGroup();
    ini.sync();
    if (!found)
        throw DatabaseError(QStringLiteral("Alias '%1' non definito").arg(name));
}

void Session::registerDatabase(Database *db)
{
    if (!db->databaseName().isEmpty())
        m_databases.insert(db->databaseName().toLower(), db);
}

void Session::unregisterDatabase(Database *db)
{
    for (auto it = m_databases.begin(); it != m_databases.end();) {
        if (it.value() == db)
            it = m_databases.erase(it);
        else
            ++it;
    }
}

Database *Session::findDatabase(const QString &localName) const
{
    return m_databases.value(localName.toLower(), nullptr);
}

Connection &Session::connectionForUrl(const QString &url)
{
    auto it = m_connections.find(url);
    if (it == m_connections.end())
        it = m_connections.emplace(url, std::make_unique<Connection>(url, m_displayFormats)).first;
    m_active = true;
    return *it->second;
}

QString Session::urlFor(const QString &databaseName)
{
    if (databaseName.isEmpty())
        throw DatabaseError(QStringLiteral("Nessun archivio indicato"));
    if (Database *db = findDatabase(databaseName)) {
        if (db->aliasName().isEmpty())
            throw DatabaseError(QStringLiteral("Il database %1 non ha un alias").arg(databaseName));
        return aliasUrl(db->aliasName());
    }
    return aliasUrl(databaseName);
}

Connection &Session::connectionFor(const QString &databaseName)
{
    const QString url = urlFor(databaseName);
    if (const auto it = m_connections.find(url); it != m_connections.end())
        return *it->second;
    try {
        return connectionForUrl(url);
    } catch (const DatabaseError &e) {
        // The desk knows its archives by alias: the message says which one failed.
        const Database *db = findDatabase(databaseName);
        const QString alias = db ? db->aliasName() : databaseName;
        throw DatabaseError(QStringLiteral("Archivio '%1': %2").arg(alias, e.message()));
    }
}

void Session::setDisplayFormats(DisplayFormats formats)
{
    m_displayFormats = std::move(formats);
    for (auto &[url, c] : m_connections)
        c->setDisplayFormats(m_displayFormats);
}

void Session::reset()
{
    m_connections.clear();
    m_sessionAliases.clear();
    m_sessionAliasNames.clear();
    m_databases.clear();
    m_configMode = allConfigModes();
    m_active = false;
}

} // namespace store
