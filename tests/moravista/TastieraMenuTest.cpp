// Both appearances of the menu worked from the keyboard alone: the window menu's group
// buttons and panels, the application bar's buttons and pop-up menus.
#include "MenuFixture.h"

#include "moravista/Catalogo.h"
#include "moravista/UDemoBar.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>

using namespace menutest;

namespace {

// Expected as the first item a started entry reports; canonicalPath resolves links so the
// comparison does not depend on how the path was spelled.
QString cartellaMenu()
{
    return QDir(QCoreApplication::applicationDirPath()).canonicalPath();
}

class Tastiera : public MenuAperto {
protected:
    void SetUp() override
    {
        platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
        creaArchivio();
        apri();
    }
    // A key where the focus is, as the user presses it.
    static void premi(int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The key goes to whatever has the focus now, so each press follows the focus the previous
        // one left; an ASSERT in this helper ends only the helper, not the test.
        QWidget *w = QApplication::focusWidget();
        ASSERT_TRUE(w);
        QTest::keyClick(w, Qt::Key(key), m);
    }
    // Null when the focus is on something other than a color button.
    static ColorButtonBase *fuoco() { return qobject_cast<ColorButtonBase *>(QApplication::focusWidget()); }
    static QString fuocoSu()
    {
        ColorButtonBase *b = fuoco();
        // A readable placeholder instead of a null dereference, so a lost focus shows in the
        // failure message.
        return b ? b->Caption() : QStringLiteral("<nessun pulsante>");
    }
};

} // namespace

TEST(LettereVoci, FirstLettersOfWordsFirstThenAnyFreeLetter)
{
    struct Caso {
        QStringList didascalie;
        QList<int> lettere;
    };
    // Each number is the index of the chosen letter in its caption, or -1; in the last case M, C
    // and B are taken, so "Controllo Quadratura" skips its taken C and gets the Q at index 10.
    const Caso casi[] = {
        {{"Colonne", "Banche - Cassetto", "Verifica Squadrature"}, {0, 0, 0}},
        // "Banche - Cassetto" after "Banche": the C of Cassetto; "Colonne" then takes its o.
        {{"Banche", "Banche - Cassetto", "Colonne"}, {0, 9, 1}},
        // Letters only, either case, one entry each; nothing left: none.
        {{"Aa", "a", "1-2"}, {0, -1, -1}},
        {{"Mastrino", "Colonne", "Banche - Cassetto", "Controllo Quadratura"}, {0, 0, 0, 10}},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(moravista::LettereVoci(c.didascalie), c.lettere) << c.didascalie.join(", ").toStdString();
}

TEST_F(Tastiera, EveryPanelsEntriesHaveLettersOfTheirOwnAndKeepTheirCaptions)
{
    // For all eight groups the panel buttons, in the order found, must match the catalogue
    // captions, and each must have a mnemonic letter not used by another button of its panel and
    // accept Tab focus.
    for (int numero = 1; numero <= 8; ++numero) {
        const moravista::Gruppo *g = moravista::GruppoNumero(numero);
        QStringList attese;
        for (const moravista::Voce &v : g->voci)
            attese << v.finestra;
        QStringList didascalie;
        QList<QChar> lettere;
        for (TColor95Button *b : pannello(numero)->findChildren<TColor95Button *>()) {
            didascalie << b->Caption();
            EXPECT_FALSE(b->mnemonicLetter().isNull()) << b->Caption().toStdString();
            EXPECT_FALSE(lettere.contains(b->mnemonicLetter())) << b->Caption().toStdString();
            lettere << b->mnemonicLetter();
            EXPECT_NE(b->focusPolicy() & Qt::TabFocus, 0);
        }
        EXPECT_EQ(didascalie, attese) << "gruppo " << numero;
    }
}

TEST_F(Tastiera, AltAndTheGroupsLetterGiveTheFocusToTheFirstEntryShown)
{
    // Alt+C is the letter of "Sportello &Cassa", which opens panel 2.
    premi(Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(menu->pannelloAperto(), pannello(2));
    EXPECT_EQ(fuocoSu(), QStringLiteral("Incasso Quietanze"));
    EXPECT_TRUE(fuoco()->showsFocus());
    // The arrows go round the entries both ways; Home and End to the ends.
    premi(Qt::Key_Up);
    // Up from the first entry wraps to the last; two Downs from the last wrap to the first and
    // then reach the second.
    EXPECT_EQ(fuocoSu(), QStringLiteral("Rilevo-Storno Registrazione"));
    premi(Qt::Key_Down);
    premi(Qt::Key_Down);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Rendiconto Agente"));
    premi(Qt::Key_End);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Rilevo-Storno Registrazione"));
    premi(Qt::Key_Home);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Incasso Quietanze"));
    // Tab too, without leaving the panel.
    for (int i = 0; i < 7; ++i)
        premi(Qt::Key_Tab);
    // Seven Tabs from the first entry come back to it, so Tab wraps inside the panel instead of
    // going on to the group buttons.
    EXPECT_EQ(fuocoSu(), QStringLiteral("Incasso Quietanze"));
    premi(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Rilevo-Storno Registrazione"));
    EXPECT_EQ(menu->pannelloAperto(), pannello(2));

    // Enter starts the entry; the panel goes and its group button has the focus again.
    premi(Qt::Key_Return);
    // Starting an entry closes its panel and gives the focus back, visibly, to the group button.
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("Rilevo")), QStringList{cartellaMenu()});
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Sportello &Cassa"));
    EXPECT_TRUE(fuoco()->showsFocus());
}

TEST_F(Tastiera, EscapeClosesThePanelAndGivesTheFocusBackToItsGroupButton)
{
    premi(Qt::Key_G, Qt::AltModifier);
    ASSERT_EQ(menu->pannelloAperto(), pannello(1));
    premi(Qt::Key_Down);
    premi(Qt::Key_Escape);
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
    EXPECT_EQ(fuocoSu(), QStringLiteral("&Gestione Tabelle"));
    // The arrows and Tab go round the group buttons; Enter or Space opens a group.
    premi(Qt::Key_Right);
    EXPECT_EQ(fuocoSu(), QStringLiteral("U&tilità"));
    premi(Qt::Key_Left);
    premi(Qt::Key_Left);
    EXPECT_EQ(fuocoSu(), QStringLiteral("&Uscita"));
    premi(Qt::Key_Tab);
    EXPECT_EQ(fuocoSu(), QStringLiteral("&Gestione Tabelle"));
    premi(Qt::Key_Tab);
    // Space on "U&tilità" opens panel 4 with the focus on its first entry.
    premi(Qt::Key_Space);
    EXPECT_EQ(menu->pannelloAperto(), pannello(4));
    EXPECT_EQ(fuocoSu(), QStringLiteral("Salvataggio dati"));
    // The letter of an entry chooses it.
    premi(Qt::Key_R); // "Ripristino Dati"
    // This entry passes "R" after the folder, and afterwards the focus is back on its group
    // button.
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("DataSaver")),
              (QStringList{cartellaMenu(), QStringLiteral("R")}));
    EXPECT_EQ(fuocoSu(), QStringLiteral("U&tilità"));
}

TEST_F(Tastiera, TheLedgerEntriesJoinTheTablesPanelWhenTheyShow)
{
    premi(Qt::Key_G, Qt::AltModifier);
    premi(Qt::Key_End);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Stampa-Trasferimento al Coge"));
    premi(Qt::Key_Escape);

    // With the flag set to "NO" the ledger transfer entry is hidden: End stops at the import entry
    // and its letter S does nothing, leaving the panel open.
    impostaFlagCoge(QStringLiteral("NO"));
    premi(Qt::Key_G, Qt::AltModifier);
    premi(Qt::Key_End);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Importazione Zone/Produttori"));
    premi(Qt::Key_S); // the transit's letter: its entry is not shown
    EXPECT_EQ(menu->pannelloAperto(), pannello(1));
    premi(Qt::Key_Escape);

    // With "SI" the hidden entry is back and S starts it directly.
    impostaFlagCoge(QStringLiteral("SI"));
    premi(Qt::Key_G, Qt::AltModifier);
    premi(Qt::Key_S);
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("LedgerFeed")), QStringList{cartellaMenu()});
}

TEST_F(Tastiera, TheMouseOpensAPanelWithTheFocusOnItsFirstEntryWithoutShowingIt)
{
    clicca(pulsante("btSportello"));
    ASSERT_EQ(menu->pannelloAperto(), pannello(2));
    EXPECT_EQ(fuocoSu(), QStringLiteral("Incasso Quietanze"));
    // The focus is placed on the first entry but not drawn until a key is pressed.
    EXPECT_FALSE(fuoco()->showsFocus());
    // The first key shows where the focus is.
    premi(Qt::Key_Down);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Rendiconto Agente"));
    EXPECT_TRUE(fuoco()->showsFocus());
    // A click on the background closes the panel; the focus goes back to its group.
    clicca(trova<QWidget>(*menu, QStringLiteral("Image2")));
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
    EXPECT_EQ(fuocoSu(), QStringLiteral("Sportello &Cassa"));
}

TEST_F(Tastiera, TheReaderHearsTheEntriesAsPushButtonsWithTheirLetters)
{
    premi(Qt::Key_G, Qt::AltModifier);
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(fuoco());
    ASSERT_TRUE(i);
    // The focused entry is announced as a button with its caption as name and its mnemonic letter
    // as accelerator; the group button's name is its caption without the &.
    EXPECT_EQ(i->role(), QAccessible::Button);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Gestione Zone/Produttori"));
    EXPECT_EQ(i->text(QAccessible::Accelerator), QStringLiteral("G"));
    EXPECT_TRUE(i->state().focused);
    QAccessibleInterface *gruppo = QAccessible::queryAccessibleInterface(pulsante("btArchivi"));
    EXPECT_EQ(gruppo->text(QAccessible::Name), QStringLiteral("Gestione Tabelle"));
}

// --- the application bar -----------------------------------------------------------------------

namespace {

class TastieraBarra : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
        creaArchivio();
        barra = std::make_unique<TDemoBar>();
        barra->show();
        barra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(barra.get()));
    }
    void TearDown() override
    {
        // A pop-up menu still open at the end is closed before the bar is destroyed, so it cannot
        // leak into the next test.
        if (QWidget *p = QApplication::activePopupWidget())
            p->close();
        barra.reset();
    }
    TVelColorBtn *pulsante(const char *nome) const { return trova(*barra, QString::fromLatin1(nome)); }

    std::unique_ptr<TDemoBar> barra;
};

} // namespace

TEST_F(TastieraBarra, TheButtonsTakeTheFocusAndOpenTheirMenusOnTheirFirstEntry)
{
    TVelColorBtn *stampe = pulsante("btStampeObbligatorie");
    stampe->setFocus(Qt::TabFocusReason);
    // Right and Left move the focus between neighbouring bar buttons.
    QTest::keyClick(stampe, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), pulsante("BtStampeControllo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    ASSERT_EQ(QApplication::focusWidget(), stampe);

    QMenu *menu = stampe->PopUpMenu();
    // Menu, F10 and Return each open the pop-up with its first entry already active; each waits up
    // to two seconds, and the menu is closed after every key except Return, which leaves it open
    // for the next step.
    for (Qt::Key tasto : {Qt::Key_Menu, Qt::Key_F10, Qt::Key_Return}) {
        QTest::keyClick(stampe, tasto);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << int(tasto);
        ASSERT_TRUE(menu->activeAction());
        EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Mastrino di Cassa"));
        if (tasto != Qt::Key_Return) {
            QTest::keyClick(menu, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
        }
    }
    // Enter in the menu starts its entry, as the mouse would.
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("CashBookPrint")), QStringList{cartellaMenu()});
    EXPECT_FALSE(menu->isVisible());
}
