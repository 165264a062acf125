// Starting the suite's programs, the presence test and the menu-mode guard.
#include "common/TestSupport.h"

#include "shared/NordaLib.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Presence.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using platform::ScriptedResponder;

// A return above 32 means the launch succeeded. waitForShellProbe returns what the started probe
// recorded: first this test's own folder, then the parameter.
TEST(AvviaProgramma, StartsAProgramOfTheOwnFolderWithTheParameterFirst)
{
    const int rc = AvviaProgrammaConParametri(QStringLiteral("shellprobe.exe"), QStringLiteral("R"));
    EXPECT_GT(rc, 32);
    const QStringList seen = testsupport::waitForShellProbe();
    ASSERT_EQ(seen.size(), 2) << seen.join(u'|').toStdString();
    EXPECT_EQ(seen[0], QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_EQ(seen[1], QStringLiteral("R"));
}

TEST(AvviaProgramma, WithoutParameterTheProgramGetsNoArgument)
{
    // Without a parameter, the probe records only the folder.
    EXPECT_GT(AvviaProgramma(QStringLiteral("shellprobe.exe")), 32);
    const QStringList seen = testsupport::waitForShellProbe();
    ASSERT_EQ(seen.size(), 1) << seen.join(u'|').toStdString();
    EXPECT_EQ(seen[0], QDir(QCoreApplication::applicationDirPath()).canonicalPath());
}

// A program that is not found returns a shell code from 0 to 32 and shows no message box.
TEST(AvviaProgramma, AMissingProgramGivesTheShellErrorAndNoMessage)
{
    ScriptedResponder responder;
    const int rc = AvviaProgramma(QStringLiteral("ZoneEditor.exe"));
    EXPECT_GE(rc, 0);
    EXPECT_LE(rc, 32);
    EXPECT_TRUE(responder.empty());
}

// The folder ends with the platform separator, so a file name can be appended directly.
TEST(AvviaProgramma, TheFolderIsTheProgramsOwnWithItsSeparator)
{
    const QString folder = CartellaProgramma();
    EXPECT_TRUE(folder.endsWith(QDir::separator()));
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
}

// With no Presence holding the title, the result is false and no box is shown.
TEST(ProgrammaGiaAttivo, FalseAndSilentWhenNoProgramHoldsTheTitle)
{
    ScriptedResponder responder;
    EXPECT_FALSE(ProgrammaGiaAttivo(QStringLiteral("Currency Calc")));
    EXPECT_TRUE(responder.empty());
}

TEST(ProgrammaGiaAttivo, TrueWithTheMessageWhenTheTitleIsHeld)
{
    // Holds the title for the length of the test, as a running program would.
    platform::Presence running(QStringLiteral("Currency Calc"));
    ScriptedResponder responder;
    EXPECT_TRUE(ProgrammaGiaAttivo(QStringLiteral("Currency Calc")));
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().title, QStringLiteral("Errore apertura programma"));
    EXPECT_EQ(responder.last().text, QStringLiteral("Programma già esistente in memoria"));
    EXPECT_EQ(responder.last().icon, QMessageBox::Information);
    // Exactly that title.
    EXPECT_FALSE(ProgrammaGiaAttivo(QStringLiteral("Currency Calc ")));
}

// --- Menu-mode guard --------------------------------------------------------------------

struct MenuCase {
    std::optional<QString> tipoMenu; // nullopt: value missing
    // The object name given to the form passed to the guard.
    const char *form;
    // Whether the guard is expected to show one message and exit with code 0.
    bool ends;
};

// Labels a case by its value, or "missing", and the form name.
void PrintTo(const MenuCase &c, std::ostream *os)
{
    *os << (c.tipoMenu ? '"' + c.tipoMenu->toStdString() + '"' : std::string("missing")) << ' '
        << c.form;
}

class ControllaTipoMenuCases : public ::testing::TestWithParam<MenuCase> {};

// The exit function is replaced so an exit is recorded instead of ending the test process.
// TipoMenu is written only when the case has a value.
TEST_P(ControllaTipoMenuCases, EndsTheProgramOnlyOnAMismatch)
{
    const MenuCase &c = GetParam();
    if (c.tipoMenu) {
        platform::Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
        reg.writeString(QStringLiteral("TipoMenu"), *c.tipoMenu);
    }
    platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    QWidget form;
    form.setObjectName(QString::fromLatin1(c.form));
    std::vector<int> exits;
    platform::Application::setExitFunction([&](int code) { exits.push_back(code); });
    ScriptedResponder responder;

    ControllaTipoMenu(&form);

    if (c.ends) {
        ASSERT_EQ(responder.requests().size(), 1u);
        EXPECT_EQ(responder.last().text,
                  QStringLiteral("Riaprire il programma per rendere effettive le modifiche!"));
        EXPECT_EQ(responder.last().title, QStringLiteral("Moravista - Menu Generale"));
        EXPECT_EQ(exits, std::vector<int>{0});
    } else {
        EXPECT_TRUE(responder.empty());
        EXPECT_TRUE(exits.empty());
    }
    // The key exists afterwards; the value is never written by the guard.
    platform::Registry reg;
    EXPECT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), false));
    EXPECT_EQ(reg.valueExists(QStringLiteral("TipoMenu")), c.tipoMenu.has_value());
}

// Per these cases, a value of exactly "0" goes only with a form named exactly DemoBar. Any other
// value, a missing one included, goes only with FrmMenuGenerale, and a mismatch ends the program.
// So "00", "" and " 0" act like "1", and "demobar" is not DemoBar.
INSTANTIATE_TEST_SUITE_P(Forms, ControllaTipoMenuCases, ::testing::Values(
    MenuCase{QStringLiteral("0"), "DemoBar", false},
    MenuCase{QStringLiteral("0"), "FrmMenuGenerale", true},
    MenuCase{QStringLiteral("1"), "FrmMenuGenerale", false},
    MenuCase{QStringLiteral("1"), "DemoBar", true},
    MenuCase{std::nullopt, "FrmMenuGenerale", false},
    MenuCase{std::nullopt, "DemoBar", true},
    MenuCase{QString(""), "DemoBar", true},
    MenuCase{QStringLiteral("00"), "DemoBar", true},
    MenuCase{QStringLiteral(" 0"), "FrmMenuGenerale", false},
    MenuCase{QStringLiteral("0"), "demobar", true}));
