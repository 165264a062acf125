// The suite's controls as assistive technology sees them through Qt's accessibility
// layer: the colour buttons as push buttons, both grids as tables, the desk status bar
// with its panels; and the colour buttons worked from the keyboard.
#include "Accessibility.h"
#include "ColorBtns.h"
#include "ControlsFixture.h"
#include "DBGrids.h"
#include "EditNew.h"
#include "Swdbcgrids.h"
#include "VelColorBtns.h"

#include "shared/DeskStatusBar.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

using namespace controlstest;

namespace {

// The null check is non-fatal: the caller still receives the null pointer, and any use of it after
// the failure crashes the test.
QAccessibleInterface *iface(QObject *o)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(o);
    EXPECT_TRUE(i);
    return i;
}

// What the controls tell the reader while a test runs: the events, as they came.
struct Ascolto {
    // Only the parts of an event that the tests compare are kept; the QAccessibleEvent itself does
    // not outlive the listener call.
    struct Evento {
        QAccessible::Event tipo;
        QObject *oggetto;
        int figlio;
        QVariant valore;
    };
    // The vector is shared by every Ascolto and is cleared by the constructor. Only one listener
    // should be alive at a time, and the events stay readable after destruction until the next
    // Ascolto.
    static inline std::vector<Evento> eventi;

    Ascolto()
    {
        eventi.clear();
        // A value is copied only for ValueChanged events, whose object is a
        // QAccessibleValueChangeEvent; every other kind keeps a null QVariant.
        controls::setAccessibleEventListener([](QAccessibleEvent &e) {
            QVariant valore;
            if (e.type() == QAccessible::ValueChanged)
                valore = static_cast<QAccessibleValueChangeEvent &>(e).value();
            eventi.push_back({e.type(), e.object(), e.child(), valore});
        });
    }
    ~Ascolto() { controls::setAccessibleEventListener({}); }
    // The last event of a kind about an object; null when there was none.
    static const Evento *ultimo(QAccessible::Event tipo, QObject *o)
    {
        // Walking backwards makes the most recent match win. The returned pointer points into the
        // vector, so the next push_back can invalidate it.
        for (auto it = eventi.rbegin(); it != eventi.rend(); ++it)
            if (it->tipo == tipo && it->oggetto == o)
                return &*it;
        return nullptr;
    }
};

QImage foto(QWidget *w)
{
    // Converting both grabs to RGB32 lets images and pixels compare by value, whatever format the
    // grab comes in.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// --- colour buttons --------------------------------------------------------------------------

TEST(ColorButtonAccessibility, APushButtonNamedByItsCaptionWithItsAccelerator)
{
    Form form;
    auto *b = new TColor95Button(&form);
    // "&l" marks l as the accelerator: the ampersand is dropped from the name, and the accelerator
    // reads as Alt+L.
    b->setCaption(QStringLiteral("Stampe Contro&llo"));
    b->setToolTip(QStringLiteral("Le stampe di controllo"));
    auto *picture = new TVelColorBtn(&form);
    picture->setToolTip(QStringLiteral("Gestione tabelle"));
    auto *amp = new TColor95Button(&form);
    // "&&" is a literal ampersand and "&S" marks S, so the name reads "Ricerca & Storno" with the
    // accelerator Alt+S.
    amp->setCaption(QStringLiteral("Ricerca && &Storno"));
    form.showActive();

    QAccessibleInterface *i = iface(b);
    EXPECT_EQ(i->role(), QAccessible::Button);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Stampe Controllo"));
    EXPECT_EQ(i->text(QAccessible::Description), QStringLiteral("Le stampe di controllo"));
    EXPECT_EQ(i->text(QAccessible::Accelerator), QKeySequence(Qt::ALT | Qt::Key_L).toString(QKeySequence::NativeText));
    ASSERT_TRUE(i->actionInterface());
    EXPECT_EQ(i->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The press action's key binding is the same accelerator text the interface reports.
    EXPECT_EQ(i->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{i->text(QAccessible::Accelerator)});
    // A picture alone is named by its tooltip; "&&" is an ampersand.
    EXPECT_EQ(iface(picture)->text(QAccessible::Name), QStringLiteral("Gestione tabelle"));
    EXPECT_EQ(iface(amp)->text(QAccessible::Name), QStringLiteral("Ricerca & Storno"));
    EXPECT_EQ(iface(amp)->text(QAccessible::Accelerator), QKeySequence(Qt::ALT | Qt::Key_S).toString(QKeySequence::NativeText));
    // The reader's own name wins.
    b->setAccessibleName(QStringLiteral("Controllo"));
    // The interface fetched earlier reports the new name, so names are read live rather than
    // cached.
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Controllo"));
    // Seen from its window, as a reader walks down.
    QAccessibleInterface *finestra = iface(&form);
    // The child found from the window must be the button's own interface, and its parent the
    // window, so a reader walking down and up ends where it started.
    EXPECT_EQ(finestra->child(finestra->indexOfChild(i)), i);
    EXPECT_EQ(i->parent(), finestra);
}

TEST(ColorButtonAccessibility, StatesFollowTheButton)
{
    Form form;
    auto *b = new TVelColorBtn(&form);
    b->setGeometry(10, 10, 80, 30);
    b->setCaption(QStringLiteral("&Gestione"));
    QMenu menu;
    form.showActive();
    QAccessibleInterface *i = iface(b);

    EXPECT_FALSE(i->state().focusable); // a button keeps no focus unless its window gives it one
    EXPECT_FALSE(i->state().hasPopup);
    // Only after a focus policy and a popup menu are set do focusable and hasPopup turn true.
    b->setFocusPolicy(Qt::TabFocus);
    b->setPopUpMenu(&menu);
    b->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(i->state().focusable);
    EXPECT_TRUE(i->state().focused);
    EXPECT_TRUE(i->state().hasPopup);

    // The press at (5,5) lies inside the 80x30 button, so pressed holds between press and release.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(i->state().pressed);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(i->state().pressed);

    b->setEnabled(false);
    EXPECT_TRUE(i->state().disabled);
}

TEST(ColorButtonAccessibility, ThePressActionClicksAsTheKeyboardDoes)
{
    Form form;
    auto *b = new TColor95Button(&form);
    b->setCaption(QStringLiteral("&Storno"));
    form.showActive();
    bool tastiera = false;
    int clic = 0;
    QObject::connect(b, &ColorButtonBase::clicked, [&] {
        ++clic;
        tastiera = b->keyboardClick();
    });
    // doAction only queues the click: the count is still 0 on return, and the click arrives within
    // the 2 s wait.
    iface(b)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clic, 0); // later, not inside the reader's call
    ASSERT_TRUE(QTest::qWaitFor([&] { return clic == 1; }, 2000));
    EXPECT_TRUE(tastiera);
    // keyboardClick is true only while the clicked signal is being raised.
    EXPECT_FALSE(b->keyboardClick()); // only while the click is raised

    b->setEnabled(false);
    // A disabled button ignores the action. The 50 ms wait gives a queued click time to arrive if
    // one had been posted.
    iface(b)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(50);
    EXPECT_EQ(clic, 1);
}

// --- colour buttons from the keyboard ----------------------------------------------------------

TEST(ColorButtonKeys, SpaceAndEnterClickTheFocusedButtonAndMarkTheClickAsTheKeyboards)
{
    Form form;
    auto *b = new TColor95Button(&form);
    b->setCaption(QStringLiteral("Voce"));
    b->setFocusPolicy(Qt::TabFocus);
    form.showActive();
    b->setFocus(Qt::TabFocusReason);
    std::vector<bool> clic;
    QObject::connect(b, &ColorButtonBase::clicked, [&] { clic.push_back(b->keyboardClick()); });
    // Space, Return and Enter each give one keyboard click; A gives none, so the vector holds
    // three trues before the mouse click adds false.
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(b, k);
    QTest::keyClick(b, Qt::Key_A); // other keys go on
    EXPECT_EQ(clic, std::vector<bool>({true, true, true}));
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(clic.back(), false);
}

TEST(ColorButtonKeys, TheMenuKeyAndF10PressOnlyAButtonWithAPopupMenu)
{
    Form form;
    auto *b = new TVelColorBtn(&form);
    b->setFocusPolicy(Qt::TabFocus);
    form.showActive();
    b->setFocus(Qt::TabFocusReason);
    QSignalSpy clic(b, &ColorButtonBase::clicked);
    // Without a popup menu, Menu and F10 do nothing. With one, Menu, F10 and Shift+F10 each click
    // once, for a total of 3.
    QTest::keyClick(b, Qt::Key_Menu);
    QTest::keyClick(b, Qt::Key_F10);
    EXPECT_EQ(clic.count(), 0);
    QMenu menu;
    b->setPopUpMenu(&menu);
    QTest::keyClick(b, Qt::Key_Menu);
    QTest::keyClick(b, Qt::Key_F10);
    QTest::keyClick(b, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(clic.count(), 3);
}

TEST(ColorButtonKeys, TheFocusShowsAsTheHoverFaceOnlyWhenTheKeyboardBroughtIt)
{
    Form form;
    auto *a = new TColor95Button(&form);
    auto *b = new TColor95Button(&form);
    for (TColor95Button *x : {a, b}) {
        // Both buttons share a dark colour, so the shifted hover face differs visibly from the
        // plain one captured in spento.
        x->setColor(QColor(0, 0, 128));
        x->setFocusPolicy(Qt::TabFocus);
    }
    a->setGeometry(10, 10, 80, 30);
    b->setGeometry(10, 50, 80, 30);
    form.showActive();
    const QImage spento = foto(b);
    const QPoint mezzo(40, 15);

    // Focus set by code, with OtherFocusReason, must leave the painted face exactly as it was.
    b->setFocus(Qt::OtherFocusReason); // a window putting it there: nothing shows
    EXPECT_TRUE(b->hasFocus());
    EXPECT_FALSE(b->showsFocus());
    EXPECT_EQ(foto(b), spento);

    a->setFocus(Qt::OtherFocusReason);
    // Tab from a moves the focus to b, the next button, and the focus is then drawn as the hover
    // face. The pixel at (40,15), inside b's 80x30 area, equals the colour shifted() gives for 24.
    QTest::keyClick(a, Qt::Key_Tab); // the keyboard: the face of the mouse's highlight
    ASSERT_TRUE(b->hasFocus());
    EXPECT_TRUE(b->showsFocus());
    EXPECT_EQ(foto(b).pixelColor(mezzo), ColorButtonBase::shifted(QColor(0, 0, 128), 24));

    // A mouse press and release on the other button removes the keyboard cues, so b repaints as
    // spento.
    QTest::mousePress(a, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3)); // the mouse puts the cues away
    QTest::mouseRelease(a, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_FALSE(b->showsFocus());
    EXPECT_EQ(foto(b), spento);
}

TEST(ColorButtonKeys, ALetterGivenApartIsUnderlinedOnlyWithTheKeyboardCues)
{
    Form form;
    auto *b = new TColor95Button(&form);
    b->setGeometry(10, 10, 160, 25);
    b->setColor(QColor(0, 0, 128));
    b->setCaption(QStringLiteral("Rilevo-Storno Registrazione"));
    form.showActive();
    const QImage senza = foto(b);
    // Index 2 of "Rilevo-Storno Registrazione" is 'l', which mnemonicLetter reports as 'L'.
    // Without keyboard cues the painting is unchanged.
    b->setMnemonicIndex(2);
    EXPECT_EQ(b->Caption(), QStringLiteral("Rilevo-Storno Registrazione")); // the text stays
    EXPECT_EQ(b->mnemonicLetter(), QChar(u'L'));
    EXPECT_EQ(foto(b), senza);
    ColorButtonBase::setKeyboardCues(&form, true);
    EXPECT_NE(foto(b), senza);
    // A mnemonic given by index is reported as the bare letter, not in the Alt+key form an
    // ampersand caption gives.
    EXPECT_EQ(iface(b)->text(QAccessible::Accelerator), QStringLiteral("L"));
    ColorButtonBase::setKeyboardCues(&form, false);
    EXPECT_EQ(foto(b), senza);
    // An index beyond the caption's length clears the mnemonic and stores -1.
    b->setMnemonicIndex(99); // past the caption: none
    EXPECT_EQ(b->MnemonicIndex(), -1);
    EXPECT_TRUE(b->mnemonicLetter().isNull());
}

// --- the records grid --------------------------------------------------------------------------

namespace {

struct RecordsTable : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // The tests expect 30 records in Colonne, with codes C01 to C30 in key order.
        fillArchive(30);
        colonne = std::make_unique<OpenTable>(QStringLiteral("TbColonne"), QStringLiteral("Colonne.db"),
                                              QStringLiteral("Colonna"));
        grid = new TDBGrid(&form);
        grid->setGeometry(10, 10, 500, 200);
        grid->setDataSource(&colonne->source);
        grid->setReadOnly(true);
        grid->setAccessibleName(QStringLiteral("Colonne"));
        grid->AddColumn(QStringLiteral("Colonna"));
        // Two columns take their own titles; Colonna keeps its field's label, which is checked
        // against its description.
        grid->AddColumn(QStringLiteral("DescrizioneOperazione")).Title.Caption = QStringLiteral("Descrizione");
        grid->AddColumn(QStringLiteral("ColonnaEntrata")).Title.Caption = QStringLiteral("Entrata");
        form.showActive();
    }
    QAccessibleTableInterface *tabella() { return iface(grid)->tableInterface(); }

    // Members are destroyed in reverse order: form, and the grid it owns, go before colonne, so
    // the grid never outlives the table it shows.
    std::unique_ptr<OpenTable> colonne;
    Form form;
    TDBGrid *grid = nullptr;
};

} // namespace

TEST_F(RecordsTable, RowsColumnsTitlesAndTheTextsAsPainted)
{
    QAccessibleInterface *g = iface(grid);
    EXPECT_EQ(g->role(), QAccessible::Table);
    EXPECT_EQ(g->text(QAccessible::Name), QStringLiteral("Colonne"));
    QAccessibleTableInterface *t = tabella();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rowCount(), 30);
    EXPECT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->columnDescription(1), QStringLiteral("Descrizione"));
    EXPECT_EQ(t->columnDescription(0), QStringLiteral("Colonna")); // the field's label
    // The titles, then the cells row by row.
    EXPECT_EQ(g->childCount(), 3 + 30 * 3);
    EXPECT_EQ(g->child(1)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(g->child(1)->text(QAccessible::Name), QStringLiteral("Descrizione"));

    const QStringList prima = grid->LineTexts(0);
    for (int c = 0; c < 3; ++c) {
        QAccessibleInterface *cella = t->cellAt(0, c);
        ASSERT_TRUE(cella);
        // A cell's name is the painted line text with its padding trimmed.
        EXPECT_EQ(cella->text(QAccessible::Name), prima.at(c).trimmed());
        EXPECT_EQ(cella->role(), QAccessible::Cell);
        // Cell (0,c) is child 3+c, right after the three headers.
        EXPECT_EQ(g->indexOfChild(cella), 3 + c);
        EXPECT_EQ(cella->parent(), g);
        ASSERT_TRUE(cella->tableCellInterface());
        EXPECT_EQ(cella->tableCellInterface()->rowIndex(), 0);
        EXPECT_EQ(cella->tableCellInterface()->columnIndex(), c);
        EXPECT_EQ(cella->tableCellInterface()->columnHeaderCells().value(0), g->child(c));
    }
    EXPECT_EQ(t->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("1.000,50"));
    // A row off screen reads as it would be painted; it has no place on screen.
    QAccessibleInterface *ultima = t->cellAt(29, 0);
    EXPECT_EQ(ultima->text(QAccessible::Name), QStringLiteral("C30"));
    EXPECT_TRUE(ultima->state().offscreen);
    EXPECT_FALSE(t->cellAt(0, 0)->state().offscreen);
    EXPECT_TRUE(grid->viewport()->rect().translated(grid->viewport()->mapToGlobal(QPoint())).contains(
        t->cellAt(0, 0)->rect()));
    // Row 30 and column 3 are out of range and give no cell.
    EXPECT_EQ(t->cellAt(30, 0), nullptr);
    EXPECT_EQ(t->cellAt(0, 3), nullptr);
}

TEST_F(RecordsTable, TheCurrentCellFollowsMovesAndTheReaderHearsOfThem)
{
    Ascolto ascolto;
    grid->setFocus(Qt::TabFocusReason);
    QAccessibleInterface *g = iface(grid);
    QAccessibleTableInterface *t = tabella();
    EXPECT_EQ(g->focusChild(), t->cellAt(0, 0));
    EXPECT_TRUE(t->cellAt(0, 0)->state().focused);
    EXPECT_TRUE(t->cellAt(0, 0)->tableCellInterface()->isSelected());

    // Two Down keys move from C01 to C03, which is row index 2. The value events count records
    // from 1, so they report 3 out of a maximum of 30.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(colonne->table.fieldByName("Colonna").asString(), QStringLiteral("C03"));
    EXPECT_EQ(t->selectedRows(), QList<int>{2});
    const Ascolto::Evento *fuoco = Ascolto::ultimo(QAccessible::Focus, grid);
    ASSERT_TRUE(fuoco);
    // The focus event names cell (2,0) by its child index, 3 + 2*3 + 0 = 9.
    EXPECT_EQ(fuoco->figlio, g->indexOfChild(t->cellAt(2, 0)));
    const Ascolto::Evento *valore = Ascolto::ultimo(QAccessible::ValueChanged, grid);
    ASSERT_TRUE(valore);
    EXPECT_EQ(valore->valore.toInt(), 3);
    EXPECT_EQ(g->valueInterface()->currentValue().toInt(), 3);
    EXPECT_EQ(g->valueInterface()->maximumValue().toInt(), 30);

    QTest::keyClick(grid, Qt::Key_Tab); // the next column
    fuoco = Ascolto::ultimo(QAccessible::Focus, grid);
    ASSERT_TRUE(fuoco);
    EXPECT_EQ(fuoco->figlio, g->indexOfChild(t->cellAt(2, 1)));

    // The reader moves the grid too.
    EXPECT_TRUE(t->selectRow(9));
    EXPECT_EQ(colonne->table.fieldByName("Colonna").asString(), QStringLiteral("C10"));
    g->valueInterface()->setCurrentValue(1);
    EXPECT_EQ(colonne->table.fieldByName("Colonna").asString(), QStringLiteral("C01"));
}

TEST_F(RecordsTable, NewRowsAreANewTableAndAGridWithoutDataIsNoTable)
{
    Ascolto ascolto;
    QAccessibleInterface *cella = tabella()->cellAt(0, 0);
    // The id is kept to check afterwards that the old cell's interface was removed rather than
    // reused.
    const QAccessible::Id id = QAccessible::uniqueId(cella);
    // Filtering down to C05 leaves a single record and is announced as a model change.
    colonne->table.setFilter(QStringLiteral("Colonna ='C05'"));
    colonne->table.setFiltered(true);
    EXPECT_TRUE(Ascolto::ultimo(QAccessible::TableModelChanged, grid));
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr); // the old cells are gone
    EXPECT_EQ(tabella()->rowCount(), 1);
    EXPECT_EQ(tabella()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("C05"));

    // Without its source the grid shows nothing: a pane (the viewer's focus grids).
    colonne.reset();
    EXPECT_EQ(iface(grid)->role(), QAccessible::Pane);
    EXPECT_EQ(tabella(), nullptr);
    EXPECT_EQ(iface(grid)->childCount(), 0);
    EXPECT_EQ(iface(grid)->text(QAccessible::Name), QStringLiteral("Colonne"));
}

// --- the panel grid ----------------------------------------------------------------------------

namespace {

struct PanelTable : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // Eight records, with three 300x30 panels visible at a time.
        fillArchive(8);
        colonne = std::make_unique<OpenTable>(QStringLiteral("TbColonne"), QStringLiteral("Colonne.db"),
                                              QStringLiteral("Colonna"));
        grid = new TSWDBCtrlGrid(&form);
        grid->move(10, 40);
        grid->setRowCount(3);
        grid->setPanelWidth(300);
        grid->setPanelHeight(30);
        grid->setDataSource(&colonne->source);
        grid->setAccessibleName(QStringLiteral("Colonne"));
        // Out of reading order on purpose: the entry first, then the code.
        entrata = field(QStringLiteral("ColonnaEntrata"), 196, 96, QStringLiteral("Entrata"));
        auto *euro = new QLabel(QStringLiteral("€"), grid->Panel());
        euro->setGeometry(182, 8, 10, 14);
        colonna = field(QStringLiteral("Colonna"), 4, 40, QStringLiteral("Colonna"));
        form.showActive();
    }
    TDBEditN *field(const QString &name, int x, int w, const QString &nome)
    {
        auto *e = new TDBEditN(grid->Panel());
        e->setGeometry(x, 4, w, 21);
        e->setDataSource(&colonne->source);
        e->setDataField(name);
        e->setReadOnly(true);
        e->setAccessibleName(nome);
        return e;
    }

    std::unique_ptr<OpenTable> colonne;
    Form form;
    TSWDBCtrlGrid *grid = nullptr;
    TDBEditN *entrata = nullptr;
    TDBEditN *colonna = nullptr;
};

} // namespace

TEST_F(PanelTable, ARecordARowAndItsDataControlsTheColumnsInReadingOrder)
{
    QAccessibleInterface *g = iface(grid);
    EXPECT_EQ(g->role(), QAccessible::Table);
    QAccessibleTableInterface *t = g->tableInterface();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rowCount(), 8);
    EXPECT_EQ(t->columnCount(), 2); // the caption is no column
    EXPECT_EQ(t->columnDescription(0), QStringLiteral("Colonna"));
    EXPECT_EQ(t->columnDescription(1), QStringLiteral("Entrata"));
    EXPECT_EQ(t->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("C01"));
    // Row 2's entry is painted from the third record's data, while the live controls show the
    // current record.
    EXPECT_EQ(t->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("3.001,50")); // painted, not live
    // Row 7 is past the three visible panels, so it is offscreen but still readable.
    EXPECT_EQ(t->cellAt(7, 0)->text(QAccessible::Name), QStringLiteral("C08")); // not on screen
    EXPECT_TRUE(t->cellAt(7, 0)->state().offscreen);
    // A cell stands where its control is painted on its record's panel.
    const QRect r = t->cellAt(1, 0)->rect();
    // A cell's rectangle is its control's position inside the panel, moved to that record's panel
    // rectangle and mapped to global coordinates.
    EXPECT_EQ(r.topLeft(), grid->mapToGlobal(grid->PanelRect(1).topLeft() + colonna->pos()));
    EXPECT_EQ(r.size(), colonna->size());

    // The live panel is the last child, so that its controls find their way up.
    QAccessibleInterface *pannello = iface(grid->Panel());
    // 2 headers and 8 rows of 2 cells come first, so the live panel is child 18, the last.
    EXPECT_EQ(g->indexOfChild(pannello), 2 + 8 * 2);
    EXPECT_EQ(g->child(2 + 8 * 2), pannello);
    EXPECT_EQ(iface(colonna)->parent(), pannello);
    EXPECT_EQ(iface(colonna)->text(QAccessible::Name), QStringLiteral("Colonna"));
}

TEST_F(PanelTable, MovingTheRecordTellsTheReaderAndTheReaderMovesIt)
{
    Ascolto ascolto;
    grid->setFocus(Qt::TabFocusReason);
    QAccessibleInterface *g = iface(grid);
    QAccessibleTableInterface *t = g->tableInterface();
    // One Down key moves from C01 to C02: row index 1, value 2.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(colonne->table.fieldByName("Colonna").asString(), QStringLiteral("C02"));
    const Ascolto::Evento *fuoco = Ascolto::ultimo(QAccessible::Focus, grid);
    ASSERT_TRUE(fuoco);
    EXPECT_EQ(fuoco->figlio, g->indexOfChild(t->cellAt(1, 0)));
    ASSERT_TRUE(Ascolto::ultimo(QAccessible::ValueChanged, grid));
    EXPECT_EQ(Ascolto::ultimo(QAccessible::ValueChanged, grid)->valore.toInt(), 2);
    EXPECT_EQ(t->selectedRows(), QList<int>{1});
    // While the grid itself has focus, both cells of the current record count as selected.
    EXPECT_EQ(t->selectedCellCount(), 2); // the whole record while the grid has the focus

    EXPECT_TRUE(t->selectRow(6));
    EXPECT_EQ(colonne->table.fieldByName("Colonna").asString(), QStringLiteral("C07"));
    // In the panel, the control with the focus is the current cell: the first in the
    // focus order, the entry, made first, is the second column in reading order.
    grid->setEditMode(true);
    ASSERT_TRUE(entrata->hasFocus());
    EXPECT_EQ(t->selectedCells(), QList<QAccessibleInterface *>{t->cellAt(6, 1)});
}

// --- the desk status bar -----------------------------------------------------------------------

TEST(StatusBarAccessibility, ThePanelsWithTheirTextsAndTheHelpPanelAsAButton)
{
    Form form;
    form.resize(800, 400);
    auto *bar = new DeskStatusBar(&form);
    // The desk panels give four children; only the last one, help, is a button.
    bar->addDeskPanels();
    bar->setGeometry(0, 376, 800, 24); // as on the desk windows
    bar->setPanelText(0, QStringLiteral("Agenzia Prova"));
    bar->setPanelText(2, QStringLiteral(" Lunedì 14 Dicembre 2026 ... 14.08.31"));
    form.showActive();

    QAccessibleInterface *b = iface(bar);
    EXPECT_EQ(b->role(), QAccessible::StatusBar);
    ASSERT_EQ(b->childCount(), 4);
    EXPECT_EQ(b->child(0)->text(QAccessible::Name), QStringLiteral("Agenzia Prova"));
    EXPECT_EQ(b->child(0)->role(), QAccessible::StaticText);
    // The leading space of panel 2's text does not appear in its accessible name.
    EXPECT_EQ(b->child(2)->text(QAccessible::Name), QStringLiteral("Lunedì 14 Dicembre 2026 ... 14.08.31"));
    QAccessibleInterface *aiuto = b->child(3);
    EXPECT_EQ(aiuto->text(QAccessible::Name), QStringLiteral("Aiuto"));
    EXPECT_EQ(aiuto->role(), QAccessible::Button);
    EXPECT_EQ(b->indexOfChild(aiuto), 3);
    EXPECT_EQ(aiuto->parent(), b);
    // The help panel's rectangle is panelRect(3) mapped to global coordinates, and hit-testing its
    // centre finds the same interface.
    EXPECT_EQ(aiuto->rect(), QRect(bar->mapToGlobal(bar->panelRect(3).topLeft()), bar->panelRect(3).size()));
    EXPECT_EQ(b->childAt(aiuto->rect().center().x(), aiuto->rect().center().y()), aiuto);
    EXPECT_FALSE(b->child(0)->actionInterface());

    // Pressed, it is a left click in the panel, which the window turns into help.
    QList<QPoint> rilasci;
    // Only left-button release points are collected: the press action must arrive as one of these.
    QObject::connect(bar, &DeskStatusBar::mouseReleased, [&](Qt::MouseButton button, const QPoint &p) {
        if (button == Qt::LeftButton)
            rilasci << p;
    });
    ASSERT_TRUE(aiuto->actionInterface());
    aiuto->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rilasci.isEmpty(); }, 2000));
    // The release point falls inside panel 3 and passes the bar's own help-area test, so the
    // window treats it as a click on help.
    EXPECT_EQ(bar->panelAt(rilasci.first()), 3);
    EXPECT_TRUE(bar->onHelpArea(bar->width() - bar->panelWidth(3), rilasci.first()));
}
