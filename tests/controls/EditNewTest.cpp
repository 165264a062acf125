// The focus-colour fields: the plain entry field with its entry types and the data-aware
// edit, driven by keys and read as the user sees them.
#include "ControlsFixture.h"
#include "EditNew.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "store/Error.h"
#include "store/Query.h"

#include "platform/Application.h"

#include <QLineEdit>
#include <QSignalSpy>

using namespace controlstest;

namespace {

// silver and white are the unfocused and focused backgrounds, and red is the focused text colour,
// matching the defaults checked below.
const QColor silver(192, 192, 192);
const QColor white(255, 255, 255);
const QColor red(255, 0, 0);

// A field between two plain fields, so that Tab enters and leaves it.
template <typename Edit>
struct Between {
    // Members are initialised in declaration order, so form exists before the three fields are
    // parented to it. Being Qt children, the fields are deleted with the form.
    Form form;
    QLineEdit *before = new QLineEdit(&form);
    Edit *edit = new Edit(&form);
    QLineEdit *after = new QLineEdit(&form);

    Between()
    {
        before->setGeometry(10, 10, 100, 21);
        edit->setGeometry(10, 40, 100, 21);
        after->setGeometry(10, 70, 100, 21);
        activate();
    }
    // This is kept separate from the constructor, so a test with several forms can make one active
    // again before typing into it.
    void activate()
    {
        form.showActive();
        before->setFocus();
    }
    void enter()
    {
        // Focusing the field before it first makes Tab land on the edit even when the focus is
        // somewhere else, for example after leave().
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        // An ASSERT inside a void helper ends only the helper, not the calling test.
        ASSERT_TRUE(edit->hasFocus());
    }
    void type(const QString &s) { QTest::keyClicks(edit, s); }
    void leave() { QTest::keyClick(edit, Qt::Key_Tab); }
    // Background left of the text and the colour of the text's pixels.
    QColor background() const { return pixel(edit, QPoint(edit->width() - 4, edit->height() / 2)); }
};

// Whether some pixel of the widget is near the colour (text is drawn smoothed).
bool hasInk(QWidget *w, const QColor &ink)
{
    // Scans every pixel and allows less than 60 per channel, so red ink (255,0,0) also matches a
    // smoothed edge pixel such as (210,40,40).
    const QImage img = w->grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - ink.red()) < 60 && std::abs(c.green() - ink.green()) < 60
                && std::abs(c.blue() - ink.blue()) < 60)
                return true;
        }
    return false;
}

} // namespace

TEST(EditN, DefaultsOfBothFields)
{
    // The clock is pinned so that an empty field's ValueDate and ValueTime read as 14/12/2026 and
    // 10:30.
    platform::Clock::set(QDate(2026, 12, 14), QTime(10, 30));
    TEditN e;
    TDBEditN d;
    // Both classes expose the same focus properties by name, so one loop checks each through the
    // property system.
    for (QObject *o : {static_cast<QObject *>(&e), static_cast<QObject *>(&d)}) {
        EXPECT_EQ(o->property("ColorOnFocus").value<QColor>(), white);
        EXPECT_EQ(o->property("ColorOnNotFocus").value<QColor>(), silver);
        EXPECT_EQ(o->property("FontColorOnFocus").value<QColor>(), red);
        EXPECT_EQ(o->property("FontColorOnNotFocus").value<QColor>(), QColor(Qt::black));
        // 9 is the tab character, so by default Tab moves on, as for any field.
        EXPECT_EQ(o->property("EditKeyByTab").value<QChar>(), QChar(9));
        EXPECT_FALSE(o->property("FirstCharUpper").toBool());
        EXPECT_EQ(o->property("FirstCharUpList").toString(), QStringLiteral(" ("));
        EXPECT_EQ(o->property("WidthOnFocus").toInt(), 0);
    }
    EXPECT_FALSE(d.DoDecimalSeparator());
    EXPECT_EQ(e.EditType(), TEditN::etString);
    EXPECT_EQ(e.EditAlign(), TEditN::etAlignNone);
    EXPECT_EQ(e.EditLengthAlign(), 0);
    EXPECT_EQ(e.EditPrecision(), 0);
    EXPECT_EQ(e.ValueInteger(), 0);
    EXPECT_EQ(e.ValueFloat(), 0.0);
    EXPECT_EQ(e.ValueDate(), QDate(2026, 12, 14));
    EXPECT_EQ(e.ValueTime(), QTime(10, 30));
    EXPECT_FALSE(e.TimeSeconds());
    // Silver from creation.
    e.resize(80, 21);
    // (70,10) lies right of any text in an 80-pixel field, so the pixel is the background even
    // before the field is shown.
    EXPECT_EQ(pixel(&e, QPoint(70, 10)), silver);
}

TEST(EditN, FocusColoursAndWidthComeAndGoBeforeTheEvents)
{
    Between<TEditN> w;
    // The field widens to 180 while focused and goes back to its own width of 100 on exit.
    w.edit->setWidthOnFocus(180);
    w.edit->setText(QStringLiteral("MMMM"));
    QStringList seen;
    // Each handler records width and colour at signal time. This proves both are applied before
    // entered and restored before exited.
    QObject::connect(w.edit, &TEditN::entered, [&] {
        seen << QStringLiteral("enter %1 %2").arg(w.edit->width()).arg(w.background().name());
    });
    QObject::connect(w.edit, &TEditN::exited, [&] {
        seen << QStringLiteral("exit %1 %2").arg(w.edit->width()).arg(w.background().name());
    });
    EXPECT_EQ(w.background(), silver);
    EXPECT_TRUE(hasInk(w.edit, Qt::black));

    w.enter();
    EXPECT_EQ(w.background(), white);
    w.edit->deselect(); // Tab selects the text; the selection has its own colours
    EXPECT_TRUE(hasInk(w.edit, red));
    EXPECT_EQ(w.edit->width(), 180);
    w.leave();
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.background(), silver);
    EXPECT_FALSE(hasInk(w.edit, red));
    EXPECT_EQ(w.edit->width(), 100);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("enter 180 #ffffff"), QStringLiteral("exit 100 #c0c0c0")}));

    // Another window taking the focus for a while is no exit.
    w.enter();
    // Another window takes the focus. seen stays at three entries (enter, exit, enter), so no exit
    // is raised and the focus width holds.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(w.edit->width(), 180);
}

TEST(EditN, TheTabKeyOrAnotherKeyMovesOn)
{
    Between<TEditN> w;
    w.enter();
    w.leave(); // the default: Tab moves as for any field
    EXPECT_TRUE(w.after->hasFocus());

    // 13 is carriage return, so Return moves on and is not typed into the text.
    w.edit->setEditKeyByTab(QChar(13));
    w.enter();
    w.type(QStringLiteral("ab"));
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.edit->text(), QStringLiteral("ab"));
}

TEST(EditN, EscBringsBackTheTextOfTheEntry)
{
    Between<TEditN> w;
    w.edit->setText(QStringLiteral("prima"));
    w.enter();
    // end(false) moves the cursor to the end without selecting, so typing appends.
    w.edit->end(false);
    w.type(QStringLiteral(" e dopo"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("prima e dopo"));
    // Esc restores the text captured at entry, and the focus stays in the field.
    QTest::keyClick(w.edit, Qt::Key_Escape);
    EXPECT_EQ(w.edit->text(), QStringLiteral("prima"));
    EXPECT_TRUE(w.edit->hasFocus());
}

TEST(EditN, CapitalsAtTheStartAndAfterTheListedCharacters)
{
    Between<TEditN> w;
    w.edit->setFirstCharUpper(true);
    w.enter();
    // A capital goes at the start and after each character of FirstCharUpList, which by default
    // holds a space and an open parenthesis.
    w.type(QStringLiteral("via roma (centro"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("Via Roma (Centro"));
    // All selected: the next letter starts the text again.
    w.edit->selectAll();
    // "-" is not in the list, so the "y" after it stays lower case.
    w.type(QStringLiteral("x-y"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("X-y"));
    // A text set from outside gets its capital on exit.
    w.edit->setText(QStringLiteral("piazza"));
    w.leave();
    EXPECT_EQ(w.edit->text(), QStringLiteral("Piazza"));

    w.edit->setFirstCharUpper(false);
    w.edit->clear();
    w.enter();
    w.type(QStringLiteral("via roma"));
    w.leave();
    EXPECT_EQ(w.edit->text(), QStringLiteral("via roma"));
}

struct IntegerCase {
    const char *typed;
    // typed is the keys sent, shown is the text while focused, afterExit is the text after Tab,
    // and value is the number read after exit.
    const char *shown;    // while focused
    const char *afterExit;
    int value;
};

void PrintTo(const IntegerCase &c, std::ostream *os) { *os << '"' << c.typed << '"'; }

class EditNInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(EditNInteger, TypedCharactersAndTheExit)
{
    const auto &c = GetParam();
    platform::ScriptedResponder boxes;
    Between<TEditN> w;
    w.edit->setEditType(TEditN::etInteger);
    w.enter();
    w.type(QString::fromUtf8(c.typed));
    EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.shown));
    w.leave();
    EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.afterExit));
    EXPECT_EQ(w.edit->ValueInteger(), c.value);
    EXPECT_EQ(w.edit->ValueFloat(), double(c.value));
    EXPECT_TRUE(boxes.empty());
}

// "1a2 b3." drops letters, spaces and the dot. "12-" keeps a trailing minus while typing and moves
// it to the front on exit. A lone "-" stays as it is and reads as 0. The limits are the largest
// int and its negation.
INSTANTIATE_TEST_SUITE_P(Cases, EditNInteger, ::testing::Values(
    IntegerCase{"123", "123", "123", 123},
    IntegerCase{"1a2 b3.", "123", "123", 123},
    IntegerCase{"-4-5", "-45", "-45", -45},   // a second minus is refused
    IntegerCase{"12-", "12-", "-12", -12},
    IntegerCase{"1-2", "1-2", "-12", -12},
    IntegerCase{"#$%'7", "7", "7", 7},
    IntegerCase{"2147483647", "2147483647", "2147483647", 2147483647},
    IntegerCase{"-2147483647", "-2147483647", "-2147483647", -2147483647},
    IntegerCase{"-", "-", "-", 0}));

TEST(EditN, IntegerOutOfRangeIsReportedWhenTheTenthDigitComes)
{
    platform::ScriptedResponder boxes;
    Between<TEditN> w;
    w.edit->setEditType(TEditN::etInteger);
    w.enter();
    // Nine digits still fit in an int. The tenth digit makes 3000000000, which is above 2147483647
    // and is reported at once while typing.
    w.type(QStringLiteral("300000000"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(w.edit->ValueInteger(), 300000000);
    w.type(QStringLiteral("0"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Range Max. : -2147483647 <-> 2147483647"));
    EXPECT_EQ(boxes.last().title, platform::Application::title());
    // After the report the value reads 0, but the typed text and the focus are kept.
    EXPECT_EQ(w.edit->ValueInteger(), 0);
    EXPECT_EQ(w.edit->text(), QStringLiteral("3000000000"));
    EXPECT_TRUE(w.edit->hasFocus());
}

TEST(EditN, IntegerTextThatCannotBeReadGivesTheThreeLineMessage)
{
    platform::ScriptedResponder boxes;
    TEditN e;
    e.setEditType(TEditN::etInteger);
    QStringList changes;
    QObject::connect(&e, &TEditN::changed, [&] { changes << e.text() + u'=' + QString::number(e.ValueInteger()); });
    e.setText(QStringLiteral("42"));
    // setText goes through the same filter, which drops " x". The remaining "1-2-3" cannot be read
    // as a number, so the three-line message with both ranges appears and the value is 0.
    e.setText(QStringLiteral("1-2-3 x"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Range Max. :\n - Integer : -2147483647 <-> 2147483647\n"
                                                " - Float   : 5.0e-324 <-> 1.7e+308"));
    EXPECT_EQ(e.text(), QStringLiteral("1-2-3"));
    EXPECT_EQ(e.ValueInteger(), 0);
    // One change event per change, after the check.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("42=42"), QStringLiteral("1-2-3=0")}));
}

TEST(EditN, MinusSignSetsTheMaximumLengthOnlyWhenNoneIsSet)
{
    Between<TEditN> w;
    w.edit->setEditType(TEditN::etInteger);
    w.enter();
    w.type(QStringLiteral("12"));
    // 32767 is QLineEdit's default maximum. Typing the minus sets 11, which holds a sign and ten
    // digits.
    EXPECT_EQ(w.edit->maxLength(), 32767);
    w.type(QStringLiteral("-"));
    EXPECT_EQ(w.edit->maxLength(), 11);

    Between<TEditN> one;
    one.edit->setEditType(TEditN::etInteger);
    // A maximum already set is left alone, so from "-5" only the "-" fits.
    one.edit->setMaxLength(1);
    one.enter();
    one.type(QStringLiteral("-5"));
    EXPECT_EQ(one.edit->maxLength(), 1);
    EXPECT_EQ(one.edit->text(), QStringLiteral("-"));
}

TEST(EditN, TheFormFiltersWhatTheFieldLetsThrough)
{
    Between<TEditN> w;
    w.edit->setEditType(TEditN::etInteger);
    QString seen;
    // Only keys that pass the integer filter reach OnKeyPress, so "x" and the space never do.
    // Setting key to a null QChar drops it, so "1x5 09" leaves "19".
    w.edit->OnKeyPress = [&](QObject *sender, QChar &key) {
        EXPECT_EQ(sender, w.edit);
        seen += key;
        if (key == u'5' || key == u'0')
            key = QChar();
    };
    w.enter();
    w.type(QStringLiteral("1x5 09"));
    EXPECT_EQ(seen, QStringLiteral("1509"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("19"));
}

struct OtherTypeCase {
    TEditN::TEditTypes type;
    const char *typed;
    const char *afterExit;
};

void PrintTo(const OtherTypeCase &c, std::ostream *os) { *os << int(c.type) << " \"" << c.typed << '"'; }

class EditNOtherTypes : public ::testing::TestWithParam<OtherTypeCase> {};

TEST_P(EditNOtherTypes, FilterAndExit)
{
    platform::Clock::set(QDate(2026, 12, 14), QTime(10, 30));
    const auto &c = GetParam();
    platform::ScriptedResponder boxes;
    Between<TEditN> w;
    w.edit->setEditType(c.type);
    w.enter();
    w.type(QString::fromUtf8(c.typed));
    w.leave();
    EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.afterExit));
    EXPECT_TRUE(boxes.empty());
}

// For floats, the first dot becomes the comma and later dots are dropped, so "12.5.3" gives
// "12,53". A trailing minus moves to the front. "15/03" is completed with this year, "1" becomes
// day 01 of this month, and "930" becomes 09:30.
INSTANTIATE_TEST_SUITE_P(Cases, EditNOtherTypes, ::testing::Values(
    OtherTypeCase{TEditN::etFloat, "12.5.3", "12,53"},
    OtherTypeCase{TEditN::etFloat, "7,2-", "-7,2"},
    OtherTypeCase{TEditN::etFloat, "a1b", "1"},
    OtherTypeCase{TEditN::etDate, "15/03", "15/03/2026"},
    OtherTypeCase{TEditN::etDate, "1", "01/12/2026"},
    OtherTypeCase{TEditN::etTime, "930", "09:30"},
    OtherTypeCase{TEditN::etTime, "17:45", "17:45"}));

TEST(EditN, ValuesOfTheOtherTypesPrecisionAndAlignment)
{
    platform::Clock::set(QDate(2026, 12, 14), QTime(10, 30));
    platform::ScriptedResponder boxes;
    Between<TEditN> w;
    w.edit->setEditType(TEditN::etFloat);
    // Precision shapes only the text after exit. While focused, ValueFloat keeps every typed digit
    // and ValueInteger reads 3.
    w.edit->setEditPrecision(2);
    w.enter();
    w.type(QStringLiteral("3,14159"));
    EXPECT_DOUBLE_EQ(w.edit->ValueFloat(), 3.14159);
    EXPECT_EQ(w.edit->ValueInteger(), 3);
    w.leave();
    EXPECT_EQ(w.edit->text(), QStringLiteral("3,14"));

    w.edit->clear();
    w.edit->setEditType(TEditN::etTime);
    w.edit->setTimeSeconds(true);
    w.enter();
    w.type(QStringLiteral("235959"));
    w.leave();
    EXPECT_EQ(w.edit->ValueTime(), QTime(23, 59, 59));
    EXPECT_EQ(w.edit->text(), QStringLiteral("23:59:59"));
    w.enter();
    w.edit->selectAll();
    // "2560" is 25:60, which is no time. This gives "Ora non valida", and ValueTime falls back to
    // the clock's 10:30.
    w.type(QStringLiteral("2560"));
    w.leave();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Ora non valida"));
    EXPECT_EQ(w.edit->ValueTime(), QTime(10, 30));

    w.edit->clear();
    w.edit->setEditType(TEditN::etString);
    w.edit->setEditAlign(TEditN::etAlignRight);
    // On exit the text is padded to six characters: "ab" aligned right gets four leading spaces.
    w.edit->setEditLengthAlign(6);
    w.enter();
    w.type(QStringLiteral("ab"));
    w.leave();
    EXPECT_EQ(w.edit->text(), QStringLiteral("    ab"));
    w.edit->setEditAlign(TEditN::etAlignCenter);
    w.enter();
    // Centring the already padded "    ab" gives "  ab  ", so the old padding is not counted as
    // text.
    w.leave();
    EXPECT_EQ(w.edit->text(), QStringLiteral("  ab  "));
}

// --- the data-aware field ------------------------------------------------------------------

namespace {

struct DBEditTest : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // Tests below rely on the rows read as riga 1 and riga 2, with entries shown as 1.000,50
        // and 2.001,00.
        fillArchive(3);
    }
};

// A data-aware field on the entries of the column lines, between two plain fields.
struct EntryForm : Between<TDBEditN> {
    // Bound in the constructor body, which runs after Between has built and shown the form.
    OpenTable colonne{QStringLiteral("TbColonne"), QStringLiteral("Colonne.db"), QStringLiteral("Colonna")};

    explicit EntryForm(const QString &field = QStringLiteral("ColonnaEntrata"))
    {
        edit->setDataSource(&colonne.source);
        edit->setDataField(field);
    }
    store::DataSet &ds() { return colonne.table; }
};

} // namespace

TEST_F(DBEditTest, ShowsTheDisplayFormatAndEditsThePlainNumber)
{
    EntryForm w;
    // Without the focus, the field shows the display format with a thousands separator and two
    // decimals, aligned right.
    EXPECT_EQ(w.edit->text(), QStringLiteral("1.000,50"));
    EXPECT_EQ(w.edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    w.ds().next();
    EXPECT_EQ(w.edit->text(), QStringLiteral("2.001,00"));

    // On entry the field shows the plain number. The dataset stays in Browse until the first
    // keystroke puts it in Edit.
    w.enter();
    EXPECT_EQ(w.edit->text(), QStringLiteral("2001"));
    EXPECT_EQ(w.ds().state(), store::DataSet::State::Browse);
    w.edit->selectAll();
    w.type(QStringLiteral("1234,5"));
    EXPECT_EQ(w.ds().state(), store::DataSet::State::Edit);
    w.leave();
    EXPECT_EQ(w.edit->text(), QStringLiteral("1.234,50"));
    EXPECT_DOUBLE_EQ(w.ds().fieldByName("ColonnaEntrata").asFloat(), 1234.5);
    w.ds().post();
    // The row count checks the stored archive directly, not the dataset's buffer.
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("ColonnaEntrata = 1234.5")), 1);
}

TEST_F(DBEditTest, APostWhileTheFieldHasTheFocusTakesWhatWasTyped)
{
    EntryForm w(QStringLiteral("DescrizioneOperazione"));
    w.enter();
    w.edit->selectAll();
    w.type(QStringLiteral("nuova descrizione"));
    // A post made while the field still has the focus picks up the typed text without leaving the
    // field.
    w.ds().post();
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"),
                                     QStringLiteral("DescrizioneOperazione = 'nuova descrizione'")), 1);
    // A move out of an edit does the same.
    w.ds().edit();
    w.edit->selectAll();
    w.type(QStringLiteral("ancora"));
    w.ds().next();
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("DescrizioneOperazione = 'ancora'")), 1);
    // After the move the field shows the next row.
    EXPECT_EQ(w.edit->text(), QStringLiteral("riga 2"));
}

TEST_F(DBEditTest, EscGivesUpWhatWasTypedAndCancelShowsTheRowAgain)
{
    EntryForm w(QStringLiteral("DescrizioneOperazione"));
    w.enter();
    w.edit->selectAll();
    w.type(QStringLiteral("sbagliato"));
    // Esc puts back the row's value and keeps the focus. cancel then discards the new keystroke
    // and returns the dataset to Browse.
    QTest::keyClick(w.edit, Qt::Key_Escape);
    EXPECT_EQ(w.edit->text(), QStringLiteral("riga 1"));
    EXPECT_TRUE(w.edit->hasFocus());
    w.type(QStringLiteral("X"));
    w.ds().cancel();
    EXPECT_EQ(w.edit->text(), QStringLiteral("riga 1"));
    EXPECT_EQ(w.ds().state(), store::DataSet::State::Browse);
    w.leave();
    // Only one row still starts with "riga 1", so nothing typed reached the archive.
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("DescrizioneOperazione LIKE 'riga 1%'")), 1);
}

TEST_F(DBEditTest, CapitalsAndTheDecimalSeparator)
{
    EntryForm w(QStringLiteral("DescrizioneOperazione"));
    w.edit->setFirstCharUpper(true);
    w.enter();
    w.edit->selectAll();
    w.type(QStringLiteral("via roma (centro"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("Via Roma (Centro"));

    EntryForm n;
    // The first dot becomes the separator. Later dots, the typed comma and the letter are dropped,
    // so "12.5.3,1x" gives "12,531".
    n.edit->setDoDecimalSeparator(true);
    n.enter();
    n.edit->selectAll();
    n.type(QStringLiteral("12.5.3,1x"));
    EXPECT_EQ(n.edit->text(), QStringLiteral("12,531"));
    n.leave();
    EXPECT_DOUBLE_EQ(n.ds().fieldByName("ColonnaEntrata").asFloat(), 12.531);
}

TEST_F(DBEditTest, ReadOnlyFieldsRefuseTypingButStillShowTheFocus)
{
    // The control's own switch, a calculated field, and a dataset that cannot change.
    EntryForm own;
    own.edit->setReadOnly(true);

    EntryForm calc(QStringLiteral("Saldo"));
    // The calculated field is added and formatted while the table is closed, then the table is
    // reopened.
    calc.colonne.table.close();
    calc.colonne.table.addCalculatedField(QStringLiteral("Saldo"), store::FieldKind::Float);
    calc.colonne.table.setFieldDisplayFormat(QStringLiteral("Saldo"), QStringLiteral("#,##0.00"));
    // Saldo is ColonnaEntrata minus 1, so the first row's 1000,50 shows as 999,50.
    calc.colonne.table.onCalcFields = [](store::DataSet &ds) {
        ds.fieldByName("Saldo").setAsFloat(ds.fieldByName("ColonnaEntrata").asFloat() - 1);
    };
    calc.colonne.table.open();

    EntryForm query;
    // The query source takes the place of the table as this field's data source.
    OpenQuery q;
    query.edit->setDataSource(&q.source);

    for (EntryForm *w : {&own, &calc, &query}) {
        SCOPED_TRACE(w->edit->DataField().toStdString());
        const QString before = w->edit->text();
        EXPECT_FALSE(before.isEmpty());
        EXPECT_TRUE(w->edit->isReadOnly());
        // Three forms exist at once, so each one is made active again before keys are sent to it.
        w->activate();
        w->enter();
        EXPECT_EQ(w->background(), white);
        w->type(QStringLiteral("99"));
        // Delete is refused too, so the text must equal what it was before entry.
        QTest::keyClick(w->edit, Qt::Key_Delete);
        EXPECT_EQ(w->edit->text(), before);
        w->leave();
        EXPECT_EQ(w->background(), silver);
    }
    EXPECT_EQ(own.ds().state(), store::DataSet::State::Browse);
    EXPECT_EQ(calc.ds().state(), store::DataSet::State::Browse);
    EXPECT_EQ(calc.edit->text(), QStringLiteral("999,50"));
}

TEST_F(DBEditTest, AValueTheFieldCannotTakeKeepsTheFocusAndIsReported)
{
    OpenTable mov(QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    // A new appended row gives the date field an editable value.
    mov.table.append();
    Between<TDBEditN> w;
    w.edit->setDataSource(&mov.source);
    w.edit->setDataField(QStringLiteral("DataRegistrazione"));
    QStringList errors;
    // The field's failure to store 31/02/2026 goes to the application error handler, not to a box.
    // The focus and the text stay until a valid date is typed, which is then written.
    platform::Application::setErrorHandler([&](const std::exception &e) { errors << QString::fromUtf8(e.what()); });
    w.enter();
    w.type(QStringLiteral("31/02/2026"));
    w.leave();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("31/02/2026"))) << errors.first().toStdString();
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->text(), QStringLiteral("31/02/2026"));
    w.edit->selectAll();
    w.type(QStringLiteral("28/02/2026"));
    w.leave();
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(mov.table.fieldByName("DataRegistrazione").asDate(), QDate(2026, 2, 28));
}

TEST(EditN, CharCaseKeepsTheTextInItsCase)
{
    Between<TEditN> w;
    w.edit->setCharCase(EditCase::ecUpperCase);
    QString seen;
    // The handler records keys as typed, before the case change.
    w.edit->OnKeyPress = [&](QObject *, QChar &c) { seen += c; };
    w.enter();
    w.type(QStringLiteral("mo34"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("MO34"));
    EXPECT_EQ(seen, QStringLiteral("mo34")); // the form sees what was typed
    w.edit->setText(QStringLiteral("Zona"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("ZONA"));
    // Changing the case converts the current text at once. The CharCase property holds the enum as
    // an int.
    w.edit->setCharCase(EditCase::ecLowerCase);
    EXPECT_EQ(w.edit->text(), QStringLiteral("zona"));
    EXPECT_EQ(w.edit->property("CharCase").toInt(), int(EditCase::ecLowerCase));
}

TEST_F(DBEditTest, CharCaseShowsAndWritesTheFieldInItsCase)
{
    EntryForm w(QStringLiteral("DescrizioneOperazione"));
    // The field shows the stored text in upper case, and typed lower-case letters are converted
    // before they are written back.
    w.edit->setCharCase(EditCase::ecUpperCase);
    EXPECT_EQ(w.edit->text(), QStringLiteral("RIGA 1"));
    w.ds().next();
    EXPECT_EQ(w.edit->text(), QStringLiteral("RIGA 2"));
    w.enter();
    w.edit->end(false);
    w.type(QStringLiteral(" bis"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("RIGA 2 BIS"));
    w.leave();
    EXPECT_EQ(w.ds().fieldByName("DescrizioneOperazione").asString(), QStringLiteral("RIGA 2 BIS"));
}
