// Drive letters and files replaced whole.
#include "common/TestSupport.h"

#include "platform/Drives.h"
#include "platform/Paths.h"
#include "platform/ReplacingFile.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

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
        EXPECT_EQ(e.message(), QStringLiteral("L'unità A: non è pronta."));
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
    onFolder.create();
    onFolder.writeAll(QByteArray("x"));
    EXPECT_THROW(onFolder.commit(), FileError);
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
