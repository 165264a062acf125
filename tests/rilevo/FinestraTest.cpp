// The viewer's main window as the program shows it: the search at the first activation,
// the historical archive, the pages with their tabs, legend and letter keys, the totals
// after each move, the panel grids that add no rows, the reversal button, the help panel,
// the clock, the version in the caption.
#include "FinestraFixture.h"

#include "platform/Application.h"
#include "platform/VersionInfo.h"
#include "shared/DeskStatusBar.h"
#include "shared/NordaLib.h"
#include "shared/controls/DBCtrls.h"
#include "shared/controls/Swdbcgrids.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>

using namespace rilevotest;

namespace {

// Adds readers for the main window: the current page, the tabs left visible, and a data text by
// field.
class FinestraRilevo : public Finestra {
protected:
    // Pages are told apart by their objectName.
    QString pagina() const { return form->Pagina->currentWidget()->objectName(); }
    // Only visible tabs are collected, in tab order, so hidden detail pages drop out.
    QStringList schede() const
    {
        QStringList out;
        for (int i = 0; i < form->Pagina->count(); ++i)
            if (form->Pagina->isTabVisible(i))
                out << form->Pagina->widget(i)->objectName();
        return out;
    }
    // Looks up the TDBText named "txt" plus the field; a missing one yields "<manca>", so the test
    // fails on the comparison instead of a null pointer.
    QString dato(const char *campo) const
    {
        auto *t = form->findChild<TDBText *>(QStringLiteral("txt") + QString::fromLatin1(campo));
        return t ? t->text() : QStringLiteral("<manca>");
    }
    // The browser on a registration, moved there with the records grid as the user would.
    void scendiA(int cassa, int numero)
    {
        // Starts from the first registration and presses Down in the records grid, so each move
        // goes through the grid's own keys and the module's republication after a move. Ten
        // presses are more than four registrations need, and the assert stops the test if the
        // target is not reached.
        form->Pagina->setCurrentWidget(form->Movimenti);
        form->DBGrid1->setFocus();
        dm->TbMovimenti.first();
        for (int i = 0; i < 10 && corrente() != QStringLiteral("%1/%2").arg(cassa).arg(numero); ++i)
            tasto(Qt::Key_Down);
        ASSERT_EQ(corrente(), QStringLiteral("%1/%2").arg(cassa).arg(numero));
    }
};

// The search opens once, at the first activation, while PrimaAttivazione is still true. Cancelling
// it leaves all four registrations on 9/0, whose reason MO00 has no row in the reasons table.
TEST_P(FinestraRilevo, TheSearchOpensAtTheFirstActivationOnly)
{
    avvia([](TFrmRicercaMovimenti &f) {
        // The window stays empty while the search is open.
        auto *finestra = qobject_cast<TFrmRilevo *>(f.parentWidget());
        ASSERT_TRUE(finestra);
        EXPECT_TRUE(finestra->PrimaAttivazione);
    });
    EXPECT_FALSE(form->PrimaAttivazione);
    // After the search the focus lands on the records grid.
    EXPECT_EQ(QApplication::focusWidget(), form->DBGrid1);
    EXPECT_EQ(dm->TbMovimenti.recordCount(), 4);
    EXPECT_EQ(corrente(), QStringLiteral("9/0"));
    EXPECT_EQ(dato("DsCau"), QStringLiteral("MOVIMENTO NON CODIFICATO!"));

    // Away and back: no second search.
    QWidget altra;
    // Leaving for another window and coming back must not show the search again.
    altra.show();
    attiva(&altra);
    attiva(form.get());
    EXPECT_EQ(responder.formsShown(), 1);

    // "&Ricerca" shows it again, with the browser open: a desk's registrations.
    responder.onForm([](QDialog &d) {
        auto *f = qobject_cast<TFrmRicercaMovimenti *>(&d);
        attiva(f);
        scrivi(QStringLiteral("1"));
        clicca(f->Color95Button1);
    });
    // Alt+R reaches the search button through its mnemonic.
    tasto(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(responder.formsShown(), 2);
    // The filter is built from the typed desk, and the browser lands on that desk's first
    // registration.
    EXPECT_EQ(dm->TbMovimenti.filter(), QStringLiteral("Cassa ='1'"));
    EXPECT_EQ(corrente(), QStringLiteral("1/10"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));
    // Every scripted answer was used.
    EXPECT_TRUE(responder.empty());
}

TEST_P(FinestraRilevo, TheWindowItsHeaderAndItsStatusBar)
{
    avvia([](TFrmRicercaMovimenti &f) {
        scrivi(QStringLiteral("1"));
        clicca(f.Color95Button1);
    });
    EXPECT_EQ(form->size(), QSize(800, 553));
    // No version block is set for the running program here, so the caption has no version.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Rilevo Registrazione")); // no version in the tests
    EXPECT_EQ(form->Panel3->Caption(), QStringLiteral("RILEVO REGISTRAZIONE"));
    EXPECT_EQ(form->Pagina->geometry(), QRect(1, 80, 794, 362));
    EXPECT_EQ(form->Pagina->tabPosition(), QTabWidget::South);
    EXPECT_EQ(form->DBGrid1->geometry(), QRect(2, 2, 783, 325));
    const QStringList titoli{"     Movimenti     ", "     Colonne     ", "       Titoli       ",
                             "GiroConto Finanziario", "Distinta Assegni"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form->Pagina->tabText(i), titoli.at(i));
        // The pages carry Tag 1 to 5 in tab order.
        EXPECT_EQ(form->Pagina->widget(i)->property("Tag").toInt(), i + 1);
    }

    // The header of 1/10.
    EXPECT_EQ(dato("Cassa"), QStringLiteral("1"));
    EXPECT_EQ(dato("NumeroRegistrazione"), QStringLiteral("10"));
    EXPECT_EQ(dato("DataRegistrazione"), QStringLiteral("15/03/2026"));
    EXPECT_EQ(dato("CausaleMastrino"), QStringLiteral("MO01"));
    EXPECT_EQ(dato("DsCau"), QStringLiteral("INCASSO PREMI"));
    EXPECT_EQ(dato("TotaleOperazione"), QStringLiteral("140,00"));
    EXPECT_EQ(dato("Zona"), QStringLiteral("1"));
    EXPECT_EQ(dato("Agente"), QStringLiteral("12"));
    // The first row of the records grid, after the filter on desk 1.
    EXPECT_EQ(form->DBGrid1->LineTexts(0),
              (QStringList{"1", "15/03/2026", "10", "INCASSO 2 TITOLI", "MO01", "140,00"}));

    // Agency, desk with its working date, clock, help.
    DeskStatusBar *barra = form->BarraDiStato;
    EXPECT_EQ(barra->panelText(0), QStringLiteral("Agenzia Prova"));
    EXPECT_EQ(barra->panelText(1), QStringLiteral("Cassa 1 - 14/12/2026"));
    // The clock panel follows platform::Clock; after the clock is set, the panel must catch up
    // within three seconds.
    EXPECT_EQ(barra->panelText(2), TestoOrologio(platform::Clock::now()));
    EXPECT_EQ(barra->panelText(3), QStringLiteral("Aiuto"));
    EXPECT_EQ(form->NumeroCassa(), 1);
    // The help area starts at x 750, which is why the help test uses 700 (outside) and 770
    // (inside).
    EXPECT_EQ(form->InizioAiuto, 750);
    platform::Clock::set(QDateTime(QDate(2026, 12, 14), QTime(14, 9, 0)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return barra->panelText(2) == TestoOrologio(platform::Clock::now()); }, 3000));
}

// On the historical archive the caption gains a suffix, and the reversal button stays visible but
// disabled. Neither Alt+S nor a click shows a box or adds a row.
TEST_P(FinestraRilevo, TheHistoricalArchiveDisablesTheReversal)
{
    createHistoricalArchive(GetParam());
    reg(S, 3, 44, QDate(2019, 5, 2), {{"DescrizioneOperazione", "DALLO STORICO"}});
    avvia({}, {QStringLiteral("S")});
    EXPECT_EQ(form->Panel3->Caption(), QStringLiteral("RILEVO REGISTRAZIONE DA STORICO"));
    EXPECT_EQ(corrente(), QStringLiteral("3/44"));
    EXPECT_TRUE(form->btStorno->isVisible());
    EXPECT_FALSE(form->btStorno->isEnabled());
    tasto(Qt::Key_S, Qt::AltModifier);
    clicca(form->btStorno);
    EXPECT_TRUE(responder.empty());
    EXPECT_EQ(countRows(S, QStringLiteral("Movimenti")), 1);
}

TEST_P(FinestraRilevo, ARegistrationWithoutDetailsHidesItsTabsAndTheirKeys)
{
    avvia();
    scendiA(1, 11);
    // 1/11 has only a drawer row, so only Movimenti and GCF remain, and the legend lists just
    // these.
    EXPECT_EQ(schede(), (QStringList{"Movimenti", "GCF"}));
    EXPECT_EQ(form->Legenda->text(), QStringLiteral("M = Movimenti - G = GCF "));
    // Keys for hidden pages leave Movimenti showing and the focus on the records grid.
    for (int k : {Qt::Key_C, Qt::Key_T, Qt::Key_A, Qt::Key_D}) {
        tasto(k);
        EXPECT_EQ(pagina(), QStringLiteral("Movimenti"));
        EXPECT_EQ(QApplication::focusWidget(), form->DBGrid1);
    }
    EXPECT_EQ(form->edDistinta->text(), QStringLiteral("N"));
    EXPECT_EQ(form->edTotale->text(), QStringLiteral("0,00"));
    // Mismatch of 1/11: balance 0 minus financial total 20.
    EXPECT_EQ(form->edSQColonne->text(), QStringLiteral("-20,00"));
    tasto(Qt::Key_G);
    EXPECT_EQ(pagina(), QStringLiteral("GCF"));

    // The registration before has everything.
    tasto(Qt::Key_M);
    // Up in the grid from 1/11 reaches 1/10 in the browser's order 9/0, 1/10, 1/11, 2/5.
    tasto(Qt::Key_Up);
    EXPECT_EQ(corrente(), QStringLiteral("1/10"));
    EXPECT_EQ(schede(), (QStringList{"Movimenti", "Colonne", "Titoli", "GCF", "Assegni"}));
    // The legend's order (C before G, then T, A) differs from the tab order.
    EXPECT_EQ(form->Legenda->text(), QStringLiteral("M = Movimenti - C = Colonne - G = GCF - T = Titoli - A = Assegni"));
    // The legend grows with its text and stays inside the bar, left of the buttons.
    EXPECT_GT(form->Legenda->width(), 112);
    EXPECT_LT(form->Legenda->geometry().right(), form->btStorno->x());
}

TEST_P(FinestraRilevo, PageKeysFocusAndButtons)
{
    avvia();
    scendiA(1, 10);
    const struct {
        int tasto;
        const char *pagina;
        // A pointer to member picks the grid expected to get the focus in each case.
        TDBGrid *TFrmRilevo::*griglia;
    } casi[] = {
        {Qt::Key_C, "Colonne", &TFrmRilevo::DBGrid2},   {Qt::Key_C, "Colonne", &TFrmRilevo::DBGrid2},
        {Qt::Key_X, "Colonne", &TFrmRilevo::DBGrid2},   {Qt::Key_T, "Titoli", &TFrmRilevo::DBGrid3},
        {Qt::Key_G, "GCF", &TFrmRilevo::DBGrid4},       {Qt::Key_A, "Assegni", &TFrmRilevo::DBGrid5},
        {Qt::Key_M, "Movimenti", &TFrmRilevo::DBGrid1}, {Qt::Key_D, "Assegni", &TFrmRilevo::DBGrid5},
        {Qt::Key_M, "Movimenti", &TFrmRilevo::DBGrid1},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.pagina);
        tasto(c.tasto, c.tasto == Qt::Key_D ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(pagina(), QString::fromLatin1(c.pagina));
        EXPECT_EQ(QApplication::focusWidget(), (*form).*c.griglia);
        const bool elenco = pagina() == u"Movimenti";
        // The reversal and search buttons show only on Movimenti; the exit button always shows.
        EXPECT_EQ(form->btStorno->isVisible(), elenco);
        EXPECT_EQ(form->btRicerca->isVisible(), elenco);
        EXPECT_TRUE(form->btUscita->isVisible());
    }
    // A key in a bank line of the financial page acts too; a tab clicked brings the focus
    // to its page's grid.
    tasto(Qt::Key_G);
    form->GrigliaBanche->setFocus();
    tasto(Qt::Key_T);
    EXPECT_EQ(pagina(), QStringLiteral("Titoli"));
    QTabBar *linguette = form->Pagina->tabBar();
    // Clicking tab 1 opens Colonne and moves the focus to its grid.
    QTest::mouseClick(linguette, Qt::LeftButton, Qt::NoModifier, linguette->tabRect(1).center());
    EXPECT_EQ(pagina(), QStringLiteral("Colonne"));
    EXPECT_EQ(QApplication::focusWidget(), form->DBGrid2);
    // Alt+R finds no hidden button.
    tasto(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(responder.formsShown(), 1);
}

// Numbers for 1/10: income 100 + 50 = 150, outgo 10, balance 140; financial total 100 cash + 30
// cheques + 5 bank = 135; mismatch 140 − 135 = 5.
TEST_P(FinestraRilevo, TheTotalsAndDrawerFollowTheRecordsGrid)
{
    avvia();
    scendiA(1, 10);
    const struct {
        QLabel *TFrmRilevo::*testo;
        const char *valore;
    } attesi[] = {
        {&TFrmRilevo::edEntrate, "150,00"}, {&TFrmRilevo::edUscite, "10,00"}, {&TFrmRilevo::edTotale, "140,00"},
        {&TFrmRilevo::TotColonne, "140,00"}, {&TFrmRilevo::stTotale, "135,00"}, {&TFrmRilevo::edSQColonne, "5,00"},
        {&TFrmRilevo::edCassa, "1"},         {&TFrmRilevo::edRag, "3"},        {&TFrmRilevo::edDistinta, "S"},
    };
    for (const auto &a : attesi)
        EXPECT_EQ(((*form).*a.testo)->text(), QString::fromLatin1(a.valore)) << ((*form).*a.testo)->objectName().toStdString();
    // The balance is drawn in red here.
    EXPECT_EQ(form->edTotale->palette().color(QPalette::WindowText), QColor(Qt::red));

    // Down in the records grid: 1/11, then 2/5 (another desk without a drawer row).
    tasto(Qt::Key_Down);
    EXPECT_EQ(form->edEntrate->text(), QStringLiteral("0,00"));
    EXPECT_EQ(form->stTotale->text(), QStringLiteral("20,00"));
    tasto(Qt::Key_Down);
    EXPECT_EQ(corrente(), QStringLiteral("2/5"));
    EXPECT_EQ(form->edTotale->text(), QStringLiteral("75,00"));
    EXPECT_EQ(form->edSQColonne->text(), QStringLiteral("75,00"));
    EXPECT_EQ(form->edCassa->text(), QStringLiteral("2"));
    EXPECT_EQ(form->edRag->text(), QStringLiteral("1"));
    EXPECT_EQ(schede(), (QStringList{"Movimenti", "Colonne", "GCF"}));
}

// The four panel grids refuse inserts and deletes.
TEST_P(FinestraRilevo, ThePanelGridsAddAndDeleteNoRows)
{
    avvia();
    scendiA(1, 10);
    for (TSWDBCtrlGrid *g : {form->GrigliaColonne, form->GrigliaPolizze, form->GrigliaBanche, form->GrigliaPGM}) {
        EXPECT_FALSE(g->AllowInsert()) << g->objectName().toStdString();
        EXPECT_FALSE(g->AllowDelete()) << g->objectName().toStdString();
    }
    // Row counts before the keys, compared after them.
    const int titoli = countRows(L, QStringLiteral("Titoli")), colonne = countRows(L, QStringLiteral("Colonne"));
    tasto(Qt::Key_T);
    form->GrigliaPolizze->setFocus();
    for (auto [k, m] : {std::pair{Qt::Key_End, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier},
                        {Qt::Key_Insert, Qt::NoModifier}, {Qt::Key_Insert, Qt::ControlModifier},
                        {Qt::Key_Delete, Qt::ControlModifier}}) {
        // The focus is set again before each key, in case the previous key moved it.
        form->GrigliaPolizze->setFocus();
        QTest::keyClick(form->GrigliaPolizze, k, m);
    }
    tasto(Qt::Key_C);
    form->GrigliaColonne->setFocus();
    QTest::keyClick(form->GrigliaColonne, Qt::Key_End);
    QTest::keyClick(form->GrigliaColonne, Qt::Key_Down);
    QTest::keyClick(form->GrigliaColonne, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(countRows(L, QStringLiteral("Titoli")), titoli);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne")), colonne);
    // The titles table is left browsing, with no insert or edit pending, and no box was shown.
    EXPECT_EQ(dm->TbTitoli.state(), store::DataSet::State::Browse);
    EXPECT_TRUE(responder.empty());
}

// Reversal: the carry-forward 9/0 is refused, No changes nothing, and Yes books a mirror on desk 1
// as number 41, with total −140, after which deskCounter reports 41.
TEST_P(FinestraRilevo, TheReversalButtonAsksReversesAndShowsTheNewState)
{
    avvia();
    const QString titolo = platform::Application::title();
    // The carry-forward is refused.
    responder.answer(QMessageBox::Ok);
    clicca(form->btStorno);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Non è possibile stornare la registrazione di Riporto Saldi!"));
    responder.clear();

    scendiA(1, 10);
    // No: nothing changes.
    responder.answer(QMessageBox::No);
    tasto(Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().title, titolo);
    EXPECT_EQ(responder.last().text, QStringLiteral("Confermi lo storno di questa registrazione?"));
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti")), 4);
    responder.clear();

    responder.answer(QMessageBox::Yes);
    responder.answer(QMessageBox::Ok);
    clicca(form->btStorno);
    ASSERT_EQ(responder.requests().size(), 2u);
    EXPECT_EQ(responder.last().title, titolo);
    EXPECT_EQ(responder.last().text, QStringLiteral("Registrazione stornata!"));
    // The mirror on the operating desk, with its next number and working date.
    const QList<QVariantMap> nuova = selectRows(
        L, QStringLiteral("select TotaleOperazione, MovimentoStornato from Movimenti where Cassa = 1 and "
                          "NumeroRegistrazione = 41"));
    ASSERT_EQ(nuova.size(), 1);
    EXPECT_DOUBLE_EQ(nuova.at(0).value("TotaleOperazione").toDouble(), -140.0);
    EXPECT_EQ(deskCounter(L, 1), 41);
    // The window shows the reversed registration as it now is: no cheques, no titles.
    EXPECT_EQ(corrente(), QStringLiteral("1/10"));
    EXPECT_TRUE(dm->TbMovimenti.fieldByName("Stornato").asBoolean());
    EXPECT_EQ(schede(), (QStringList{"Movimenti", "Colonne", "GCF"}));
    EXPECT_EQ(form->edDistinta->text(), QStringLiteral("N"));
    // The new registration also passes the start's empty filter, making five.
    EXPECT_EQ(dm->TbMovimenti.recordCount(), 5); // the new one passes the empty filter
    responder.clear();

    // Reversed once, refused the second time with the linked number.
    responder.answer(QMessageBox::Ok);
    // A second reversal of 1/10 is refused and names the registration that reversed it.
    clicca(form->btStorno);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().title, QStringLiteral("Attenzione"));
    EXPECT_TRUE(responder.last().text.endsWith(QStringLiteral("già stornata dalla registrazione n. 41.")));
}

// Moving from 700 to 770 crosses the help start at 750 and changes the cursor to WhatsThis. A
// right click there, or a left click outside, opens nothing; a left click inside opens page 11 of
// the suite's help file.
TEST_P(FinestraRilevo, TheHelpPanelAndTheExitButton)
{
    avvia();
    DeskStatusBar *barra = form->BarraDiStato;
    QTest::mouseMove(barra, QPoint(700, 10));
    EXPECT_EQ(barra->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(barra, QPoint(770, 10));
    EXPECT_EQ(barra->cursor().shape(), Qt::WhatsThisCursor);
    QTest::mouseClick(barra, Qt::RightButton, Qt::NoModifier, QPoint(770, 10));
    EXPECT_TRUE(!platform::Help::window() || !platform::Help::window()->isVisible());
    QTest::mouseClick(barra, Qt::LeftButton, Qt::NoModifier, QPoint(700, 10));
    EXPECT_TRUE(!platform::Help::window() || !platform::Help::window()->isVisible());
    QTest::mouseClick(barra, Qt::LeftButton, Qt::NoModifier, QPoint(770, 10));
    platform::HelpWindow *guida = platform::Help::window();
    ASSERT_TRUE(guida);
    EXPECT_TRUE(guida->isVisible());
    EXPECT_EQ(guida->currentPage(), platform::HelpFile::load(platform::Help::suiteHelpFile()).page(11));
    guida->close();

    attiva(form.get());
    QSignalSpy chiusa(form.get(), &TFrmRilevo::chiusa);
    // Alt+U hides the window and emits chiusa exactly once.
    tasto(Qt::Key_U, Qt::AltModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(chiusa.count(), 1);
}

TEST_P(FinestraRilevo, TheCaptionCarriesTheProgramsFileVersion)
{
    // The version block is read from the built program's file and set as the running program's
    // block, then cleared at the end.
    const platform::VersionInfo rilevo = platform::VersionInfo::fromFile(QStringLiteral(RILEVO_EXE));
    ASSERT_GT(rilevo.size(), 0);
    platform::VersionInfo::setRunningProgramBlockForTesting(rilevo.block());
    avvia();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Rilevo Registrazione (Vers. 2.0.2.0)"));
    // A second activation leaves the caption unchanged instead of appending the version again.
    attiva(form.get()); // at every activation, never twice
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Rilevo Registrazione (Vers. 2.0.2.0)"));
    platform::VersionInfo::setRunningProgramBlockForTesting(std::nullopt);
}

// Enter in the drawer's cash amount moves the focus on and leaves the drawer table browsing, with
// no edit started.
TEST_P(FinestraRilevo, EnterOnTheDrawerAmountsMovesOn)
{
    avvia();
    scendiA(1, 10);
    tasto(Qt::Key_G);
    auto *contanti = form->GCF->findChild<TDBEditN *>(QStringLiteral("ContanteEuro"));
    ASSERT_TRUE(contanti);
    contanti->setFocus();
    EXPECT_EQ(contanti->text(), QStringLiteral("100,00"));
    tasto(Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), contanti);
    EXPECT_EQ(dm->TbCassetto.state(), store::DataSet::State::Browse);
}

// The window tests run on the SQLite backend only.
INSTANTIATE_TEST_SUITE_P(SQLite, FinestraRilevo, ::testing::Values(sqliteBackend()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
