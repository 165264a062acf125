/*
 * Drives the date field with real key presses and checks its text, its date and its painted
 * background, as the host form would see them. DateWindow puts a plain field before and after the
 * date field, so Tab moves the focus in and out and the entered and exited signals fire as they
 * would in a form. Each fixture pins the clock to 14/12/2026 10:00, so the parts filled from today
 * can be predicted. ScriptedResponder records message boxes instead of showing them, so a test can
 * count them and read their text.
 */
#include "VelDateEdit.h"

#include "common/TestSupport.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "platform/Settings.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// silver is the background expected when the field has no focus, and aqua is the default focused
// colour.
const QColor silver(192, 192, 192);
const QColor aqua(0, 255, 255);

// A window with a field before and after the date field, so that Tab enters and
// leaves it. The host's exit event records the date and text it sees.
struct DateWindow {
    QWidget form;
    QLineEdit *before;
    TVelDateEdit *edit;
    QLineEdit *after;
    // Each exit appends "text|dd/MM/yyyy". One entry therefore proves both the shown text and the
    // date that the host read while handling the exit.
    QStringList exitSaw;
    // Counts entered signals, so a test can show that the calendar popup neither enters the field
    // again nor leaves it.
    int enters = 0;

    DateWindow()
    {
        form.resize(300, 120);
        before = new QLineEdit(&form);
        before->setGeometry(10, 10, 121, 21);
        edit = new TVelDateEdit(&form);
        edit->setGeometry(10, 40, 121, 21);
        after = new QLineEdit(&form);
        after->setGeometry(10, 70, 121, 21);
        // The handler runs inside the exit. A completed date in the snapshot therefore shows that
        // completion happened before the host's event, not after it.
        QObject::connect(edit, &TDateEdit::exited, [this] {
            exitSaw << edit->Text() + u'|' + edit->Date().toString(QStringLiteral("dd/MM/yyyy"));
        });
        QObject::connect(edit, &TDateEdit::entered, [this] { ++enters; });
        form.show();
        form.activateWindow();
        // The window must be active before setFocus and key clicks reach the fields; otherwise Tab
        // would not move the focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        before->setFocus();
    }
    void enter()
    {
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_TRUE(edit->hasFocus());
        // With the cursor at 0, typed digits fill the mask from the day, so "1503" lands as 15/03.
        edit->setCursorPosition(0);
    }
    void type(const QString &text) { QTest::keyClicks(edit, text); }
    void leave() { QTest::keyClick(edit, Qt::Key_Tab); }
    // The background the user sees, left of the text.
    QColor background() const
    {
        // For a 121-pixel field this samples x=96 at mid height, clear of the text, so the pixel
        // is background and not ink.
        return edit->grab().toImage().pixelColor(edit->width() - 25, edit->height() / 2);
    }
};

struct DateEditTest : ::testing::Test {
    // Completion fills any missing parts from this date, 14/12/2026.
    void SetUp() override { platform::Clock::set(QDate(2026, 12, 14), QTime(10, 0)); }
};

// typed is what the keys send. shown is the text and the date expected after exit. message says
// whether one "Data non valida" box is expected.
struct CompletionCase {
    const char *typed;
    const char *shown;
    bool message;
};

// Prints only the typed text, so failing parameter names stay readable.
void PrintTo(const CompletionCase &c, std::ostream *os) { *os << '"' << c.typed << '"'; }

class VelDateEditCompletion : public ::testing::TestWithParam<CompletionCase> {
    // Pins the same clock as DateEditTest, because this fixture derives from TestWithParam and not
    // from it.
    void SetUp() override { platform::Clock::set(QDate(2026, 12, 14), QTime(10, 0)); }
};

TEST_P(VelDateEditCompletion, CompletesOnExitBeforeTheHostSeesTheDate)
{
    const auto &c = GetParam();
    platform::ScriptedResponder boxes;
    DateWindow w;
    w.enter();
    w.type(QString::fromUtf8(c.typed));
    w.leave();

    const QString shown = QString::fromUtf8(c.shown);
    EXPECT_EQ(w.edit->Text(), shown);
    // The exit snapshot must already hold the completed text and the same date, which shows that
    // completion runs before exited.
    EXPECT_EQ(w.exitSaw, QStringList{shown + u'|' + shown});
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.background(), silver);
    // Invalid input still lets the focus leave and shows today's date, but it raises exactly one
    // box with only an OK button.
    if (c.message) {
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.last().text, QStringLiteral("Data non valida"));
        EXPECT_EQ(boxes.last().buttons, QMessageBox::Ok);
    } else {
        EXPECT_TRUE(boxes.empty()) << boxes.last().text.toStdString();
    }
}

// Against today, 14/12/2026: "5" becomes day 05 of this month and year. "153" reads as 15/3 and
// "150399" gives year 2099. Year 0000 becomes 2000. 31/02 and "3213" (day 32, month 13) are
// impossible, so the field shows today and one message is expected.
INSTANTIATE_TEST_SUITE_P(Typed, VelDateEditCompletion, ::testing::Values(
    CompletionCase{"1503", "15/03/2026", false},
    CompletionCase{"", "14/12/2026", false},
    CompletionCase{"5", "05/12/2026", false},
    CompletionCase{"153", "15/03/2026", false},
    CompletionCase{"150399", "15/03/2099", false},
    CompletionCase{"29/02/2028", "29/02/2028", false},
    CompletionCase{"01/01/0000", "01/01/2000", false},
    CompletionCase{"31/02/2026", "14/12/2026", true},
    CompletionCase{"3213", "14/12/2026", true}));

TEST_F(DateEditTest, FocusColoursAndBlackRefused)
{
    DateWindow w;
    EXPECT_EQ(w.edit->FocusedColor(), aqua);
    EXPECT_TRUE(w.edit->CompletamentoData());
    EXPECT_EQ(w.background(), silver);

    // Black is refused both through the setter and through the property system, so the colour
    // stays aqua.
    w.edit->setFocusedColor(Qt::black);
    EXPECT_EQ(w.edit->FocusedColor(), aqua);
    w.edit->setProperty("FocusedColor", QColor(0, 0, 0));
    EXPECT_EQ(w.edit->FocusedColor(), aqua);

    platform::ScriptedResponder boxes;
    w.enter();
    EXPECT_EQ(w.background(), aqua);
    EXPECT_EQ(w.enters, 1);
    // A new colour while focused shows at the next entry only.
    w.edit->setFocusedColor(QColor(255, 255, 0));
    EXPECT_EQ(w.background(), aqua);
    w.leave();
    EXPECT_EQ(w.background(), silver);
    // Backtab from the following field enters the field again, and that entry is when the new
    // yellow colour first shows.
    QTest::keyClick(w.after, Qt::Key_Backtab);
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.background(), QColor(255, 255, 0));
    w.leave();
    // Whatever colour the field had before its entry comes back.
    w.edit->setColor(QColor(255, 255, 255));
    QTest::keyClick(w.after, Qt::Key_Backtab);
    w.leave();
    EXPECT_EQ(w.background(), QColor(255, 255, 255));
}

TEST_F(DateEditTest, WithoutCompletionTheBaseChecksTheDate)
{
    platform::ScriptedResponder boxes;
    DateWindow w;
    // With completion off, the base class checks the text on exit instead.
    w.edit->setCompletamentoData(false);

    // Partly typed: refused, the focus stays and the host's exit event is not raised.
    w.enter();
    w.type(QStringLiteral("1503"));
    w.leave();
    ASSERT_EQ(boxes.requests().size(), 1u);
    // The message quotes the text without its trailing blank year positions.
    EXPECT_EQ(boxes.last().text, QStringLiteral("\"15/03/\" non è una data valida."));
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_FALSE(w.after->hasFocus());
    EXPECT_TRUE(w.exitSaw.isEmpty());
    EXPECT_EQ(w.edit->Text(), QStringLiteral("15/03/    "));
    EXPECT_EQ(w.background(), aqua);

    // Corrected, it can be left, as typed.
    w.edit->setCursorPosition(6);
    w.type(QStringLiteral("2025"));
    w.leave();
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.exitSaw, QStringList{QStringLiteral("15/03/2025|15/03/2025")});
    EXPECT_EQ(w.background(), silver);

    // An impossible day is refused too; the empty field is not.
    QTest::keyClick(w.after, Qt::Key_Backtab);
    // Selecting all lets the typed digits replace the whole mask.
    w.edit->selectAll();
    w.type(QStringLiteral("31022026"));
    w.leave();
    EXPECT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(w.edit->hasFocus());
    w.edit->clear();
    w.leave();
    EXPECT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(w.after->hasFocus());
    // The cleared mask reads as the zero date, and the exit snapshot prints that date as
    // 30/12/1899.
    EXPECT_EQ(w.edit->Date(), platform::zeroDate());
    EXPECT_EQ(w.exitSaw.last(), QStringLiteral("  /  /    |30/12/1899"));
}

TEST_F(DateEditTest, ZeroDateIsTheEmptyField)
{
    // The field is built with no window: both the zero date and an invalid QDate blank the mask,
    // and the Text and Date properties mirror the accessors.
    TDateEdit edit;
    EXPECT_EQ(edit.Text(), QStringLiteral("  /  /    "));
    EXPECT_EQ(edit.Date(), platform::zeroDate());
    edit.setDate(QDate(2026, 3, 15));
    EXPECT_EQ(edit.Text(), QStringLiteral("15/03/2026"));
    EXPECT_EQ(edit.Date(), QDate(2026, 3, 15));
    edit.setDate(platform::zeroDate());
    EXPECT_EQ(edit.Text(), QStringLiteral("  /  /    "));
    edit.setDate(QDate());
    EXPECT_TRUE(edit.isEmptyMask());
    edit.setText(QStringLiteral("01/02/2026"));
    EXPECT_EQ(edit.Date(), QDate(2026, 2, 1));
    edit.setProperty("Date", QDate(2027, 1, 31));
    EXPECT_EQ(edit.property("Text").toString(), QStringLiteral("31/01/2027"));
}

TEST_F(DateEditTest, MaskFollowsTheRegionalShortFormat)
{
    // The format is stored and reloaded before the field is created. Single M and d still give two
    // digits, as 2026-03-05 shows.
    platform::Settings::setValue(QStringLiteral("Regional/ShortDate"), QStringLiteral("yyyy-M-d"));
    platform::Regional::reload();
    TDateEdit edit;
    EXPECT_EQ(edit.Text(), QStringLiteral("    -  -  "));
    edit.setDate(QDate(2026, 3, 5));
    EXPECT_EQ(edit.Text(), QStringLiteral("2026-03-05"));
    EXPECT_EQ(edit.Date(), QDate(2026, 3, 5));
}

TEST_F(DateEditTest, CalendarButtonOpensAMonthCalendarThatSetsTheDate)
{
    platform::ScriptedResponder boxes;
    DateWindow w;
    // Clicking the button opens the calendar, and this counts as exactly one entry into the field.
    w.edit->calendarButton()->click();
    ASSERT_TRUE(w.edit->isCalendarOpen());
    EXPECT_TRUE(w.edit->hasFocus() || w.edit->calendar()->hasFocus());
    EXPECT_EQ(w.enters, 1);
    // An empty field opens at today.
    EXPECT_EQ(w.edit->calendar()->selectedDate(), QDate(2026, 12, 14));

    w.edit->calendar()->setSelectedDate(QDate(2026, 12, 3));
    // Return on whichever calendar child holds the focus accepts the selected day.
    QTest::keyClick(w.edit->calendar()->focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(w.edit->isCalendarOpen());
    EXPECT_EQ(w.edit->Date(), QDate(2026, 12, 3));
    // Choosing in the calendar neither leaves nor re-enters the field.
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_TRUE(w.exitSaw.isEmpty());
    EXPECT_EQ(w.enters, 1);
    EXPECT_EQ(w.background(), aqua);

    // Opened again on a date it shows that date; Escape closes it and changes nothing.
    QTest::keyClick(w.edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(w.edit->isCalendarOpen());
    EXPECT_EQ(w.edit->calendar()->selectedDate(), QDate(2026, 12, 3));
    QTest::keyClick(w.edit->calendar()->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.edit->isCalendarOpen());
    EXPECT_EQ(w.edit->Date(), QDate(2026, 12, 3));

    w.leave();
    // Only the final Tab raises exited, once, carrying the date chosen in the calendar.
    EXPECT_EQ(w.exitSaw, QStringList{QStringLiteral("03/12/2026|03/12/2026")});
    EXPECT_TRUE(boxes.empty());
}

} // namespace
