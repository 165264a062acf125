// The data-aware static text and date edit, alone and on the panels of a panel grid.
#include "ControlsFixture.h"
#include "DBCtrls.h"
#include "Swdbcgrids.h"

#include "platform/Dialogs.h"
#include "platform/Regional.h"

#include <QLineEdit>

using namespace controlstest;
using store::DataSet;

namespace {

// Registration 2 stores this date in DataOperazione and registration 3 leaves the field empty; the
// date edit shows both as the empty mask and reports this date for the empty one.
const QDate zero(1899, 12, 30);

struct DBCtrlsTest : ArchiveTest {
    void SetUp() override
    {
        // The base SetUp runs first, so the archive is built on a fresh engine.
        ArchiveTest::SetUp();
        testsupport::createLiveArchive(testsupport::sqliteBackend());
        // The three rows give a positive total with an operation date, a negative total with
        // markup-like text and the zero date, and an empty description with a zero total and no
        // operation date.
        reg(1, QDate(2026, 3, 15), QStringLiteral("Incasso premi"), 1234.5, QDate(2026, 3, 16));
        reg(2, QDate(2026, 3, 16), QStringLiteral("<b>non è markup</b>"), -7, zero);
        reg(3, QDate(2026, 3, 17), QString(), 0, QDate());
    }
    // Adds one registration to cash 1. An invalid op date leaves DataOperazione out of the row, so
    // the field stays empty, unlike the zero date, which is stored.
    static void reg(int num, const QDate &d, const QString &descr, double total, const QDate &op)
    {
        QVariantMap v{{"Cassa", 1}, {"NumeroRegistrazione", num}, {"DataRegistrazione", d},
                      {"DescrizioneOperazione", descr}, {"TotaleOperazione", total}};
        if (op.isValid())
            v.insert(QStringLiteral("DataOperazione"), op);
        testsupport::addRow(L, QStringLiteral("Movimenti.db"), v);
    }
};

// The data-aware controls sit between two plain line edits and are created in that order. Tab from
// before reaches data, then operazione, then after. The table is ordered by NumeroRegistrazione,
// so next() walks registrations 1, 2 and 3.
struct MovimentiForm {
    OpenTable mov{QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"), QStringLiteral("NumeroRegistrazione")};
    Form form;
    QLineEdit *before = new QLineEdit(&form);
    TDBText *totale = new TDBText(&form);
    TDBText *descrizione = new TDBText(&form);
    TDBDateEdit *data = new TDBDateEdit(&form);
    TDBDateEdit *operazione = new TDBDateEdit(&form);
    QLineEdit *after = new QLineEdit(&form);

    MovimentiForm()
    {
        before->setGeometry(10, 10, 100, 21);
        totale->setGeometry(10, 40, 120, 20);
        totale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        descrizione->setGeometry(140, 40, 200, 20);
        data->setGeometry(10, 70, 121, 21);
        operazione->setGeometry(140, 70, 121, 21);
        after->setGeometry(10, 100, 100, 21);
        // Both the text and the date controls are bound by property name, so one loop can handle
        // them as plain QObject pointers.
        for (auto [w, f] : {std::pair<QObject *, const char *>{totale, "TotaleOperazione"},
                            {descrizione, "DescrizioneOperazione"}, {data, "DataRegistrazione"},
                            {operazione, "DataOperazione"}}) {
            w->setProperty("DataSource", QVariant::fromValue(&mov.source));
            w->setProperty("DataField", QString::fromLatin1(f));
        }
        // The window is shown and active before focus is set, so the later focus and Tab checks
        // behave as they would for the user.
        form.showActive();
        before->setFocus();
    }
    DataSet &ds() { return mov.table; }
};

} // namespace

TEST_F(DBCtrlsTest, TheStaticTextShowsTheDisplayTextAsPlainText)
{
    MovimentiForm w;
    // Totals use the field's display format: 1234.5 shows as 1.234,50 and -7 shows as -7,00.
    EXPECT_EQ(w.totale->text(), QStringLiteral("1.234,50"));
    EXPECT_EQ(w.descrizione->text(), QStringLiteral("Incasso premi"));
    w.ds().next();
    EXPECT_EQ(w.totale->text(), QStringLiteral("-7,00"));
    EXPECT_EQ(w.descrizione->text(), QStringLiteral("<b>non è markup</b>"));
    // The markup-like text comes back unchanged because the control's text format is plain.
    EXPECT_EQ(w.descrizione->textFormat(), Qt::PlainText);
    w.ds().next();
    EXPECT_EQ(w.totale->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(w.descrizione->text().isEmpty());
    // Once the dataset is closed, the control shows nothing.
    w.ds().close();
    EXPECT_TRUE(w.totale->text().isEmpty());

    // AutoSize: the width follows the text.
    w.ds().open();
    // The dataset is back on registration 1 with its short description; moving to registration 2
    // gives a longer text, so the width must grow.
    w.descrizione->setAutoSize(true);
    const int shortWidth = w.descrizione->width();
    w.ds().next();
    EXPECT_GT(w.descrizione->width(), shortWidth);
    // A wrong field name shows nothing rather than failing the window.
    w.totale->setDataField(QStringLiteral("NonEsiste"));
    EXPECT_TRUE(w.totale->text().isEmpty());
}

TEST_F(DBCtrlsTest, TheDateEditShowsTheZeroDateAsTheEmptyMask)
{
    MovimentiForm w;
    EXPECT_EQ(w.data->Text(), QStringLiteral("15/03/2026"));
    EXPECT_EQ(w.operazione->Text(), QStringLiteral("16/03/2026"));
    w.ds().next();
    EXPECT_EQ(w.operazione->Text(), QStringLiteral("  /  /    ")); // the zero date
    w.ds().next();
    EXPECT_EQ(w.operazione->Text(), QStringLiteral("  /  /    ")); // an empty field
    EXPECT_EQ(w.operazione->Date(), zero);
}

// Typing digits into the mask puts the dataset in Edit. Leaving the control with Tab writes the
// date into the field, and post then stores it.
TEST_F(DBCtrlsTest, TheDateEditWritesItsDateOrEmptiesTheField)
{
    MovimentiForm w;
    w.before->setFocus();
    QTest::keyClick(w.before, Qt::Key_Tab);
    QTest::keyClick(w.data, Qt::Key_Tab);
    ASSERT_TRUE(w.operazione->hasFocus());
    w.operazione->setCursorPosition(0);
    // The mask takes digits only, so 01042026 fills dd/MM/yyyy as 01/04/2026.
    QTest::keyClicks(w.operazione, QStringLiteral("01042026"));
    EXPECT_EQ(w.ds().state(), DataSet::State::Edit);
    QTest::keyClick(w.operazione, Qt::Key_Tab);
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.ds().fieldByName("DataOperazione").asDate(), QDate(2026, 4, 1));
    w.ds().post();
    EXPECT_EQ(testsupport::countRows(L, QStringLiteral("Movimenti"), QStringLiteral("DataOperazione = '2026-04-01'")), 1);

    // Emptied: the field is emptied.
    w.operazione->setFocus();
    w.operazione->selectAll();
    QTest::keyClick(w.operazione, Qt::Key_Delete);
    QTest::keyClick(w.operazione, Qt::Key_Tab);
    EXPECT_TRUE(w.ds().fieldByName("DataOperazione").isNull());
    // Esc gives up what was typed.
    w.ds().cancel();
    w.operazione->setFocus();
    w.operazione->setCursorPosition(0);
    QTest::keyClicks(w.operazione, QStringLiteral("0202"));
    QTest::keyClick(w.operazione, Qt::Key_Escape);
    EXPECT_EQ(w.operazione->Text(), QStringLiteral("01/04/2026"));
}

TEST_F(DBCtrlsTest, AReadOnlyDateEditRefusesTypingAndTheCalendar)
{
    MovimentiForm w;
    // With the control read-only, neither the typed digits nor F4 may change the text or move the
    // dataset out of Browse.
    w.data->setReadOnly(true);
    w.data->setFocus();
    w.data->setCursorPosition(0);
    QTest::keyClicks(w.data, QStringLiteral("0101"));
    QTest::keyClick(w.data, Qt::Key_F4);
    EXPECT_FALSE(w.data->isCalendarOpen());
    EXPECT_EQ(w.data->Text(), QStringLiteral("15/03/2026"));
    EXPECT_EQ(w.ds().state(), DataSet::State::Browse);
}

// The three records sit on three panels. Each panel is grabbed while its own record is current,
// then every panel is compared while each record in turn is current. The panels that are not live
// must paint exactly as the live one does.
TEST_F(DBCtrlsTest, OnThePanelsOfAGridTheyArePaintedAsTheyShow)
{
    OpenTable mov(QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"), QStringLiteral("NumeroRegistrazione"));
    Form form;
    auto *grid = new TSWDBCtrlGrid(&form);
    grid->setPanelWidth(400);
    grid->setPanelHeight(30);
    grid->setShowFocus(false);
    grid->setDataSource(&mov.source);
    auto *text = new TDBText(grid->Panel());
    text->setGeometry(4, 5, 150, 20);
    text->setDataSource(&mov.source);
    text->setDataField(QStringLiteral("DescrizioneOperazione"));
    auto *date = new TDBDateEdit(grid->Panel());
    date->setGeometry(160, 4, 121, 21);
    date->setDataSource(&mov.source);
    date->setDataField(QStringLiteral("DataOperazione"));
    auto *total = new TDBText(grid->Panel());
    total->setGeometry(290, 5, 100, 20);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setColor(QColor(255, 255, 0));
    total->setDataSource(&mov.source);
    total->setDataField(QStringLiteral("TotaleOperazione"));
    form.showActive();

    // Each record painted on another panel looks as it does on the live panel.
    QList<QImage> live;
    for (int i = 0; i < 3; ++i) {
        // recNo counts from 1 and panels from 0, so record i+1 is on panel i.
        mov.table.setRecNo(i + 1);
        live << grid->grab(grid->PanelRect(i)).toImage();
    }
    for (int current = 0; current < 3; ++current) {
        mov.table.setRecNo(current + 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(grid->grab(grid->PanelRect(i)).toImage(), live.at(i)) << "current " << current << ", panel " << i;
    }
    // Two different records must give different images, so the equalities above are not just blank
    // panels matching each other.
    EXPECT_NE(live.at(0), live.at(1));
}

// Controls on a hidden page of a shown window show the row current when the page comes
// back; a control whose window was never shown follows every move at once.
TEST_F(DBCtrlsTest, AHiddenControlShowsTheCurrentRowWhenItIsShownAgain)
{
    MovimentiForm w;
    auto *page = new QWidget(&w.form);
    page->setGeometry(300, 100, 200, 60);
    auto *hidden = new TDBDateEdit(page);
    hidden->setGeometry(0, 0, 121, 21);
    hidden->setDataSource(&w.mov.source);
    hidden->setDataField(QStringLiteral("DataRegistrazione"));
    // The page is shown once, so the hidden control reads registration 1 before the moves.
    page->show();
    EXPECT_EQ(hidden->text(), QStringLiteral("15/03/2026"));
    page->hide();
    // The two moves made while the page is hidden bring the table to registration 3.
    w.ds().next();
    w.ds().next();
    EXPECT_EQ(w.data->text(), QStringLiteral("17/03/2026")); // shown controls follow at once
    page->show();
    EXPECT_EQ(hidden->text(), QStringLiteral("17/03/2026"));

    // This is a second table on the same archive, with a control on no window at all; it follows
    // each move without ever being shown.
    OpenTable mov(QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"), QStringLiteral("NumeroRegistrazione"));
    TDBText unshown;
    unshown.setDataSource(&mov.source);
    unshown.setDataField(QStringLiteral("DescrizioneOperazione"));
    EXPECT_EQ(unshown.text(), QStringLiteral("Incasso premi"));
    mov.table.next();
    EXPECT_EQ(unshown.text(), QStringLiteral("<b>non è markup</b>"));
}
