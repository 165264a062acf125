/*
 * Keeps the process-wide alias, database and connection registry, and makes every change to the
 * user's engine.ini under a file lock. Alias questions merge the stored layers (the user's
 * engine.ini over the administrator's) with the session's own aliases and registered database
 * names, always matching names in any case. connectionFor turns a dataset's database name into a
 * URL through a registered component or an alias, then reuses or opens one Connection per URL. A
 * change to the stored configuration validates its input first, then opens a ConfigChange, checks
 * again under the lock, writes and checks the write through save().
 */
#include "store/Session.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Error.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ReplacingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace store {

namespace {

// Section of engine.ini that holds the aliases, used by every read and write here.
const QString kGroup = QStringLiteral("Aliases");

// engine.ini opened for a change, under the lock of the configuration: read again under
// it, so that a check made here holds until the write.
struct ConfigChange {
    // The file, its folder made and the file owner-only before anything is written; the
    // file a link of the user's leads to, and nothing that is not a file.
    static QString prepared()
    {
        // The folder is made and the file is made owner-only before QSettings can create it, so
        // the file never exists with wider rights.
        platform::Paths::ensure(platform::Paths::configDir());
        QString file;
        try {
            // A FileError from resolving the target becomes a DatabaseError, so callers only ever
            // see DatabaseError here.
            file = platform::replaceableTarget(platform::Paths::engineConfigFile());
        } catch (const platform::FileError &e) {
            throw DatabaseError(QStringLiteral("%1 Nessuna modifica fatta.").arg(e.message()));
        }
        platform::Files::restrictToOwner(file);
        return file;
    }

    // Members are built in declaration order: file, then lock, then ini. QSettings therefore reads
    // the file only after the lock is held; reordering them would read it before locking.
    const QString file;
    platform::FileLock lock;
    QSettings ini;

    ConfigChange()
        : file(prepared())
        , lock(file)
        , ini(file, QSettings::IniFormat)
    {
        // Every refusal throws before ini is written, so nothing is changed on disk.
        if (!lock.locked())
            throw DatabaseError(QStringLiteral("Impossibile bloccare la configurazione %1 per modificarla").arg(ini.fileName()));
        if (platform::Files::isReadOnly(ini.fileName()))
            throw DatabaseError(QStringLiteral("La configurazione %1 è in sola lettura: nessuna modifica fatta").arg(ini.fileName()));
        if (ini.status() != QSettings::NoError)
            throw DatabaseError(QStringLiteral("La configurazione %1 è illeggibile o danneggiata: nessuna modifica fatta")
                                    .arg(ini.fileName()));
        // Left open so stored(), setValue and remove work on alias keys; save() closes it.
        ini.beginGroup(kGroup);
    }
    // The stored name matching `name` in any case, empty when none.
    QString stored(const QString &name)
    {
        // Returns the key with the spelling it is stored under. For example, asking for "CASSA"
        // when "Cassa" is stored gives "Cassa", which remove() needs.
        for (const QString &key : ini.childKeys())
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return key;
        return QString();
    }
    void save()
    {
        ini.endGroup();
        // sync() is what writes the file; its status is checked afterwards because a failed write
        // only shows there.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw DatabaseError(QStringLiteral("Impossibile scrivere la configurazione %1 (file in sola lettura o disco pieno): "
                                               "nessuna modifica fatta")
                                    .arg(ini.fileName()));
    }
};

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
    // Destroys every owned Connection, including any a caller still holds a reference to.
    m_connections.clear();
}

void Session::closeConnection(const QString &url)
{
    m_connections.erase(url);
}

void Session::setActive(bool active)
{
    m_active = active;
}

QStringList Session::aliasNames()
{
    // Asking for the names starts the session as a side effect.
    if (!m_active)
        setActive(true);
    QStringList out;
    // Order of the result: stored aliases, then session aliases, then registered databases. A name
    // already present in another case is skipped, so the first spelling wins.
    if (m_configMode.testFlag(ConfigMode::Persistent)) {
        const auto stored = persistentAliases();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            out << it.key();
    }
    // Iterating the QMap yields the names as given, ordered by their lower-case key.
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
    // Session aliases are keyed in lower case, so the lookup lowers the name too. They win over
    // stored ones, and the configuration mode is not consulted.
    const auto s = m_sessionAliases.constFind(name.toLower());
    if (s != m_sessionAliases.constEnd())
        return *s;
    const auto stored = persistentAliases();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    // Reached only when neither the session nor any stored layer has the name in any case.
    throw DatabaseError(QStringLiteral("Alias '%1' non definito").arg(name));
}

void Session::addAlias(const QString &name, const QString &url)
{
    if (name.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Nome di alias vuoto"));
    // Adding an existing name in another case replaces both its URL and its displayed spelling.
    m_sessionAliases.insert(name.toLower(), url);
    m_sessionAliasNames.insert(name.toLower(), name);
}

void Session::deleteAlias(const QString &name)
{
    m_sessionAliases.remove(name.toLower());
    m_sessionAliasNames.remove(name.toLower());
}

namespace {

// The stored configurations, most important first: the user's engine.ini, then the
// administrator's.
QStringList configLayers()
{
    // The user's file comes first. aliasSource relies on this order to report the user's file when
    // both define a name.
    QStringList files{platform::Paths::engineConfigFile()};
    for (const QString &dir : platform::Paths::systemConfigDirs())
        files << QDir(dir).absoluteFilePath(QStringLiteral("engine.ini"));
    return files;
}

} // namespace

QMap<QString, QString> Session::persistentAliases() const
{
    QMap<QString, QString> out;
    const QStringList layers = configLayers();
    // From the least important up, each layer replacing a name in any case.
    for (auto layer = layers.crbegin(); layer != layers.crend(); ++layer) {
        QSettings ini(*layer, QSettings::IniFormat);
        ini.beginGroup(kGroup);
        for (const QString &key : ini.childKeys()) {
            // Removes any key equal in any case before inserting, so the map never holds two
            // spellings of one name.
            for (auto it = out.begin(); it != out.end();)
                it = it.key().compare(key, Qt::CaseInsensitive) == 0 ? out.erase(it) : std::next(it);
            out.insert(key, ini.value(key).toString());
        }
    }
    return out;
}

QString Session::aliasSource(const QString &name) const
{
    for (const QString &file : configLayers()) {
        QSettings ini(file, QSettings::IniFormat);
        ini.beginGroup(kGroup);
        for (const QString &key : ini.childKeys())
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return file;
    }
    return QString();
}

QString Session::aliasNameProblem(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\=[];#\"");
    // Example: " Cassa" fails the trim check, ".old" fails the dot check, and "a=b" fails on the
    // forbidden '='. A name of 65 characters fails the length check.
    bool ok = !name.trimmed().isEmpty() && name.trimmed() == name && !name.startsWith(u'.')
        && name.size() <= kMaxAliasName;
    for (const QChar ch : name)
        ok = ok && ch.isPrint() && !forbidden.contains(ch);
    if (ok)
        return QString();
    return QStringLiteral("un alias ha da 1 a %1 caratteri stampabili, senza spazi all'inizio o alla fine, "
                          "non comincia con un punto e non contiene %2")
        .arg(kMaxAliasName)
        .arg(QStringLiteral("/ \\ = [ ] ; # \""));
}

void Session::addPersistentAlias(const QString &name, const QString &url)
{
    if (const QString why = aliasNameProblem(name); !why.isEmpty())
        throw DatabaseError(QStringLiteral("Nome di alias non valido: '%1' (%2)").arg(name, why));
    // engine.ini is a plain file: a server password belongs in the user's .pgpass.
    if (Location::carriesSecret(url))
        throw DatabaseError(QStringLiteral("L'indirizzo contiene una password, che non va nella configurazione: "
                                           "indicarla nel file .pgpass dell'utente"));
    // What opening would refuse is refused now, not at the first program that tries.
    const Location loc = Location::parse(url);
    // The dialect of the URL's scheme checks the location, so an address that could never open is
    // refused before any lock is taken.
    Dialect::forScheme(loc.scheme)->checkLocation(loc);
    ConfigChange change;
    // Checked under the lock against the freshly read user file, so two processes cannot both add
    // the same name.
    if (const QString existing = change.stored(name); !existing.isEmpty())
        throw AliasExistsError(QStringLiteral("L'alias '%1' esiste già (%2)")
                                   .arg(existing, Location::redacted(change.ini.value(existing).toString())),
                               existing);
    // One of the administrator's counts as stored: it is what every account opens.
    const auto all = persistentAliases();
    // persistentAliases also catches administrators' aliases, which stored() cannot see because it
    // reads only the user's file; aliasSource names the file.
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            throw AliasExistsError(QStringLiteral("L'alias '%1' esiste già (%2, da %3)")
                                       .arg(it.key(), Location::redacted(it.value()), aliasSource(it.key())),
                                   it.key());
    // The name is written with the spelling the caller gave.
    change.ini.setValue(name, url);
    change.save();
}

void Session::removePersistentAlias(const QString &name)
{
    ConfigChange change;
    const QString existing = change.stored(name);
    // A name found only in an administrator's file cannot be removed here, because only the user's
    // file is ever written.
    if (existing.isEmpty()) {
        const QString source = aliasSource(name);
        if (!source.isEmpty())
            throw DatabaseError(QStringLiteral("L'alias '%1' è dell'amministratore (%2): va tolto da quel file").arg(name, source));
        throw DatabaseError(QStringLiteral("Alias '%1' non definito").arg(name));
    }
    change.ini.remove(existing);
    change.save();
}

void Session::registerDatabase(Database *db)
{
    // A component with an empty name is not registered. Another component with the same name in
    // any case replaces the earlier entry.
    if (!db->databaseName().isEmpty())
        m_databases.insert(db->databaseName().toLower(), db);
}

void Session::unregisterDatabase(Database *db)
{
    // Matches by pointer, so every entry for this component goes, even after a rename.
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

Connection &Session::connectionForUrl(const QString &url, const QString &alias)
{
    auto it = m_connections.find(url);
    // The opened hook runs only when this call first attaches an alias: a new connection opened
    // with one, or an existing one that had none.
    const bool created = it == m_connections.end();
    bool byAlias = !alias.isEmpty();
    if (created)
        it = m_connections.emplace(url, std::make_unique<Connection>(url, m_displayFormats, OpenMode::Existing, alias)).first;
    else if (it->second->aliasName().isEmpty() && !alias.isEmpty())
        it->second->setAliasName(alias);
    else
        byAlias = false;
    m_active = true;
    if (byAlias && m_openedHook) {
        try {
            m_openedHook(*it->second);
        } catch (...) {
            // Not kept half-looked-at: the next use opens and looks again.
            if (created)
                m_connections.erase(it);
            throw;
        }
    }
    return *it->second;
}

QString Session::aliasFor(const QString &databaseName) const
{
    // With no component of that name, the name itself is taken as the alias.
    if (Database *db = findDatabase(databaseName))
        return db->aliasName();
    return databaseName;
}

QString Session::urlFor(const QString &databaseName)
{
    if (databaseName.isEmpty())
        throw DatabaseError(QStringLiteral("Nessun archivio indicato"));
    // A registered component wins over an alias of the same name. It must carry an alias to lead
    // anywhere.
    if (Database *db = findDatabase(databaseName)) {
        if (db->aliasName().isEmpty())
            throw DatabaseError(QStringLiteral("Il database %1 non ha un alias").arg(databaseName));
        return aliasUrl(db->aliasName());
    }
    return aliasUrl(databaseName);
}

Connection &Session::connectionFor(const QString &databaseName)
{
    return connectionForUrl(urlFor(databaseName), aliasFor(databaseName));
}

void Session::setDisplayFormats(DisplayFormats formats)
{
    m_displayFormats = std::move(formats);
    // Connections already open get the new formats too, not only those opened later.
    for (auto &[url, c] : m_connections)
        c->setDisplayFormats(m_displayFormats);
}

void Session::reset()
{
    m_connections.clear();
    m_sessionAliases.clear();
    m_sessionAliasNames.clear();
    m_databases.clear();
    // Display formats and the opened hook are kept on purpose.
    m_configMode = allConfigModes();
    m_active = false;
}

} // namespace store
