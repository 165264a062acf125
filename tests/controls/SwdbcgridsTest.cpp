// The panel grid over the column lines of a small archive, driven by keys and the mouse
// and read from what it paints.
#include "ControlsFixture.h"
#include "EditNew.h"
#include "Swdbcgrids.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "store/Query.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

using namespace controlstest;
using store::DataSet;

namespace {

const QColor grey(192, 192, 192);
const QColor yellow(255, 255, 0);

// A grid of three panels of 300 × 30 over the column lines ordered by Colonna, each panel
// with the column code, the description, a "€" caption and the entry; a plain field
// before and after it.
struct GridForm {
    OpenTable colonne{QStringLiteral("TbColonne"), QStringLiteral("Colonne.db"), QStringLiteral("Colonna")};
    Form form;
    QLineEdit *before = new QLineEdit(&form);
    TSWDBCtrlGrid *grid = new TSWDBCtrlGrid(&form);
    TDBEditN *colonna;
    TDBEditN *descrizione;
    QLabel *euro;
    TDBEditN *entrata;
    QLineEdit *after = new QLineEdit(&form);
    KeyCounter keys; // keys the grid let through to the form
    const int &formKeys = keys.count;

    explicit GridForm(int rows = 3)
    {
        before->setGeometry(10, 10, 100, 21);
        grid->move(10, 40);
        grid->setRowCount(rows);
        grid->setPanelWidth(300);
        grid->setPanelHeight(30);
        grid->setDataSource(&colonne.source);
        colonna = field(QStringLiteral("Colonna"), 4, 40);
        descrizione = field(QStringLiteral("DescrizioneOperazione"), 48, 130);
        euro = new QLabel(QStringLiteral("€"), grid->Panel());
        euro->setGeometry(182, 8, 10, 14);
        entrata = field(QStringLiteral("ColonnaEntrata"), 196, 96);
        after->setGeometry(10, 40 + rows * 30 + 10, 100, 21);
        form.installEventFilter(&keys);
        form.showActive();
    }

    TDBEditN *field(const QString &name, int x, int w)
    {
        auto *e = new TDBEditN(grid->Panel());
        e->setGeometry(x, 4, w, 21);
        e->setDataSource(&colonne.source);
        e->setDataField(name);
        return e;
    }

    DataSet &ds() { return colonne.table; }
    QString current() { return ds().fieldByName("Colonna").asString(); }
    void focusGrid()
    {
        grid->setFocus();
        ASSERT_TRUE(grid->hasFocus());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget *w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, k, m);
    }
    // The picture of one place of the grid.
    QImage place(int index) { return grid->grab(grid->PanelRect(index)).toImage(); }

};

struct PanelGridTest : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        fillArchive(8);
    }
};

} // namespace

TEST(PanelGrid, Defaults)
{
    TSWDBCtrlGrid g;
    EXPECT_EQ(g.DataSource(), nullptr);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.PanelWidth(), 200);
    EXPECT_EQ(g.PanelHeight(), 72);
    EXPECT_EQ(g.Orientation(), TSWDBCtrlGrid::goVertical);
    EXPECT_EQ(g.PanelBorder(), TSWDBCtrlGrid::gbRaised);
    EXPECT_EQ(g.SelectedColor(), g.Color());
    g.setColor(yellow);
    EXPECT_EQ(g.SelectedColor(), yellow); // follows Color until set on its own
    EXPECT_TRUE(g.ShowFocus());
    EXPECT_TRUE(g.AllowInsert());
    EXPECT_TRUE(g.AllowDelete());
    EXPECT_FALSE(g.TastiFunzione());
    EXPECT_EQ(g.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    // Panels and scroll bar make the size; a size from outside makes the panels.
    EXPECT_EQ(g.size(), QSize(216, 216));
    g.setRowCount(9);
    EXPECT_EQ(g.size(), QSize(216, 648));
    g.setGeometry(6, 60, 779, 261);
    EXPECT_EQ(g.PanelHeight(), 29);
    EXPECT_EQ(g.PanelWidth(), 763);
    g.setPanelWidth(300);
    EXPECT_EQ(g.size(), QSize(316, 261));
}

TEST_F(PanelGridTest, OtherPanelsAreImagesOfTheSameControlsWithTheirOwnRecords)
{
    GridForm w;
    w.focusGrid();
    w.grid->setShowFocus(false);
    w.before->setFocus(); // no focus rectangle, one colour: live and painted panels alike
    ASSERT_EQ(w.grid->PanelIndex(), 0);
    const QImage liveSecond = [&] {
        w.ds().next();
        EXPECT_EQ(w.grid->PanelIndex(), 1);
        return w.place(1);
    }();
    w.ds().first();
    EXPECT_EQ(w.place(1), liveSecond);
    EXPECT_NE(w.place(1), w.place(2));
    EXPECT_NE(w.place(0), w.place(1));

    // The current panel takes SelectedColor; the others and the empty places Color.
    w.grid->setColor(grey);
    w.grid->setSelectedColor(yellow);
    EXPECT_EQ(w.place(0).pixelColor(296, 15), yellow);
    EXPECT_EQ(w.place(1).pixelColor(296, 15), grey);
    // The raised edge: light above and left, shadow below and right.
    EXPECT_EQ(w.place(1).pixelColor(0, 10), QColor(255, 255, 255));
    EXPECT_EQ(w.place(1).pixelColor(150, 29), QColor(128, 128, 128));
    w.grid->setPanelBorder(TSWDBCtrlGrid::gbNone);
    EXPECT_EQ(w.place(1).pixelColor(0, 10), grey);
}

TEST_F(PanelGridTest, PaintingReadsOnlyTheRecordsOnScreen)
{
    for (int i = 9; i <= 60; ++i)
        testsupport::addRow(L, QStringLiteral("Colonne.db"),
                            {{"Cassa", 1}, {"NumeroRegistrazione", 7}, {"DataRegistrazione", d15},
                             {"Colonna", QStringLiteral("C%1").arg(i)}, {"ColonnaEntrata", 1.0}});
    GridForm w(4);
    int calculated = 0;
    w.ds().close();
    w.ds().addCalculatedField(QStringLiteral("Conta"), store::FieldKind::Integer);
    w.ds().onCalcFields = [&](DataSet &) { ++calculated; };
    w.ds().open();
    w.ds().setRecNo(30);
    w.grid->grab();
    calculated = 0;
    w.grid->grab();
    EXPECT_EQ(calculated, 3); // four places, the current one live
    EXPECT_EQ(w.grid->RecordsShown(), 4);
}

TEST_F(PanelGridTest, GridKeysMoveTheRecords)
{
    GridForm w;
    w.focusGrid();
    struct Step {
        Qt::Key key;
        const char *current;
        int place;
    };
    for (const Step &s : {Step{Qt::Key_Down, "C02", 1}, Step{Qt::Key_Down, "C03", 2}, Step{Qt::Key_Down, "C04", 2},
                          Step{Qt::Key_PageDown, "C07", 2}, Step{Qt::Key_Up, "C06", 1},
                          Step{Qt::Key_PageUp, "C03", 0}, Step{Qt::Key_End, "C08", 2}, Step{Qt::Key_Home, "C01", 0},
                          Step{Qt::Key_Right, "C02", 1}, Step{Qt::Key_Left, "C01", 0}}) {
        w.key(s.key);
        EXPECT_EQ(w.current(), QString::fromLatin1(s.current)) << s.key;
        EXPECT_EQ(w.grid->PanelIndex(), s.place) << s.key;
        EXPECT_EQ(w.grid->scrollBar()->value(), w.ds().recNo() - 1);
        EXPECT_TRUE(w.grid->hasFocus());
    }
    EXPECT_EQ(w.formKeys, 0);
    // Keys without an action go on to the form.
    w.key(Qt::Key_A);
    EXPECT_EQ(w.formKeys, 1);
}

TEST_F(PanelGridTest, TwoColumnsMoveByRowsAndRecordsKeepTheirColumn)
{
    GridForm w;
    w.grid->setColCount(2);
    w.focusGrid();
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.current(), QStringLiteral("C03"));
    EXPECT_EQ(w.grid->PanelIndex(), 2);
    w.key(Qt::Key_PageDown); // six panels
    EXPECT_EQ(w.current(), QStringLiteral("C08"));
    EXPECT_EQ(w.grid->PanelIndex(), 5); // window C03..C08: its top starts a row
    w.key(Qt::Key_Left);
    EXPECT_EQ(w.grid->PanelIndex(), 4);

    w.grid->setOrientation(TSWDBCtrlGrid::goHorizontal);
    w.key(Qt::Key_Home);
    w.key(Qt::Key_Right); // a column of RowCount records
    EXPECT_EQ(w.current(), QStringLiteral("C04"));
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.current(), QStringLiteral("C03"));
    EXPECT_EQ(w.grid->scrollBar()->orientation(), Qt::Horizontal);
}

TEST_F(PanelGridTest, EnterActsAsTabAndRunsOnToTheNextRecord)
{
    GridForm w;
    w.grid->setAllowInsert(false);
    w.focusGrid();
    w.key(Qt::Key_Tab); // into the panel: edit mode
    EXPECT_TRUE(w.colonna->hasFocus());
    EXPECT_TRUE(w.grid->EditMode());
    w.key(Qt::Key_Return);
    EXPECT_TRUE(w.descrizione->hasFocus());
    w.key(Qt::Key_Enter);
    EXPECT_TRUE(w.entrata->hasFocus());
    w.key(Qt::Key_Return); // from the last control to the first of the next record
    EXPECT_TRUE(w.colonna->hasFocus());
    EXPECT_EQ(w.current(), QStringLiteral("C02"));
    EXPECT_EQ(w.grid->PanelIndex(), 1);
    w.key(Qt::Key_Tab, Qt::ShiftModifier); // and back to the last of the previous one
    EXPECT_TRUE(w.entrata->hasFocus());
    EXPECT_EQ(w.current(), QStringLiteral("C01"));
    w.key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(w.descrizione->hasFocus());
    EXPECT_EQ(w.formKeys, 0);
    // Ctrl+Tab leaves the grid for the next control of the form.
    w.key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(w.after->hasFocus());
}

TEST_F(PanelGridTest, FunctionKeysOnlyWithTastiFunzioneEscAlways)
{
    GridForm w;
    w.focusGrid();
    // Off: F2 and F5 are no actions, neither on the grid nor in its controls.
    w.key(Qt::Key_F2);
    EXPECT_TRUE(w.grid->hasFocus());
    w.key(Qt::Key_Tab);
    w.descrizione->setFocus();
    QTest::keyClicks(w.descrizione, QStringLiteral("x"));
    EXPECT_EQ(w.ds().state(), DataSet::State::Edit);
    w.key(Qt::Key_F5);
    EXPECT_EQ(w.ds().state(), DataSet::State::Edit);
    w.key(Qt::Key_F2);
    EXPECT_TRUE(w.descrizione->hasFocus());
    EXPECT_EQ(w.formKeys, 3); // F2 on the grid, F5 and F2 in the control
    // Esc cancels and turns edit mode off.
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(w.descrizione->text(), QStringLiteral("riga 1"));
    EXPECT_TRUE(w.grid->hasFocus());

    // On: F2 toggles the edit mode, F5 cancels.
    w.grid->setTastiFunzione(true);
    w.key(Qt::Key_F2);
    EXPECT_TRUE(w.colonna->hasFocus());
    w.descrizione->setFocus();
    QTest::keyClicks(w.descrizione, QStringLiteral("y"));
    w.key(Qt::Key_F5);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_TRUE(w.grid->hasFocus());
    w.key(Qt::Key_F2);
    EXPECT_TRUE(w.grid->EditMode());
    w.key(Qt::Key_F2);
    EXPECT_TRUE(w.grid->hasFocus());
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("DescrizioneOperazione LIKE '%x%' OR DescrizioneOperazione LIKE '%y%'")), 0);
}

TEST_F(PanelGridTest, EditingPostsOnTheMoveAndEscCancels)
{
    GridForm w;
    w.focusGrid();
    w.key(Qt::Key_Tab);
    w.key(Qt::Key_Tab);
    ASSERT_TRUE(w.descrizione->hasFocus());
    w.descrizione->selectAll();
    QTest::keyClicks(w.descrizione, QStringLiteral("cambiata"));
    w.key(Qt::Key_Return);
    w.key(Qt::Key_Return); // on to the next record: the change is posted
    EXPECT_EQ(w.current(), QStringLiteral("C02"));
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("DescrizioneOperazione = 'cambiata'")), 1);
    // The panel above, painted now, shows the posted text as its live panel did.
    w.grid->setShowFocus(false);
    w.before->setFocus();
    const QImage painted = w.place(0);
    w.ds().prior();
    EXPECT_EQ(w.descrizione->text(), QStringLiteral("cambiata"));
    EXPECT_EQ(w.place(0), painted);
}

TEST_F(PanelGridTest, DownFromTheLastRecordAppendsOnlyWhenInsertionIsAllowed)
{
    GridForm w;
    w.focusGrid();
    w.key(Qt::Key_End);
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.ds().state(), DataSet::State::Insert);
    EXPECT_EQ(w.grid->PanelIndex(), 2);
    EXPECT_EQ(w.grid->RecordsShown(), 3);
    EXPECT_TRUE(w.colonna->text().isEmpty());
    // An unchanged new record at the end stays on Down and is dropped on Up.
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.ds().state(), DataSet::State::Insert);
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(w.current(), QStringLiteral("C08"));
    EXPECT_EQ(w.ds().recordCount(), 8);

    // A changed one is stored by the move.
    w.key(Qt::Key_Down);
    w.colonna->setFocus();
    QTest::keyClicks(w.colonna, QStringLiteral("Z9"));
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("Colonna = 'Z9'")), 1);

    w.grid->setAllowInsert(false);
    w.focusGrid();
    w.key(Qt::Key_End);
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(w.current(), QStringLiteral("Z9"));
    w.key(Qt::Key_Insert);
    w.key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
}

TEST_F(PanelGridTest, InsertOpensAPlaceWhereTheRecordWasAndAnUnchangedOneIsDroppedGoingOn)
{
    GridForm w;
    w.focusGrid();
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Insert);
    EXPECT_EQ(w.ds().state(), DataSet::State::Insert);
    EXPECT_TRUE(w.colonna->hasFocus()); // edit mode on
    EXPECT_EQ(w.grid->PanelIndex(), 1);
    // C02 has moved down a place: the new record stands where it was.
    w.grid->setShowFocus(false);
    const QImage third = w.place(2);
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(w.current(), QStringLiteral("C02"));
    w.before->setFocus();
    EXPECT_EQ(w.place(1), third);

    // Going on from an unchanged inserted record drops it and lands on the record after.
    w.focusGrid();
    w.key(Qt::Key_Insert);
    w.focusGrid();
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
    EXPECT_EQ(w.current(), QStringLiteral("C02"));
    // Ctrl+Ins appends wherever the grid stands.
    w.key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_TRUE(w.ds().appending());
    EXPECT_EQ(w.grid->PanelIndex(), 2);
    EXPECT_EQ(w.ds().recordCount(), 8);
}

TEST_F(PanelGridTest, OnlyCtrlDelDeletesAndOnlyWhenAllowed)
{
    GridForm w;
    w.focusGrid();
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Delete);
    EXPECT_EQ(w.ds().recordCount(), 8);
    w.grid->setAllowDelete(false);
    w.key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w.ds().recordCount(), 8);
    w.grid->setAllowDelete(true);
    w.key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w.ds().recordCount(), 7);
    EXPECT_EQ(w.current(), QStringLiteral("C03"));
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Colonne"), QStringLiteral("Colonna = 'C02'")), 0);
    EXPECT_TRUE(w.grid->hasFocus());
}

TEST_F(PanelGridTest, AReadOnlySourceRefusesEveryChange)
{
    GridForm w;
    OpenQuery oq;
    store::Query &q = oq.query;
    w.grid->setDataSource(&oq.source);
    for (TDBEditN *e : {w.colonna, w.descrizione, w.entrata})
        e->setDataSource(&oq.source);
    w.focusGrid();
    w.key(Qt::Key_End);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Insert);
    w.key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(q.state(), DataSet::State::Browse);
    EXPECT_EQ(q.recordCount(), 8);
    w.key(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    EXPECT_EQ(w.colonna->text(), QStringLiteral("C08"));
    EXPECT_EQ(q.state(), DataSet::State::Browse);
}

TEST_F(PanelGridTest, AClosedSourceShowsNoRecordsAndIgnoresTheActionKeys)
{
    GridForm w;
    w.ds().close();
    EXPECT_EQ(w.grid->PanelIndex(), -1);
    EXPECT_EQ(w.grid->RecordsShown(), 0);
    EXPECT_FALSE(w.grid->Panel()->isVisible());
    w.grid->setColor(grey);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.place(i).pixelColor(296, 15), grey);
    w.focusGrid();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Insert, Qt::Key_Escape, Qt::Key_End})
        w.key(k);
    EXPECT_EQ(w.formKeys, 4);
    EXPECT_FALSE(w.ds().active());
}

TEST_F(PanelGridTest, ClickingAnotherPanelMakesItsRecordCurrentAndReachesTheControl)
{
    GridForm w;
    w.focusGrid();
    int clicks = 0;
    QObject::connect(w.grid, &TSWDBCtrlGrid::clicked, [&] { ++clicks; });
    const QRect third = w.grid->PanelRect(2);
    QTest::mouseClick(w.grid, Qt::LeftButton, {}, third.topLeft() + QPoint(70, 15)); // on the description
    EXPECT_EQ(w.current(), QStringLiteral("C03"));
    EXPECT_EQ(w.grid->PanelIndex(), 2);
    EXPECT_TRUE(w.descrizione->hasFocus());
    EXPECT_TRUE(w.grid->EditMode());
    EXPECT_EQ(clicks, 0);
    // The background of the current panel: the grid takes the focus.
    QTest::mouseClick(w.grid->Panel(), Qt::LeftButton, {}, QPoint(295, 15));
    EXPECT_TRUE(w.grid->hasFocus());
    EXPECT_FALSE(w.grid->EditMode());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(w.current(), QStringLiteral("C03"));
}

TEST_F(PanelGridTest, FocusRectangleOnlyWhileTheGridHasTheFocus)
{
    GridForm w;
    auto dotted = [&] {
        const QImage img = w.place(0);
        int dark = 0;
        for (int x = 2; x < 298; ++x)
            dark += img.pixelColor(x, 2) == QColor(Qt::black);
        return dark;
    };
    w.before->setFocus();
    EXPECT_EQ(dotted(), 0);
    w.focusGrid();
    EXPECT_GT(dotted(), 50); // a dotted line two pixels inside the edge
    w.grid->setShowFocus(false);
    EXPECT_EQ(dotted(), 0);
}

TEST_F(PanelGridTest, TheScrollBarShowsAndMovesThePosition)
{
    GridForm w;
    QScrollBar *bar = w.grid->scrollBar();
    EXPECT_EQ(bar->maximum(), 7);
    EXPECT_EQ(bar->pageStep(), 3);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w.current(), QStringLiteral("C04"));
    EXPECT_EQ(bar->value(), 3);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w.current(), QStringLiteral("C03"));
    bar->setValue(6); // the thumb let go there
    EXPECT_EQ(w.current(), QStringLiteral("C07"));
    EXPECT_EQ(w.grid->PanelIndex(), 2);
}

TEST_F(PanelGridTest, OnPaintPanelSeesEachPanelWithItsRecord)
{
    GridForm w;
    QStringList seen;
    w.grid->OnPaintPanel = [&](TSWDBCtrlGrid &g, int index) {
        ASSERT_NE(g.Canvas(), nullptr);
        seen << QStringLiteral("%1:%2").arg(index).arg(w.ds().fieldByName("Colonna").asString());
        if (index == 1)
            g.Canvas()->fillRect(QRect(290, 5, 5, 5), yellow);
    };
    w.grid->grab();
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0:C01"), QStringLiteral("1:C02"), QStringLiteral("2:C03")}));
    EXPECT_EQ(w.place(1).pixelColor(292, 7), yellow);
    EXPECT_EQ(w.grid->Canvas(), nullptr);
}
