// Registry, shell, presence and help layers.
#include "common/TestSupport.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Paths.h"
#include "platform/Presence.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>
#include <QThread>

#include <gtest/gtest.h>

using platform::Registry;
using platform::Shell;

// --- Registry ---------------------------------------------------------------------------

TEST(Registry, KeysAreCreatedOnlyWhenAllowed)
{
    // Keys are backslash paths. openKey with false fails on a missing key and creates nothing;
    // with true it creates the key.
    Registry reg;
    EXPECT_FALSE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), false));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("Software\\Moravista\\Menu")));
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
    // A missing value reads as an empty string rather than failing, so valueExists is what tells
    // an empty value from none.
    EXPECT_EQ(reg.readString(QStringLiteral("TipoMenu")), QString()); // missing reads empty
    EXPECT_FALSE(reg.valueExists(QStringLiteral("TipoMenu")));
    reg.closeKey();
    // Created with the keys above it, and kept in the root's file.
    EXPECT_TRUE(reg.keyExists(QStringLiteral("Software\\Moravista")));
    // Paths match without regard to case, and leading or trailing backslashes are ignored.
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\software\\MORAVISTA\\menu\\")));
    // Keys under this path go to the LocalMachine root's file; the CurrentUser root's file is
    // never written.
    EXPECT_TRUE(QFile::exists(Registry::fileOf(Registry::Root::LocalMachine)));
    EXPECT_FALSE(QFile::exists(Registry::fileOf(Registry::Root::CurrentUser)));
}

TEST(Registry, ValuesSurviveAnotherInstanceAndKeepTheirType)
{
    // Nine bytes holding a zero byte, so the explicit length is needed: without it the literal
    // would end at that zero.
    const QByteArray record("\x01\x00\xff\x10" "barra", 9);
    // Quotes, an equals sign, brackets, a backslash, a line break and a non-ASCII letter, all read
    // back unchanged from the file.
    const QString awkward = QStringLiteral("a \"quoted\" = [text]\\ with\nnew line; è");
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
        reg.writeString(QStringLiteral("TipoMenu"), QStringLiteral("1"));
        // The second write replaces the first, so TipoMenu appears once among the value names.
        reg.writeString(QStringLiteral("TipoMenu"), QStringLiteral("0"));
        reg.writeString(QStringLiteral("Strano=nome"), awkward);
        // A path without a leading backslash opens below the open key, as currentPath shows.
        ASSERT_TRUE(reg.openKey(QStringLiteral("Barra"), true)); // below the open key
        EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Moravista\\Menu\\Barra"));
        reg.writeBinaryData(QStringLiteral("Impostazioni"), record);
    }
    // A new instance made after reg is gone, so every value below is read back from the file.
    Registry other;
    ASSERT_TRUE(other.openKey(QStringLiteral("SOFTWARE\\moravista\\menu"), false));
    EXPECT_EQ(other.readString(QStringLiteral("tipomenu")), QStringLiteral("0"));
    EXPECT_EQ(other.readString(QStringLiteral("Strano=nome")), awkward);
    // Names keep the case they were written with and the order of their first write.
    EXPECT_EQ(other.valueNames(), (QStringList{QStringLiteral("TipoMenu"), QStringLiteral("Strano=nome")}));
    EXPECT_EQ(other.keyNames(), QStringList{QStringLiteral("Barra")});
    ASSERT_TRUE(other.openKey(QStringLiteral("\\Software\\Moravista\\Menu\\Barra"), false));
    EXPECT_EQ(other.readBinaryData(QStringLiteral("Impostazioni")), record);
    // A value written as binary data is not read as a string: the read throws RegistryError.
    EXPECT_THROW(other.readString(QStringLiteral("Impostazioni")), platform::RegistryError);
}

TEST(Registry, TheFileIsTheOwnersAlone)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
    reg.writeString(QStringLiteral("TipoMenu"), QStringLiteral("0"));
    const QString file = Registry::fileOf(Registry::Root::LocalMachine);
    const auto soloProprietario = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto altri = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther;
    // Only the owner's read and write bits are set among those checked; group and other have none.
    EXPECT_EQ(QFile::permissions(file) & (soloProprietario | altri), soloProprietario);
    // Kept when the file is written again.
    reg.writeBinaryData(QString(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(QFile::permissions(file) & (soloProprietario | altri), soloProprietario);
}

TEST(Registry, DeletingValuesAndKeys)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Aggiornamenti"), true));
    reg.writeString(QStringLiteral("Versione"), QStringLiteral("2.0.2"));
    reg.writeString(QStringLiteral("Data"), QStringLiteral("14/12/2026"));
    // Value names match without regard to case; deleteValue gives false when there is nothing left
    // to remove.
    EXPECT_TRUE(reg.deleteValue(QStringLiteral("versione")));
    EXPECT_FALSE(reg.deleteValue(QStringLiteral("Versione")));
    EXPECT_EQ(reg.valueNames(), QStringList{QStringLiteral("Data")});
    reg.openKey(QStringLiteral("\\Software\\Moravista\\Menu\\Barra"), true);
    reg.closeKey();
    // Deleting a key removes its subkeys too (Barra) and leaves its siblings (Aggiornamenti).
    EXPECT_TRUE(reg.deleteKey(QStringLiteral("Software\\Moravista\\Menu")));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("Software\\Moravista\\Menu\\Barra")));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("Software\\Moravista\\Aggiornamenti")));
}

// A damaged line in the file is skipped, and the lines after it in the same section are still
// read.
TEST(Registry, ADamagedLineDoesNotLoseTheRest)
{
    QDir().mkpath(platform::Paths::registryDir());
    QFile f(Registry::fileOf(Registry::Root::LocalMachine));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The "Rotto= line has no closing quote.
    f.write("[Software\\Moravista\\Menu]\n\"Rotto=\n\"TipoMenu\"=\"0\"\n");
    f.close();
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), false));
    EXPECT_EQ(reg.readString(QStringLiteral("TipoMenu")), QStringLiteral("0"));
}

// --- Shell ------------------------------------------------------------------------------

struct SplitCase {
    const char *text;
    QStringList args;
};

// Lets gtest print a failing parameter by its command line instead of its raw bytes.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.text;
}

class ShellSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ShellSplit, FollowsTheDesktopRules)
{
    EXPECT_EQ(Shell::splitArguments(QString::fromUtf8(GetParam().text)), GetParam().args);
}

// An empty quoted pair alone adds no argument; quoting joins spaced text; a doubled quote inside
// quotes and a backslash before a quote each give a literal quote; two backslashes before a quote
// give one backslash and open the quote; other backslashes stay as typed.
INSTANTIATE_TEST_SUITE_P(Cases, ShellSplit, ::testing::Values(
    SplitCase{R"("")", {}},
    SplitCase{R"(""S)", {"S"}},
    SplitCase{R"(""R)", {"R"}},
    SplitCase{"", {}},
    SplitCase{"  a\tb  ", {"a", "b"}},
    SplitCase{R"("a b" c)", {"a b", "c"}},
    SplitCase{R"(x"a b"y)", {"xa by"}},
    SplitCase{R"("a""b")", {"a\"b"}},
    SplitCase{R"(a\"b)", {"a\"b"}},
    SplitCase{R"(a\\"b c")", {"a\\b c"}},
    SplitCase{R"(C:\Dir\ "D:\Due Parole\\")", {"C:\\Dir\\", "D:\\Due Parole\\"}},
    SplitCase{R"("" "" S)", {"S"}}));

class ShellStart : public ::testing::Test {
protected:
    // Appends numbered folder names with spaces to the test home until the path reaches at least
    // 150 characters, then creates it, so execute is tried on a long path with spaces.
    QString deepFolder()
    {
        QString path = testsupport::home();
        for (int i = 0; path.size() < 150; ++i)
            path += QStringLiteral("/cartella di installazione %1").arg(i);
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(ShellStart, StartsTheProgramOfTheFolderWithItsArgumentsThere)
{
    const QString folder = deepFolder();
    // Copied without an extension, while execute asks for Probe.exe: the call is expected to find
    // the file anyway.
    ASSERT_TRUE(QFile::copy(testsupport::shellProbePath(), folder + QStringLiteral("/Probe")));
    const QString longText = QString(120, u'x') + QStringLiteral(" fine");
    // By the splitting rules the leading ""S gives the single argument S, and the quoted long text
    // stays one argument despite its space; the folder is also the working directory.
    const int rc = Shell::execute(QStringLiteral("Probe.exe"),
                                  QStringLiteral("\"\"S \"") + longText + u'"', folder, 0);
    // A result over 32 means the program was started; the probe then reports its working directory
    // and arguments.
    EXPECT_GT(rc, 32);
    const QStringList seen = testsupport::waitForShellProbe();
    ASSERT_EQ(seen.size(), 3);
    // Compared as a canonical path, since the probe reports the folder it actually runs in.
    EXPECT_EQ(seen[0], QDir(folder).canonicalPath());
    EXPECT_EQ(seen[1], QStringLiteral("S"));
    EXPECT_EQ(seen[2], longText);
}

TEST_F(ShellStart, FailuresGiveSmallCodes)
{
    const QString folder = deepFolder();
    // A missing program, a missing folder and a file that is no program each give their own small
    // code, all at most 32.
    EXPECT_EQ(Shell::execute(QStringLiteral("Assente.exe"), QString(), folder), 2);
    EXPECT_EQ(Shell::execute(QStringLiteral("Assente.exe"), QString(), folder + QStringLiteral("/no")), 3);
    QFile text(folder + QStringLiteral("/Dati.exe"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a program");
    text.close();
    EXPECT_EQ(Shell::execute(QStringLiteral("Dati.exe"), QString(), folder), 5);
    EXPECT_LE(Shell::execute(QStringLiteral("Dati.exe"), QString(), folder), 32);
}

TEST_F(ShellStart, NamesDifferingOnlyInCaseAreFound)
{
    const QString folder = deepFolder();
    ASSERT_TRUE(QFile::copy(testsupport::shellProbePath(), folder + QStringLiteral("/ArchivePurge")));
    // The program name matches without regard to case and the .exe ending finds the extensionless
    // file; .com finds nothing and gives an empty string.
    EXPECT_EQ(Shell::resolveProgram(QStringLiteral("ArchivePurge.Exe"), folder),
              folder + QStringLiteral("/ArchivePurge"));
    EXPECT_EQ(Shell::resolveProgram(QStringLiteral("archivepurge.exe"), folder),
              folder + QStringLiteral("/ArchivePurge"));
    EXPECT_EQ(Shell::resolveProgram(QStringLiteral("ArchivePurge.com"), folder), QString());
}

// --- Presence ---------------------------------------------------------------------------

TEST(Presence, ATitleIsPresentWhileHeld)
{
    // A Presence holds a lock named by its title, and isPresent stays true while any holder of
    // that title lives.
    const QString title = QStringLiteral("Currency Calc");
    EXPECT_FALSE(platform::Presence::isPresent(title));
    {
        platform::Presence first(title);
        ASSERT_TRUE(first.held());
        // Holding the title does not keep another holder of it out.
        platform::Presence second(title); // a second copy of the program
        EXPECT_TRUE(second.held());
        EXPECT_TRUE(platform::Presence::isPresent(title));
        // Titles match whole and with their case.
        EXPECT_FALSE(platform::Presence::isPresent(QStringLiteral("Currency")));
        EXPECT_FALSE(platform::Presence::isPresent(QStringLiteral("currency calc")));
    }
    EXPECT_FALSE(platform::Presence::isPresent(title));
}

TEST(Presence, TitlesWithAnyCharacterHaveTheirOwnLock)
{
    // Slashes, dot-dot and a colon in a title still give one lock file right inside the runtime
    // folder, kept apart from a title that differs only in one character.
    platform::Presence odd(QStringLiteral("../Menu: A/B"));
    ASSERT_TRUE(odd.held());
    EXPECT_TRUE(platform::Presence::isPresent(QStringLiteral("../Menu: A/B")));
    EXPECT_FALSE(platform::Presence::isPresent(QStringLiteral("../Menu: A_B")));
    EXPECT_TRUE(platform::Presence::lockFile(QStringLiteral("../Menu: A/B"))
                    .startsWith(QDir(platform::Paths::runtimeDir()).absolutePath() + u'/'));
    EXPECT_EQ(QFileInfo(platform::Presence::lockFile(QStringLiteral("../Menu: A/B"))).dir(),
              QDir(platform::Paths::runtimeDir()));
}

TEST(Presence, ALockHeldByAnotherProcessGoesWithIt)
{
    // A shell takes the lock with flock(1) and becomes `sleep` holding it, as a running
    // program would; killing it is a crash. It says so once flock(1) has ended: until
    // then flock's own process holds the lock too, and would outlive the kill.
    const QString lock = platform::Presence::lockFile(QStringLiteral("Currency Calc"));
    // The runtime folder is made first, since the shell opens the lock file there.
    QDir().mkpath(QFileInfo(lock).absolutePath());
    QProcess holder;
    // "sh" fills $0, so the lock path is $1; exec sleep keeps the same process, and with it
    // descriptor 9 and the shared lock.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 9>>\"$1\" && flock -s 9 && echo pronto && exec sleep 30"),
                  QStringLiteral("sh"), lock});
    // This checks only that sh started; a failing flock shows up as a missing "pronto" line below.
    if (!holder.waitForStarted(5000))
        GTEST_SKIP() << "flock(1) not available";
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 5000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("pronto"));
    bool seen = false;
    // Polls up to 250 times, 20 ms apart, for the other process's lock to be seen.
    for (int i = 0; i < 250 && !seen; ++i) {
        seen = platform::Presence::isPresent(QStringLiteral("Currency Calc"));
        if (!seen)
            QThread::msleep(20);
    }
    EXPECT_TRUE(seen);
    holder.kill();
    // Waits for the killed process to end, so its descriptor and lock are gone before the check.
    holder.waitForFinished(5000);
    EXPECT_FALSE(platform::Presence::isPresent(QStringLiteral("Currency Calc")));
}

TEST(Presence, TheApplicationIsPresentUnderItsTitle)
{
    // Setting the title makes the application itself present under it, and a new title releases
    // the old one.
    platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    EXPECT_TRUE(platform::Presence::isPresent(QStringLiteral("Moravista - Menu Generale")));
    platform::Application::setTitle(QStringLiteral("Rilevo"));
    EXPECT_FALSE(platform::Presence::isPresent(QStringLiteral("Moravista - Menu Generale")));
    EXPECT_TRUE(platform::Presence::isPresent(QStringLiteral("Rilevo")));
}

// --- Help -------------------------------------------------------------------------------

TEST(Help, OpensTheSuitePagesAtAContext)
{
    const QString file = platform::Help::suiteHelpFile();
    const platform::HelpFile help = platform::HelpFile::load(file);
    ASSERT_TRUE(help.isValid()) << file.toStdString();
    // The suite file must hold the contents context 0 and contexts 1 and 11.
    for (int context : {0, 1, 11})
        EXPECT_TRUE(help.hasContext(context)) << context;

    // An empty file name opens the suite help file: the page shown is that file's page for context
    // 11.
    ASSERT_TRUE(platform::Help::showContext(QString(), 11));
    platform::HelpWindow *w = platform::Help::window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentPage(), help.page(11));
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Storno")));

    // One window serves every request.
    ASSERT_TRUE(platform::Help::showContext(file, 1));
    // A second request reuses the same window rather than making another.
    EXPECT_EQ(platform::Help::window(), w);
    EXPECT_EQ(w->currentPage(), help.page(1));
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Menu")));
    w->close();
}

TEST(Help, TheFileNameIsMatchedWithoutRegardToCase)
{
    const QFileInfo suite(platform::Help::suiteHelpFile());
    const QString other = suite.absolutePath() + QStringLiteral("/Moravista.Hlp");
    // Loaded by a name that differs from the suite file only in case, it gives the same pages.
    const platform::HelpFile help = platform::HelpFile::load(other);
    EXPECT_TRUE(help.isValid());
    EXPECT_EQ(help.page(0), platform::HelpFile::load(suite.absoluteFilePath()).page(0));
    // An unknown context falls back on the contents page.
    EXPECT_EQ(help.page(999), help.page(0));
}

TEST(Help, AMissingHelpFileIsReported)
{
    platform::ScriptedResponder responder;
    const QString missing = testsupport::home() + QStringLiteral("/MORAVISTA.HLP");
    // A missing file gives false and a Critical box whose text names the path.
    EXPECT_FALSE(platform::Help::showContext(missing, 1));
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().icon, QMessageBox::Critical);
    EXPECT_TRUE(responder.last().text.contains(missing));
    // The window was either never made or is not shown.
    EXPECT_TRUE(!platform::Help::window() || !platform::Help::window()->isVisible());
}

TEST(Help, TheApplicationHelpFileIsUsed)
{
    platform::ScriptedResponder responder;
    platform::Application::setHelpFile(testsupport::home() + QStringLiteral("/assente.hlp"));
    // With no file named, helpContext uses the application's help file, so the failure names that
    // file.
    platform::Application::helpContext(11);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_TRUE(responder.last().text.contains(QStringLiteral("assente.hlp")));
}

// A modal dialog blocks every other window: the help asked for from it must still be read,
// scrolled and closed. Clicks go through the window system's path, where a blocked window
// drops them.
TEST(Help, TheHelpWindowIsUsableWhileAModalDialogIsOpen)
{
    QWidget principale;
    principale.show();
    QDialog dialogo(&principale);
    dialogo.setWindowModality(Qt::ApplicationModal);
    dialogo.show();
    // Waits for the dialog to be active and modal before help is asked for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    ASSERT_EQ(QApplication::activeModalWidget(), &dialogo);

    ASSERT_TRUE(platform::Help::showContext(QString(), 12));
    platform::HelpWindow *w = platform::Help::window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // It stands on the dialog, so the window manager keeps it above.
    ASSERT_TRUE(w->windowHandle());
    // The help window stands on the dialog's window.
    EXPECT_EQ(w->windowHandle()->transientParent(), dialogo.windowHandle());
    // Closed with its own button, clicked through the window system, which drops the
    // clicks of a window the dialog blocks.
    auto *chiudi = [&]() -> QToolButton * {
        for (auto *b : w->findChildren<QToolButton *>())
            if (b->text() == QStringLiteral("&Chiudi"))
                return b;
        return nullptr;
    }();
    ASSERT_TRUE(chiudi);
    // Clicked on the QWindow so the click takes the window system's path, where a window blocked
    // by the dialog would drop it; the point is mapped into w's coordinates.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, chiudi->mapTo(w, chiudi->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([w] { return !w->isVisible(); }, 2000));

    // Asked for again once no dialog is modal, it stands on its own.
    dialogo.hide();
    ASSERT_TRUE(platform::Help::showContext(QString(), 1));
    ASSERT_TRUE(platform::Help::window());
    // Once the dialog is hidden, the help window stands on no other window.
    EXPECT_EQ(platform::Help::window()->windowHandle()->transientParent(), nullptr);
    platform::Help::window()->close();
}

// F1 opens the help page of the window it is pressed in, in a dialog too.
TEST(Help, F1OpensTheWindowsOwnPage)
{
    const platform::HelpFile help = platform::HelpFile::load(platform::Help::suiteHelpFile());
    // The page for windows, and their dialogs, with no context of their own.
    platform::Application::setDefaultHelpContext(1);
    QWidget finestra;
    auto *campo = new QLineEdit(&finestra);
    platform::Application::setHelpContext(&finestra, 21);
    finestra.show();
    finestra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_F1);
    ASSERT_TRUE(platform::Help::window());
    EXPECT_TRUE(platform::Help::window()->isVisible());
    EXPECT_EQ(platform::Help::window()->currentPage(), help.page(21));
    // F1 is taken by the help and never reaches the line edit as text.
    EXPECT_TRUE(campo->text().isEmpty());
    platform::Help::window()->close();

    // A dialog of that window without a page of its own: the window's page.
    QDialog dialogo(&finestra);
    auto *altro = new QLineEdit(&dialogo);
    dialogo.show();
    dialogo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    altro->setFocus();
    QTest::keyClick(altro, Qt::Key_F1);
    // The dialog has no context of its own, so its parent window's page 21 is shown.
    EXPECT_EQ(platform::Help::window()->currentPage(), help.page(21));
    platform::Help::window()->close();

    // A window of its own: the program's page.
    QWidget sola;
    sola.show();
    // A window with no parent and no context gets the program's page 1.
    QTest::keyClick(&sola, Qt::Key_F1);
    EXPECT_EQ(platform::Help::window()->currentPage(), help.page(1));
    platform::Help::window()->close();
}

// Qt's own dialogs speak Italian: its translations are loaded at the start.
TEST(Application, TheToolkitsOwnTextsAreItalian)
{
    // Qt's translations are in place: these sources come back in Italian.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Cerca in:"));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Stampa"));
}

// A second start of a program that runs once asks the running one to come forward.
TEST(Presence, TheProgramPresentIsAskedToComeForward)
{
    // The title makes this application present, so raisePresent has a program to ask.
    platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    QWidget finestra;
    finestra.show();
    QWidget davanti;
    davanti.show();
    davanti.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&davanti));
    // Minimized, so being brought back is visible as isMinimized turning false.
    finestra.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isMinimized(); }, 2000));

    // Asked as another process asks: through the title's socket, answered by the loop.
    bool risposto = false;
    // raisePresent waits for an answer, so it runs on another thread while qWaitFor keeps the main
    // loop turning to give that answer.
    QThread *altro = QThread::create([&] { risposto = platform::Application::raisePresent(QStringLiteral("Moravista - Menu Generale")); });
    altro->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return altro->isFinished(); }, 5000));
    // Deleted only after the thread has finished.
    delete altro;
    EXPECT_TRUE(risposto);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !finestra.isMinimized(); }, 2000));
    // With no program under the title the call gives false.
    EXPECT_FALSE(platform::Application::raisePresent(QStringLiteral("Nessuno")));
}
