// The records grid over the column lines of a small archive: what it shows, how its
// current row follows the dataset and moves it, editing, and the look of its cells.
#include "ControlsFixture.h"
#include "DBGrids.h"

#include "platform/Dialogs.h"
#include "store/Query.h"

#include <QLineEdit>
#include <QScrollBar>

using namespace controlstest;
using store::DataSet;

namespace {

const QColor navy(0, 0, 128);
const QColor fixed(0x20, 0x8E, 0xB9);
const QColor silver(192, 192, 192);

struct RecordsForm {
    OpenTable colonne{QStringLiteral("TbColonne"), QStringLiteral("Colonne.db"), QStringLiteral("Colonna")};
    Form form;
    TDBGrid *grid = new TDBGrid(&form);
    KeyCounter keys;
    const int &formKeys = keys.count;

    RecordsForm()
    {
        grid->setGeometry(10, 10, 500, 200);
        grid->setDataSource(&colonne.source);
        TColumn &c = grid->AddColumn(QStringLiteral("Colonna"));
        c.Width = 60;
        c.Alignment = Qt::AlignHCenter;
        grid->AddColumn(QStringLiteral("DescrizioneOperazione")).Title.Caption = QStringLiteral("Descrizione");
        grid->AddColumn(QStringLiteral("ColonnaEntrata")).Title.Caption = QStringLiteral("Entrata");
        form.installEventFilter(&keys);
        form.showActive();
        grid->setFocus();
    }
    DataSet &ds() { return colonne.table; }
    QString current() { return ds().fieldByName("Colonna").asString(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    // The middle of a cell, in the viewport.
    QPoint cell(int rowIndex, int column) { return grid->cellRect(rowIndex, column).center(); }
    QColor colourAt(QPoint p) { return grid->viewport()->grab().toImage().pixelColor(p); }

};

struct RecordsGridTest : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        fillArchive(30);
    }
};

} // namespace

TEST(RecordsGrid, Defaults)
{
    TDBGrid g;
    EXPECT_EQ(g.Options(), TDBGrid::dgEditing | TDBGrid::dgTitles | TDBGrid::dgIndicator | TDBGrid::dgColumnResize
                               | TDBGrid::dgColLines | TDBGrid::dgRowLines | TDBGrid::dgTabs
                               | TDBGrid::dgConfirmDelete | TDBGrid::dgCancelOnExit);
    EXPECT_FALSE(g.ReadOnly());
    EXPECT_EQ(g.Color(), QColor(Qt::white));
    EXPECT_EQ(g.FixedColor(), silver);
    EXPECT_TRUE(g.Columns().isEmpty());
    EXPECT_EQ(g.Row(), -1);
    EXPECT_TRUE(g.LineTexts(0).isEmpty());
    // A tiny grid without data (the viewer's focus grids) paints and lets keys through.
    Form form;
    auto *tiny = new TDBGrid(&form);
    tiny->setGeometry(5, 5, 10, 10);
    KeyCounter keys;
    form.installEventFilter(&keys);
    form.showActive();
    tiny->setFocus();
    EXPECT_FALSE(tiny->grab().isNull());
    QTest::keyClick(tiny, Qt::Key_C);
    QTest::keyClick(tiny, Qt::Key_Down);
    EXPECT_EQ(keys.count, 2);
}

TEST_F(RecordsGridTest, ShowsTheRowsOnScreenInTheFieldsFormats)
{
    RecordsForm w;
    EXPECT_EQ(w.grid->LineTexts(0), (QStringList{QStringLiteral("C01"), QStringLiteral("riga 1"), QStringLiteral("1.000,50")}));
    EXPECT_EQ(w.grid->LineTexts(2), (QStringList{QStringLiteral("C03"), QStringLiteral("riga 3"), QStringLiteral("3.001,50")}));
    EXPECT_TRUE(w.grid->LineTexts(-1).isEmpty());
    // Without columns of its own the grid shows every field of the dataset.
    w.grid->setColumns({});
    EXPECT_EQ(w.grid->shownColumns().size(), w.ds().fieldCount());
    EXPECT_EQ(w.grid->LineTexts(0).at(3), QStringLiteral("C01"));
}

TEST_F(RecordsGridTest, TheCurrentRowFollowsTheDatasetAndMovesIt)
{
    RecordsForm w;
    const int rows = w.grid->VisibleRowCount();
    ASSERT_GE(rows, 5);
    w.ds().setRecNo(20);
    EXPECT_EQ(w.grid->Row(), 19);
    EXPECT_EQ(w.grid->TopRow(), 20 - rows); // the window moved just enough
    EXPECT_EQ(w.grid->LineTexts(rows - 1).at(0), QStringLiteral("C20"));
    EXPECT_EQ(w.grid->verticalScrollBar()->value(), 19);

    w.key(Qt::Key_Up);
    EXPECT_EQ(w.current(), QStringLiteral("C19"));
    w.key(Qt::Key_PageDown);
    EXPECT_EQ(w.ds().recNo(), 19 + rows);
    w.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.current(), QStringLiteral("C01"));
    EXPECT_EQ(w.grid->TopRow(), 0);
    w.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.current(), QStringLiteral("C30"));

    // A click on a row makes it current.
    w.ds().first();
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.cell(3, 1));
    EXPECT_EQ(w.current(), QStringLiteral("C04"));
    EXPECT_EQ(w.grid->SelectedIndex(), 1);
    // The scroll bar moves by pages and to where its thumb is let go.
    w.grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w.ds().recNo(), 4 + rows);
    w.grid->verticalScrollBar()->setValue(25);
    EXPECT_EQ(w.current(), QStringLiteral("C26"));
}

TEST_F(RecordsGridTest, PaintingReadsOnlyTheRowsOnScreen)
{
    RecordsForm w;
    int calculated = 0;
    w.ds().close();
    w.ds().addCalculatedField(QStringLiteral("Conta"), store::FieldKind::Integer);
    w.ds().onCalcFields = [&](DataSet &) { ++calculated; };
    w.ds().open();
    w.ds().setRecNo(15);
    calculated = 0;
    w.grid->viewport()->grab();
    // Every line on screen, the partly shown one included; the current row is live.
    const int lines = (w.grid->viewport()->height() - w.grid->TitleHeight() + w.grid->DefaultRowHeight())
                      / (w.grid->DefaultRowHeight() + 1);
    EXPECT_GE(calculated, w.grid->VisibleRowCount() - 1);
    EXPECT_LE(calculated, lines);
}

TEST_F(RecordsGridTest, WholeRowSelectionColoursAndFixedCells)
{
    RecordsForm w;
    w.grid->setOptions(w.grid->Options() | TDBGrid::dgRowSelect);
    w.grid->setColor(silver);
    w.grid->setFixedColor(fixed);
    w.ds().setRecNo(2);
    const QRect first = w.grid->cellRect(1, 0);
    const QRect last = w.grid->cellRect(1, 2);
    EXPECT_EQ(w.colourAt(first.topLeft() + QPoint(1, 1)), navy);
    EXPECT_EQ(w.colourAt(last.topRight() + QPoint(-1, 1)), navy);
    EXPECT_EQ(w.colourAt(w.grid->cellRect(0, 2).topRight() + QPoint(-1, 1)), silver);
    // The titles and the indicator column are fixed cells.
    EXPECT_EQ(w.colourAt(QPoint(first.left() + 20, 4)), fixed);
    EXPECT_EQ(w.colourAt(QPoint(5, first.top() + 1)), fixed);
    // Without the focus the current row shows only by its indicator.
    w.form.setFocus();
    EXPECT_EQ(w.colourAt(first.topLeft() + QPoint(1, 1)), silver);
    w.grid->setOptions(w.grid->Options() | TDBGrid::dgAlwaysShowSelection);
    EXPECT_EQ(w.colourAt(first.topLeft() + QPoint(1, 1)), navy);
}

TEST_F(RecordsGridTest, AReadOnlyGridLeavesEnterAndEscToTheForm)
{
    RecordsForm w;
    w.grid->setReadOnly(true);
    QString typed;
    w.grid->OnKeyPress = [&](QObject *, QChar &c) { typed += c; };
    int escapes = 0;
    w.grid->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) { escapes += key == Qt::Key_Escape; };
    int doubles = 0;
    QObject::connect(w.grid, &TDBGrid::dblClicked, [&] { ++doubles; });

    w.key(Qt::Key_Down);
    w.key(Qt::Key_F2);
    w.key(Qt::Key_Insert);
    w.key(Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClicks(w.grid, QStringLiteral("ab"));
    w.key(Qt::Key_Return);
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.grid->EditorMode());
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(w.ds().recordCount(), 30);
    EXPECT_EQ(w.current(), QStringLiteral("C02"));
    EXPECT_EQ(typed, QStringLiteral("ab\r\x1b"));
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(w.formKeys, 7); // all but Down went on to the form
    QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {}, w.cell(4, 1));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(w.current(), QStringLiteral("C05"));
}

TEST_F(RecordsGridTest, EditingACellPostingAndCancelling)
{
    RecordsForm w;
    w.grid->setSelectedIndex(1);
    w.key(Qt::Key_F2);
    ASSERT_TRUE(w.grid->EditorMode());
    QLineEdit *editor = w.grid->InplaceEditor();
    EXPECT_EQ(editor->text(), QStringLiteral("riga 1"));
    EXPECT_TRUE(w.grid->cellRect(0, 1).contains(editor->geometry().center()));
    EXPECT_TRUE(editor->hasFocus());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("prima"));
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.grid->EditorMode());
    EXPECT_EQ(w.ds().state(), DataSet::State::Edit);
    EXPECT_EQ(w.grid->LineTexts(0).at(1), QStringLiteral("prima"));
    w.key(Qt::Key_Down); // the move posts
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("DescrizioneOperazione = 'prima'")), 1);

    // Typing opens the editor with what was typed; Esc there drops it, Esc again
    // cancels the row.
    QTest::keyClicks(w.grid, QStringLiteral("x"));
    ASSERT_TRUE(w.grid->EditorMode());
    EXPECT_EQ(w.grid->InplaceEditor()->text(), QStringLiteral("x"));
    EXPECT_TRUE(w.grid->cellRect(1, 1).contains(w.grid->InplaceEditor()->geometry().center()));
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.grid->EditorMode());
    EXPECT_TRUE(w.grid->hasFocus());
    EXPECT_EQ(w.grid->LineTexts(1).at(1), QStringLiteral("riga 2"));
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);

    // A number typed into the entries, written when the editor moves on.
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.grid->SelectedIndex(), 2);
    QTest::keyClicks(w.grid, QStringLiteral("12,5"));
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.current(), QStringLiteral("C01"));
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("ColonnaEntrata = 12.5")), 1);
}

TEST_F(RecordsGridTest, DownPastTheLastRowAppendsAndAnUnchangedRowGoesAgain)
{
    RecordsForm w;
    w.key(Qt::Key_End, Qt::ControlModifier);
    w.key(Qt::Key_Down);
    EXPECT_TRUE(w.ds().appending());
    EXPECT_EQ(w.grid->Row(), 30);
    EXPECT_EQ(w.grid->LineTexts(w.grid->Row() - w.grid->TopRow()), (QStringList{QString(), QString(), QString()}));
    w.key(Qt::Key_Down); // nothing follows an unchanged new row
    EXPECT_TRUE(w.ds().appending());
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(w.current(), QStringLiteral("C30"));
    // Leaving the grid gives up a new row nothing was typed into.
    w.key(Qt::Key_Insert);
    EXPECT_EQ(w.ds().state(), DataSet::State::Insert);
    w.form.setFocus();
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(w.ds().recordCount(), 30);
}

TEST_F(RecordsGridTest, CtrlDelAsksBeforeDeleting)
{
    RecordsForm w;
    w.key(Qt::Key_Down);
    platform::ScriptedResponder boxes;
    boxes.answer(QMessageBox::Cancel);
    w.key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Cancellare il record?"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Conferma"));
    EXPECT_EQ(w.ds().recordCount(), 30);
    boxes.answer(QMessageBox::Ok);
    w.key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w.ds().recordCount(), 29);
    EXPECT_EQ(w.current(), QStringLiteral("C03"));
    w.key(Qt::Key_Delete); // Del alone deletes nothing
    EXPECT_EQ(w.ds().recordCount(), 29);
}

TEST_F(RecordsGridTest, ColumnsResizeByTheirTitleBorder)
{
    RecordsForm w;
    int titles = -1;
    QObject::connect(w.grid, &TDBGrid::titleClicked, [&](int c) { titles = c; });
    const QRect c0 = w.grid->cellRect(0, 0);
    const QPoint border(c0.right() + 1, 5);
    QTest::mousePress(w.grid->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(w.grid->viewport(), border + QPoint(40, 0));
    QTest::mouseRelease(w.grid->viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
    EXPECT_EQ(w.grid->columnWidth(0), 100);
    EXPECT_EQ(w.grid->Columns().at(0).Width, 100);
    EXPECT_EQ(titles, -1);
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(w.grid->cellRect(0, 1).center().x(), 5));
    EXPECT_EQ(titles, 1);

    w.grid->setOptions(w.grid->Options() & ~TDBGrid::dgColumnResize);
    QTest::mousePress(w.grid->viewport(), Qt::LeftButton, {}, QPoint(w.grid->cellRect(0, 0).right() + 1, 5));
    QTest::mouseMove(w.grid->viewport(), QPoint(w.grid->cellRect(0, 0).right() + 30, 5));
    QTest::mouseRelease(w.grid->viewport(), Qt::LeftButton, {}, QPoint(w.grid->cellRect(0, 0).right() + 30, 5));
    EXPECT_EQ(w.grid->columnWidth(0), 100);
}

TEST_F(RecordsGridTest, AClosedOrReadOnlySourceShowsWhatItCan)
{
    RecordsForm w;
    w.ds().close();
    EXPECT_EQ(w.grid->Row(), -1);
    EXPECT_TRUE(w.grid->LineTexts(0).isEmpty());
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Insert);
    EXPECT_EQ(w.formKeys, 2);

    OpenQuery oq(QStringLiteral("select Colonna, DescrizioneOperazione, ColonnaEntrata from Colonne order by Colonna desc"));
    store::Query &q = oq.query;
    w.grid->setDataSource(&oq.source);
    EXPECT_EQ(w.grid->LineTexts(0).at(0), QStringLiteral("C30"));
    w.key(Qt::Key_F2);
    QTest::keyClicks(w.grid, QStringLiteral("z"));
    w.key(Qt::Key_End, Qt::ControlModifier);
    w.key(Qt::Key_Down);
    EXPECT_FALSE(w.grid->EditorMode());
    EXPECT_EQ(q.state(), DataSet::State::Browse);
    EXPECT_EQ(q.fieldByName("Colonna").asString(), QStringLiteral("C01"));
}
