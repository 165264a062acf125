// The update record from its drop file, the last-update message, and diskette formatting.
#include "common/TestSupport.h"

#include "moravista/Utilita.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

using moravista::TFormat;
using platform::ScriptedResponder;

namespace {

// Path of the drop file in the test's home folder, which is also the second of the places
// FileAggiornamento looks in (checked at 128).
QString fileDrop()
{
    return QDir(testsupport::home()).absoluteFilePath(QStringLiteral("DatiRegistro.dat"));
}

// Truncates and writes the raw bytes given. The ASSERT inside this void helper only returns from
// the helper, so a failed open does not stop the calling test.
void scriviDrop(const QByteArray &contenuto)
{
    QFile f(fileDrop());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenuto);
}

// Opens the updates key without creating it, so an absent key gives the marker "<nessuna chiave>"
// rather than an empty string. That lets tests tell "never written" from "written empty".
QString valore(const char *nome)
{
    platform::Registry reg;
    if (!reg.openKey(QStringLiteral("Software\\Moravista\\Aggiornamenti"), false))
        return QStringLiteral("<nessuna chiave>");
    return reg.readString(QString::fromLatin1(nome));
}

// One drop-file case: the raw bytes, and the version and date the record is expected to hold, e.g.
// "2.0.301/12/2026" gives "2.0.3" and "01/12/2026".
struct CasoDrop {
    const char *nome;
    QByteArray contenuto;
    const char *versione;
    const char *data;
};

// Lets gtest name a failing case by its name instead of dumping the byte array.
void PrintTo(const CasoDrop &c, std::ostream *os)
{
    *os << c.nome;
}

class DropFile : public ::testing::TestWithParam<CasoDrop> {};

// The clock is pinned so DataEsecuzione is a known day. An empty ScriptedResponder proves no
// dialog appeared on success, and the drop file must be deleted afterwards.
TEST_P(DropFile, VersionAndDateAreRecordedWithTodayAndTheFileIsGone)
{
    platform::Clock::set(QDate(2026, 12, 14));
    scriviDrop(GetParam().contenuto);
    ScriptedResponder r;
    EXPECT_TRUE(moravista::RecordUpdateInfo(fileDrop()));
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(valore("Versione"), QString::fromUtf8(GetParam().versione));
    EXPECT_EQ(valore("Data"), QString::fromUtf8(GetParam().data));
    EXPECT_EQ(valore("DataEsecuzione"), QStringLiteral("14/12/2026"));
    EXPECT_FALSE(QFile::exists(fileDrop()));
    // The message then shows the three between its fixed texts.
    EXPECT_EQ(moravista::TestoUltimoAggiornamento(),
              QStringLiteral("Aggiornamento versione %1 del %2 eseguito il 14/12/2026.")
                  .arg(QString::fromUtf8(GetParam().versione), QString::fromUtf8(GetParam().data)));
}

// The first five bytes become the version and the next ten the date, and anything past fifteen
// bytes is ignored. In the second case the leading space of " 5/01/2027" is kept as read. The
// third decodes 'v', 0x80, 0xE8, ' ', '1' into "v€è 1".
INSTANTIATE_TEST_SUITE_P(Contents, DropFile, ::testing::Values(
    CasoDrop{"exactly15", QByteArray("2.0.301/12/2026"), "2.0.3", "01/12/2026"},
    CasoDrop{"longerIgnoresTheRest", QByteArray("2.1.0 5/01/2027\r\naltro testo"), "2.1.0", " 5/01/2027"},
    // Windows-1252: 0x80 is the euro sign, 0xE8 è.
    CasoDrop{"windows1252", QByteArray("v\x80\xE8 102/03/2026"), "v€è 1", "02/03/2026"}),
    [](const auto &info) { return std::string(info.param.nome); });

// A 14-byte file fails. It gives exactly one critical message naming the file and the 15-character
// need, the file stays for inspection, and the key is never created.
TEST(DropFileFaults, AShortFileIsReportedLeftInPlaceAndNothingIsRecorded)
{
    platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    scriviDrop("2.0.301/12/202");
    ScriptedResponder r;
    EXPECT_FALSE(moravista::RecordUpdateInfo(fileDrop()));
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().icon, QMessageBox::Critical);
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("DatiRegistro.dat")));
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("15 caratteri")));
    EXPECT_TRUE(QFile::exists(fileDrop()));
    EXPECT_EQ(valore("Versione"), QStringLiteral("<nessuna chiave>"));
}

TEST(DropFileFaults, AnUnreadableFileIsReportedAndLeftAlone)
{
    // A folder where the file should be: it cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(fileDrop()));
    // Exactly one message, and the folder standing in the file's place is not removed.
    ScriptedResponder r;
    EXPECT_FALSE(moravista::RecordUpdateInfo(fileDrop()));
    EXPECT_EQ(r.requests().size(), 1u);
    EXPECT_TRUE(QFileInfo(fileDrop()).isDir());
}

// Two runs on different days: the second replaces version, date and run day together, so the
// message shows only the later update.
TEST(DropFileFaults, AnEarlierUpdateIsOverwrittenAndNoFileChangesNothing)
{
    platform::Clock::set(QDate(2026, 1, 10));
    scriviDrop("1.9.015/12/2025");
    ASSERT_TRUE(moravista::RecordUpdateInfo(fileDrop()));
    platform::Clock::set(QDate(2026, 12, 14));
    scriviDrop("2.0.301/12/2026");
    ASSERT_TRUE(moravista::RecordUpdateInfo(fileDrop()));
    EXPECT_EQ(moravista::TestoUltimoAggiornamento(),
              QStringLiteral("Aggiornamento versione 2.0.3 del 01/12/2026 eseguito il 14/12/2026."));
}

// Installed, the programs' folder belongs to the package manager: an update may announce
// itself in the user's data folder, or once for every account in the administrator's state
// folder, whose file stays for the others and is taken over once per account.
TEST(DropFilePlaces, TheProgramsFolderFirstThenTheUsersThenTheAdministrators)
{
    // Three candidates in a fixed order: the programs' folder, the user's home file, then the
    // shared state folder.
    const QStringList places = moravista::FileAggiornamentoPossibili();
    ASSERT_EQ(places.size(), 3);
    EXPECT_EQ(QFileInfo(places.at(0)).absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
    EXPECT_EQ(places.at(1), fileDrop());
    EXPECT_EQ(places.at(2), QDir(platform::Paths::sharedStateDir()).absoluteFilePath(QStringLiteral("DatiRegistro.dat")));
    // With no drop file present anywhere, the first place is returned. Once the user's file exists
    // (134) it is chosen instead.
    EXPECT_EQ(moravista::FileAggiornamento(), places.at(0));

    platform::Clock::set(QDate(2026, 12, 14));
    scriviDrop("2.0.301/12/2026");
    EXPECT_EQ(moravista::FileAggiornamento(), fileDrop());
    // Without arguments the file chosen by FileAggiornamento is used, and afterwards that file is
    // deleted.
    EXPECT_TRUE(moravista::RecordUpdateInfo());
    EXPECT_EQ(valore("Versione"), QStringLiteral("2.0.3"));
    EXPECT_FALSE(QFile::exists(fileDrop()));
}

TEST(DropFilePlaces, TheAdministratorsFileIsRecordedOnceAndLeftForTheOtherAccounts)
{
    const QString shared = QDir(testsupport::home()).absoluteFilePath(QStringLiteral("var-lib/DatiRegistro.dat"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(shared).path()));
    auto write = [&](const QByteArray &content) {
        QFile f(shared);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    write("2.0.301/12/2026");
    platform::Clock::set(QDate(2026, 12, 14));
    ScriptedResponder r;
    // With true as second argument the file is kept for other accounts and only taken over when
    // its content differs from what is recorded. The same content on 15/12 returns false and keeps
    // 14/12, while new content at 161 is recorded with 15/12.
    EXPECT_TRUE(moravista::RecordUpdateInfo(shared, true));
    EXPECT_TRUE(QFile::exists(shared));
    // The next start finds the same update: nothing new, the day it was taken over stays.
    platform::Clock::set(QDate(2026, 12, 15));
    EXPECT_FALSE(moravista::RecordUpdateInfo(shared, true));
    EXPECT_EQ(moravista::TestoUltimoAggiornamento(),
              QStringLiteral("Aggiornamento versione 2.0.3 del 01/12/2026 eseguito il 14/12/2026."));
    // A later update in the same file is taken over.
    write("2.0.410/12/2026");
    EXPECT_TRUE(moravista::RecordUpdateInfo(shared, true));
    EXPECT_EQ(moravista::TestoUltimoAggiornamento(),
              QStringLiteral("Aggiornamento versione 2.0.4 del 10/12/2026 eseguito il 15/12/2026."));
    EXPECT_TRUE(QFile::exists(shared));
    EXPECT_TRUE(r.empty());
}

TEST(UltimoAggiornamento, NothingRecordedShowsOnlyTheFixedTextsInAPlainBox)
{
    platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    ScriptedResponder r;
    moravista::ShowLastUpdate();
    ASSERT_EQ(r.requests().size(), 1u);
    // With nothing recorded the three values are empty, which leaves doubled spaces and a bare
    // final dot between the fixed texts.
    EXPECT_EQ(r.last().text, QStringLiteral("Aggiornamento versione  del  eseguito il ."));
    EXPECT_EQ(r.last().title, QStringLiteral("Moravista - Menu Generale"));
    // A plain information box: one OK button and the application's title.
    EXPECT_EQ(r.last().buttonTexts(), QStringList{QStringLiteral("OK")});
    // Reading does not create the key.
    EXPECT_FALSE(platform::Registry().keyExists(QStringLiteral("Software\\Moravista\\Aggiornamenti")));
}

// --- Diskette formatting -------------------------------------------------------------

TEST(Formattazione, IdentifierAndOptionsFollowTheSystemCapacityAndKind)
{
    // One row: system kind, capacity, format kind and drive number, with the identifier/options
    // pair expected back.
    struct Caso {
        bool nt;
        TFormat::TCapacity capacita;
        TFormat::TFmtType tipo;
        int drive;
        TFormat::Parametri atteso;
    };
    // The table is the whole specification. For example, capLow with fmtQuick on drive 0 gives {5,
    // 0} when nt is false, but {0, 1} comes back for capDefault quick when nt is true.
    const Caso casi[] = {
        {true, TFormat::capDefault, TFormat::fmtQuick, 0, {0, 1}},
        {true, TFormat::capLow, TFormat::fmtFull, 0, {0, 0}},
        {true, TFormat::capHigh, TFormat::fmtBoot, 1, {0, 0}},
        {false, TFormat::capLow, TFormat::fmtQuick, 0, {5, 0}},
        {false, TFormat::capLow, TFormat::fmtFull, 1, {3, 1}},
        {false, TFormat::capHigh, TFormat::fmtBoot, 0, {0, 2}},
        {false, TFormat::capDefault, TFormat::fmtQuick, 2, {0, 0}},
    };
    // Streaming the inputs names the failing row, since the loop stops nothing on failure.
    for (const Caso &c : casi)
        EXPECT_EQ(TFormat::ParametriFormato(c.nt, c.capacita, c.tipo, c.drive), c.atteso)
            << c.nt << ' ' << c.capacita << ' ' << c.tipo << ' ' << c.drive;
    // The menu's component: drive A, default capacity, quick format.
    QWidget finestra;
    // A component made for a window starts on drive 0, default capacity, quick format.
    TFormat ff(&finestra);
    EXPECT_EQ(ff.Drive(), 0);
    EXPECT_EQ(ff.Capacity(), TFormat::capDefault);
    EXPECT_EQ(ff.FormatType(), TFormat::fmtQuick);
}

TEST(Formattazione, TheConfiguredUtilityIsRunForDriveAAndWaitedFor)
{
    // The configured command is run with its own arguments. The fake tool writes what it received
    // into fake-tool.env, read back at 220.
    platform::Settings::setValue(QStringLiteral("FormatDrive/Command"), QStringLiteral(FAKE_TOOL " --floppy"));
    QWidget finestra;
    TFormat ff(&finestra);
    ScriptedResponder r;
    // Returning 0 with the env file already written shows the call waits for the tool. "id=0
    // options=1" matches the {true, capDefault, fmtQuick, 0} row.
    EXPECT_EQ(ff.RunFormatDialog(), 0);
    EXPECT_TRUE(r.empty());
    QFile env(QDir(testsupport::home()).absoluteFilePath(QStringLiteral("fake-tool.env")));
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    EXPECT_EQ(env.readAll(), QByteArray("drive=A id=0 options=1\n"));
}

TEST(Formattazione, WithoutUtilityTheUserIsTold)
{
    QWidget finestra;
    TFormat ff(&finestra);
    ScriptedResponder r;
    // With no FormatDrive/Command setting the result is -3. A single "Attenzione" warning names
    // the key, so the user knows what to configure.
    EXPECT_EQ(ff.RunFormatDialog(), -3);
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().title, QStringLiteral("Attenzione"));
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("FormatDrive/Command")));
}

} // namespace
