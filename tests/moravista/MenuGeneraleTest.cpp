// The window menu as a user meets it: its buttons, the group panels and their checks,
// the entries that start programs, the help picture, the mode dialog and exit.
#include "MenuFixture.h"

#include "moravista/JpegPicture.h"
#include "moravista/UFrmSceltaMenu.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "platform/VersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextBrowser>

using namespace menutest;
using platform::ScriptedResponder;

namespace {

// Canonical folder of the test executable, compared exactly with the first value each shell probe
// records.
QString cartellaMenu()
{
    return QDir(QCoreApplication::applicationDirPath()).canonicalPath();
}

// The fixture sets only the title; each test prepares the archive before apri, because the
// window's first activation already runs the ledger check.
class Finestra : public MenuAperto {
protected:
    void SetUp() override
    {
        platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    }
    // The window's own coordinates of a point, delivered as the pointer moving there.
    void muovi(const QPoint &p) { QTest::mouseMove(menu.get(), p); }
    // The help picture; trova records a failure if the window has no child with that name.
    QLabel *aiuto() const { return trova<QLabel>(*menu, QStringLiteral("ImgHelp")); }
};

TEST_F(Finestra, ButtonsWithTheirPlacesCaptionsAndGroups)
{
    creaArchivio();
    apri();
    struct Atteso {
        const char *nome;
        int x, y;
        const char *didascalia;
        int tag;
    };
    // Name, position, caption and Tag per button; Tag is the group number the button opens
    // (btArchivi 1 is the tables panel), 0 for a direct button.
    const Atteso attesi[] = {
        {"btArchivi", 347, 18, "&Gestione Tabelle", 1}, {"btUtilita", 204, 58, "U&tilità", 4},
        {"btSportello", 490, 58, "Sportello &Cassa", 2}, {"btSistema", 144, 146, "&Sistema", 3},
        {"btQuadratura", 556, 146, "&Quadratura", 0}, {"BtSos", 114, 244, "Soccors&o", 6},
        {"btchiusura", 580, 242, "C&hiusura", 0}, {"btStampeStoriche", 144, 336, "Stam&pe Storico", 8},
        {"btStampeObbligatorie", 556, 336, "Stampe &Obbligat.", 5},
        {"btStampaAssegni", 212, 434, "Stampe &Assegni", 0},
        {"btStampeControllo", 498, 432, "Stampe Contro&llo", 7}, {"BtUscita", 349, 468, "&Uscita", 0},
    };
    // The first button's resting picture is the reference the loop compares every button against.
    const QImage glifo = pulsante("btArchivi")->Glyph();
    EXPECT_FALSE(glifo.isNull());
    for (const Atteso &a : attesi) {
        SCOPED_TRACE(a.nome);
        TVelColorBtn *b = pulsante(a.nome);
        ASSERT_TRUE(b);
        // Every button is 99 x 63; only the position differs.
        EXPECT_EQ(b->geometry(), QRect(a.x, a.y, 99, 63));
        EXPECT_EQ(b->Caption(), QString::fromUtf8(a.didascalia));
        EXPECT_EQ(b->property("Tag").toInt(), a.tag);
        EXPECT_EQ(b->Color(), QColor(0, 0, 128));
        EXPECT_EQ(b->Style(), ColorButtonBase::bsGradient);
        EXPECT_EQ(b->Layout(), ColorButtonBase::blGlyphTop);
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(b->font().pixelSize(), 11);
        // One resting picture for all, a hover picture of each button's own.
        EXPECT_EQ(b->Glyph(), glifo);
        EXPECT_EQ(b->ImagineInattiva(), glifo);
        EXPECT_FALSE(b->ImagineAttiva().isNull());
        EXPECT_NE(b->ImagineAttiva(), glifo);
    }
}

TEST_F(Finestra, PlacedTopLeftWithTheDesignedSizeAndTheBackgroundPhotograph)
{
    creaArchivio();
    apri();
    // frameGeometry, so the frame itself, when there is one, sits at the origin.
    EXPECT_EQ(menu->frameGeometry().topLeft(), QPoint(0, 0));
    // 800 x 574 with the window manager's frame: the client area is what the frame leaves,
    // and without a window manager (these tests) there is no frame to leave out.
    EXPECT_EQ(menu->size(), QSize(800, 574));
    EXPECT_EQ(menu->larghezzaFinestra(), 800);
    auto *sfondo = trova<moravista::JpegPicture>(*menu, QStringLiteral("Sfondo"));
    ASSERT_TRUE(sfondo);
    // The photograph control covers the whole client area, stretching 792 x 540 to 800 x 574.
    EXPECT_EQ(sfondo->geometry(), menu->rect());
    EXPECT_EQ(sfondo->picture().size(), QSize(792, 540));
    EXPECT_EQ(trova<QLabel>(*menu, QStringLiteral("Image2"))->geometry(), QRect(196, 216, 395, 122));
    EXPECT_EQ(trova<QLabel>(*menu, QStringLiteral("Label1"))->text(), QStringLiteral("HELP"));
    EXPECT_FALSE(aiuto()->isVisible());
    // Without version information the designed caption stays.
    EXPECT_EQ(menu->windowTitle(), QStringLiteral("MoraVISTA - Menu Generale"));
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
}

TEST_F(Finestra, TheCaptionCarriesTheProgramsFileVersionOnce)
{
    creaArchivio();
    platform::VersionInfo::Description d;
    platform::VersionInfo::parseVersion(QStringLiteral("2.0.2.0"), d.fileVersion);
    d.translations = {{0x0410, 0x04E4}};
    // The table's key is the translation pair written as hex digits, 0x0410 then 0x04E4, which the
    // lookup by translation has to find.
    d.tables = {{QStringLiteral("041004E4"), {{QStringLiteral("FileVersion"), QStringLiteral("2.0.2.0")}}}};
    platform::VersionInfo::setRunningProgramBlockForTesting(platform::VersionInfo::build(d));
    apri();
    // A second show must not append the version a second time.
    menu->hide();
    menu->show();
    EXPECT_EQ(menu->windowTitle(), QStringLiteral("MoraVISTA - Menu Generale (Vers. 2.0.2.0)"));
    // Cleared so that later tests see a program with no version block.
    platform::VersionInfo::setRunningProgramBlockForTesting(std::nullopt);
}

TEST_F(Finestra, TheTablesPanelFollowsTheLedgerSwitchWithoutRestart)
{
    creaArchivio(QStringLiteral("SI"));
    apri();
    clicca(pulsante("btArchivi"));
    moravista::Pannello *tabelle = pannello(1);
    ASSERT_TRUE(tabelle->isVisible());
    auto *coge = trova<moravista::Pannello>(*tabelle, QStringLiteral("pnCoge"));
    EXPECT_TRUE(coge->isVisible());
    // Centred on the window as the desktop counts it: 800 wide, the photograph's height.
    EXPECT_EQ(tabelle->geometry(), QRect(400 - 92, 287 - 193, 185, 387));
    EXPECT_EQ(coge->height(), 129);
    // The ledger sub-panel is 129 high and ends 5 pixels above the panel's bottom.
    EXPECT_EQ(coge->geometry().bottom(), tabelle->height() - 5);
    EXPECT_TRUE(voce(coge, QStringLiteral("Stampa-Trasferimento al Coge")));

    // Each button click reads the switch again: with NO the sub-panel hides and the panel shrinks
    // to 260, recentred at 287 - 130 = 157.
    impostaFlagCoge(QStringLiteral("NO"));
    clicca(pulsante("btArchivi"));
    EXPECT_TRUE(tabelle->isVisible());
    EXPECT_FALSE(coge->isVisible());
    EXPECT_EQ(tabelle->geometry(), QRect(308, 287 - 130, 185, 260));

    // An empty value counts as on, as in the switch tests, and the full 387 height comes back.
    impostaFlagCoge(QString());
    clicca(pulsante("btArchivi"));
    EXPECT_TRUE(coge->isVisible());
    EXPECT_EQ(tabelle->height(), 387);
}

TEST_F(Finestra, ActivationRepeatsTheLedgerCheck)
{
    // With NO at start the tables panel is built at 260 before any click.
    creaArchivio(QStringLiteral("NO"));
    apri();
    moravista::Pannello *tabelle = pannello(1);
    EXPECT_EQ(tabelle->height(), 260);
    impostaFlagCoge(QStringLiteral("SI"));
    // Activation alone re-reads the switch; no button is pressed.
    riattiva(menu.get());
    EXPECT_EQ(tabelle->height(), 387);
    // isVisibleTo, because the tables panel itself is closed.
    EXPECT_TRUE(trova<moravista::Pannello>(*tabelle, QStringLiteral("pnCoge"))->isVisibleTo(tabelle));
}

TEST_F(Finestra, EntriesOfEachPanelInOrderAtTheirPlaces)
{
    creaArchivio();
    apri();
    // Group number and panel height; group 1 is left out because its height follows the ledger
    // switch.
    const std::pair<int, int> altezze[] = {{2, 261}, {3, 107}, {4, 331}, {5, 167}, {6, 107}, {7, 135}, {8, 167}};
    for (auto [numero, altezza] : altezze) {
        SCOPED_TRACE(numero);
        moravista::Pannello *p = pannello(numero);
        EXPECT_EQ(p->size(), QSize(185, altezza));
        QList<TColor95Button *> voci;
        // Direct children only, so the entries nested in the ledger sub-panel are left out; their
        // order must match the catalogue's.
        for (TColor95Button *b : p->findChildren<TColor95Button *>(Qt::FindDirectChildrenOnly))
            voci << b;
        const QList<moravista::Voce> &catalogo = moravista::GruppoNumero(numero)->voci;
        ASSERT_EQ(voci.size(), catalogo.size());
        for (int i = 0; i < voci.size(); ++i) {
            EXPECT_EQ(voci[i]->Caption(), catalogo[i].finestra);
            // Inside the panel's 2-pixel border: x 10, y 38 and then 31 or 32 lower.
            EXPECT_EQ(voci[i]->geometry(), QRect(12, 2 + 38 + (63 * i) / 2, 161, 25));
            EXPECT_EQ(voci[i]->Style(), ColorButtonBase::bsGradient);
        }
    }
}

TEST_F(Finestra, OneGroupPanelAtATimeAndAClickOnThePicturesClosesIt)
{
    creaArchivio();
    apri();
    clicca(pulsante("btSportello"));
    EXPECT_EQ(menu->pannelloAperto(), pannello(2));
    EXPECT_EQ(menu->SelectedGroup, 2);
    // Panel 2 is 261 high; 261/2 = 130, so its top is 157.
    EXPECT_EQ(pannello(2)->pos(), QPoint(400 - 92, 287 - 130));
    clicca(pulsante("BtSos"));
    EXPECT_FALSE(pannello(2)->isVisible());
    EXPECT_EQ(menu->pannelloAperto(), pannello(6));
    // Panel 6 is 107 high; 107/2 = 53, so its top is 234.
    EXPECT_EQ(pannello(6)->pos(), QPoint(308, 287 - 53));

    // The central picture shows beside the small panel; a click there closes it.
    QTest::mouseClick(trova<QLabel>(*menu, QStringLiteral("Image2")), Qt::LeftButton, {}, QPoint(20, 60));
    EXPECT_EQ(menu->pannelloAperto(), nullptr);

    clicca(pulsante("btStampeObbligatorie"));
    EXPECT_EQ(menu->pannelloAperto(), pannello(5));
    QTest::mouseClick(trova<moravista::JpegPicture>(*menu, QStringLiteral("Sfondo")), Qt::LeftButton, {},
                      QPoint(40, 500));
    EXPECT_EQ(menu->pannelloAperto(), nullptr);

    // A number outside the groups shows nothing.
    clicca(pulsante("btSistema"));
    // Set directly to a number with no group: the Sistema panel opened just before is closed and
    // none replaces it.
    menu->SelectedGroup = 9;
    menu->ShowSelectedPanel();
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
}

TEST_F(Finestra, TheAcceleratorOpensTheGroup)
{
    creaArchivio();
    apri();
    // Alt plus the letter after & in the caption: C from "Sportello &Cassa", T from "U&tilità".
    QTest::keyClick(menu.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(menu->pannelloAperto(), pannello(2));
    QTest::keyClick(menu.get(), Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(menu->pannelloAperto(), pannello(4));
}

TEST_F(Finestra, WithoutArchiveTheCheckedGroupsStayClosedAndTheOthersOpen)
{
    // No archive at all: the ledger check fails with the engine's error.
    testsupport::freshEngine();
    // Created before apri so that the report from the first activation is recorded.
    ScriptedResponder r;
    apri();
    // The start's activation reports it once...
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().icon, QMessageBox::Critical);
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("Lombrivo")));
    // ...and another activation does not repeat the report.
    menu->FormActivate();
    EXPECT_EQ(r.requests().size(), 1u);

    // The click adds a second report and opens no panel.
    clicca(pulsante("btSportello"));
    EXPECT_EQ(r.requests().size(), 2u);
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
    // The ledger sub-panel keeps what it showed.
    EXPECT_TRUE(trova<moravista::Pannello>(*pannello(1), QStringLiteral("pnCoge"))->isVisibleTo(pannello(1)));

    // These two groups open with no report, so the count stays at 2.
    clicca(pulsante("btUtilita"));
    EXPECT_EQ(menu->pannelloAperto(), pannello(4));
    clicca(pulsante("btStampeControllo"));
    EXPECT_EQ(menu->pannelloAperto(), pannello(7));
    EXPECT_EQ(r.requests().size(), 2u);
}

TEST_F(Finestra, TheHistoricalGroupOpensOnceTheArchiveExists)
{
    creaArchivio();
    apri();
    {
        ScriptedResponder r;
        // Without a historical archive, the click shows the message and leaves every panel closed.
        clicca(pulsante("btStampeStoriche"));
        ASSERT_EQ(r.requests().size(), 1u);
        EXPECT_EQ(r.last().text, QStringLiteral("Non è stata ancora fatta nessuna storicizzazione!"));
        EXPECT_EQ(menu->pannelloAperto(), nullptr);
    }
    testsupport::createHistoricalArchive(testsupport::sqliteBackend());
    ScriptedResponder r;
    clicca(pulsante("btStampeStoriche"));
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(menu->pannelloAperto(), pannello(8));
    // Mastrino starts CashBookPrint with S, the historical parameter.
    clicca(voce(pannello(8), QStringLiteral("Mastrino")));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("CashBookPrint")),
              (QStringList{cartellaMenu(), QStringLiteral("S")}));
}

TEST_F(Finestra, SportelloCassaThenRilevoStartsTheViewerFromTheMenusFolder)
{
    creaArchivio();
    apri();
    // Starting a program leaves the menu where it was and visible.
    const QRect prima = menu->geometry();
    clicca(pulsante("btSportello"));
    clicca(voce(pannello(2), QStringLiteral("Rilevo-Storno Registrazione")));
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
    // No parameter: the viewer opens the live archive.
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("Rilevo")), QStringList{cartellaMenu()});
    EXPECT_EQ(menu->geometry(), prima);
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(Finestra, UtilitiesSaveWithSAndRestoreWithR)
{
    creaArchivio();
    apri();
    clicca(pulsante("btUtilita"));
    clicca(voce(pannello(4), QStringLiteral("Ripristino Dati")));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("DataSaver")),
              (QStringList{cartellaMenu(), QStringLiteral("R")}));
    // The same probe file serves both runs, so it is deleted before the second.
    QFile::remove(QDir(testsupport::home()).absoluteFilePath(QStringLiteral("shellprobe-DataSaver.txt")));
    clicca(pulsante("btUtilita"));
    clicca(voce(pannello(4), QStringLiteral("Salvataggio dati")));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("DataSaver")),
              (QStringList{cartellaMenu(), QStringLiteral("S")}));
}

TEST_F(Finestra, ADirectButtonClosesThePanelBeforeItStarts)
{
    creaArchivio();
    apri();
    clicca(pulsante("btSportello"));
    ASSERT_TRUE(menu->pannelloAperto());
    // The direct button closes the open panel and starts BalanceCheck with no parameter.
    clicca(pulsante("btQuadratura"));
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("BalanceCheck")), QStringList{cartellaMenu()});
}

TEST_F(Finestra, AMissingProgramIsSaidAndTheMenuCarriesOn)
{
    creaArchivio();
    apri();
    clicca(pulsante("btUtilita"));
    ScriptedResponder r;
    clicca(voce(pannello(4), QStringLiteral("Controllo codici fiscali")));
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().text, QStringLiteral("Programma non disponibile: TaxIdCheck.exe"));
    // After the warning the panel is closed, and the next click opens a group as usual.
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
    clicca(pulsante("btSportello"));
    EXPECT_EQ(menu->pannelloAperto(), pannello(2));
}

TEST_F(Finestra, TheHelpPictureShowsOverTheLabelAndHidesTowardsTheMiddle)
{
    creaArchivio();
    apri();
    QLabel *label = trova<QLabel>(*menu, QStringLiteral("Label1"));
    // Hovering the label shows the 64 x 64 help picture at (718, 472), which ends at (781, 535).
    QTest::mouseMove(label, QPoint(10, 6));
    ASSERT_TRUE(aiuto()->isVisible());
    EXPECT_EQ(aiuto()->geometry(), QRect(718, 472, 64, 64));
    // Right of it and below it, towards the window's edges: it stays.
    muovi(QPoint(786, 500));
    muovi(QPoint(740, 538));
    EXPECT_TRUE(aiuto()->isVisible());
    // Left of it: hidden.
    muovi(QPoint(700, 500));
    EXPECT_FALSE(aiuto()->isVisible());
    QTest::mouseMove(label, QPoint(12, 6));
    ASSERT_TRUE(aiuto()->isVisible());
    // Above it: hidden.
    muovi(QPoint(760, 440));
    EXPECT_FALSE(aiuto()->isVisible());
}

TEST_F(Finestra, OnlyTheLeftButtonOnTheHelpPictureOpensTheHelp)
{
    creaArchivio();
    apri();
    QTest::mouseMove(trova<QLabel>(*menu, QStringLiteral("Label1")), QPoint(10, 6));
    ASSERT_TRUE(aiuto()->isVisible());
    // A right click neither hides the picture nor opens the help.
    QTest::mouseClick(aiuto(), Qt::RightButton);
    EXPECT_TRUE(aiuto()->isVisible());
    EXPECT_TRUE(!platform::Help::window() || !platform::Help::window()->isVisible());

    // A left click hides the picture and opens the help window on menu.html.
    QTest::mouseClick(aiuto(), Qt::LeftButton);
    EXPECT_FALSE(aiuto()->isVisible());
    platform::HelpWindow *guida = platform::Help::window();
    ASSERT_TRUE(guida);
    EXPECT_TRUE(guida->isVisible());
    EXPECT_TRUE(guida->currentPage().endsWith(QStringLiteral("menu.html")));
    // Closed so that the window does not stay into later tests.
    guida->close();
}

// --- The mode dialog and its restart rule ---------------------------------------------

void scriviTipoMenu(const QString &valore)
{
    platform::Registry reg;
    // ASSERT in a void helper returns only from the helper, not from the test.
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true));
    reg.writeString(QStringLiteral("TipoMenu"), valore);
}

// nullopt when the key or the value is missing, so "never written" can be told apart from any
// value written.
std::optional<QString> tipoMenu()
{
    platform::Registry reg;
    if (!reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), false)
        || !reg.valueExists(QStringLiteral("TipoMenu")))
        return std::nullopt;
    return reg.readString(QStringLiteral("TipoMenu"));
}

class ModoMenu : public Finestra {
protected:
    // Opens the dialog from the System panel; `scelta` acts on it as the user would.
    void apriDialogo(const std::function<void(QDialog &)> &scelta)
    {
        // Replaced so that an exit records its code and does not end the test process.
        platform::Application::setExitFunction([this](int code) { uscite.push_back(code); });
        // Runs when the dialog is shown and records its name, title, size and whether the bar
        // option starts checked, before scelta acts on it.
        responder.onForm([scelta, this](QDialog &d) {
            dialogo = d.objectName();
            titolo = d.windowTitle();
            dimensione = d.size();
            barraScelta = d.findChild<QRadioButton *>(QStringLiteral("rbBarra"))->isChecked();
            scelta(d);
        });
        clicca(pulsante("btSistema"));
        clicca(voce(pannello(3), QStringLiteral("Modo Visualizzazione Menu")));
    }
    static void premi(QDialog &d, const char *nome)
    {
        // A radio button is clicked near its indicator at (6, 8), anything else as a push button
        // at its centre.
        if (auto *rb = d.findChild<QRadioButton *>(QString::fromLatin1(nome)))
            QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(6, 8));
        else
            QTest::mouseClick(d.findChild<QPushButton *>(QString::fromLatin1(nome)), Qt::LeftButton);
    }

    ScriptedResponder responder;
    std::vector<int> uscite;
    QString dialogo, titolo;
    QSize dimensione;
    bool barraScelta = false;
};

TEST_F(ModoMenu, ChoosingTheBarWritesZeroAndEndsTheProgramForARestart)
{
    creaArchivio();
    apri();
    apriDialogo([](QDialog &d) {
        premi(d, "rbBarra");
        premi(d, "OKBtn");
    });
    EXPECT_EQ(dialogo, QStringLiteral("FrmSceltaMenu"));
    EXPECT_EQ(titolo, QStringLiteral(" "));
    EXPECT_EQ(dimensione, QSize(172, 131));
    // Choosing the bar writes "0", shows the restart message and exits with code 0.
    EXPECT_EQ(tipoMenu(), std::optional<QString>(QStringLiteral("0")));
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Riaprire il programma per rendere effettive le modifiche!"));
    EXPECT_EQ(responder.last().title, QStringLiteral("Moravista - Menu Generale"));
    EXPECT_EQ(uscite, std::vector<int>{0});
}

TEST_F(ModoMenu, OkWithoutTouchingWritesOneWhenTheValueWasMissing)
{
    creaArchivio();
    apri();
    apriDialogo([](QDialog &d) { premi(d, "OKBtn"); });
    EXPECT_FALSE(barraScelta);
    // With no stored value, OK on the unchanged dialog writes "1", with no message and no exit.
    EXPECT_EQ(tipoMenu(), std::optional<QString>(QStringLiteral("1")));
    EXPECT_TRUE(responder.empty());
    EXPECT_TRUE(uscite.empty());
}

TEST_F(ModoMenu, AnnullaWritesNothingAndTheMenuStays)
{
    creaArchivio();
    // A stored value with a leading space; Annulla leaves it exactly as stored.
    scriviTipoMenu(QStringLiteral(" 0"));
    apri();
    apriDialogo([](QDialog &d) {
        premi(d, "rbBarra");
        premi(d, "CancelBtn");
    });
    EXPECT_EQ(tipoMenu(), std::optional<QString>(QStringLiteral(" 0")));
    EXPECT_TRUE(responder.empty());
    EXPECT_TRUE(uscite.empty());
}

TEST_F(ModoMenu, ASettingChangedElsewhereEndsTheProgramAtTheNextDialogEvenWithAnnulla)
{
    creaArchivio();
    apri();
    // Written after the menu opened, so the dialog starts with the bar chosen and Annulla still
    // leads to the message and an exit.
    scriviTipoMenu(QStringLiteral("0"));
    apriDialogo([](QDialog &d) { premi(d, "CancelBtn"); });
    EXPECT_TRUE(barraScelta);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Riaprire il programma per rendere effettive le modifiche!"));
    EXPECT_EQ(uscite, std::vector<int>{0});
}

TEST(SceltaMenu, TheKeyIsCreatedWhenTheDialogOpensAndEscapeCancels)
{
    {
        // Creating the dialog creates the key; with no value the type reads "1", and after Escape
        // closes the dialog the value is still absent.
        TFrmSceltaMenu d;
        platform::Registry reg;
        EXPECT_TRUE(reg.keyExists(QStringLiteral("Software\\Moravista\\Menu")));
        EXPECT_EQ(d.MenuType(), QStringLiteral("1"));
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), TFrmSceltaMenu::mrCancel);
    }
    EXPECT_EQ(tipoMenu(), std::nullopt);
}

// --- The other services of the panels, and exit ----------------------------------------

TEST_F(Finestra, LastUpdateFormattingAndSupportFromTheirEntries)
{
    creaArchivio();
    apri();
    ScriptedResponder r;
    clicca(pulsante("btSistema"));
    clicca(voce(pannello(3), QStringLiteral("Ultimo Aggiornamento")));
    ASSERT_EQ(r.requests().size(), 1u);
    // With no update data the fields stay empty, leaving the double spaces in the text.
    EXPECT_EQ(r.last().text, QStringLiteral("Aggiornamento versione  del  eseguito il ."));
    EXPECT_EQ(menu->pannelloAperto(), nullptr);

    clicca(pulsante("btUtilita"));
    clicca(voce(pannello(4), QStringLiteral("Formattazione dischetti")));
    ASSERT_EQ(r.requests().size(), 2u);
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("FormatDrive/Command")));
    EXPECT_EQ(menu->pannelloAperto(), nullptr);

    QString supporto;
    // The support entry opens a form; its title is recorded and exactly one form is counted.
    r.onForm([&](QDialog &d) { supporto = d.windowTitle(); });
    clicca(pulsante("btUtilita"));
    clicca(voce(pannello(4), QStringLiteral("Supporto tecnico")));
    EXPECT_EQ(supporto, QStringLiteral("Supporto Tecnico"));
    EXPECT_EQ(r.formsShown(), 1);
    EXPECT_EQ(menu->pannelloAperto(), nullptr);
}

TEST_F(Finestra, UscitaClosesTheMenu)
{
    creaArchivio();
    apri();
    // Uscita hides the menu and emits chiuso once.
    QSignalSpy chiuso(menu.get(), &TFrmMenuGenerale::chiuso);
    clicca(pulsante("BtUscita"));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(chiuso.count(), 1);
}

} // namespace
