// Drive letters and files replaced whole.
#include "common/TestSupport.h"

#include "platform/Drives.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/ReplacingFile.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/resource.h>

using platform::Drives;
using platform::DriveNotReady;
using platform::FileError;
using platform::ReplacingFile;

namespace {

QString under(const QString &name)
{
    return QDir(testsupport::home()).absoluteFilePath(name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

void put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// --- drives ------------------------------------------------------------------------------

class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c = under(QStringLiteral("c"));
        QDir().mkpath(c + QStringLiteral("/Documenti"));
        platform::Settings::setValue(QStringLiteral("Drives/C"), c);
        platform::Settings::setValue(QStringLiteral("Drives/A"), under(QStringLiteral("chiavetta")));
    }
    QString c;
};

// The administrator's moravista.ini (XDG_CONFIG_DIRS, /etc/xdg/moravista) gives the
// defaults of every account; the user's file wins, also with an empty value, and the
// first administrator's folder wins over the next.
TEST(AdministratorSettings, ReadAfterTheUsersWhoseValuesWin)
{
    const QString first = under(QStringLiteral("prima")), second = under(QStringLiteral("seconda"));
    qputenv("XDG_CONFIG_DIRS", (first + u':' + second + QStringLiteral(":relativa")).toLocal8Bit());
    EXPECT_EQ(platform::Paths::systemConfigDirs(),
              (QStringList{first + QStringLiteral("/moravista"), second + QStringLiteral("/moravista")}));
    QDir().mkpath(first + QStringLiteral("/moravista"));
    QDir().mkpath(second + QStringLiteral("/moravista"));
    put(first + QStringLiteral("/moravista/moravista.ini"),
        "[Mail]\nCommand=/usr/sbin/sendmail -t -i\nSender=cassa@agenzia.it\n[Drives]\nB=/srv/b\n");
    put(second + QStringLiteral("/moravista/moravista.ini"),
        "[Mail]\nCommand=/altro\nTimeout=30\n[Support]\nAddress=assistenza@esempio.it\n");
    platform::Settings::setValue(QStringLiteral("Mail/Sender"), QString());
    platform::Settings::setValue(QStringLiteral("Mail/Timeout"), 90);

    const std::vector<std::pair<QString, QVariant>> cases = {
        {QStringLiteral("Mail/Command"), QStringLiteral("/usr/sbin/sendmail -t -i")},
        {QStringLiteral("Mail/Sender"), QString()},
        {QStringLiteral("Mail/Timeout"), 90},
        {QStringLiteral("Support/Address"), QStringLiteral("assistenza@esempio.it")},
        {QStringLiteral("Support/Name"), QStringLiteral("<nessuno>")},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(platform::Settings::value(key, QStringLiteral("<nessuno>")).toString(), expected.toString())
            << key.toStdString();
    // A drive the administrator maps is a drive of every account.
    EXPECT_TRUE(Drives::exists(u'B'));
    EXPECT_EQ(Drives::folder(u'B'), QStringLiteral("/srv/b"));
    // Only the user's file is written.
    EXPECT_FALSE(contents(first + QStringLiteral("/moravista/moravista.ini")).contains("90"));
}

TEST_F(DrivesTest, LettersFoldersAndReadiness)
{
    EXPECT_EQ(Drives::letters(), (QList<QChar>{u'A', u'C'}));
    platform::Settings::setValue(QStringLiteral("Drives/d"), under(QStringLiteral("scambio")));
    EXPECT_EQ(Drives::letters(), (QList<QChar>{u'A', u'C', u'D'}));
    EXPECT_EQ(Drives::folder(u'c'), c);
    EXPECT_TRUE(Drives::isReady(u'C'));
    // A drive whose folder is absent is not ready; the medium arriving makes it ready.
    EXPECT_FALSE(Drives::isReady(u'A'));
    QDir().mkpath(under(QStringLiteral("chiavetta")));
    EXPECT_TRUE(Drives::isReady(u'A'));
    EXPECT_FALSE(Drives::isReady(u'B'));
    platform::Settings::setValue(QStringLiteral("Drives/C"), QString());
    EXPECT_EQ(Drives::folder(u'C'), QDir::homePath()); // the home folder by default
}

TEST_F(DrivesTest, DriveThatIsNotReadyOrMissingIsAnError)
{
    try {
        Drives::checkReady(u'A');
        FAIL();
    } catch (const DriveNotReady &e) {
        EXPECT_EQ(e.letter(), QChar(u'A'));
        // The folder behind the letter is what the user can go and check.
        EXPECT_EQ(e.message(), QStringLiteral("L'unità A: [%1] non è pronta.").arg(under(QStringLiteral("chiavetta"))));
    }
    try {
        Drives::hostPath(QStringLiteral("B:\\Coge"));
        FAIL();
    } catch (const DriveNotReady &e) {
        EXPECT_EQ(e.message(), QStringLiteral("L'unità B: non esiste."));
    }
    EXPECT_NO_THROW(Drives::checkReady(u'C'));
}

TEST_F(DrivesTest, DriveFormAndHostFolders)
{
    struct Case {
        const char *drive;
        const char *host; // under the folder of C:
    };
    const Case cases[] = {
        {"C:\\", ""},
        {"C:\\Documenti", "/Documenti"},
        {"c:/Documenti\\Coge\\", "/Documenti/Coge"},
        {"C:\\Documenti\\.\\Coge", "/Documenti/Coge"},
        {"C:\\..\\..\\etc", "/etc"}, // ".." never climbs above the drive's root
    };
    for (const Case &k : cases)
        EXPECT_EQ(Drives::hostPath(QString::fromLatin1(k.drive)), c + QString::fromLatin1(k.host)) << k.drive;
    EXPECT_EQ(Drives::hostPath(QStringLiteral("/srv//coge/")), QStringLiteral("/srv/coge")); // not in drive form
    EXPECT_EQ(Drives::drivePath(u'C', c), QStringLiteral("C:\\"));
    EXPECT_EQ(Drives::drivePath(u'C', c + QStringLiteral("/Documenti/Coge")), QStringLiteral("C:\\Documenti\\Coge"));
    EXPECT_EQ(Drives::drivePath(u'C', c + QStringLiteral("x")), QString()); // a sibling, not inside
    EXPECT_EQ(Drives::letterOf(QStringLiteral("a:\\")), QChar(u'A'));
    EXPECT_TRUE(Drives::letterOf(QStringLiteral("/home")).isNull());
}

// Messages name the folders as the user chose them, the folder of this machine after it.
TEST_F(DrivesTest, MessagesShowTheDriveChosenAndTheFolderInBrackets)
{
    platform::Settings::setValue(QStringLiteral("Drives/D"), c + QStringLiteral("/Documenti/scambio"));
    const struct {
        QString message, shown;
    } cases[] = {
        {QStringLiteral("Impossibile creare il file %1/Documenti/Coge: accesso negato.").arg(c),
         QStringLiteral("Impossibile creare il file C:\\Documenti\\Coge [%1/Documenti/Coge]: accesso negato.").arg(c)},
        {QStringLiteral("Il file Coge è stato scritto in %1, ma la marcatura...").arg(c),
         QStringLiteral("Il file Coge è stato scritto in C:\\ [%1], ma la marcatura...").arg(c)},
        {QStringLiteral("Scritto in %1/Documenti.").arg(c),
         QStringLiteral("Scritto in C:\\Documenti [%1/Documenti].").arg(c)},
        // The deeper drive wins; a folder that merely begins like a drive's is left alone.
        {QStringLiteral("Scritto in %1/Documenti/scambio/Coge.").arg(c),
         QStringLiteral("Scritto in D:\\Coge [%1/Documenti/scambio/Coge].").arg(c)},
        {QStringLiteral("Scritto in %1x/Coge.").arg(c), QStringLiteral("Scritto in %1x/Coge.").arg(c)},
        {QStringLiteral("Nessuna cartella qui."), QStringLiteral("Nessuna cartella qui.")},
    };
    for (const auto &k : cases)
        EXPECT_EQ(Drives::shownAsChosen(k.message), k.shown) << k.message.toStdString();
}

// --- files replaced whole --------------------------------------------------------------------

TEST(ReplacingFileTest, CommitReplacesTheTargetWholeAndOwnerOnly)
{
    const QString target = under(QStringLiteral("Coge"));
    put(target, QByteArray(10000, 'v'));
    {
        ReplacingFile f(target);
        f.create();
        f.writeAll(QByteArray("nuovo\r\n"));
        f.writeAll(QByteArray(200000, 'n')); // more than the buffer holds
        EXPECT_EQ(contents(target), QByteArray(10000, 'v')); // nothing shows before the commit
        f.commit();
        EXPECT_TRUE(f.committed());
    }
    EXPECT_EQ(contents(target), QByteArray("nuovo\r\n") + QByteArray(200000, 'n'));
    EXPECT_EQ(QFileInfo(target).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                   | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(filesIn(testsupport::home()), QStringList{"Coge"});
}

TEST(ReplacingFileTest, WithoutCommitTheTargetStaysAndNoTemporaryRemains)
{
    const QString target = under(QStringLiteral("Coge"));
    put(target, "vecchio");
    {
        ReplacingFile f(target);
        f.create();
        f.writeAll(QByteArray("mezzo file"));
        f.sync();
        EXPECT_EQ(filesIn(testsupport::home()).size(), 2); // the temporary beside the target
    }
    EXPECT_EQ(contents(target), QByteArray("vecchio"));
    EXPECT_EQ(filesIn(testsupport::home()), QStringList{"Coge"});
}

TEST(ReplacingFileTest, FailuresAreReportedInItalianAndLeaveNothingBehind)
{
    ReplacingFile missing(under(QStringLiteral("manca/Coge")));
    try {
        missing.create();
        FAIL();
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Impossibile creare il file "))) << e.what();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("manca/Coge: la cartella non esiste."))) << e.what();
    }
    // A folder in the target's place.
    QDir().mkpath(under(QStringLiteral("Coge")));
    ReplacingFile onFolder(under(QStringLiteral("Coge")));
    EXPECT_THROW(onFolder.create(), FileError);
    EXPECT_EQ(filesIn(testsupport::home()), QStringList());
}

TEST(ReplacingFileTest, WriteThatRunsOutOfRoomIsAnErrorNotASuccess)
{
    // A file-size limit stands in for a full disk: the write fails half-way.
    const QString target = under(QStringLiteral("Coge"));
    put(target, "vecchio");
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        ReplacingFile f(target);
        f.create();
        for (int i = 0; i < 100; ++i)
            f.writeAll(QByteArray(1000, 'n'));
        f.commit();
    } catch (const FileError &e) {
        failed = e.message().startsWith(QStringLiteral("Impossibile scrivere il file"));
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_EQ(contents(target), QByteArray("vecchio"));
    EXPECT_EQ(filesIn(testsupport::home()), QStringList{"Coge"});
}

} // namespace

// --- what stands where a file is written whole -------------------------------------------------

namespace {

using Maker = std::function<bool(const QString &)>;

bool makeFolder(const QString &p) { return QDir().mkdir(p); }
bool makeFifo(const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }
bool makeSocket(const QString &p)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(p);
    if (s < 0 || size_t(name.size()) >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
    const bool ok = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s); // the socket file stays
    return ok;
}
// A device node of our own (only root may make one): a null device in the test's folder.
bool makeDevice(const QString &p) { return ::mknod(QFile::encodeName(p).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0; }
bool linkToDevNull(const QString &p) { return QFile::link(QStringLiteral("/dev/null"), p); }

mode_t kindAt(const QString &p)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

struct Obstacle {
    const char *name;
    Maker make;
    const char *said; // what the message calls it
    bool rootOnly = false;
};

void PrintTo(const Obstacle &o, std::ostream *os) { *os << o.name; }

class WholeFileTarget : public ::testing::TestWithParam<Obstacle> {};

} // namespace

// Something that is not a file stands where the file goes: the write is refused naming it,
// and what stood there is left as it was (a device is never turned into a file of ours).
TEST_P(WholeFileTarget, IsRefusedNamingItAndLeftAsItWas)
{
    const Obstacle &o = GetParam();
    if (o.rootOnly && ::geteuid() != 0)
        GTEST_SKIP() << "only root makes device nodes";
    const QString target = under(QStringLiteral("Coge"));
    ASSERT_TRUE(o.make(target));
    const mode_t before = kindAt(target);
    try {
        ReplacingFile f(target);
        f.create();
        f.writeAll(QByteArray("righe"));
        f.commit();
        FAIL() << "written over " << o.name;
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Impossibile scrivere il file ") + target)) << e.what();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(o.said))) << e.what();
    }
    EXPECT_EQ(kindAt(target), before);
    EXPECT_EQ(QDir(testsupport::home()).entryList({QStringLiteral("*Coge*")}, QDir::Hidden | QDir::AllEntries | QDir::System),
              QStringList{"Coge"}); // no temporary file left
    // The settings and the registry keep the same rule.
    const QString settings = platform::Paths::settingsFile();
    QDir().mkpath(QFileInfo(settings).absolutePath());
    ASSERT_TRUE(o.make(settings));
    EXPECT_THROW(platform::Settings::setValue(QStringLiteral("Help/Folder"), QStringLiteral("/x")), platform::Error);
    EXPECT_EQ(kindAt(settings), before);
    const QString registry = platform::Registry::fileOf(platform::Registry::Root::LocalMachine);
    QDir().mkpath(QFileInfo(registry).absolutePath());
    ASSERT_TRUE(o.make(registry));
    platform::Registry reg(platform::Registry::Root::LocalMachine);
    EXPECT_FALSE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
    try {
        reg.writeString(QStringLiteral("TipoMenu"), QStringLiteral("1"));
        FAIL() << "the registry was written over " << o.name;
    } catch (const platform::RegistryError &e) {
        EXPECT_TRUE(e.message().contains(registry)) << e.what();
    }
    EXPECT_EQ(kindAt(registry), before);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, WholeFileTarget, ::testing::Values(
    Obstacle{"Folder", makeFolder, "una cartella"},
    Obstacle{"Fifo", makeFifo, "una FIFO"},
    Obstacle{"Socket", makeSocket, "un socket"},
    Obstacle{"Device", makeDevice, "un dispositivo", true},
    Obstacle{"LinkToADevice", linkToDevNull, "un dispositivo"}),
    [](const auto &info) { return std::string(info.param.name); });

// A symbolic link is followed: the file it leads to is replaced whole, the link stays.
TEST(ReplacingFileTest, SymbolicLinkIsFollowedAndStaysALink)
{
    QDir().mkpath(under(QStringLiteral("altrove")));
    const QString real = under(QStringLiteral("altrove/Coge.txt"));
    put(real, "vecchio");
    const QString link = under(QStringLiteral("Coge"));
    ASSERT_TRUE(QFile::link(QStringLiteral("altrove/Coge.txt"), link)); // relative, as users make them
    {
        ReplacingFile f(link);
        f.create();
        f.writeAll(QByteArray("nuovo"));
        f.commit();
    }
    EXPECT_EQ(kindAt(link), mode_t(S_IFLNK));
    EXPECT_EQ(contents(real), QByteArray("nuovo"));
    EXPECT_EQ(filesIn(under(QStringLiteral("altrove"))), QStringList{"Coge.txt"});

    // One that leads nowhere is refused; the link stays as it was.
    const QString dangling = under(QStringLiteral("Rotto"));
    ASSERT_TRUE(QFile::link(under(QStringLiteral("manca/Coge")), dangling));
    ReplacingFile f(dangling);
    try {
        f.create();
        FAIL() << "written through a link that leads nowhere";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("che non esiste"))) << e.what();
    }
    EXPECT_EQ(kindAt(dangling), mode_t(S_IFLNK));

    // The settings and the registry follow their links too.
    const QString settingsReal = under(QStringLiteral("altrove/moravista.ini"));
    put(settingsReal, "");
    QDir().mkpath(QFileInfo(platform::Paths::settingsFile()).absolutePath());
    ASSERT_TRUE(QFile::link(settingsReal, platform::Paths::settingsFile()));
    platform::Settings::setValue(QStringLiteral("Help/Folder"), QStringLiteral("/aiuto"));
    EXPECT_EQ(kindAt(platform::Paths::settingsFile()), mode_t(S_IFLNK));
    EXPECT_TRUE(contents(settingsReal).contains("/aiuto"));
    const QString registryReal = under(QStringLiteral("altrove/registro.ini"));
    put(registryReal, "");
    const QString registry = platform::Registry::fileOf(platform::Registry::Root::LocalMachine);
    QDir().mkpath(QFileInfo(registry).absolutePath());
    ASSERT_TRUE(QFile::link(registryReal, registry));
    platform::Registry reg(platform::Registry::Root::LocalMachine);
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
    reg.writeString(QStringLiteral("TipoMenu"), QStringLiteral("1"));
    EXPECT_EQ(kindAt(registry), mode_t(S_IFLNK));
    EXPECT_TRUE(contents(registryReal).contains("TipoMenu"));
}

// A link that another user planted in a folder we write to is not followed: it could lead
// to any file of ours.
TEST(ReplacingFileTest, LinkOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives a link to another user";
    const QString mine = under(QStringLiteral("mio.txt"));
    put(mine, "mio");
    const QString link = under(QStringLiteral("Coge"));
    ASSERT_TRUE(QFile::link(mine, link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    ReplacingFile f(link);
    try {
        f.create();
        FAIL() << "a foreign link was followed";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("di un altro utente"))) << e.what();
    }
    EXPECT_EQ(contents(mine), QByteArray("mio"));
}

// --- leftovers of runs that were killed ---------------------------------------------------------

TEST(ReplacingFileTest, LeftoversOfOurPatternAreRemovedWhenOursAndIdle)
{
    const QString dir = testsupport::home();
    put(under(QStringLiteral(".Coge-a1B2c3")), "periodo intero");   // ours, left by a killed run
    put(under(QStringLiteral(".Coge-zz9")), "x");                    // not our pattern
    put(under(QStringLiteral(".Altro-a1B2c3")), "x");                // another file's
    put(under(QStringLiteral(".Coge-Kept01")), "x");                 // named by a run to be completed
    put(under(QStringLiteral(".Coge-Busy01")), "x");                 // a run writing right now
    QDir().mkdir(under(QStringLiteral(".Coge-Cart01")));             // a folder, not ours
    const int busy = ::open(QFile::encodeName(under(QStringLiteral(".Coge-Busy01"))).constData(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        put(under(QStringLiteral(".Coge-Other1")), "x"); // another user's
        ASSERT_EQ(::chown(QFile::encodeName(under(QStringLiteral(".Coge-Other1"))).constData(), 65534, 65534), 0);
    }
    ReplacingFile f(under(QStringLiteral("Coge")));
    f.setKept({QStringLiteral(".Coge-Kept01")});
    f.create();
    EXPECT_EQ(f.removedLeftovers(), QStringList{".Coge-a1B2c3"});
    f.writeAll(QByteArray("nuovo"));
    f.commit();
    ::close(busy);
    QStringList expected{".Altro-a1B2c3", ".Coge-Busy01", ".Coge-Kept01", ".Coge-zz9", "Coge"};
    if (root)
        expected.insert(3, QStringLiteral(".Coge-Other1"));
    EXPECT_EQ(filesIn(dir), expected);
    EXPECT_TRUE(QFileInfo(under(QStringLiteral(".Coge-Cart01"))).isDir());
}
