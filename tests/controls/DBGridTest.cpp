// The records grid over the column lines of a small archive: what it shows, how its
// current row follows the dataset and moves it, editing, and the look of its cells.
#include "ControlsFixture.h"
#include "DBGrids.h"

#include "platform/Dialogs.h"
#include "store/Query.h"

#include <QLineEdit>
#include <QPainter>
#include <QScreen>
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

// Painting reads only the rows on screen, and keeps them: a move reads only the row that
// came on screen.
TEST_F(RecordsGridTest, PaintingReadsOnlyTheRowsOnScreenAndKeepsThem)
{
    RecordsForm w;
    int read = 0;
    w.ds().close();
    w.ds().addCalculatedField(QStringLiteral("Conta"), store::FieldKind::Integer);
    w.ds().onCalcFields = [&](DataSet &) { ++read; };
    w.ds().open();
    w.grid->AddColumn(QStringLiteral("Conta")); // shown: each row read works it out
    w.ds().setRecNo(15);
    read = 0;
    w.grid->viewport()->grab();
    // Every line on screen, the partly shown one included; the current row is live.
    const int lines = (w.grid->viewport()->height() - w.grid->TitleHeight() + w.grid->DefaultRowHeight())
                      / (w.grid->DefaultRowHeight() + 1);
    const int rows = w.grid->VisibleRowCount();
    EXPECT_GE(read, rows - 1);
    EXPECT_LE(read, lines);
    read = 0;
    w.grid->viewport()->repaint();
    EXPECT_EQ(read, 0); // kept
    // Only the painting is counted, not the move's own reading of the new current row.
    const auto readWhilePainting = [&](Qt::Key k) {
        w.key(k);
        read = 0;
        QCoreApplication::processEvents();
        return read;
    };
    EXPECT_EQ(readWhilePainting(Qt::Key_Up), 0); // the current row moved inside the window
    w.ds().setRecNo(15);
    QCoreApplication::processEvents();
    const int in = readWhilePainting(Qt::Key_Down);
    EXPECT_GE(in, 1); // the row that came in (and the part-shown one below it)
    EXPECT_LE(in, 2);
    EXPECT_EQ(w.grid->TopRow(), 16 - rows);
}

// A calculated field no column shows is not worked out for the rows painted; one that a
// column shows is, for every row.
TEST_F(RecordsGridTest, OnlyTheCalculatedFieldsShownAreWorkedOutForThePaintedRows)
{
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        RecordsForm w;
        int calculated = 0;
        w.ds().close();
        w.ds().addCalculatedField(QStringLiteral("Doppia"), store::FieldKind::Float);
        w.ds().onCalcFields = [&](DataSet &ds) {
            ++calculated;
            ds.fieldByName("Doppia").setAsFloat(2 * ds.fieldByName("ColonnaEntrata").asFloat());
        };
        w.ds().open();
        if (shown)
            w.grid->AddColumn(QStringLiteral("Doppia"));
        calculated = 0;
        w.grid->viewport()->repaint();
        const QStringList second = w.grid->LineTexts(1);
        EXPECT_EQ(second.value(0), QStringLiteral("C02"));
        if (shown) {
            EXPECT_GE(calculated, w.grid->VisibleRowCount() - 1);
            // As the row shows it once current.
            w.ds().setRecNo(2);
            EXPECT_DOUBLE_EQ(w.ds().fieldByName("Doppia").asFloat(), 4002.0);
            EXPECT_EQ(second.value(3), w.ds().fieldByName("Doppia").displayText());
        } else {
            EXPECT_EQ(calculated, 0);
            EXPECT_EQ(second.size(), 3);
        }
    }
}

// What the grid shows after a change made elsewhere: each way the rows on screen can
// change is shown, never the texts kept from before.
TEST_F(RecordsGridTest, TheRowsKeptOnScreenFollowEveryChange)
{
    RecordsForm w;
    const auto line = [&](int n) { return w.grid->LineTexts(n).value(1); };
    const auto painted = [&] { w.grid->viewport()->repaint(); };
    painted();
    ASSERT_EQ(line(2), QStringLiteral("riga 3"));

    // A row edited and posted through the dataset, away from the grid.
    w.ds().setRecNo(3);
    w.ds().edit();
    w.ds().fieldByName("DescrizioneOperazione").setAsString(QStringLiteral("cambiata"));
    EXPECT_EQ(line(2), QStringLiteral("cambiata")); // the current row shows its change at once
    w.ds().post();
    w.ds().first();
    painted();
    EXPECT_EQ(line(2), QStringLiteral("cambiata"));

    // A change given up shows the stored row again.
    w.ds().setRecNo(2);
    w.ds().edit();
    w.ds().fieldByName("DescrizioneOperazione").setAsString(QStringLiteral("provvisoria"));
    painted();
    w.ds().cancel();
    painted();
    EXPECT_EQ(line(1), QStringLiteral("riga 2"));

    // A row added by another dataset of the archive shows after a refresh.
    testsupport::addRow(L, QStringLiteral("Colonne.db"),
                        {{"Cassa", 1}, {"NumeroRegistrazione", 7}, {"DataRegistrazione", d15},
                         {"Colonna", QStringLiteral("C00")}, {"DescrizioneOperazione", QStringLiteral("nuova")}});
    w.ds().first();
    painted();
    EXPECT_EQ(line(0), QStringLiteral("riga 1"));
    w.ds().refresh();
    painted();
    EXPECT_EQ(line(0), QStringLiteral("nuova"));
    EXPECT_EQ(line(1), QStringLiteral("riga 1"));

    // A filter, and its removal.
    w.ds().setFilter(QStringLiteral("Colonna = 'C05'"));
    w.ds().setFiltered(true);
    painted();
    EXPECT_EQ(line(0), QStringLiteral("riga 5"));
    EXPECT_TRUE(w.grid->LineTexts(1).isEmpty());
    w.ds().setFiltered(false);
    painted();
    EXPECT_EQ(line(1), QStringLiteral("riga 1"));

    // Other columns, and a row deleted.
    w.grid->setColumns({});
    EXPECT_EQ(w.grid->LineTexts(1).at(3), QStringLiteral("C01"));
    w.ds().setRecNo(2);
    platform::ScriptedResponder boxes;
    boxes.answer(QMessageBox::Ok);
    w.key(Qt::Key_Delete, Qt::ControlModifier);
    painted();
    EXPECT_EQ(w.grid->LineTexts(1).at(3), QStringLiteral("C02"));
}

// The screen after moves that slide the lines over and repaint a few of them is the
// grid as painted whole.
TEST_F(RecordsGridTest, WhatAMoveLeavesOnScreenIsTheWholeGrid)
{
    RecordsForm w;
    w.grid->setOptions(w.grid->Options() | TDBGrid::dgRowSelect);
    QWidget *vp = w.grid->viewport();
    const auto onScreen = [&] {
        QCoreApplication::processEvents();
        const QPoint at = vp->mapTo(&w.form, QPoint(0, 0));
        return w.form.screen()->grabWindow(w.form.winId(), at.x(), at.y(), vp->width(), vp->height()).toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto whole = [&] { return vp->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QScrollBar *bar = w.grid->verticalScrollBar();
    const auto barOnScreen = [&] {
        const QPoint at = bar->mapTo(&w.form, QPoint(0, 0));
        return w.form.screen()->grabWindow(w.form.winId(), at.x(), at.y(), bar->width(), bar->height()).toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto wholeBar = [&] { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const int rows = w.grid->VisibleRowCount();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int times;
    };
    const Step steps[] = {{Qt::Key_Down, {}, rows + 3}, {Qt::Key_Up, {}, rows + 1}, {Qt::Key_PageDown, {}, 2},
                          {Qt::Key_Up, {}, 2},          {Qt::Key_End, Qt::ControlModifier, 1},
                          {Qt::Key_PageUp, {}, 1},      {Qt::Key_Home, Qt::ControlModifier, 1}};
    onScreen();
    for (const Step &s : steps)
        for (int i = 0; i < s.times; ++i) {
            w.key(s.key, s.mods);
            const QImage shown = onScreen();
            ASSERT_EQ(shown, whole()) << "key " << s.key << " time " << i << ", row " << w.grid->Row();
            ASSERT_EQ(barOnScreen(), wholeBar()) << "key " << s.key << " time " << i << ", row " << w.grid->Row();
        }
    // A few moves at once, painted together.
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    w.ds().setRecNo(rows + 2);
    EXPECT_EQ(onScreen(), whole());
    // A new row pushes the lines below it down, and goes again.
    w.key(Qt::Key_Up);
    w.key(Qt::Key_Insert);
    ASSERT_EQ(w.ds().state(), DataSet::State::Insert);
    EXPECT_EQ(onScreen(), whole());
    w.key(Qt::Key_Escape);
    EXPECT_EQ(onScreen(), whole());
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

// The cells' texts, kept as glyphs between paintings, show as drawText writes them: at
// the left, centred or at the right of their cell, a long one clipped to it, the current
// row's in white on the highlight.
TEST_F(RecordsGridTest, CellTextsShowAsDrawTextWritesThem)
{
    RecordsForm w;
    QList<TColumn> columns = w.grid->Columns();
    columns[0].Alignment = Qt::AlignHCenter;
    columns[1].Alignment = Qt::AlignLeft;
    columns[1].Width = 34; // "riga 12" does not fit
    columns[2].Alignment = Qt::AlignRight;
    columns[2].Width = 48;
    w.grid->setColumns(columns);
    w.grid->setOptions(w.grid->Options() | TDBGrid::dgRowSelect);
    w.ds().setRecNo(12);
    for (int round = 0; round < 2; ++round) { // shaped, then from the kept glyphs
        w.grid->viewport()->repaint();
        const QImage shot = w.grid->viewport()->grab().toImage();
        const int top = w.grid->TopRow(), lines = w.grid->VisibleRowCount();
        ASSERT_TRUE(w.grid->Row() >= top && w.grid->Row() < top + lines);
        for (int index = top; index < top + lines; ++index) {
            const QStringList texts = w.grid->RowTextsAt(index);
            for (int column = 0; column < 3; ++column) {
                const QRect cell = w.grid->cellRect(index, column);
                const Qt::Alignment a = w.grid->Columns().at(column).Alignment.value();
                QImage expected = shot.copy(cell);
                const bool current = index == w.grid->Row();
                {
                    QPainter p(&expected);
                    p.fillRect(expected.rect(), current ? navy : w.grid->Color());
                    p.setFont(w.grid->font());
                    p.setPen(current ? QColor(Qt::white) : w.grid->FontColor());
                    const QRect r(0, 0, cell.width(), cell.height());
                    p.drawText(a & Qt::AlignRight ? r.adjusted(2, 2, -3, 0) : r.adjusted(2, 2, -2, 0), int(a | Qt::AlignTop), texts.at(column));
                }
                EXPECT_EQ(shot.copy(cell), expected) << "round " << round << ", row " << index << ", column " << column << ": " << qPrintable(texts.at(column));
            }
        }
    }
}
