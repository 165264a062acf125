// The archives and the engine configuration as files: opening never creates, a new
// archive appears complete or not at all, the configuration is written or refused, the
// files are their owner's, and the engine's messages say which archive in Italian.
#include "common/StoreFixture.h"

#include "store/Connection.h"
#include "store/Dialect.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/agency/Schema.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <sys/stat.h>

using namespace testsupport;
using store::DatabaseError;

namespace {

const QString L = QStringLiteral("Lombrivo");

QString inHome(const QString &relative)
{
    return QDir(testsupport::home()).absoluteFilePath(relative);
}

QString sqliteUrl(const QString &path)
{
    return QStringLiteral("sqlite:") + path;
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens a table of the alias the way a program does; the engine's message, or empty.
QString openError(const QString &alias)
{
    store::Table t;
    t.setObjectName(QStringLiteral("TbMovimenti"));
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("Movimenti.db"));
    const QString e = errorOf([&] { t.open(); });
    return e == u"<no error>" ? QString() : e;
}

// Sets the process's umask for the test's life.
struct Umask {
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

class ArchiveFiles : public EngineTest {};

// --- opening ------------------------------------------------------------------------------

TEST_F(ArchiveFiles, OpeningNeverCreatesAnArchive)
{
    store::Session &s = store::Session::instance();
    const QString missing = inHome(QStringLiteral("manca.sqlite"));
    const QString empty = inHome(QStringLiteral("vuoto.sqlite"));
    writeFile(empty, {});
    s.addPersistentAlias(QStringLiteral("Manca"), sqliteUrl(missing));
    s.addPersistentAlias(QStringLiteral("Vuoto"), sqliteUrl(empty));
    // A relative file written into engine.ini by hand.
    QFile ini(inHome(QStringLiteral("engine.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("Relativo=sqlite:relativo.sqlite\n");
    ini.close();

    const struct {
        const char *alias;
        QString file;
        const char *why;
    } cases[] = {
        {"Manca", missing, "il file non esiste (un archivio nuovo si crea con lombrivo init)"},
        {"Vuoto", empty, "il file è vuoto, non è un archivio"},
        {"Relativo", QStringLiteral("relativo.sqlite"), "il percorso del file non è assoluto"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alias);
        const QString e = openError(QString::fromLatin1(c.alias));
        EXPECT_TRUE(e.startsWith(QStringLiteral("Impossibile aprire l'archivio '%1' (%2): ").arg(QString::fromLatin1(c.alias), c.file)))
            << e.toStdString();
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.why))) << e.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath(QStringLiteral("relativo.sqlite"))));
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(QFileInfo::exists(missing + QString::fromLatin1(suffix)));
        EXPECT_FALSE(QFileInfo::exists(empty + QString::fromLatin1(suffix)));
    }
}

TEST_F(ArchiveFiles, TheEnginesMessagesNameTheArchiveInItalian)
{
    // A text file, and a file that starts like an archive but is damaged behind its
    // first bytes: the engine's own words would be "file is not a database".
    const QString notes = inHome(QStringLiteral("appunti.sqlite"));
    const QString damaged = inHome(QStringLiteral("guasto.sqlite"));
    writeFile(notes, QByteArray("Appunti della cassa.\n").repeated(100));
    writeFile(damaged, QByteArray("SQLite format 3", 16) + QByteArray(4080, '\xA5'));
    store::Session &s = store::Session::instance();
    s.addPersistentAlias(QStringLiteral("Appunti"), sqliteUrl(notes));
    s.addPersistentAlias(QStringLiteral("Guasto"), sqliteUrl(damaged));

    for (const auto &[alias, file] : {std::pair{QStringLiteral("Appunti"), notes}, std::pair{QStringLiteral("Guasto"), damaged}}) {
        SCOPED_TRACE(alias.toStdString());
        const QByteArray before = fileBytes(file);
        const QString e = openError(alias);
        EXPECT_TRUE(e.startsWith(QStringLiteral("Impossibile aprire l'archivio '%1' (%2): ").arg(alias, file)))
            << e.toStdString();
        EXPECT_TRUE(e.contains(QStringLiteral("non è un archivio")) || e.contains(QStringLiteral("danneggiato")))
            << e.toStdString();
        EXPECT_FALSE(e.contains(QStringLiteral("database"))) << e.toStdString();
        EXPECT_EQ(fileBytes(file), before);
    }
}

TEST_F(ArchiveFiles, AStoredValueThatIsNoWholeNumberReadsBlank)
{
    store::Connection &c = createLiveArchive(sqliteBackend());
    addRow(L, QStringLiteral("IntestazioneAgenzia.DB"), {{"NumRegCassa1", 7}});
    // SQLite keeps whatever is written into a column; a damaged one must not pass for a
    // number (a text for 0, a large number cut to 32 bits).
    const struct {
        QVariant stored;
        bool readable;
        int value;
    } cases[] = {
        {QVariant(QStringLiteral("centoventi")), false, 0},
        {QVariant(QStringLiteral("12abc")), false, 0},
        {QVariant(4294967297LL), false, 0},
        {QVariant(12.5), false, 0},
        {QVariant(2147483647LL), true, 2147483647},
        {QVariant(-3), true, -3},
        {QVariant(QStringLiteral(" 42 ")), true, 42},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.stored.toString().toStdString());
        c.execute(QStringLiteral("UPDATE IntestazioneAgenzia SET NumRegCassa1 = ?"), {k.stored});
        store::Table t;
        t.setObjectName(QStringLiteral("TbAgenzia"));
        t.setDatabaseName(L);
        t.setTableName(QStringLiteral("IntestazioneAgenzia.DB"));
        t.open();
        EXPECT_EQ(t.fieldByName(QStringLiteral("NumRegCassa1")).isNull(), !k.readable);
        EXPECT_EQ(t.fieldByName(QStringLiteral("NumRegCassa1")).asInteger(), k.value);
    }
}

TEST_F(ArchiveFiles, OpeningAnArchiveAgainKeepsTheLocksOfTheOneInUse)
{
    store::Connection &c = createLiveArchive(sqliteBackend());
    c.execute(QStringLiteral("INSERT INTO Zone (CodiceZona, Descrizione) VALUES (1, 'CENTRO')"));
    const QString file = c.location().path;
    // Another connection of this process to the same file comes and goes (another
    // alias, a tool of the program)...
    {
        store::Connection other(sqliteUrl(file));
        other.execute(QStringLiteral("UPDATE Zone SET Descrizione = 'SUD'"));
    }
    // ...then another program writes and goes away: it must still see this process at
    // work, and leave the journal this connection reads from.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {file, QStringLiteral("UPDATE Zone SET Descrizione = 'NORD'")}), 0);
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_EQ(selectRows(L, QStringLiteral("SELECT Descrizione FROM Zone")).value(0).value(QStringLiteral("Descrizione")).toString(),
              QStringLiteral("NORD"));
}

// --- creating -------------------------------------------------------------------------------

TEST_F(ArchiveFiles, ANewArchiveIsBuiltAsideAndNeverOverAnything)
{
    const QString file = inHome(QStringLiteral("nuovo.sqlite"));
    // A build that fails half-way leaves neither the archive nor its alias.
    EXPECT_THROW(store::createArchive(QStringLiteral("Nuovo"), sqliteUrl(file), false,
                                      [](store::Connection &) { throw DatabaseError(QStringLiteral("interrotto")); }),
                 DatabaseError);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".init")));
    EXPECT_TRUE(store::Session::instance().persistentAliases().isEmpty());

    // What a killed build left beside it goes with the next one.
    writeFile(file + QStringLiteral(".init"), QByteArray("resti di un init interrotto"));
    writeFile(file + QStringLiteral(".init-wal"), QByteArray("resti"));
    store::Connection &c = store::createArchive(QStringLiteral("Nuovo"), sqliteUrl(file), false);
    EXPECT_TRUE(c.findTable(QStringLiteral("EsitiInSospeso")).has_value());
    EXPECT_EQ(store::schemaVersion(c), store::kSchemaVersion);
    EXPECT_EQ(store::pendingAlias(c), QString());
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".init")));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".init-wal")));
    EXPECT_EQ(store::Session::instance().persistentAliases().value(QStringLiteral("Nuovo")), sqliteUrl(file));

    // Something at the place is never replaced.
    const QString other = inHome(QStringLiteral("altro.sqlite"));
    writeFile(other, QByteArray("non toccare"));
    EXPECT_THROW(store::createArchive(QStringLiteral("Altro"), sqliteUrl(other), false), DatabaseError);
    EXPECT_EQ(fileBytes(other), QByteArray("non toccare"));
    EXPECT_FALSE(store::Session::instance().persistentAliases().contains(QStringLiteral("Altro")));
}

TEST_F(ArchiveFiles, AnArchiveWhoseAliasCannotBeStoredGoesAgain)
{
    const QString file = inHome(QStringLiteral("nuovo.sqlite"));
    store::Session::instance().addPersistentAlias(QStringLiteral("Nuovo"), sqliteUrl(inHome(QStringLiteral("x.sqlite"))));
    EXPECT_THROW(store::createArchive(QStringLiteral("nuovo"), sqliteUrl(file), false), store::AliasExistsError);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".init")));
}

// --- the configuration --------------------------------------------------------------------

TEST_F(ArchiveFiles, AliasesThatCarryASecretOrARelativeFileAreRefused)
{
    store::Session &s = store::Session::instance();
    const char *refused[] = {
        "postgresql://cassa:segreta@server/agenzia",
        "postgresql://cassa@server/agenzia?password=segreta",
        "postgresql://cassa@server/agenzia?schema=x&password=segreta",
        "postgresql://cassa@server/agenzia?sslpassword=segreta",
        "postgresql://cassa@server/agenzia?PASSWORD=segreta",
        "postgresql://cassa@server/agenzia?pass%77ord=segreta",
        "postgresql:cassa:segreta@server/agenzia",
        "postgres://cassa:@server/agenzia",
        "sqlite:relativo.sqlite",
    };
    for (const char *url : refused) {
        SCOPED_TRACE(url);
        EXPECT_THROW(s.addPersistentAlias(QStringLiteral("Prova"), QString::fromLatin1(url)), DatabaseError);
    }
    EXPECT_TRUE(s.persistentAliases().isEmpty());
    EXPECT_FALSE(store::Location::carriesSecret(QStringLiteral("postgresql://cassa@server:5433/agenzia?schema=lombrivo")));
    EXPECT_FALSE(store::Location::carriesSecret(QStringLiteral("sqlite:/srv/a:b@c/lombrivo.sqlite")));
    EXPECT_EQ(store::Location::redacted(QStringLiteral("postgresql://cassa:segreta@server/agenzia?schema=x&password=altra")),
              QStringLiteral("postgresql://cassa:***@server/agenzia?schema=x&password=***"));
}

TEST_F(ArchiveFiles, AConfigurationThatCannotBeWrittenIsReportedAndUnchanged)
{
    store::Session &s = store::Session::instance();
    const QString ini = inHome(QStringLiteral("engine.ini"));
    s.addPersistentAlias(QStringLiteral("Prova"), sqliteUrl(inHome(QStringLiteral("prova.sqlite"))));
    const QByteArray before = fileBytes(ini);
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner));
    const QString removing = errorOf([&] { s.removePersistentAlias(QStringLiteral("Prova")); });
    const QString adding = errorOf([&] { s.addPersistentAlias(QStringLiteral("Altro"), sqliteUrl(inHome(QStringLiteral("a.sqlite")))); });
    for (const QString &e : {removing, adding})
        EXPECT_EQ(e, QStringLiteral("La configurazione %1 è in sola lettura: nessuna modifica fatta").arg(ini));
    EXPECT_EQ(fileBytes(ini), before);
    EXPECT_EQ(s.persistentAliases().keys(), QStringList{QStringLiteral("Prova")});

    ASSERT_TRUE(QFile::setPermissions(ini, platform::Files::ownerOnly()));
    s.removePersistentAlias(QStringLiteral("Prova"));
    EXPECT_TRUE(s.persistentAliases().isEmpty());
    EXPECT_THROW(s.removePersistentAlias(QStringLiteral("Prova")), DatabaseError);
}

// The administrator's engine.ini (XDG_CONFIG_DIRS, /etc/xdg/moravista) gives every account
// its aliases; the user's own win, and only the user's file is ever changed.
TEST_F(ArchiveFiles, TheAdministratorsAliasesAreSharedAndTheUsersWin)
{
    store::Session &s = store::Session::instance();
    const QString admin = inHome(QStringLiteral("etc-xdg/moravista/engine.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(admin).path()));
    {
        QFile f(admin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Aliases]\nLombrivo=sqlite:/srv/agenzia/lombrivo.sqlite\n"
                "LombrivoStorico=sqlite:/srv/agenzia/storico.sqlite\n");
    }
    const QByteArray adminBefore = fileBytes(admin);
    EXPECT_EQ(s.persistentAliases().value(L), QStringLiteral("sqlite:/srv/agenzia/lombrivo.sqlite"));
    EXPECT_TRUE(s.isAlias(QStringLiteral("LombrivoStorico")));
    EXPECT_EQ(s.aliasSource(L), admin);

    // An administrator's alias counts as stored: not added again, not removed from here.
    EXPECT_THROW(s.addPersistentAlias(QStringLiteral("lombrivo"), sqliteUrl(inHome(QStringLiteral("mio.sqlite")))),
                 store::AliasExistsError);
    EXPECT_TRUE(errorOf([&] { s.removePersistentAlias(L); }).contains(admin));
    EXPECT_EQ(fileBytes(admin), adminBefore);

    // The user's own entry of the same name, in any case, wins; removed, the shared one is back.
    {
        QSettings user(platform::Paths::engineConfigFile(), QSettings::IniFormat);
        user.setValue(QStringLiteral("Aliases/lombrivo"), sqliteUrl(inHome(QStringLiteral("mio.sqlite"))));
    }
    const auto aliases = s.persistentAliases();
    EXPECT_EQ(aliases.keys(), (QStringList{QStringLiteral("LombrivoStorico"), QStringLiteral("lombrivo")}));
    EXPECT_EQ(s.aliasUrl(L), sqliteUrl(inHome(QStringLiteral("mio.sqlite"))));
    EXPECT_EQ(s.aliasSource(L), platform::Paths::engineConfigFile());
    s.removePersistentAlias(L);
    EXPECT_EQ(s.aliasUrl(L), QStringLiteral("sqlite:/srv/agenzia/lombrivo.sqlite"));
    EXPECT_EQ(fileBytes(admin), adminBefore);
}

// --- permissions ----------------------------------------------------------------------------

class FilePermissions : public ArchiveFiles, public ::testing::WithParamInterface<mode_t> {};

TEST_P(FilePermissions, TheFilesOfTheAgencyAreTheOwnersWhateverTheUmask)
{
    const Umask umask(GetParam());
    platform::Settings::setValue(QStringLiteral("Help/Folder"), inHome(QStringLiteral("aiuto")));
    const QString dir = platform::Paths::ensureArchiveDir(inHome(QStringLiteral("archivi/correnti")));
    const QString file = QDir(dir).absoluteFilePath(QStringLiteral("lombrivo.sqlite"));
    store::Connection &c = store::createArchive(L, sqliteUrl(file), false);
    c.execute(QStringLiteral("INSERT INTO Zone (CodiceZona, Descrizione) VALUES (1, 'CENTRO')"));

    EXPECT_EQ(modeOf(inHome(QStringLiteral("moravista.ini"))), 0600);
    EXPECT_EQ(modeOf(inHome(QStringLiteral("engine.ini"))), 0600);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(file + QStringLiteral("-wal")), 0600); // the archive in use
    EXPECT_EQ(modeOf(inHome(QStringLiteral("archivi"))), 0700);
    EXPECT_EQ(modeOf(dir), 0700);
}

INSTANTIATE_TEST_SUITE_P(Umasks, FilePermissions, ::testing::Values(mode_t(000), mode_t(022)),
                         [](const auto &info) { return "umask" + std::to_string(int(info.param)); });

TEST_F(ArchiveFiles, ASharedDeskMayOpenTheArchivesToTheGroup)
{
    const Umask umask(077);
    platform::Settings::setValue(QStringLiteral("Archives/ShareWithGroup"), true);
    const QString dir = platform::Paths::ensureArchiveDir(inHome(QStringLiteral("archivi")));
    const QString file = QDir(dir).absoluteFilePath(QStringLiteral("lombrivo.sqlite"));
    store::createArchive(L, sqliteUrl(file), false);
    EXPECT_EQ(modeOf(file), 0660);
    EXPECT_EQ(modeOf(dir), 0770);
    // The configuration stays the owner's.
    EXPECT_EQ(modeOf(inHome(QStringLiteral("engine.ini"))), 0600);
    EXPECT_EQ(modeOf(inHome(QStringLiteral("moravista.ini"))), 0600);
}

} // namespace
