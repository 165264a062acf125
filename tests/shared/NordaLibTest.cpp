// The desk library's routines that need no archive: dates, rounding, clock, panels and
// message boxes.
#include "shared/DeskStatusBar.h"
#include "shared/NordaLib.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "platform/Settings.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using platform::ScriptedResponder;

namespace {

// Fixes the platform clock at 14 December 2026, 14:08:31, the "today" that the date table and the
// clock texts are built on.
void setToday()
{
    platform::Clock::set(QDate(2026, 12, 14), QTime(14, 8, 31));
}

} // namespace

// --- Date completion --------------------------------------------------------------------

struct DateCase {
    // The text as the user typed it.
    const char *input;
    // The expected result: today when the text is refused or holds no digits.
    QDate expected;
    // Whether exactly one "Data non valida" box is expected.
    bool invalid;
};

// Names each parameter case in gtest output by its input text.
void PrintTo(const DateCase &c, std::ostream *os)
{
    *os << '"' << c.input << '"';
}

class ControllaDataCases : public ::testing::TestWithParam<DateCase> {};

// The responder records every message box instead of showing it, so the test can check for exactly
// one box on a refusal and none otherwise.
TEST_P(ControllaDataCases, CompletesFromTheDigits)
{
    const DateCase &c = GetParam();
    setToday();
    // The box takes the application title as its own.
    platform::Application::setTitle(QStringLiteral("Rilevo"));
    ScriptedResponder responder;
    EXPECT_EQ(ControllaData(QString::fromUtf8(c.input)), c.expected);
    if (c.invalid) {
        ASSERT_EQ(responder.requests().size(), 1u);
        EXPECT_EQ(responder.last().text, QStringLiteral("Data non valida"));
        EXPECT_EQ(responder.last().title, QStringLiteral("Rilevo"));
        EXPECT_EQ(responder.last().icon, QMessageBox::NoIcon);
        EXPECT_EQ(responder.last().buttonTexts(), QStringList{QStringLiteral("OK")});
    } else {
        EXPECT_TRUE(responder.empty());
    }
}

// The same day that setToday() sets.
const QDate kToday(2026, 12, 14);

// Traced from the table: one or two digits give a day of today's month, and three or four add the
// month. A fifth digit is a year in today's decade (5 gives 2025), and two year digits stay in
// today's century (99 gives 2099). Three digits, 026, give 2026. A ninth or tenth digit is
// ignored, and an eleventh refuses the date.
INSTANTIATE_TEST_SUITE_P(Table, ControllaDataCases, ::testing::Values(
    DateCase{"", kToday, false},
    DateCase{"5", QDate(2026, 12, 5), false},
    DateCase{"15", QDate(2026, 12, 15), false},
    DateCase{"153", QDate(2026, 3, 15), false},
    DateCase{"1503", QDate(2026, 3, 15), false},
    DateCase{"15035", QDate(2025, 3, 15), false},
    DateCase{"150399", QDate(2099, 3, 15), false},
    DateCase{"1503026", QDate(2026, 3, 15), false},
    DateCase{"15031999", QDate(1999, 3, 15), false},
    DateCase{"150319994", QDate(1999, 3, 15), false},
    DateCase{"1503202677", QDate(2026, 3, 15), false},
    DateCase{"15032026777", kToday, true}));

// Only digits count; slashes, dots and spaces are dropped. "1/2/26" reads as 1226, and " 3 1 1 2 "
// reads as 3112, 31 December. Four-digit years under 100 take today's century ("0000" gives 2000),
// while 0100 stays year 100. Text with no digits returns today with no box, while "0" and day 00
// are refused.
INSTANTIATE_TEST_SUITE_P(EdgeCases, ControllaDataCases, ::testing::Values(
    DateCase{"1/2/26", kToday, true},          // digits 1226: month 26
    DateCase{"31/02/2026", kToday, true},
    DateCase{"29/02/2028", QDate(2028, 2, 29), false},
    DateCase{"29/02/2027", kToday, true},
    DateCase{"29/02/2000", QDate(2000, 2, 29), false},
    DateCase{"29/02/1900", kToday, true},      // Gregorian: not a leap year
    DateCase{"15/03/20", QDate(2020, 3, 15), false},
    DateCase{"01/01/0000", QDate(2000, 1, 1), false},
    DateCase{"01/01/0099", QDate(2099, 1, 1), false},
    DateCase{"01/01/0100", QDate(100, 1, 1), false},
    DateCase{"150320261234", kToday, true},    // twelve digits
    DateCase{"--/--/----", kToday, false},     // no digits at all
    DateCase{"abc", kToday, false},
    DateCase{"0", kToday, true},
    DateCase{"31/04", kToday, true},
    DateCase{" 3 1 1 2 ", QDate(2026, 12, 31), false},
    DateCase{"00/12/2026", kToday, true},
    DateCase{"15.03.2026", QDate(2026, 3, 15), false}));

// The day and century come from the platform clock: with today in 1999, "05" is 5 July 1999.
TEST(ControllaData, TodayIsTheClockNotTheSystemDate)
{
    platform::Clock::set(QDate(1999, 7, 1), QTime(9, 0));
    EXPECT_EQ(ControllaData(QStringLiteral("05")), QDate(1999, 7, 5));
    EXPECT_EQ(ControllaData(QStringLiteral("050815")), QDate(1915, 8, 5)); // today's century
}

// --- Rounding ---------------------------------------------------------------------------

TEST(Arrotonda2, RoundsAtTheThirdDecimalAwayFromZero)
{
    // Halves go away from zero: 0.125 gives 0.13, and -0.125 gives -0.13.
    EXPECT_DOUBLE_EQ(Arrotonda2(0.125), 0.13);
    EXPECT_DOUBLE_EQ(Arrotonda2(-0.125), -0.13);
    EXPECT_DOUBLE_EQ(Arrotonda2(2.675), 2.67); // stored as 2.67499999...
    // 1000000 / 1936.27 is about 516.4566, which rounds to 516.46.
    EXPECT_DOUBLE_EQ(Arrotonda2(1000000.0 / 1936.27), 516.46);
    EXPECT_DOUBLE_EQ(Arrotonda2(1234567.891), 1234567.89);
    // -0.004 rounds to zero.
    EXPECT_DOUBLE_EQ(Arrotonda2(-0.004), 0.0);
    EXPECT_DOUBLE_EQ(Arrotonda2(0.0), 0.0);
    // The carry runs through both decimals: 99.995 becomes 100.0.
    EXPECT_DOUBLE_EQ(Arrotonda2(99.995), 100.0);
}

// The regional separators are switched to a point and a comma and reloaded. The rounding gives the
// same digits as with the defaults.
TEST(Arrotonda2, SameResultWithAPointAsDecimalSeparator)
{
    platform::Settings::setValue(QStringLiteral("Regional/DecimalSeparator"), QStringLiteral("."));
    platform::Settings::setValue(QStringLiteral("Regional/ThousandSeparator"), QStringLiteral(","));
    platform::Regional::reload();
    EXPECT_DOUBLE_EQ(Arrotonda2(1234.125), 1234.13);
    EXPECT_DOUBLE_EQ(Arrotonda2(-2.675), -2.67);
}

// --- Status bar -------------------------------------------------------------------------

class StatusBarTest : public ::testing::Test {
protected:
    // Adds the desk panels, used by index 0 to 3 below, and fixes the bar at 800 pixels so the
    // sizes below are exact.
    void SetUp() override
    {
        bar.addDeskPanels();
        bar.resize(800, 24);
    }
    DeskStatusBar bar;
};

// Panel 2 shows a space, the long date with weekday and month capitalised, " ... ", and the time
// as hh.mm.ss with leading zeros (09.03.07). Panel 3 holds "Aiuto".
TEST_F(StatusBarTest, ClockTextWithCapitalisedInitials)
{
    setToday();
    AggiornaOrologio(&bar);
    EXPECT_EQ(bar.panelText(2), QStringLiteral(" Lunedì 14 Dicembre 2026 ... 14.08.31"));
    EXPECT_EQ(bar.panelText(3), QStringLiteral("Aiuto"));

    platform::Clock::set(QDate(2027, 1, 5), QTime(9, 3, 7));
    AggiornaOrologio(&bar);
    EXPECT_EQ(bar.panelText(2), QStringLiteral(" Martedì 5 Gennaio 2027 ... 09.03.07"));
}

// Literal words in the long-date format keep their accented initials lower case, while weekday and
// month are still capitalised.
TEST_F(StatusBarTest, AccentedInitialsStayLowerCase)
{
    platform::Settings::setValue(QStringLiteral("Regional/LongDate"),
                                 QStringLiteral("'èra' dddd d MMMM yyyy 'ùltimo'"));
    platform::Regional::reload();
    setToday();
    AggiornaOrologio(&bar);
    EXPECT_EQ(bar.panelText(2),
              QStringLiteral(" èra Lunedì 14 Dicembre 2026 ùltimo ... 14.08.31"));
}

// A text exactly `width` pixels wide in the bar's font, built from two characters.
QString textOfWidth(const QFont &font, int width)
{
    // Tries up to 19 'W' followed by up to 59 'i' and returns the first text whose advance is
    // exactly width. It returns empty when no mix hits it, which the callers assert against.
    const QFontMetrics fm(font);
    for (int wide = 0; wide < 20; ++wide)
        for (int narrow = 0; narrow < 60; ++narrow) {
            const QString t = QString(wide, u'W') + QString(narrow, u'i');
            if (fm.horizontalAdvance(t) == width)
                return t;
        }
    return QString();
}

// Traced: a text 100 pixels wide sets panel 0 to 135, and "i" leaves panel 1 at its 30-pixel
// floor. Panel 3 is 50 and panel 2 takes the rest, 800 - 135 - 30 - 50 = 585, so panel 3 starts at
// 750.
TEST_F(StatusBarTest, PanelsWidenToTheirTextAndNeverNarrow)
{
    const QString hundred = textOfWidth(bar.font(), 100);
    ASSERT_FALSE(hundred.isEmpty());
    bar.setPanelText(0, hundred);
    bar.setPanelText(1, QStringLiteral("i")); // narrower than 30
    DimensionaPannelli(&bar);
    EXPECT_EQ(bar.panelWidth(0), 135);
    EXPECT_EQ(bar.panelWidth(1), 30);
    EXPECT_EQ(bar.panelAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(bar.panelAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(bar.panelWidth(3), 50);
    EXPECT_EQ(bar.panelWidth(2), 800 - 135 - 30 - 50);
    EXPECT_EQ(bar.panelRect(3).left(), 750);

    // A text as wide as the panel leaves it; a shorter text never narrows it.
    bar.setPanelText(0, QStringLiteral("i"));
    bar.setPanelText(1, textOfWidth(bar.font(), 30));
    ASSERT_FALSE(bar.panelText(1).isEmpty());
    DimensionaPannelli(&bar);
    // Panel 0 keeps 135 after its text shrinks to "i", and panel 1 stays 30 with a text exactly 30
    // pixels wide.
    EXPECT_EQ(bar.panelWidth(0), 135);
    EXPECT_EQ(bar.panelWidth(1), 30);
    EXPECT_EQ(bar.panelWidth(2), 800 - 135 - 30 - 50);
}

TEST_F(StatusBarTest, AidPanelStartsAtTheBarWidthLessItsOwn)
{
    bar.setPanelText(0, QStringLiteral("AGENZIA GENERALE DI LOMBRIVO"));
    bar.setPanelText(1, QStringLiteral("Cassa 1 - 14/12/2026"));
    DimensionaPannelli(&bar);
    // The pixel at the bar width minus panel 3's width is the first of panel 3, and the one before
    // it still belongs to panel 2. The last pixel, 799, is in panel 3.
    EXPECT_EQ(bar.panelAt(QPoint(bar.width() - bar.panelWidth(3), 10)), 3);
    EXPECT_EQ(bar.panelAt(QPoint(bar.width() - bar.panelWidth(3) - 1, 10)), 2);
    EXPECT_EQ(bar.panelAt(QPoint(799, 10)), 3);
}

// --- Message boxes ----------------------------------------------------------------------

TEST(MessageBoxes, EachWithItsTitleSymbolAndButtons)
{
    platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    ScriptedResponder responder;
    Avviso(QStringLiteral("Importo mancante"));
    Messaggio(QStringLiteral("Registrazione stornata!"));
    responder.answer(QMessageBox::Yes);
    EXPECT_TRUE(Conferma(QStringLiteral("Confermi lo storno?")));
    responder.answer(QMessageBox::No);
    EXPECT_FALSE(Conferma(QStringLiteral("Confermi lo storno?")));
    ErroreApertura(QStringLiteral("Programma già esistente in memoria"));

    const auto &r = responder.requests();
    ASSERT_EQ(r.size(), 5u);
    // Avviso ignores the application title: its box is titled "Attenzione", with a warning symbol
    // and one OK button.
    EXPECT_EQ(r[0].title, QStringLiteral("Attenzione"));
    EXPECT_EQ(r[0].icon, QMessageBox::Warning);
    EXPECT_EQ(r[0].buttonTexts(), QStringList{QStringLiteral("OK")});
    // Messaggio uses the application title and no symbol.
    EXPECT_EQ(r[1].title, QStringLiteral("Moravista - Menu Generale"));
    EXPECT_EQ(r[1].icon, QMessageBox::NoIcon);
    EXPECT_EQ(r[1].text, QStringLiteral("Registrazione stornata!"));
    EXPECT_EQ(r[2].title, QStringLiteral("Moravista - Menu Generale"));
    // Conferma asks with Si and No and returns true only for the scripted Yes.
    EXPECT_EQ(r[2].icon, QMessageBox::Question);
    EXPECT_EQ(r[2].buttonTexts(), (QStringList{QStringLiteral("&Si"), QStringLiteral("&No")}));
    // r[3], the second Conferma, is only counted. ErroreApertura has its own title, an information
    // symbol and OK.
    EXPECT_EQ(r[4].title, QStringLiteral("Errore apertura programma"));
    EXPECT_EQ(r[4].icon, QMessageBox::Information);
    EXPECT_EQ(r[4].buttonTexts(), QStringList{QStringLiteral("OK")});
}
