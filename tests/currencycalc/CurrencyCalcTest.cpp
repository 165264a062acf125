// The lire/euro converter: its rate, its arithmetic, its window, and its presence as a
// running program.
#include "common/StoreFixture.h"

#include "currencycalc/Conversion.h"
#include "currencycalc/ConverterForm.h"

#include "shared/NordaLib.h"

#include "platform/Dialogs.h"
#include "platform/Presence.h"

#include "store/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>

using namespace testsupport;
using currencycalc::ConverterForm;
using currencycalc::Rate;

namespace {

// The archive and table that readRate reads ValoreEuro from in the live-archive tests.
const QString L = QStringLiteral("Lombrivo");
const QString Header = QStringLiteral("IntestazioneAgenzia.DB");

class ConverterRate : public LiveArchiveTest {};

TEST_P(ConverterRate, ReadFromTheAgencyHeader)
{
    // readRate takes ValoreEuro from this header row and marks the rate as coming from the
    // archive.
    addRow(L, Header, {{"DescrizioneAG", "AGENZIA DI PROVA"}, {"ValoreEuro", 1950.5}});
    const Rate r = currencycalc::readRate();
    EXPECT_TRUE(r.fromArchive);
    EXPECT_DOUBLE_EQ(r.value, 1950.5);
}

TEST_P(ConverterRate, LegalRateWhenTheHeaderGivesNone)
{
    // Both an empty header and a ValoreEuro of 0 fall back to 1936.27 with fromArchive false.
    Rate r = currencycalc::readRate(); // empty header
    EXPECT_FALSE(r.fromArchive);
    EXPECT_DOUBLE_EQ(r.value, 1936.27);
    addRow(L, Header, {{"ValoreEuro", 0.0}});
    r = currencycalc::readRate();
    EXPECT_FALSE(r.fromArchive);
    EXPECT_DOUBLE_EQ(r.value, 1936.27);
}

// One instance per backend from allBackends, named after it so a failure shows which backend it
// was.
INSTANTIATE_TEST_SUITE_P(Backends, ConverterRate, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

class ConverterRateNoArchive : public EngineTest {};

TEST_F(ConverterRateNoArchive, LegalRateWithoutAnArchive)
{
    // With no archive at all, readRate gives the same fallback rate.
    const Rate r = currencycalc::readRate();
    EXPECT_FALSE(r.fromArchive);
    EXPECT_DOUBLE_EQ(r.value, 1936.27);
}

TEST(Conversion, EuroToCentsLireToUnits)
{
    // Lire are divided by the rate and rounded to cents: 1000000 / 1936.27 ≈ 516.4569 gives
    // 516.46, and one lira (≈0.0005) gives 0.
    EXPECT_DOUBLE_EQ(currencycalc::lireToEuro(1000000, 1936.27), 516.46);
    EXPECT_DOUBLE_EQ(currencycalc::lireToEuro(-1000000, 1936.27), -516.46);
    EXPECT_DOUBLE_EQ(currencycalc::lireToEuro(1, 1936.27), 0.0);
    // Euro are multiplied by the rate and rounded to whole lire, with halves going away from zero
    // for either sign.
    EXPECT_DOUBLE_EQ(currencycalc::euroToLire(1, 1936.27), 1936.0);
    EXPECT_DOUBLE_EQ(currencycalc::euroToLire(0.5, 1936.27), 968.0);   // 968.135
    EXPECT_DOUBLE_EQ(currencycalc::euroToLire(2.5, 1000.2), 2501.0);   // 2500.5: away from zero
    EXPECT_DOUBLE_EQ(currencycalc::euroToLire(-2.5, 1000.2), -2501.0);
}

class ConverterWindow : public ::testing::Test {
protected:
    // The form is shown and activated before keys are sent, so they reach its fields. Children are
    // looked up by objectName and come back null if a name changes.
    ConverterWindow()
        : form(Rate{1936.27, true})
    {
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        lire = form.findChild<QLineEdit *>(QStringLiteral("edLire"));
        euro = form.findChild<QLineEdit *>(QStringLiteral("edEuro"));
        message = form.findChild<QLabel *>(QStringLiteral("lbMessaggio"));
    }
    ConverterForm form;
    QLineEdit *lire;
    QLineEdit *euro;
    QLabel *message;
};

// The euro field follows each keystroke in Italian format. Return moves focus to the euro field
// and regroups the lire with dots.
TEST_F(ConverterWindow, LireTypedShowInEuroAndTakeTheirFormOnLeaving)
{
    ASSERT_TRUE(lire && euro && message);
    lire->setFocus();
    QTest::keyClicks(lire, QStringLiteral("1000000"));
    EXPECT_EQ(euro->text(), QStringLiteral("516,46"));
    QTest::keyClick(lire, Qt::Key_Return); // moves on to the euro field
    EXPECT_TRUE(euro->hasFocus());
    EXPECT_EQ(lire->text(), QStringLiteral("1.000.000"));
    EXPECT_TRUE(message->text().isEmpty());
}

// Euro become whole lire: "10" gives 10 × 1936.27 = 19362.7, shown as "19.363". Leaving the euro
// field by Tab pads it to two decimals.
TEST_F(ConverterWindow, EuroTypedShowInWholeLire)
{
    euro->setFocus();
    QTest::keyClicks(euro, QStringLiteral("10,5"));
    EXPECT_EQ(lire->text(), QStringLiteral("20.331")); // 20331.835
    QTest::keyClick(euro, Qt::Key_Backspace);
    QTest::keyClick(euro, Qt::Key_Backspace);
    EXPECT_EQ(lire->text(), QStringLiteral("19.363")); // "10": 19362.7
    QTest::keyClick(euro, Qt::Key_Tab);
    EXPECT_EQ(euro->text(), QStringLiteral("10,00"));
}

// Invalid lire show a message and empty the euro field. Fixing the text clears the message: "12"
// gives 12 / 1936.27 ≈ 0.0062, shown as "0,01". btAzzera empties both fields.
TEST_F(ConverterWindow, BadInputIsSaidAndClearsTheOtherAmount)
{
    lire->setFocus();
    QTest::keyClicks(lire, QStringLiteral("12a"));
    EXPECT_EQ(message->text(), QStringLiteral("Importo in lire non valido"));
    EXPECT_TRUE(euro->text().isEmpty());
    QTest::keyClick(lire, Qt::Key_Backspace);
    EXPECT_TRUE(message->text().isEmpty());
    EXPECT_EQ(euro->text(), QStringLiteral("0,01"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btAzzera")), Qt::LeftButton);
    EXPECT_TRUE(lire->text().isEmpty());
    EXPECT_TRUE(euro->text().isEmpty());
}

TEST(ConverterWindowRate, TheRateAndItsOriginAreShown)
{
    // The rate label uses Italian grouping with two decimals. The fallback rate's label says the
    // archive is not available, and the window title is the one the presence check looks for.
    ConverterForm fromArchive(Rate{1950.5, true});
    EXPECT_EQ(fromArchive.findChild<QLabel *>(QStringLiteral("lbCambio"))->text(),
              QStringLiteral("Cambio: 1 € = 1.950,50 Lire"));
    ConverterForm legal(Rate{1936.27, false});
    EXPECT_TRUE(legal.findChild<QLabel *>(QStringLiteral("lbCambio"))->text().contains(
        QStringLiteral("archivio non disponibile")));
    EXPECT_EQ(legal.windowTitle(), QStringLiteral("Currency Calc"));
}

// --- The running program ----------------------------------------------------------------

bool waitForPresence(const QString &title, bool present, int timeoutMs = 20000)
{
    // Polls every 25 ms and returns true as soon as the presence equals the wanted state, or false
    // once timeoutMs passes; 20000 gives at most 800 polls.
    for (int waited = 0; waited < timeoutMs; waited += 25) {
        if (platform::Presence::isPresent(title) == present)
            return true;
        QThread::msleep(25);
    }
    return false;
}

TEST(CurrencyCalcProgram, PresentWhileItRunsAndNoLongerOnceKilled)
{
    const QString title = QStringLiteral("Currency Calc");
    // The responder captures the message requests ProgrammaGiaAttivo makes, so they can be counted
    // and read.
    platform::ScriptedResponder responder;
    EXPECT_FALSE(ProgrammaGiaAttivo(title));
    EXPECT_TRUE(responder.empty());

    QProcess calc;
    calc.start(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("CurrencyCalc")), {});
    ASSERT_TRUE(calc.waitForStarted(10000));
    ASSERT_TRUE(waitForPresence(title, true)) << calc.readAllStandardError().toStdString();

    // While the program runs, the check returns true and issues exactly one error message with
    // this title and text.
    EXPECT_TRUE(ProgrammaGiaAttivo(title));
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().title, QStringLiteral("Errore apertura programma"));
    EXPECT_EQ(responder.last().text, QStringLiteral("Programma già esistente in memoria"));

    calc.kill(); // a crash: no clean-up of its own
    ASSERT_TRUE(calc.waitForFinished(10000));
    // After the kill the presence must vanish within 5 s without any shut-down by the program. A
    // later check then returns false and adds no new message.
    EXPECT_TRUE(waitForPresence(title, false, 5000));
    EXPECT_FALSE(ProgrammaGiaAttivo(title));
    EXPECT_EQ(responder.requests().size(), 1u);
}

} // namespace
