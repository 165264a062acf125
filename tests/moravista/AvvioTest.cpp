// The menu's start: the running converter, the menu mode, the converter started from the
// menu's folder, the update drop file taken over at creation, and the real program.
#include "MenuFixture.h"

#include "moravista/Avvio.h"
#include "moravista/UDemoBar.h"
#include "moravista/Utilita.h"

#include "shared/NordaLib.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Presence.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>

using namespace menutest;
using platform::ScriptedResponder;

namespace {

// The test program's folder in canonical form, so it compares equal to the folder that the shell
// probe reports for a started converter.
QString cartellaMenu()
{
    return QDir(QCoreApplication::applicationDirPath()).canonicalPath();
}

// An empty optional writes nothing, which is how the missing case leaves the value absent;
// otherwise the key is created if needed and the string is written as given.
void scriviTipoMenu(const std::optional<QString> &valore)
{
    if (!valore)
        return;
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
    reg.writeString(QStringLiteral("TipoMenu"), *valore);
}

// The drop file lives in the menu's folder, which the tests of this program share one
// at a time; none is left behind.
struct FileDrop {
    // Writes the whole content to the drop file before any form is created; a failed open marks
    // the test failed without stopping it.
    explicit FileDrop(const QByteArray &contenuto)
    {
        QFile f(moravista::FileAggiornamento());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }
    // Removes the file whether or not the form took it over, so a short file left for the next
    // start does not reach later tests.
    ~FileDrop() { QFile::remove(moravista::FileAggiornamento()); }
};

// Opens the update key without creating it; where nothing was recorded, the tests expect an empty
// result.
QString valoreAggiornamento(const char *nome)
{
    platform::Registry reg;
    reg.openKey(QStringLiteral("Software\\Moravista\\Aggiornamenti"), false);
    return reg.readString(QString::fromLatin1(nome));
}

class Avvio : public ::testing::Test {
protected:
    // A fresh archive for every test, so the start's ledger check finds it and reports nothing.
    void SetUp() override { creaArchivio(); }
    void TearDown() override
    {
        // The form is destroyed while any bar creator it used is still set; the creator is then
        // cleared so one test's creator does not carry into the next.
        form.reset();
        moravista::ImpostaCreazioneBarra(nullptr);
    }
    std::unique_ptr<QWidget> form;
};

// One mode value and the object name of the form it must yield; nome also names the instantiated
// test.
struct CasoTipo {
    const char *nome;
    std::optional<QString> valore;
    const char *formAttesa;
};

// Prints only the case name, so gtest failure messages stay readable instead of dumping the
// struct's bytes.
void PrintTo(const CasoTipo &c, std::ostream *os)
{
    *os << c.nome;
}

class TipoMenu : public Avvio, public ::testing::WithParamInterface<CasoTipo> {};

// Only the exact string 0 yields the bar; 00, a leading blank, an empty value and a missing value
// all give the window menu.
TEST_P(TipoMenu, OnlyZeroGivesTheBarAndTheConverterStartsFromTheMenusFolder)
{
    scriviTipoMenu(GetParam().valore);
    // The bar stands in with a form of its name.
    moravista::ImpostaCreazioneBarra([] {
        auto barra = std::make_unique<QWidget>();
        barra->setObjectName(QStringLiteral("DemoBar"));
        return barra;
    });
    ScriptedResponder r;
    // None of the values, odd ones included, may raise a message, as r.empty() checks below.
    form = moravista::AvviaMenu();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->objectName(), QString::fromLatin1(GetParam().formAttesa));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(platform::Application::title(), QStringLiteral("Moravista - Menu Generale"));
    EXPECT_TRUE(platform::Application::helpFile().endsWith(QStringLiteral("MORAVISTA.HLP")));
    // Without parameter, from the menu's folder, once the menu's showing is under way.
    QCoreApplication::processEvents();
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("CurrencyCalc")), QStringList{cartellaMenu()});
    // The key exists now; the start never writes the value.
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), false));
    // True only for the cases that wrote a value; the missing case stays without one after the
    // start.
    EXPECT_EQ(reg.valueExists(QStringLiteral("TipoMenu")), GetParam().valore.has_value());
}

INSTANTIATE_TEST_SUITE_P(Values, TipoMenu, ::testing::Values(
    CasoTipo{"zero", QStringLiteral("0"), "DemoBar"},
    CasoTipo{"one", QStringLiteral("1"), "FrmMenuGenerale"},
    CasoTipo{"empty", QString(""), "FrmMenuGenerale"},
    CasoTipo{"missing", std::nullopt, "FrmMenuGenerale"},
    CasoTipo{"doubleZero", QStringLiteral("00"), "FrmMenuGenerale"},
    CasoTipo{"blankZero", QStringLiteral(" 0"), "FrmMenuGenerale"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Avvio, ARunningConverterStopsASecondMenuBeforeAnyWindow)
{
    // A presence under the converter's name, alive until the end of the test, which AvviaMenu must
    // detect before it builds any window.
    platform::Presence convertitore(QStringLiteral("Currency Calc"));
    ScriptedResponder r;
    form = moravista::AvviaMenu();
    // A null form means the start returned without a window, after exactly one error request.
    EXPECT_FALSE(form);
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().title, QStringLiteral("Errore apertura programma"));
    EXPECT_EQ(r.last().text, QStringLiteral("Programma già esistente in memoria"));
    // Nothing of the menu's own: no title, no mode read, no converter.
    EXPECT_NE(platform::Application::title(), QStringLiteral("Moravista - Menu Generale"));
    EXPECT_FALSE(platform::Registry().keyExists(QStringLiteral("Software\\Moravista\\Menu")));
    // Gives a converter, had one been launched, time to write its probe file, so the file's
    // absence below shows that nothing was started.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(QDir(testsupport::home()).absoluteFilePath(QStringLiteral("shellprobe-CurrencyCalc.txt"))));
}

TEST_F(Avvio, ZeroOpensTheBarDockedAtTheBottomOfTheScreen)
{
    scriviTipoMenu(QStringLiteral("0"));
    ScriptedResponder r;
    form = moravista::AvviaMenu();
    ASSERT_TRUE(form);
    auto *barra = qobject_cast<TDemoBar *>(form.get());
    ASSERT_TRUE(barra);
    EXPECT_EQ(barra->objectName(), QStringLiteral("DemoBar"));
    EXPECT_TRUE(barra->isVisible());
    const QRect schermo = barra->screen()->geometry();
    // A 40-pixel strip across the full screen width, its bottom on the screen's bottom edge.
    EXPECT_EQ(barra->geometry(), QRect(0, schermo.height() - 40, schermo.width(), 40));
    // The start's ledger check runs once the loop does, and finds the archive.
    QTest::qWait(50);
    // No request at all: with the archive present, the deferred check reports nothing.
    EXPECT_TRUE(r.empty());
}

TEST_F(Avvio, ADamagedModeSettingIsSaidAndTheWindowMenuOpens)
{
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
    // A binary value where a string is expected, even one holding the character 0, is not read as
    // the bar mode.
    reg.writeBinaryData(QStringLiteral("TipoMenu"), QByteArray("0"));
    ScriptedResponder r;
    form = moravista::AvviaMenu();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmMenuGenerale"));
    // Exactly one report, naming the value, and the window menu opens all the same.
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("TipoMenu")));
}

TEST_F(Avvio, TheDropFileIsTakenOverByEitherAppearanceWhenItIsCreated)
{
    // Each version is paired with one of the two form types, built directly rather than through
    // AvviaMenu, so the takeover must happen whichever form is constructed.
    const std::pair<const char *, std::function<std::unique_ptr<QWidget>()>> forme[] = {
        {"2.0.3", [] { return std::make_unique<TFrmMenuGenerale>(); }},
        {"2.0.4", [] { return std::make_unique<TDemoBar>(); }},
    };
    for (const auto &[versione, crea] : forme) {
        SCOPED_TRACE(versione);
        // The clock fixes the day recorded as DataEsecuzione, 14/12/2026 here.
        platform::Clock::set(QDate(2026, 12, 14));
        {
            // The version comes first, then the date. As the expectations below read it, the five
            // version characters and the ten date characters are taken, and the trailing text is
            // ignored.
            FileDrop drop(QByteArray(versione) + "01/12/2026 e il resto");
            ScriptedResponder r;
            const std::unique_ptr<QWidget> menu = crea();
            EXPECT_TRUE(r.empty());
            // The file is already gone while the form still exists, before this scope ends and
            // FileDrop's own removal could hide the difference.
            EXPECT_FALSE(QFile::exists(moravista::FileAggiornamento()));
        }
        EXPECT_EQ(valoreAggiornamento("Versione"), QString::fromLatin1(versione));
        EXPECT_EQ(valoreAggiornamento("Data"), QStringLiteral("01/12/2026"));
        EXPECT_EQ(valoreAggiornamento("DataEsecuzione"), QStringLiteral("14/12/2026"));

        // A later start without a new file changes nothing.
        platform::Clock::set(QDate(2026, 12, 20));
        // A new form built after the file is gone; the returned pointer is a temporary, destroyed
        // at once.
        crea();
        EXPECT_EQ(valoreAggiornamento("DataEsecuzione"), QStringLiteral("14/12/2026"));
    }
}

TEST_F(Avvio, AShortDropFileIsReportedOnceLeftForTheNextStartAndTheMenuOpens)
{
    // Five bytes, the version only, with no date after it.
    FileDrop drop("2.0.3");
    ScriptedResponder r;
    form = moravista::AvviaMenu();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(r.requests().size(), 1u);
    // One critical report; the file stays for the next start and no version is recorded.
    EXPECT_EQ(r.last().icon, QMessageBox::Critical);
    EXPECT_TRUE(QFile::exists(moravista::FileAggiornamento()));
    EXPECT_TRUE(valoreAggiornamento("Versione").isEmpty());
}

TEST_F(Avvio, ClosingTheMainFormEndsTheProgramEvenWithTheHelpOpen)
{
    ScriptedResponder r;
    form = moravista::AvviaMenu();
    ASSERT_TRUE(form);
    QWidget guida; // another window of the program, as the help window is
    guida.show();
    bool scaduto = false;
    // A guard: if closing the form did not end the loop, this timer quits it after ten seconds and
    // marks the run as timed out.
    QTimer::singleShot(10000, qApp, [&] {
        scaduto = true;
        QCoreApplication::quit();
    });
    // Queued to run only once the loop is going, so exec is already waiting when the form closes.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    QCoreApplication::exec();
    EXPECT_FALSE(scaduto);
    // Ended by the main form: the other window alone would have kept the program going.
    EXPECT_FALSE(form->isVisible());
}

// --- The program itself ---------------------------------------------------------------

bool attendi(const std::function<bool()> &condizione, int ms = 20000)
{
    // Polls every 50 ms. atteso counts only the sleeps, so the real wait also includes the time
    // each check takes; with the default 20000 that means up to 400 checks.
    for (int atteso = 0; atteso < ms; atteso += 50) {
        if (condizione())
            return true;
        QThread::msleep(50);
    }
    return false;
}

TEST_F(Avvio, TheProgramRunsUnderItsTitleStartsTheConverterAndTakesTheDropFileOver)
{
    platform::Clock::set(QDate(2026, 12, 14));
    FileDrop drop("2.0.301/12/2026");
    QProcess moravista;
    // The real program, expected beside the test binary in the menu's folder.
    moravista.setProgram(QDir(cartellaMenu()).absoluteFilePath(QStringLiteral("Moravista")));
    moravista.start();
    ASSERT_TRUE(moravista.waitForStarted(10000));
    const bool presente = attendi([] { return platform::Presence::isPresent(QStringLiteral("Moravista - Menu Generale")); });
    // On failure, whatever the program wrote to stderr is shown.
    EXPECT_TRUE(presente) << moravista.readAllStandardError().toStdString();
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("CurrencyCalc")), QStringList{cartellaMenu()});
    // The drop file written before the start, 2.0.3 followed by 01/12/2026, must disappear, and
    // its version must land in the registry.
    EXPECT_TRUE(attendi([] { return !QFile::exists(moravista::FileAggiornamento()); }));
    EXPECT_EQ(valoreAggiornamento("Versione"), QStringLiteral("2.0.3"));
    // Still running at this point: neither starting the converter nor taking over the file ended
    // the program.
    EXPECT_EQ(moravista.state(), QProcess::Running);
    moravista.kill();
    moravista.waitForFinished(10000);
}

} // namespace
