// The menu as an application bar: its settings record, its place at the screen's edge,
// its buttons and group pop-ups, the ledger and historical checks, the properties dialog,
// dragging, hiding and sliding.
#include "MenuFixture.h"

#include "moravista/AppBar.h"
#include "moravista/Catalogo.h"
#include "moravista/UDemoBar.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QtEndian>

using namespace menutest;
using platform::ScriptedResponder;

namespace {

// The key that holds the bar's record in its unnamed default value.
const QString kChiaveBarra = QStringLiteral("Software\\Moravista\\Menu\\Barra");

// The record the bar stores at its first start, byte by byte.
const QByteArray kRecordPredefinito = QByteArray::fromHex(
    "54000000" "030a0000" "01000000"     // size 84; bottom; top and bottom; slide on
    "26020000" "00000000" "00000000"     // slide time 550; no resizing steps
    "41000000" "28000000"                // vertical and horizontal dock size 65, 40
    "01000000" "66000000" "18030000" "28000000" // floating rectangle 1, 102, 792, 40
    "00000000" "00000000" "20030000" "58020000" // limits 0, 0, 800, 600
    "00000000" "00000000" "90010000" "2c010000" // dock limits 0, 0, 400, 300
    "00000000");                         // task entry shown

QString cartellaMenu()
{
    return QDir(QCoreApplication::applicationDirPath()).canonicalPath();
}

// The default value of the bar's key, as the registry holds it; nothing when absent.
std::optional<QByteArray> recordSalvato()
{
    platform::Registry reg;
    // An absent key and an absent default value both give nullopt, so a test can tell a missing
    // record from an empty one.
    if (!reg.openKey(kChiaveBarra, false) || !reg.valueExists(QString()))
        return std::nullopt;
    return reg.readBinaryData(QString());
}

// Creates the key if needed and writes the bytes as binary data into the unnamed value.
void salvaRecord(const QByteArray &record)
{
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(kChiaveBarra, true));
    reg.writeBinaryData(QString(), record);
}

// The default record with byte 4, the edge, set to 1, which the bar loads as the top edge.
QByteArray recordSopra()
{
    QByteArray r = kRecordPredefinito;
    r[4] = 1;
    return r;
}

// Captions of the menu's actions in order, including any sub-menu entry.
QStringList didascalie(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text();
    return out;
}

// Object names in order, used to follow the blank entries a1, a2 and so on.
QStringList nomi(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->objectName();
    return out;
}

// The first action with exactly this caption. A missing one records a failure and yields null, so
// callers can ASSERT on the result.
QAction *azione(const QMenu *menu, const QString &testo)
{
    for (QAction *a : menu->actions())
        if (a->text() == testo)
            return a;
    ADD_FAILURE() << "nessuna voce " << testo.toStdString() << " in " << menu->objectName().toStdString();
    return nullptr;
}

class Barra : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bar runs under the menu's application title, the same one AvviaMenu sets.
        platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    }
    void TearDown() override
    {
        // A pop-up left open by a failing test is closed before the bar, whose children hold the
        // menus, is destroyed.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        bar.reset();
    }

    // Shows and activates the bar, then waits until any slide into place has ended, so geometry
    // checks see the final rectangle.
    void apri()
    {
        bar = std::make_unique<TDemoBar>();
        bar->show();
        bar->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
        fermo();
    }
    // The bar once its slide is over.
    void fermo() { ASSERT_TRUE(QTest::qWaitFor([this] { return !bar->isSliding(); }, 5000)); }
    void sposta(TAppBar::TAppBarEdge lato)
    {
        bar->setEdge(lato);
        fermo();
    }

    QRect schermo() const { return bar->screen()->geometry(); }
    // Where the bar docks at the bottom: 40 pixels high across the full width.
    QRect sotto() const { return QRect(0, schermo().height() - 40, schermo().width(), 40); }
    QRect sopra() const { return QRect(0, 0, schermo().width(), 40); }

    TVelColorBtn *pulsante(const char *nome) const { return trova(*bar, QString::fromLatin1(nome)); }
    QMenu *menu(const char *nome) const { return trova<QMenu>(*bar, QString::fromLatin1(nome)); }
    // The group's button pressed as the user does; the pop-up it opened, if any.
    QMenu *premi(const char *nome)
    {
        clicca(pulsante(nome));
        auto *aperto = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return aperto;
    }
    static void chiudi(QMenu *m)
    {
        if (m)
            m->close();
    }
    // An entry of an open pop-up, clicked where it shows.
    static void scegli(QMenu *m, const QString &testo)
    {
        ASSERT_TRUE(m);
        QAction *a = azione(m, testo);
        ASSERT_TRUE(a);
        // Clicked at the centre of the entry's rectangle in the open menu.
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
    }

    std::unique_ptr<TDemoBar> bar;
};

// --- The settings record --------------------------------------------------------------

TEST(RecordBarra, TheLayoutByteByByteAndBack)
{
    // The fields of the default record set by hand; toRecord must give exactly the bytes of
    // kRecordPredefinito.
    TAppBarSettings s;
    s.abEdge = TAppBarSettings::abeBottom;
    s.abFlags = TAppBarSettings::abfAllowTop | TAppBarSettings::abfAllowBottom;
    s.bSlideEffect = true;
    s.nTimerInterval = 550;
    s.szDockSize[0] = 65;
    s.szDockSize[1] = 40;
    s.rcFloat[0] = 1;
    s.rcFloat[1] = 102;
    s.rcFloat[2] = 792;
    s.rcFloat[3] = 40;
    s.nMaxWidth = 800;
    s.nMaxHeight = 600;
    s.szMaxDockSize[0] = 400;
    s.szMaxDockSize[1] = 300;
    EXPECT_EQ(s.toRecord().toHex(), kRecordPredefinito.toHex());

    // Every field in its own place: distinct values come back as they went.
    TAppBarSettings t;
    t.abEdge = TAppBarSettings::abeTop;
    t.abFlags = 0x1F;
    t.bAutoHide = true;
    t.bAlwaysOnTop = true;
    t.bSlideEffect = false;
    // The seventeen 32-bit fields take -3*70001 up to 13*70001 in turn, so any two fields swapped
    // or misplaced would change the bytes.
    qint32 v = -3;
    for (qint32 *campo : {&t.nTimerInterval, &t.szSizeInc[0], &t.szSizeInc[1], &t.szDockSize[0],
                          &t.szDockSize[1], &t.rcFloat[0], &t.rcFloat[1], &t.rcFloat[2], &t.rcFloat[3],
                          &t.nMinWidth, &t.nMinHeight, &t.nMaxWidth, &t.nMaxHeight, &t.szMinDockSize[0],
                          &t.szMinDockSize[1], &t.szMaxDockSize[0], &t.szMaxDockSize[1]})
        *campo = v++ * 70001;
    t.abTaskEntry = TAppBarSettings::abtFloatDependent;
    const QByteArray r = t.toRecord();
    ASSERT_EQ(r.size(), 84);
    // Bytes 4 to 8: edge top 1, flags 0x1F, auto-hide 1, always on top 1, slide effect 0.
    EXPECT_EQ(r.mid(4, 5).toHex(), QByteArray("011f010100"));
    // Offset 12 holds the first int, the slide time, and offset 76 the seventeenth, the second
    // maximum dock size: 12 + 16*4.
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData() + 12), -3 * 70001);
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData() + 76), 13 * 70001);
    // The task entry is one byte at 80, here 2; bytes 9 to 11 and 81 to 83 are padding and stay
    // zero.
    EXPECT_EQ(r.at(80), 2);
    EXPECT_EQ(r.mid(9, 3), QByteArray(3, '\0'));
    EXPECT_EQ(r.mid(81, 3), QByteArray(3, '\0'));
    EXPECT_EQ(TAppBarSettings::fromRecord(r), std::optional<TAppBarSettings>(t));
}

// Only exactly 84 bytes whose first field also says 84 parse. Records of 83 or 85 bytes, an empty
// one, and a size field of 80 are all refused.
TEST(RecordBarra, OnlyEightyFourBytesThatSaySoAreARecord)
{
    EXPECT_TRUE(TAppBarSettings::fromRecord(kRecordPredefinito));
    EXPECT_FALSE(TAppBarSettings::fromRecord(kRecordPredefinito.left(83)));
    EXPECT_FALSE(TAppBarSettings::fromRecord(kRecordPredefinito + QByteArray(1, '\0')));
    EXPECT_FALSE(TAppBarSettings::fromRecord(QByteArray()));
    QByteArray altraMisura = kRecordPredefinito;
    altraMisura[0] = 80;
    EXPECT_FALSE(TAppBarSettings::fromRecord(altraMisura));
}

TEST_F(Barra, FirstStartDocksAtTheBottomFortyPixelsHighAndStoresTheDefaults)
{
    creaArchivio();
    // No key exists before the first start.
    EXPECT_FALSE(platform::Registry().keyExists(kChiaveBarra));
    ScriptedResponder r;
    apri();
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(bar->objectName(), QStringLiteral("DemoBar"));
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("AppBar Demo"));
    EXPECT_EQ(bar->Edge(), TAppBar::abeBottom);
    EXPECT_FALSE(bar->AlwaysOnTop());
    EXPECT_FALSE(bar->AutoHide());
    EXPECT_EQ(bar->geometry(), sotto());
    // No blank entries yet: menus are padded only when they are opened.
    EXPECT_EQ(bar->BlankItemCount, 0);
    EXPECT_EQ(recordSalvato(), std::optional<QByteArray>(kRecordPredefinito));
    // Binary, in the key's unnamed value, and nothing else there.
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(kChiaveBarra, false));
    // The only value name is the empty one.
    EXPECT_EQ(reg.valueNames(), QStringList{QString()});
}

TEST_F(Barra, ASavedRecordIsLoadedAndLeftAsItIs)
{
    creaArchivio();
    QByteArray record = recordSopra();
    // Byte 7 is the always-on-top flag, as the round-trip test lays out.
    record[7] = 1; // always on top
    salvaRecord(record);
    apri();
    EXPECT_EQ(bar->Edge(), TAppBar::abeTop);
    EXPECT_TRUE(bar->AlwaysOnTop());
    EXPECT_EQ(bar->geometry(), sopra());
    // Loading does not rewrite the record.
    EXPECT_EQ(recordSalvato(), std::optional<QByteArray>(record));
}

struct CasoRecord {
    const char *nome;
    std::function<void()> scrivi;
};

void PrintTo(const CasoRecord &c, std::ostream *os)
{
    *os << c.nome;
}

class RecordNonValido : public Barra, public ::testing::WithParamInterface<CasoRecord> {};

// Each unusable record gives way to the defaults, with no message, and the defaults then replace
// it in the registry.
TEST_P(RecordNonValido, IsIgnoredAndTheDefaultsTakeItsPlace)
{
    creaArchivio();
    GetParam().scrivi();
    ScriptedResponder r;
    apri();
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(bar->Edge(), TAppBar::abeBottom);
    EXPECT_EQ(bar->geometry(), sotto());
    EXPECT_EQ(recordSalvato(), std::optional<QByteArray>(kRecordPredefinito));
}

INSTANTIATE_TEST_SUITE_P(Values, RecordNonValido, ::testing::Values(
    CasoRecord{"shorter", [] { salvaRecord(recordSopra().left(83)); }},
    CasoRecord{"longer", [] { salvaRecord(recordSopra() + QByteArray(4, '\0')); }},
    CasoRecord{"wrongSizeField", [] {
        QByteArray r = recordSopra();
        // The size field says 88 while the record keeps its 84 bytes.
        r[0] = 88;
        salvaRecord(r);
    }},
    CasoRecord{"textValue", [] {
        // A string in the unnamed value instead of binary data.
        platform::Registry reg;
        reg.openKey(kChiaveBarra, true);
        reg.writeString(QString(), QStringLiteral("barra in alto"));
    }}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Barra, ARecordNamingAnEdgeTheBarMayNotTakeDocksItAtTheBottom)
{
    creaArchivio();
    // Edge 0 with flags 0x0B: the record names the left edge and claims left as allowed.
    QByteArray sinistra = kRecordPredefinito;
    sinistra[4] = 0; // left
    sinistra[5] = 0x0B; // left allowed as well
    salvaRecord(sinistra);
    apri();
    EXPECT_EQ(bar->Edge(), TAppBar::abeBottom);
    EXPECT_EQ(bar->geometry(), sotto());
    // Left stays refused whatever the flags say; top is allowed.
    bar->setEdge(TAppBarSettings::abeLeft);
    EXPECT_EQ(bar->Edge(), TAppBar::abeBottom);
    sposta(TAppBar::abeTop);
    EXPECT_EQ(bar->geometry(), sopra());
}

TEST_F(Barra, TheDockHeightKeepsWithinItsLimits)
{
    creaArchivio();
    apri();
    struct Caso {
        int dimensione, minimo, massimo, attesa;
    };
    // Half the screen height, the cap that applies when the maximum is 0.
    const int meta = schermo().height() / 2;
    // A size within the limits is kept. Above the maximum it is cut to it, and below the minimum
    // it is raised to it. Zero or negative becomes 1. A maximum of 0 caps at half the screen, so
    // 5000 becomes meta.
    const Caso casi[] = {
        {40, 0, 300, 40}, {500, 0, 300, 300}, {10, 25, 300, 25}, {0, 0, 300, 1},
        {40, 0, 0, 40}, {5000, 0, 0, meta}, {-7, -3, 300, 1},
    };
    // Without sliding, UpdateBar applies the height at once.
    bar->setSlideEffect(false);
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.dimensione);
        bar->setHorzDockSize(c.dimensione);
        bar->setMinHorzDockSize(c.minimo);
        bar->setMaxHorzDockSize(c.massimo);
        bar->UpdateBar();
        EXPECT_EQ(bar->height(), c.attesa);
        // Whatever the height, the bottom stays on the screen's bottom.
        EXPECT_EQ(bar->geometry().bottom(), schermo().bottom());
    }
}

// --- Buttons and pop-ups ----------------------------------------------------------------

TEST_F(Barra, ThirteenButtonsWithPlacesTooltipsAndPictures)
{
    creaArchivio();
    apri();
    struct Atteso {
        const char *nome;
        int x, y;
        const char *suggerimento;
        int immagini;
        const char *menu;
    };
    // Thirteen buttons of 60 by 36. Each entry gives the expected position, tooltip and picture
    // count, and the name of its pop-up, null for the five buttons that act directly.
    const Atteso attesi[] = {
        {"BtnProperties", 1, 1, "Proprietà della barra", 1, nullptr},
        {"btArchivi", 62, 1, "Gestione tabelle", 1, "PopArchivi"},
        {"btCassa", 123, 1, "Sportello Cassa", 1, "PopCassa"},
        {"btQuadratura", 182, 1, "Quadratura", 1, nullptr},
        {"btChiusura", 243, 1, "Chiusura", 1, nullptr},
        {"btStampeObbligatorie", 305, 1, "Stampe Obbligatorie", 3, "PopStampeObbligatorie"},
        {"BtStampeControllo", 366, 3, "Stampe di Controllo", 3, "PopStampeControllo"},
        {"VelColorBtn7", 426, 3, "Stampe Assegni", 3, nullptr},
        {"btStampeStoriche", 487, 1, "Stampe da storico", 3, "PopSTampeStoriche"},
        {"btSos", 550, 1, "Soccorso", 1, "PopSos"},
        {"btSistema", 609, 1, "Sistema", 1, "PopSistema"},
        {"btUtilita", 669, 1, "Utilità", 1, "PopUtilita"},
        {"VelColorBtn1", 730, 1, "Uscita", 3, nullptr},
    };
    EXPECT_EQ(bar->findChildren<TVelColorBtn *>().size(), 13);
    for (const Atteso &a : attesi) {
        SCOPED_TRACE(a.nome);
        TVelColorBtn *b = pulsante(a.nome);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->geometry(), QRect(a.x, a.y, 60, 36));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(a.suggerimento));
        // The buttons show pictures only, with no caption.
        EXPECT_TRUE(b->Caption().isEmpty());
        EXPECT_EQ(b->Color(), QColor(0, 0, 128));
        EXPECT_EQ(b->Style(), ColorButtonBase::bsGradient);
        EXPECT_EQ(b->Options(), ColorButtonBase::boShowMouseFocus | ColorButtonBase::boDitherPattern
                                    | ColorButtonBase::boAutoBlackWhiteText);
        EXPECT_FALSE(b->Glyph().isNull());
        EXPECT_EQ(b->NumGlyphs(), a.immagini);
        EXPECT_EQ(b->PopUpMenu(), a.menu ? menu(a.menu) : nullptr);
    }
    // Menus open by a click of their buttons only, never by the right button.
    QTest::mouseClick(pulsante("btCassa"), Qt::RightButton, {}, QPoint(30, 18));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(Barra, PopUpsHoldTheCataloguesBarCaptionsInOrder)
{
    creaArchivio();
    apri();
    const std::pair<const char *, int> menus[] = {
        {"PopArchivi", moravista::GruppoTabelle}, {"PopCassa", moravista::GruppoSportello},
        {"PopStampeObbligatorie", moravista::GruppoStampeObbligatorie},
        {"PopStampeControllo", moravista::GruppoStampeControllo},
        {"PopSTampeStoriche", moravista::GruppoStampeStoriche}, {"PopSos", moravista::GruppoSoccorso},
        {"PopSistema", moravista::GruppoSistema}, {"PopUtilita", moravista::GruppoUtilita},
    };
    for (const auto &[nome, numero] : menus) {
        SCOPED_TRACE(nome);
        QStringList attese, coge;
        // Expected captions come from the catalogue: plain entries in order, then, if the group
        // has ledger entries, one MORAVISTA/COGE entry whose sub-menu holds them.
        for (const moravista::Voce &v : moravista::GruppoNumero(numero)->voci)
            (v.coge ? coge : attese) << v.barra;
        if (!coge.isEmpty())
            attese << QStringLiteral("MORAVISTA/COGE");
        EXPECT_EQ(didascalie(menu(nome)), attese);
        if (!coge.isEmpty()) {
            QAction *sotto = menu(nome)->actions().last();
            EXPECT_EQ(sotto->objectName(), QStringLiteral("MORAVISTACOGE1"));
            ASSERT_TRUE(sotto->menu());
            EXPECT_EQ(didascalie(sotto->menu()), coge);
        }
    }
    // The first and last captions are checked verbatim against the catalogue's text.
    EXPECT_EQ(didascalie(menu("PopSTampeStoriche")).first(), QStringLiteral("Contollo quadratura"));
    EXPECT_EQ(didascalie(menu("PopCassa")).last(), QStringLiteral("Rilevo-Storno Registrazioone"));
}

TEST_F(Barra, AtTheBottomShortMenusArePaddedToFourBlankEntriesOnce)
{
    creaArchivio();
    apri();
    struct Caso {
        const char *pulsante;
        const char *menu;
        QStringList voci;
        QStringList nomiVuote;
    };
    const QString v = QStringLiteral(" ");
    // A menu with fewer than four entries gets blank single-space entries up to four. They are
    // named a1, a2 and so on, in the order they are added across menus.
    const Caso casi[] = {
        {"btSos", "PopSos", {QStringLiteral("Rigenerazione indici"), QStringLiteral("Riparazione tabelle"), v, v},
         {QStringLiteral("a1"), QStringLiteral("a2")}},
        {"btSistema", "PopSistema",
         {QStringLiteral("Ultimo aggiornamento"), QStringLiteral("Modo visualizzazione menu"), v, v},
         {QStringLiteral("a3"), QStringLiteral("a4")}},
        {"BtStampeControllo", "PopStampeControllo",
         {QStringLiteral("Colonne"), QStringLiteral("Banche - Cassetto"), QStringLiteral("Verifica Squadrature"), v},
         {QStringLiteral("a5")}},
        {"btStampeObbligatorie", "PopStampeObbligatorie",
         {QStringLiteral("Mastrino di Cassa"), QStringLiteral("Colonna Agenzia"),
          QStringLiteral("Rendiconti di Sportello"), QStringLiteral("Banche")}, {}},
    };
    // Two rounds: the second opening adds nothing, so the count stays at 5 (two on PopSos, two on
    // PopSistema, one on PopStampeControllo).
    for (int volta = 0; volta < 2; ++volta) {
        for (const Caso &c : casi) {
            SCOPED_TRACE(c.pulsante);
            QMenu *aperto = premi(c.pulsante);
            EXPECT_EQ(aperto, menu(c.menu));
            chiudi(aperto);
            EXPECT_EQ(didascalie(menu(c.menu)), c.voci);
            EXPECT_EQ(nomi(menu(c.menu)).mid(c.voci.size() - c.nomiVuote.size()), c.nomiVuote);
        }
    }
    EXPECT_EQ(bar->BlankItemCount, 5);
    // PopCassa, with seven entries, is never padded.
    EXPECT_EQ(menu("PopCassa")->actions().size(), 7);
    chiudi(premi("btCassa"));
    EXPECT_EQ(menu("PopCassa")->actions().size(), 7);
}

TEST_F(Barra, AtTheTopTheBlankEntriesGoAndBackAtTheBottomNewOnesFollowTheCount)
{
    creaArchivio();
    apri();
    chiudi(premi("btSos"));
    chiudi(premi("BtStampeControllo"));
    // Two blanks on PopSos and one on PopStampeControllo.
    ASSERT_EQ(bar->BlankItemCount, 3);
    sposta(TAppBar::abeTop);
    chiudi(premi("btSos"));
    // At the top, opening PopSos strips its blanks, and action a1 is gone from the bar altogether.
    EXPECT_EQ(didascalie(menu("PopSos")),
              (QStringList{QStringLiteral("Rigenerazione indici"), QStringLiteral("Riparazione tabelle")}));
    // Only the menu opened loses its blanks.
    EXPECT_EQ(menu("PopStampeControllo")->actions().size(), 4);
    EXPECT_EQ(bar->findChildren<QAction *>(QStringLiteral("a1")).size(), 0);
    sposta(TAppBar::abeBottom);
    chiudi(premi("btSos"));
    // Back at the bottom, PopSos is padded again with fresh names a4 and a5, continuing the count
    // from 3 to 5.
    EXPECT_EQ(nomi(menu("PopSos")).mid(2), (QStringList{QStringLiteral("a4"), QStringLiteral("a5")}));
    EXPECT_EQ(bar->BlankItemCount, 5);
}

TEST_F(Barra, MenusOpenFromTheButtonsEdgeOnEitherHalfAndAboveOrBelowTheBar)
{
    creaArchivio();
    // The historical archive lets btStampeStoriche open its menu here.
    testsupport::createHistoricalArchive(testsupport::sqliteBackend());
    apri();
    // The expected positions assume an 800-pixel-wide screen: the first four group buttons lie
    // left of x 400, the last four right of it.
    ASSERT_EQ(schermo().width() / 2, 400);
    const char *sinistra[] = {"btArchivi", "btCassa", "btStampeObbligatorie", "BtStampeControllo"};
    const char *destra[] = {"btStampeStoriche", "btSos", "btSistema", "btUtilita"};
    for (TAppBar::TAppBarEdge lato : {TAppBar::abeBottom, TAppBar::abeTop}) {
        sposta(lato);
        for (bool aDestra : {false, true}) {
            for (const char *nome : aDestra ? destra : sinistra) {
                SCOPED_TRACE(std::string(nome) + (lato == TAppBar::abeTop ? " top" : " bottom"));
                TVelColorBtn *b = pulsante(nome);
                QMenu *m = premi(nome);
                ASSERT_TRUE(m);
                EXPECT_EQ(m, b->PopUpMenu());
                const QRect g = m->geometry();
                // Menus from left-half buttons share the button's left edge; those from right-half
                // buttons share its right edge.
                if (aDestra)
                    EXPECT_EQ(g.right() + 1, b->x() + b->width());
                else
                    EXPECT_EQ(g.left(), b->x());
                // Docked at the bottom, the menu ends right above the bar; docked at the top, it
                // starts right below.
                if (lato == TAppBar::abeBottom)
                    EXPECT_EQ(g.bottom() + 1, bar->y());
                else
                    EXPECT_EQ(g.top(), bar->y() + bar->height());
                chiudi(m);
            }
        }
    }
}

TEST_F(Barra, TheLedgerSubMenuFollowsTheSwitchAtEachOpening)
{
    // NO in the ledger switch hides the COGE entry.
    creaArchivio(QStringLiteral("NO"));
    apri();
    QAction *coge = trova<QAction>(*bar, QStringLiteral("MORAVISTACOGE1"));
    // Checked at activation already.
    EXPECT_FALSE(coge->isVisible());
    QMenu *m = premi("btArchivi");
    ASSERT_TRUE(m);
    EXPECT_FALSE(coge->isVisible());
    // While hidden, the entry takes no room in the open menu.
    EXPECT_TRUE(m->actionGeometry(coge).isEmpty());
    chiudi(m);

    // Changed without reactivating the bar: the next opening reads the switch again.
    impostaFlagCoge(QStringLiteral("SI"));
    m = premi("btArchivi");
    EXPECT_TRUE(coge->isVisible());
    EXPECT_FALSE(m->actionGeometry(coge).isEmpty());
    chiudi(m);

    // With the switch empty, the entry is shown.
    impostaFlagCoge(QString());
    chiudi(premi("btArchivi"));
    EXPECT_TRUE(coge->isVisible());
}

TEST_F(Barra, ActivationRepeatsTheLedgerCheck)
{
    creaArchivio(QStringLiteral("SI"));
    apri();
    QAction *coge = trova<QAction>(*bar, QStringLiteral("MORAVISTACOGE1"));
    EXPECT_TRUE(coge->isVisible());
    impostaFlagCoge(QStringLiteral("NO"));
    // Reactivation alone, with no menu opened, rereads the switch.
    riattiva(bar.get());
    EXPECT_FALSE(coge->isVisible());
}

TEST_F(Barra, WithoutTheAgencyTableTheTablesMenuStaysClosedAndTheErrorIsSaidOnce)
{
    // A fresh engine without the archive, so the agency table is missing.
    testsupport::freshEngine();
    ScriptedResponder r;
    apri();
    // The start's check, reported once however often the bar is activated again.
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().icon, QMessageBox::Critical);
    riattiva(bar.get());
    EXPECT_EQ(r.requests().size(), 1u);
    // The button checks and reports each time; the menu stays closed; the others open.
    EXPECT_EQ(premi("btArchivi"), nullptr);
    EXPECT_EQ(r.requests().size(), 2u);
    // The failed check leaves the COGE entry visible.
    EXPECT_TRUE(trova<QAction>(*bar, QStringLiteral("MORAVISTACOGE1"))->isVisible());
    QMenu *cassa = premi("btCassa");
    EXPECT_EQ(cassa, menu("PopCassa"));
    chiudi(cassa);
}

TEST_F(Barra, TheHistoricalGroupOpensOnceTheArchiveExists)
{
    creaArchivio();
    apri();
    {
        ScriptedResponder r;
        // Without a historical archive the menu stays closed with one message. It gains no blank
        // entries and keeps four actions.
        EXPECT_EQ(premi("btStampeStoriche"), nullptr);
        ASSERT_EQ(r.requests().size(), 1u);
        EXPECT_EQ(r.last().text, QStringLiteral("Non è stata ancora fatta nessuna storicizzazione!"));
        EXPECT_EQ(menu("PopSTampeStoriche")->actions().size(), 4);
    }
    testsupport::createHistoricalArchive(testsupport::sqliteBackend());
    ScriptedResponder r;
    QMenu *m = premi("btStampeStoriche");
    EXPECT_TRUE(r.empty());
    ASSERT_EQ(m, menu("PopSTampeStoriche"));
    scegli(m, QStringLiteral("Mastrino"));
    // Mastrino starts CashBookPrint with the menu's folder followed by S.
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("CashBookPrint")),
              (QStringList{cartellaMenu(), QStringLiteral("S")}));
}

// --- What the entries and buttons do ----------------------------------------------------

TEST_F(Barra, EntriesAndDirectButtonsStartTheirProgramsAndTheBarStaysDocked)
{
    creaArchivio();
    apri();
    // Each entry or direct button starts its program with the menu's folder as first argument.
    // Some add a letter, such as R for Ripristino dati.
    scegli(premi("btCassa"), QStringLiteral("Rilevo-Storno Registrazioone"));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("Rilevo")), QStringList{cartellaMenu()});
    scegli(premi("btUtilita"), QStringLiteral("Ripristino dati"));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("DataSaver")),
              (QStringList{cartellaMenu(), QStringLiteral("R")}));
    clicca(pulsante("btQuadratura"));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("BalanceCheck")), QStringList{cartellaMenu()});
    clicca(pulsante("btChiusura"));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("DayClose")), QStringList{cartellaMenu()});
    clicca(pulsante("VelColorBtn7"));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("ChequeListPrint")), QStringList{cartellaMenu()});
    // No pop-up is left open, and the bar stays visible at the bottom.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), sotto());
}

TEST_F(Barra, TheServicesOfTheSystemAndUtilitiesMenus)
{
    creaArchivio();
    apri();
    ScriptedResponder r;
    scegli(premi("btSistema"), QStringLiteral("Ultimo aggiornamento"));
    ASSERT_EQ(r.requests().size(), 1u);
    // With no update recorded in the registry, the message's version and dates are empty, which
    // leaves the doubled blanks.
    EXPECT_EQ(r.last().text, QStringLiteral("Aggiornamento versione  del  eseguito il ."));

    QString supporto;
    r.onForm([&](QDialog &d) { supporto = d.windowTitle(); });
    scegli(premi("btUtilita"), QStringLiteral("Supporto tecnico"));
    EXPECT_EQ(supporto, QStringLiteral("Supporto Tecnico"));

    // The mode dialog: the window menu chosen from the bar ends the program for a restart.
    std::vector<int> uscite;
    // Exits are collected instead of ending the test process.
    platform::Application::setExitFunction([&](int code) { uscite.push_back(code); });
    r.onForm([](QDialog &d) {
        // The radio button is clicked near its indicator at (6, 8), then OK.
        QTest::mouseClick(d.findChild<QRadioButton *>(QStringLiteral("rbmenu")), Qt::LeftButton, {}, QPoint(6, 8));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    scegli(premi("btSistema"), QStringLiteral("Modo visualizzazione menu"));
    EXPECT_EQ(r.last().text, QStringLiteral("Riaprire il programma per rendere effettive le modifiche!"));
    // One exit with code 0, and two forms shown in all: the support form and the mode dialog.
    EXPECT_EQ(uscite, std::vector<int>{0});
    EXPECT_EQ(r.formsShown(), 2);
}

TEST_F(Barra, UscitaClosesTheBar)
{
    creaArchivio();
    apri();
    // VelColorBtn1, the Uscita button, hides the bar.
    clicca(pulsante("VelColorBtn1"));
    EXPECT_FALSE(bar->isVisible());
}

// --- The properties dialog --------------------------------------------------------------

class Proprieta : public Barra {
protected:
    // Opens the dialog from its button; `scelta` acts on it as the user would.
    void apriDialogo(const std::function<void(QDialog &)> &scelta)
    {
        // Records the dialog's name, title, size and its edge and on-top controls as they were
        // when it opened, before the choice acts on them, then its result afterwards.
        responder.onForm([scelta, this](QDialog &d) {
            nome = d.objectName();
            titolo = d.windowTitle();
            dimensione = d.size();
            sopraScelto = d.findChild<QRadioButton *>(QStringLiteral("optEdgeTop"))->isChecked();
            sottoScelto = d.findChild<QRadioButton *>(QStringLiteral("optEdgeBottom"))->isChecked();
            primoPiano = d.findChild<QCheckBox *>(QStringLiteral("chkAlwaysOnTop"))->isChecked();
            scelta(d);
            esito = d.result();
        });
        clicca(pulsante("BtnProperties"));
        // The dialog is handled during the click; the wait lets any slide it caused finish.
        fermo();
    }
    static void clic(QDialog &d, const char *nome)
    {
        QWidget *w = d.findChild<QWidget *>(QString::fromLatin1(nome));
        ASSERT_TRUE(w);
        // Push buttons are clicked at their centre; radio and check boxes at (6, 8), over their
        // indicator.
        QTest::mouseClick(w, Qt::LeftButton, {}, qobject_cast<QPushButton *>(w) ? w->rect().center() : QPoint(6, 8));
    }

    ScriptedResponder responder;
    QString nome, titolo;
    QSize dimensione;
    bool sopraScelto = false, sottoScelto = false, primoPiano = false;
    // Stays at -1 until a dialog has run.
    int esito = -1;
};

TEST_F(Proprieta, ApplyingTopAndAlwaysOnTopMovesTheBarAndSavesItForTheNextStart)
{
    creaArchivio();
    apri();
    apriDialogo([](QDialog &d) {
        clic(d, "optEdgeTop");
        clic(d, "chkAlwaysOnTop");
        clic(d, "btnApply");
    });
    EXPECT_EQ(nome, QStringLiteral("PropDlg"));
    EXPECT_EQ(titolo, QStringLiteral(" "));
    EXPECT_EQ(dimensione, QSize(369, 206));
    // The dialog opened showing the bar's state: bottom chosen, not on top.
    EXPECT_TRUE(sottoScelto);
    EXPECT_FALSE(sopraScelto);
    EXPECT_FALSE(primoPiano);
    // Applica leaves result 1.
    EXPECT_EQ(esito, 1);
    EXPECT_TRUE(responder.empty());

    EXPECT_EQ(bar->Edge(), TAppBar::abeTop);
    EXPECT_TRUE(bar->AlwaysOnTop());
    EXPECT_EQ(bar->geometry(), sopra());
    // Applied settings are saved at once: byte 4 becomes top and byte 7 always on top, with the
    // rest unchanged.
    QByteArray atteso = kRecordPredefinito;
    atteso[4] = 1;
    atteso[7] = 1;
    EXPECT_EQ(recordSalvato(), std::optional<QByteArray>(atteso));

    // The dialog shows what the bar has now.
    apriDialogo([](QDialog &d) { clic(d, "btnCancel"); });
    EXPECT_TRUE(sopraScelto);
    EXPECT_FALSE(sottoScelto);
    EXPECT_TRUE(primoPiano);

    // The next start docks at the top.
    bar.reset();
    apri();
    EXPECT_EQ(bar->geometry(), sopra());
    EXPECT_TRUE(bar->AlwaysOnTop());
}

TEST_F(Proprieta, AnnullaChangesNothingAndWritesNothing)
{
    creaArchivio();
    apri();
    // Stored by another hand meanwhile: a rewrite would put 550 back.
    QByteArray altro = kRecordPredefinito;
    // 0x27 in place of 0x26 makes the slide time 551.
    altro[12] = 0x27;
    salvaRecord(altro);
    apriDialogo([](QDialog &d) {
        clic(d, "optEdgeTop");
        clic(d, "chkAlwaysOnTop");
        clic(d, "btnCancel");
    });
    // Annulla leaves result 2, and none of the clicked choices reach the bar or the registry.
    EXPECT_EQ(esito, 2);
    EXPECT_EQ(bar->Edge(), TAppBar::abeBottom);
    EXPECT_FALSE(bar->AlwaysOnTop());
    EXPECT_EQ(bar->geometry(), sotto());
    EXPECT_EQ(recordSalvato(), std::optional<QByteArray>(altro));
}

TEST_F(Proprieta, TheDialogsControlsAndTheApplyButtonFocused)
{
    creaArchivio();
    apri();
    apriDialogo([](QDialog &d) {
        struct Atteso {
            const char *nome;
            QRect posto;
            const char *testo;
        };
        // Geometry and text of each control in dialog coordinates. The group box is checked by its
        // title and the others by their text; ampersands mark mnemonics.
        const Atteso attesi[] = {
            {"grpMainWnd", QRect(10, 18, 143, 105), "Posizione barra sul desktop"},
            {"optEdgeTop", QRect(13, 28, 121, 17), "&Superiore"},
            {"optEdgeBottom", QRect(13, 66, 121, 17), "Inferiore"},
            {"chkAlwaysOnTop", QRect(183, 25, 144, 17), "Sempre in &primo piano"},
            {"btnApply", QRect(210, 3, 75, 25), "&Applica"},
            {"btnCancel", QRect(289, 3, 75, 25), "A&nnulla"},
        };
        for (const Atteso &a : attesi) {
            SCOPED_TRACE(a.nome);
            QWidget *w = d.findChild<QWidget *>(QString::fromLatin1(a.nome));
            ASSERT_TRUE(w);
            EXPECT_EQ(w->geometry(), a.posto);
            EXPECT_EQ(w->property(qobject_cast<QGroupBox *>(w) ? "title" : "text").toString(),
                      QString::fromUtf8(a.testo));
        }
        auto *pagine = d.findChild<QTabWidget *>(QStringLiteral("pgcMain"));
        ASSERT_TRUE(pagine);
        EXPECT_EQ(pagine->count(), 1);
        EXPECT_EQ(pagine->tabText(0), QStringLiteral("Proprietà barra menu"));
        EXPECT_TRUE(d.findChild<QPushButton *>(QStringLiteral("btnApply"))->isDefault());
        // Shown, the apply button has the focus and Escape cancels.
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(d.focusWidget(), d.findChild<QPushButton *>(QStringLiteral("btnApply")));
        // Escape gives the same result as Annulla.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(esito, 2);
    EXPECT_EQ(bar->Edge(), TAppBar::abeBottom);
}

// --- Dragging, sliding, hiding ----------------------------------------------------------

TEST_F(Barra, DraggedByItsEmptyAreaToTheOtherHalfItDocksThereWithoutSaving)
{
    creaArchivio();
    apri();
    bar->setSlideEffect(false);
    // Five pixels from the right end and 20 down: inside the bar, yet over no button.
    const QPoint vuoto(schermo().width() - 5, 20);
    ASSERT_FALSE(bar->childAt(vuoto));
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, vuoto);
    // Dragging into the top half docks at the top while the button is still down.
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(QPoint(vuoto.x(), 100)));
    EXPECT_EQ(bar->Edge(), TAppBar::abeTop);
    EXPECT_EQ(bar->geometry(), sopra());
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(QPoint(vuoto.x(), schermo().height() - 100)));
    EXPECT_EQ(bar->Edge(), TAppBar::abeBottom);
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(QPoint(vuoto.x(), 50)));
    // Released in the top half, the bar stays docked at the top, yet the record keeps the default
    // bottom edge.
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, bar->mapFromGlobal(QPoint(vuoto.x(), 50)));
    EXPECT_EQ(bar->geometry(), sopra());
    EXPECT_EQ(recordSalvato(), std::optional<QByteArray>(kRecordPredefinito));
    // Released, moving the mouse moves nothing.
    QTest::mouseMove(bar.get(), QPoint(vuoto.x(), 30));
    EXPECT_EQ(bar->Edge(), TAppBar::abeTop);
}

TEST_F(Barra, WithResizingStepsTheInnerEdgeSetsTheHeightInStepsWithinTheLimits)
{
    creaArchivio();
    apri();
    // The bar's own settings allow no resizing: the inner edge is like the rest.
    EXPECT_EQ(bar->HorzSizeInc(), 0);
    bar->setSlideEffect(false);
    bar->setHorzSizeInc(16);
    bar->setMaxHorzDockSize(100);
    // Pressed at y 1, on the inner edge of a bottom-docked bar.
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(schermo().width() - 5, 1));
    // 70 pixels from the bottom at a step of 16 gives 64, four steps.
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(QPoint(schermo().width() - 5, schermo().height() - 70)));
    EXPECT_EQ(bar->height(), 64);
    EXPECT_EQ(bar->geometry().bottom(), schermo().bottom());
    // 300 pixels is over the maximum, so the height stops at 100, even though 100 is no multiple
    // of 16.
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(QPoint(schermo().width() - 5, schermo().height() - 300)));
    EXPECT_EQ(bar->height(), 100);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(schermo().width() - 5, 1));
    // The release keeps the last height as the dock size.
    EXPECT_EQ(bar->HorzDockSize(), 100);
    EXPECT_EQ(bar->Edge(), TAppBar::abeBottom);
}

TEST_F(Barra, DockingMovesSlideForTheSlideTime)
{
    creaArchivio();
    apri();
    ASSERT_EQ(bar->SlideTime(), 550);
    // Right after the call the bar is still moving and not yet at the top; the slide lasts its 550
    // ms.
    bar->setEdge(TAppBar::abeTop);
    EXPECT_TRUE(bar->isSliding());
    EXPECT_NE(bar->geometry(), sopra());
    fermo();
    EXPECT_EQ(bar->geometry(), sopra());
    // Without the effect the bar is there at once.
    bar->setSlideEffect(false);
    bar->setEdge(TAppBar::abeBottom);
    EXPECT_FALSE(bar->isSliding());
    EXPECT_EQ(bar->geometry(), sotto());
}

TEST_F(Barra, AnAutoHiddenBarLeavesItsEdgeAndComesBackUnderTheMouse)
{
    creaArchivio();
    apri();
    bar->setSlideEffect(false);
    // The cursor is placed away from the bar so the bar may hide.
    QCursor::setPos(schermo().center());
    bar->setAutoHide(true);
    bar->UpdateBar();
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->isHiddenAway(); }, 3000));
    // Hidden, it keeps a two-pixel strip on screen: 38 of its 40 pixels have moved past the
    // bottom.
    EXPECT_EQ(bar->geometry(), sotto().translated(0, 38));
    // The cursor on the screen's bottom row brings the bar back.
    QCursor::setPos(QPoint(schermo().width() - 5, schermo().height() - 1));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !bar->isHiddenAway(); }, 3000));
    EXPECT_EQ(bar->geometry(), sotto());
    // An open menu keeps it in view.
    QMenu *m = premi("btCassa");
    ASSERT_TRUE(m);
    QCursor::setPos(schermo().center());
    // A wait longer than the 550 ms slide time; the open menu keeps the bar showing.
    QTest::qWait(600);
    EXPECT_FALSE(bar->isHiddenAway());
    chiudi(m);
    // Once the menu closes, the bar hides again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->isHiddenAway(); }, 3000));
    // Docked at the top it hides upwards.
    sposta(TAppBar::abeTop);
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->isHiddenAway(); }, 3000));
    // At the top it moves up by 38, leaving two pixels at the top edge.
    EXPECT_EQ(bar->geometry(), sopra().translated(0, -38));
}

} // namespace
