// The search dialog and its three lookup lists, driven by keys and clicks as the user
// drives them: the desk field's keys, the code checks, the filter the criteria make, the
// search without result, the first "&Annulla", the codes picked from the lists.
#include "FinestraFixture.h"

#include "rilevo/UFrmRRCausali.h"
#include "store/Filter.h"

#include <QToolButton>

using namespace rilevotest;

namespace {

// Each test opens the dialog with apri(), drives it through scrivi, tasto and clicca, and reads
// the filter the dialog leaves on the module's Movimenti table.
class Ricerca : public Finestra {
protected:
    // The dialog as "&Ricerca" shows it once the browser is open (or, with `prima`, as the
    // start shows it, every table closed), shown and active.
    void apri(bool prima = false)
    {
        // The old dialog goes before its module is replaced, since it was built on *dm.
        dialogo.reset();
        dm = std::make_unique<TDmRilevo>(QStringList());
        // shown follows the new module, so later checks such as shown.texts.saldo refer to this
        // one.
        shown.follow(*dm);
        // With prima the tables stay closed, as they are at the start.
        if (!prima)
            dm->ApriTabelle();
        dialogo = std::make_unique<TFrmRicercaMovimenti>(*dm, prima);
        dialogo->show();
        attiva(dialogo.get());
        // The dialog opens with the focus in the desk field.
        ASSERT_EQ(QApplication::focusWidget(), dialogo->EdCassa);
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base teardown, in the same order as in apri.
        dialogo.reset();
        Finestra::TearDown();
    }
    // Color95Button1 carries the caption "Avvia &Ricerca".
    void cerca() { clicca(dialogo->Color95Button1); }
    void vaiIn(QWidget *campo)
    {
        // Mouse reason, as a click would give; the assert checks that the field really took the
        // focus.
        campo->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), campo);
    }
    // Walks the filtered table from first to eof and collects corrente() for each row; the cursor
    // is left at eof.
    QStringList trovate()
    {
        QStringList out;
        for (dm->TbMovimenti.first(); !dm->TbMovimenti.eof(); dm->TbMovimenti.next())
            out << corrente();
        return out;
    }

    std::unique_ptr<TFrmRicercaMovimenti> dialogo;
};

TEST_P(Ricerca, TheDeskFieldTakesOnlyTheDesksNumbers)
{
    apri();
    TEditN *cassa = dialogo->EdCassa;
    // Rejected keys leave the field empty: 5 and 0, a letter, a minus and a space.
    for (const char *rifiutato : {"5", "0", "a", "-", " "}) {
        scrivi(QString::fromLatin1(rifiutato));
        EXPECT_EQ(cassa->text(), QString()) << rifiutato;
    }
    scrivi(QStringLiteral("9"));
    EXPECT_EQ(cassa->text(), QStringLiteral("9"));
    // A second digit is refused, because the field holds one digit.
    scrivi(QStringLiteral("1")); // one digit only
    EXPECT_EQ(cassa->text(), QStringLiteral("9"));
    // Backspace leaves the digit; Home then Delete clears it.
    tasto(Qt::Key_Backspace);
    EXPECT_EQ(cassa->text(), QStringLiteral("9"));
    tasto(Qt::Key_Home);
    tasto(Qt::Key_Delete);
    EXPECT_EQ(cassa->text(), QString());
    // Desks 1 to 4 are accepted, and each is cleared before the next.
    for (const char *desk : {"1", "2", "3", "4"}) {
        scrivi(QString::fromLatin1(desk));
        EXPECT_EQ(cassa->text(), QString::fromLatin1(desk));
        tasto(Qt::Key_Home);
        tasto(Qt::Key_Delete);
    }
    // Enter moves on as Tab does.
    scrivi(QStringLiteral("1"));
    // Return moves the focus on to the number field and keeps the desk.
    tasto(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo->EdReg);
    EXPECT_EQ(cassa->text(), QStringLiteral("1"));
    // No message box at any point.
    EXPECT_TRUE(responder.empty());
}

TEST_P(Ricerca, EnterGoesThroughTheCriteriaInOrder)
{
    apri();
    // The order Return follows from the desk field onward.
    const QList<QWidget *> ordine{dialogo->EdReg, dialogo->edData, dialogo->EdCau, dialogo->EdZona, dialogo->edAgente};
    for (QWidget *prossimo : ordine) {
        tasto(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), prossimo) << prossimo->objectName().toStdString();
    }
    EXPECT_TRUE(dialogo->isVisible());
    // Esc closes nothing.
    tasto(Qt::Key_Escape);
    vaiIn(dialogo->edData);
    tasto(Qt::Key_Escape);
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_TRUE(responder.empty());
}

TEST_P(Ricerca, AnInvalidCodeKeepsTheFocusAndStopsTheSearch)
{
    const struct {
        const char *caso;
        // Pointer to the dialog member holding the field, so one loop covers all four cases.
        TEditN *TFrmRicercaMovimenti::*campo;
        const char *codice;
    } casi[] = {
        {"reason of three letters", &TFrmRicercaMovimenti::EdCau, "MO3"},
        {"reason not in the table", &TFrmRicercaMovimenti::EdCau, "XX99"},
        {"zone not in the table", &TFrmRicercaMovimenti::EdZona, "7"},
        {"producer not in the table", &TFrmRicercaMovimenti::edAgente, "99"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        // A fresh dialog per case, so CodiceErrato starts false.
        apri();
        TEditN *campo = (*dialogo).*c.campo;
        vaiIn(campo);
        scrivi(QString::fromLatin1(c.codice));
        // Leaving the field checks the code; a bad one keeps the focus there and sets
        // CodiceErrato.
        tasto(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), campo);
        EXPECT_TRUE(dialogo->CodiceErrato);
        // The search does nothing, also with the focus still in the field.
        cerca();
        EXPECT_TRUE(dialogo->isVisible());
        EXPECT_TRUE(dialogo->Filtro.isEmpty());
        // All four registrations are still shown, so no filter was applied.
        EXPECT_EQ(dm->TbMovimenti.recordCount(), 4);
        EXPECT_TRUE(responder.empty()); // no message

        // Cleared, the field lets the search go.
        campo->clear();
        // Leaving the emptied field clears CodiceErrato, and the next search closes the dialog.
        tasto(Qt::Key_Tab);
        EXPECT_FALSE(dialogo->CodiceErrato);
        EXPECT_NE(QApplication::focusWidget(), campo);
        cerca();
        EXPECT_FALSE(dialogo->isVisible());
    }
}

TEST_P(Ricerca, AValidCodeTypedIsCheckedWhenTheSearchStarts)
{
    apri();
    vaiIn(dialogo->EdCau);
    // Typed in lower case, stored in capitals.
    scrivi(QStringLiteral("mo34")); // kept in capitals
    EXPECT_EQ(dialogo->EdCau->text(), QStringLiteral("MO34"));
    // The search checks the code still in the focused field before it builds the filter.
    cerca();
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(dialogo->Filtro, QStringLiteral("CausaleMastrino ='MO34'"));
    // Only registration 11 of desk 1 has that reason.
    EXPECT_EQ(trovate(), QStringList{"1/11"});
}

TEST_P(Ricerca, TheCriteriaMakeTheFilter)
{
    // Each case gives the six typed values, the expected filter and the registrations it leaves,
    // written as desk/number.
    const struct {
        const char *caso;
        const char *cassa, *numero, *data, *causale, *zona, *agente;
        const char *filtro;
        QStringList trovate;
    } casi[] = {
        {"none: every registration", "", "", "", "", "", "", "", {"9/0", "1/10", "1/11", "2/5"}},
        {"the desk", "1", "", "", "", "", "", "Cassa ='1'", {"1/10", "1/11"}},
        {"desk and reason", "1", "", "", "MO34", "", "", "Cassa ='1' and CausaleMastrino ='MO34'", {"1/11"}},
        {"a date as four digits", "", "", "1603", "", "", "", "DataRegistrazione ='16/03/2026'", {"2/5"}},
        {"zone and producer", "", "", "", "", "2", "12", "Zona ='2' and Agente ='12'", {"2/5"}},
        {"all six", "1", "10", "15032026", "MO01", "1", "12",
         "Cassa ='1' and NumeroRegistrazione ='10' and DataRegistrazione ='15/03/2026' and CausaleMastrino ='MO01' "
         "and Zona ='1' and Agente ='12'",
         {"1/10"}},
    };
    // Each condition reads field ='value', joined by " and " in the order desk, number, date,
    // reason, zone, producer; no criteria give an empty filter and every registration.
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        apri();
        // Each value typed, the focus left in the last field: the search checks it itself.
        const std::pair<QWidget *, const char *> valori[] = {
            {dialogo->EdCassa, c.cassa}, {dialogo->EdReg, c.numero}, {dialogo->edData, c.data},
            {dialogo->EdCau, c.causale}, {dialogo->EdZona, c.zona},  {dialogo->edAgente, c.agente},
        };
        for (const auto &[campo, valore] : valori) {
            // An empty string in the case means the field is left untouched.
            if (!*valore)
                continue;
            vaiIn(campo);
            // Home first, so the digits fill the date mask from its first position.
            if (campo == dialogo->edData)
                tasto(Qt::Key_Home);
            scrivi(QString::fromLatin1(valore));
        }
        cerca();
        EXPECT_FALSE(dialogo->isVisible());
        EXPECT_EQ(dialogo->Filtro, QString::fromLatin1(c.filtro));
        // The dialog's filter is the one in force on the table.
        EXPECT_EQ(dm->TbMovimenti.filter(), dialogo->Filtro);
        EXPECT_TRUE(dm->TbMovimenti.filtered());
        EXPECT_EQ(trovate(), c.trovate);
    }
    EXPECT_TRUE(responder.empty());
}

TEST_P(Ricerca, ATypedValueIsOneLiteralWhateverItHolds)
{
    // A reason code with a quote in it: the filter still compares the one field.
    addRow(L, QStringLiteral("CausaliMastrino.DB"), {{"Causale", "A'B1"}, {"Descrizione", "CON APOSTROFO"}});
    // A reason code holding a quote, and a registration that uses it.
    reg(L, 3, 1, d16, {{"CausaleMastrino", "A'B1"}});
    // Each quote in the value is doubled, so the whole typed text stays inside one literal.
    EXPECT_EQ(TFrmRicercaMovimenti::costruisciFiltro("1", "", "", "A' or Cassa <>'", "", ""),
              QStringLiteral("Cassa ='1' and CausaleMastrino ='A'' or Cassa <>'''"));
    // Parsed back, the filter still has two conditions, the second comparing CausaleMastrino with
    // the whole typed text.
    const store::FilterExpression f = store::FilterExpression::parse(
        TFrmRicercaMovimenti::costruisciFiltro("1", "", "", "A' or Cassa <>'", "", ""));
    ASSERT_EQ(f.conditions().size(), 2);
    EXPECT_EQ(f.conditions().at(1).field, QStringLiteral("CausaleMastrino"));
    EXPECT_EQ(f.conditions().at(1).literal, QStringLiteral("A' or Cassa <>'"));

    apri();
    vaiIn(dialogo->EdCau);
    scrivi(QStringLiteral("A'B1"));
    cerca();
    EXPECT_FALSE(dialogo->isVisible());
    // A'B1 becomes 'A''B1' in the filter and still finds registration 1 of desk 3.
    EXPECT_EQ(dialogo->Filtro, QStringLiteral("CausaleMastrino ='A''B1'"));
    EXPECT_EQ(trovate(), QStringList{"3/1"});
}

TEST_P(Ricerca, NoResultWarnsAndStaysThenAnnullaLeavesTheBrowserEmpty)
{
    apri();
    // Desk 4, which has no registration.
    scrivi(QStringLiteral("4"));
    // Answer queued for the warning box.
    responder.answer(QMessageBox::Ok);
    cerca();
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().title, QStringLiteral("Attenzione"));
    EXPECT_EQ(responder.last().text, QStringLiteral("Nessuna registrazione con questi criteri di ricerca!"));
    EXPECT_EQ(responder.last().icon, QMessageBox::Warning);
    EXPECT_TRUE(dialogo->isVisible());
    // The filter stays on the table even though it found nothing.
    EXPECT_EQ(dm->TbMovimenti.filter(), QStringLiteral("Cassa ='4'"));

    // Color95Button2 is "&Annulla": it closes the dialog with the empty result in place, and the
    // shown balance is zero.
    clicca(dialogo->Color95Button2);
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(dm->TbMovimenti.recordCount(), 0);
    EXPECT_EQ(shown.texts.saldo, QStringLiteral("0,00"));
}

TEST_P(Ricerca, TheFirstAnnullaOpensTheTablesWithEveryRegistration)
{
    // Once with the button and once by closing the window, which the dialog treats alike.
    for (bool chiusura : {false, true}) {
        SCOPED_TRACE(chiusura ? "the close box" : "Annulla");
        apri(true);
        EXPECT_FALSE(dm->TbMovimenti.active());
        EXPECT_FALSE(dm->TbColonne.active());
        if (chiusura)
            dialogo->close(); // closing the window is "&Annulla"
        else
            clicca(dialogo->Color95Button2);
        EXPECT_FALSE(dialogo->isVisible());
        // All six tables are opened.
        for (store::DataSet *ds : std::initializer_list<store::DataSet *>{
                 &dm->TbMovimenti, &dm->TbColonne, &dm->TbAssegni, &dm->TbTitoli, &dm->TbFinanziario, &dm->TbCassetto})
            EXPECT_TRUE(ds->active()) << ds->name().toStdString();
        // Unfiltered: every registration, in the table's order.
        EXPECT_EQ(trovate(), (QStringList{"9/0", "1/10", "1/11", "2/5"}));
    }
    // The first search opens them as well, with its filter already in force.
    apri(true);
    scrivi(QStringLiteral("2"));
    // A first search opens the tables too, with its filter already applied.
    cerca();
    EXPECT_TRUE(dm->TbColonne.active());
    EXPECT_EQ(trovate(), QStringList{"2/5"});
    EXPECT_TRUE(responder.empty());
}

TEST_P(Ricerca, APartlyTypedDateIsCompletedOnLeavingAndAnEmptyOneStaysEmpty)
{
    apri();
    vaiIn(dialogo->edData);
    // Aqua while focused.
    EXPECT_EQ(dialogo->edData->Color(), QColor(0, 255, 255));
    tasto(Qt::Key_Tab);
    // Left untouched, the mask stays empty and the colour turns silver.
    EXPECT_TRUE(dialogo->edData->isEmptyMask());
    EXPECT_EQ(dialogo->edData->Color(), QColor(192, 192, 192));

    vaiIn(dialogo->edData);
    tasto(Qt::Key_Home);
    scrivi(QStringLiteral("153"));
    tasto(Qt::Key_Tab);
    // Only day and month typed; the year is filled in on leaving.
    EXPECT_EQ(dialogo->edData->Date(), QDate(2026, 3, 15));

    // A date that cannot be: said, and today's date.
    vaiIn(dialogo->edData);
    tasto(Qt::Key_Home);
    // Day 31 of month 02 cannot exist.
    scrivi(QStringLiteral("3102"));
    responder.answer(QMessageBox::Ok);
    tasto(Qt::Key_Tab);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Data non valida"));
    // The impossible date is replaced by the date the test calls today.
    EXPECT_EQ(dialogo->edData->Date(), QDate(2026, 12, 14));
}

TEST_P(Ricerca, ANumberOutsideTheRangeIsSaidAndSearchesNothing)
{
    apri();
    vaiIn(dialogo->EdReg);
    // Two answers queued: one for the field's own range message, one for the search's.
    responder.answer(QMessageBox::Ok); // the field's own range message
    scrivi(QStringLiteral("9999999999"));
    responder.answer(QMessageBox::Ok);
    cerca();
    ASSERT_EQ(responder.requests().size(), 2u);
    // The search names the number that is out of range and leaves the focus in the field.
    EXPECT_EQ(responder.last().text, QStringLiteral("Numero di registrazione non valido: 9999999999"));
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialogo->EdReg);
    // No filter is set.
    EXPECT_TRUE(dm->TbMovimenti.filter().isEmpty());
}

// --- The lookup lists --------------------------------------------------------------------

struct Elenco {
    const char *nome;
    // The dialog's lookup button; campo is the field the chosen code goes into.
    QToolButton *TFrmRicercaMovimenti::*pulsante;
    TEditN *TFrmRicercaMovimenti::*campo;
    // Expected window title, padding included.
    const char *titolo;
    QStringList colonne;
    int riga;          // the row chosen
    const char *codice; // its code
};

TEST_P(Ricerca, ACodeIsPickedByEnterOrDoubleClickAndEscLeavesTheField)
{
    // One case per lookup list: the form's name, button, field, title, shown columns, the row to
    // choose and the code that row holds.
    const Elenco elenchi[] = {
        {"FrmRRCausali", &TFrmRicercaMovimenti::btCau, &TFrmRicercaMovimenti::EdCau,
         "Ricerca Causali Mastrino                       (INVIO Conferma - ESC Abbandona)",
         {"Causale", "Descrizione"}, 2, "MO34"},
        {"FrmRRZone", &TFrmRicercaMovimenti::btZona, &TFrmRicercaMovimenti::EdZona,
         "Ricerca Zone                                        (INVIO Conferma - ESC Abbandona)",
         {"CodiceZona", "Descrizione"}, 1, "2"},
        {"FrmRRProduttori", &TFrmRicercaMovimenti::btAgente, &TFrmRicercaMovimenti::edAgente,
         "Ricerca Produttori                                 (INVIO Conferma - ESC Abbandona)",
         {"Codice", "Nominativo"}, 1, "15"},
    };
    // Enter and double click copy the chosen code into the field; Esc leaves the field as it was.
    enum Modo { Invio, DoppioClic, Esc };
    for (const Elenco &e : elenchi)
        for (Modo modo : {Invio, DoppioClic, Esc}) {
            // std::to_string(modo) gives 0, 1 or 2 for the three ways.
            SCOPED_TRACE(std::string(e.nome) + " " + std::to_string(modo));
            apri();
            TEditN *campo = (*dialogo).*e.campo;
            // Prefilled with 1, so Esc can be seen to keep it.
            campo->setText(QStringLiteral("1"));
            // Runs while the lookup form is shown: checks its layout, then picks a row in the
            // chosen way.
            responder.onForm([&](QDialog &d) {
                EXPECT_EQ(d.objectName(), QString::fromLatin1(e.nome));
                EXPECT_EQ(d.windowTitle(), QString::fromLatin1(e.titolo));
                EXPECT_EQ(d.size(), QSize(505, 277));
                auto *grid = d.findChild<TDBGrid *>(QStringLiteral("DBGrid1"));
                ASSERT_TRUE(grid);
                EXPECT_EQ(grid->geometry(), d.rect());
                EXPECT_TRUE(grid->ReadOnly());
                QStringList colonne;
                for (const TColumn &c : grid->shownColumns())
                    colonne << c.FieldName;
                EXPECT_EQ(colonne, e.colonne);
                // Width of the second column.
                EXPECT_EQ(grid->columnWidth(1), 404);
                attiva(&d);
                EXPECT_EQ(QApplication::focusWidget(), grid);
                // Starts from the first row, so the number of Down presses alone decides the row.
                grid->DataSource()->dataSet()->first();
                for (int i = 0; i < e.riga; ++i)
                    tasto(Qt::Key_Down);
                if (modo == Invio)
                    tasto(Qt::Key_Return);
                else if (modo == Esc)
                    tasto(Qt::Key_Escape);
                else
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                                       grid->cellRect(e.riga, 1).center());
                // Each of the three ways closes the form.
                EXPECT_FALSE(d.isVisible());
            });
            // The button shows exactly one form.
            const int prima = responder.formsShown();
            clicca((*dialogo).*e.pulsante);
            EXPECT_EQ(responder.formsShown(), prima + 1);
            EXPECT_EQ(campo->text(), modo == Esc ? QStringLiteral("1") : QString::fromLatin1(e.codice));
            EXPECT_TRUE(dialogo->isVisible());
            // Active again: its keys work.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialogo.get(); }, 5000));
            // A fresh dialog and fresh recorded requests for each combination.
            dialogo.reset();
            responder.clear();
        }
}

TEST_P(Ricerca, TheLookupButtonsTakeNoFocusAndAiutoOpensTheViewersHelp)
{
    apri();
    for (QToolButton *b : {dialogo->btCau, dialogo->btZona, dialogo->btAgente}) {
        // The lookup buttons take no focus, so Tab never stops on them.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->size(), QSize(21, 21));
    }
    EXPECT_EQ(dialogo->Button1->cursor().shape(), Qt::WhatsThisCursor);
    // Button1 takes no Tab focus; clicking it opens the help window.
    EXPECT_FALSE(dialogo->Button1->focusPolicy() & Qt::TabFocus);
    clicca(dialogo->Button1);
    platform::HelpWindow *guida = platform::Help::window();
    ASSERT_TRUE(guida);
    EXPECT_TRUE(guida->isVisible());
    // The page shown must be page 11 of the suite's help file.
    EXPECT_EQ(guida->currentPage(), platform::HelpFile::load(platform::Help::suiteHelpFile()).page(11));
}

TEST_P(Ricerca, LooksAsDesigned)
{
    apri();
    // Size and background colour as designed.
    EXPECT_EQ(dialogo->size(), QSize(428, 223));
    EXPECT_EQ(dialogo->palette().color(QPalette::Window), QColor(0x2E, 0x6D, 0x9C));
    const struct {
        QWidget *w;
        QRect r;
    } posti[] = {
        {dialogo->StaticText1, {145, 16, 139, 20}}, {dialogo->EdCassa, {90, 56, 19, 21}},
        {dialogo->EdReg, {180, 56, 63, 21}},        {dialogo->edData, {312, 56, 99, 21}},
        {dialogo->EdCau, {282, 90, 45, 21}},        {dialogo->btCau, {330, 91, 21, 21}},
        {dialogo->EdZona, {106, 120, 37, 21}},      {dialogo->btZona, {146, 121, 21, 21}},
        {dialogo->edAgente, {322, 120, 45, 21}},    {dialogo->btAgente, {370, 121, 21, 21}},
        {dialogo->Button1, {386, 162, 39, 19}},     {dialogo->Panel1, {0, 182, 428, 41}},
        {dialogo->Color95Button2, {6, 2, 119, 37}}, {dialogo->Color95Button1, {306, 2, 119, 37}},
    };
    // Each widget's geometry, with its name in the failure message.
    for (const auto &p : posti)
        EXPECT_EQ(p.w->geometry(), p.r) << p.w->objectName().toStdString();
    EXPECT_EQ(dialogo->Label1->text(), QStringLiteral("CASSA N."));
    EXPECT_EQ(dialogo->Label4->text(), QStringLiteral("CAUSALE DEL MASTRINO"));
    EXPECT_EQ(dialogo->Label1->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(dialogo->Color95Button2->Caption(), QStringLiteral("&Annulla"));
    EXPECT_EQ(dialogo->Color95Button1->Caption(), QStringLiteral("Avvia &Ricerca"));
    // Focus colours: aqua for desk, number, date and reason; white for zone and producer;
    // silver and black text while idle, red text while focused.
    EXPECT_EQ(dialogo->EdCassa->ColorOnFocus(), QColor(0, 255, 255));
    EXPECT_EQ(dialogo->EdCau->ColorOnFocus(), QColor(0, 255, 255));
    EXPECT_EQ(dialogo->EdZona->ColorOnFocus(), QColor(Qt::white));
    EXPECT_EQ(dialogo->EdZona->ColorOnNotFocus(), QColor(192, 192, 192));
    EXPECT_EQ(dialogo->EdCassa->FontColorOnFocus(), QColor(Qt::red));
    EXPECT_TRUE(dialogo->EdCassa->font().bold());
}

// The boxes shown for real, as a user meets them: "Data non valida" comes up while Tab
// moves the focus to the reason; that field is entered all the same (its colour), and
// leaving it checks its code, which keeps the focus there and stops the search.
TEST_P(Ricerca, TheFieldReachedUnderTheDateMessageIsEnteredAndItsCodeChecked)
{
    apri();
    // Real boxes, so the focus moves while a true modal message is up.
    responder.setShowBoxes(true);
    // Reads a pixel near the right edge, inside the field, to get the colour actually painted.
    auto colore = [](QLineEdit *e) { return e->grab().toImage().pixelColor(e->width() - 4, e->height() / 2); };
    const QColor aqua(0, 255, 255), argento(192, 192, 192);
    vaiIn(dialogo->edData);
    tasto(Qt::Key_Home);
    scrivi(QStringLiteral("3102"));
    // Tab with an impossible date: the message comes up while the focus moves to the reason field.
    tasto(Qt::Key_Tab);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Data non valida"));
    // Waits for the dialog to become active again once the box has gone.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialogo->isActiveWindow(); }, 3000));
    ASSERT_EQ(QApplication::focusWidget(), dialogo->EdCau);
    EXPECT_EQ(colore(dialogo->EdCau), aqua);
    // The date field, left, is idle and silver.
    EXPECT_EQ(dialogo->edData->Color(), argento);

    // MO0 is not a valid reason code, so leaving the field keeps the focus there.
    scrivi(QStringLiteral("MO0"));
    tasto(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialogo->EdCau);
    EXPECT_TRUE(dialogo->CodiceErrato);
    cerca();
    EXPECT_TRUE(dialogo->isVisible());
    // Still only the date message.
    EXPECT_EQ(responder.requests().size(), 1u); // no "Nessuna registrazione..."
    EXPECT_EQ(colore(dialogo->EdCau), aqua);
}

// "Avvia &Ricerca" takes no focus: the date being typed is completed as leaving it would,
// and one that gives none is said and searches nothing.
TEST_P(Ricerca, TheSearchTakesTheDateBeingTypedCompleted)
{
    apri();
    vaiIn(dialogo->edData);
    tasto(Qt::Key_Home);
    scrivi(QStringLiteral("1503"));
    // Alt+R triggers "Avvia &Ricerca" through its mnemonic without moving the focus out of the
    // date field.
    tasto(Qt::Key_R, Qt::AltModifier);
    // Day and month are completed to a full date, as leaving the field would complete them.
    EXPECT_EQ(dialogo->FiltroData, QStringLiteral("15/03/2026"));
    EXPECT_TRUE(dialogo->Filtro.contains(QStringLiteral("DataRegistrazione ='15/03/2026'")));

    responder.clear();
    apri();
    vaiIn(dialogo->edData);
    tasto(Qt::Key_Home);
    // An impossible date: it is reported, the dialog stays open, no filter is set and the focus
    // goes back to the date field.
    scrivi(QStringLiteral("3102"));
    cerca();
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Data non valida"));
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_TRUE(dialogo->Filtro.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), dialogo->edData);
}

// The dialog tests run on the SQLite backend only.
INSTANTIATE_TEST_SUITE_P(SQLite, Ricerca, ::testing::Values(sqliteBackend()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
