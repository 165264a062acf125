/*
 * The main menu window: a stretched background picture carries twelve picture buttons, each tied
 * by its caption to a catalogue group. Most buttons open that group's panel of entry buttons,
 * centred over the window; the others close the window or run the group's only entry at once.
 * Panels are built once, hidden, and found by group number through pannello(); at most one is
 * shown, since ShowSelectedPanel hides all before centring the chosen one. Arrows, Tab, Home, End,
 * Escape and entry letters move the focus round the buttons or round the open panel's entries.
 * Each window activation, and each click on the tables button, repeats the ledger check, which
 * shows or hides the ledger sub-panel and resizes the tables panel to match.
 */
#include "UFrmMenuGenerale.h"
#include "JpegPicture.h"
#include "Pannello.h"
#include "Stile.h"
#include "Azioni.h"
#include "Utilita.h"

#include "shared/AliasEd.h"
#include "shared/NordaLib.h"
#include "shared/controls/ColorBtns.h"
#include "shared/controls/VelColorBtns.h"
#include "shared/controls/VelVersCpt.h"

#include "platform/Application.h"
#include "platform/WindowFrame.h"

#include "store/Table.h"
#include "store/agency/Fields.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

using moravista::Azione;
using moravista::Gruppo;
using moravista::Pannello;
using moravista::Voce;
using store::agency::kIntestazioneAgenzia;

namespace {

// Every group panel is this wide; controllaCoge switches the tables panel between the two heights,
// the taller one leaving room for the ledger sub-panel of kAltezzaCoge pixels.
const int kLarghezzaPannello = 185;
const int kAltezzaArchiviConCoge = 387;
const int kAltezzaArchiviSenzaCoge = 260;
const int kAltezzaCoge = 129;
const QColor kColorePannello(0x2E, 0x6D, 0x9C);
const QColor kGrigio(0x80, 0x80, 0x80);

// A window button: object name, top-left corner (every button is made 99 by 63), caption, and the
// file part of its hover picture ":/artwork/attiva_<immagine>.png".
struct PulsanteFinestra {
    const char *nome;
    int x, y;
    const char *didascalia; // as in the catalogue
    const char *immagine;   // its own picture while the mouse is over it
};

// The caption is the only link to a group: one that matches no catalogue group trips the assertion
// in creaPulsanti, leaving a button with Tag 0 and no click handler.
const PulsanteFinestra kPulsanti[] = {
    {"btArchivi", 347, 18, "&Gestione Tabelle", "tabelle"},
    {"btUtilita", 204, 58, "U&tilità", "utilita"},
    {"btSportello", 490, 58, "Sportello &Cassa", "sportello"},
    {"btSistema", 144, 146, "&Sistema", "sistema"},
    {"btQuadratura", 556, 146, "&Quadratura", "quadratura"},
    {"BtSos", 114, 244, "Soccors&o", "soccorso"},
    {"btchiusura", 580, 242, "C&hiusura", "chiusura"},
    {"btStampeStoriche", 144, 336, "Stam&pe Storico", "storico"},
    {"btStampeObbligatorie", 556, 336, "Stampe &Obbligat.", "obbligatorie"},
    {"btStampaAssegni", 212, 434, "Stampe &Assegni", "assegni"},
    {"btStampeControllo", 498, 432, "Stampe Contro&llo", "controllo"},
    {"BtUscita", 349, 468, "&Uscita", "uscita"},
};

struct PannelloGruppo {
    int numero;
    const char *nome;
    int altezza;
};

// pannello() finds a panel at position numero - 1 of m_pannelli, which creaPannelli fills in this
// order, so these rows must stay sorted by group number, starting at 1 with no gaps.
const PannelloGruppo kPannelli[] = {
    {moravista::GruppoTabelle, "pnArchivi", kAltezzaArchiviConCoge},
    {moravista::GruppoSportello, "PnSportello", 261},
    {moravista::GruppoSistema, "PnSistema", 107},
    {moravista::GruppoUtilita, "pnUtilita", 331},
    {moravista::GruppoStampeObbligatorie, "pnStampeObbligatorie", 167},
    {moravista::GruppoSoccorso, "PnSos", 107},
    {moravista::GruppoStampeControllo, "pnstampecontrollo", 135},
    {moravista::GruppoStampeStoriche, "pnStorici", 167},
};

// Linear search; returns the first group whose window-button caption equals the text exactly,
// mnemonic ampersand included, or null when none does.
const Gruppo *gruppoDelPulsante(const QString &didascalia)
{
    for (const Gruppo &g : moravista::Catalogo())
        if (g.pulsanteFinestra == didascalia)
            return &g;
    return nullptr;
}

QPixmap immagine(const QString &nome)
{
    // A name missing from the resources gives a null pixmap, and the label then shows nothing.
    return QPixmap(QStringLiteral(":/artwork/") + nome);
}

// The letters that choose a group's entries from the keyboard, in the catalogue's order.
QList<int> lettereGruppo(const Gruppo &g)
{
    // creaPannello and creaPannelli index the result by the entry's position in the whole group,
    // so it has to hold one value per entry, ledger entries included.
    QStringList didascalie;
    for (const Voce &v : g.voci)
        didascalie << v.finestra;
    return moravista::LettereVoci(didascalie);
}

// The focus moved by the keyboard: shown as such.
Qt::FocusReason dallaTastiera(bool tastiera)
{
    return tastiera ? Qt::ShortcutFocusReason : Qt::OtherFocusReason;
}

} // namespace

TFrmMenuGenerale::TFrmMenuGenerale(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMenuGenerale"));
    setWindowTitle(QStringLiteral("MoraVISTA - Menu Generale"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    moravista::coloreSfondo(this, moravista::kNavy);
    setFont(moravista::msSansSerif(11));
    setMouseTracking(true);

    // Created first, so every later sibling is stacked above the background.
    Sfondo = new moravista::JpegPicture(this);
    Sfondo->setObjectName(QStringLiteral("Sfondo"));
    Sfondo->setStretch(true);
    {
        // When the picture cannot be opened the background stays empty and only the navy colour
        // shows.
        QFile foto(QStringLiteral(":/artwork/sfondo.jpg"));
        if (foto.open(QIODevice::ReadOnly))
            Sfondo->loadFromData(foto.readAll());
    }
    // The picture covers the window, so its clicks and moves stand in for the window's own: a
    // click closes any open panel and a move may hide the help picture.
    connect(Sfondo, &moravista::JpegPicture::clicked, this, &TFrmMenuGenerale::HideAllPanels);
    connect(Sfondo, &moravista::JpegPicture::mouseMoved, this, &TFrmMenuGenerale::regolaAiuto);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(196, 216, 395, 122);
    Image2->setScaledContents(true);
    Image2->setPixmap(immagine(QStringLiteral("centrale.png")));
    // eventFilter turns a left click on the central picture into closing the panels.
    Image2->installEventFilter(this);

    Label1 = new QLabel(QStringLiteral("HELP"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(734, 510, 33, 13);
    Label1->setFont(moravista::msSansSerif(11, true));
    moravista::coloreSfondo(Label1, moravista::kNavy);
    moravista::coloreTesto(Label1, moravista::kGiallo);
    Label1->setMouseTracking(true);
    // Through eventFilter, a mouse move over the label brings up the help picture above it.
    Label1->installEventFilter(this);

    ImgHelp = new QLabel(this);
    ImgHelp->setObjectName(QStringLiteral("ImgHelp"));
    ImgHelp->setGeometry(718, 472, 64, 64);
    ImgHelp->setScaledContents(true);
    ImgHelp->setPixmap(immagine(QStringLiteral("aiuto.png")));
    ImgHelp->setCursor(Qt::PointingHandCursor);
    // Hidden until the pointer reaches Label1; regolaAiuto hides it again.
    ImgHelp->hide();
    ImgHelp->installEventFilter(this);

    creaPulsanti();
    creaPannelli();

    Lalias = new TAliasEditor(this);
    Lalias->setObjectName(QStringLiteral("Lalias"));
    // The agency header table, read by CogeAttivo at every ledger check.
    age = std::make_unique<store::Table>();
    age->setObjectName(QStringLiteral("age"));
    age->setDatabaseName(QStringLiteral("Lombrivo"));
    age->setTableName(kIntestazioneAgenzia + QStringLiteral(".DB"));
    ff = new moravista::TFormat(this);
    ff->setObjectName(QStringLiteral("ff"));
    // The version goes behind the designed caption, which the component keeps.
    fv = new TVelVersionCaptionForm(this);
    fv->setObjectName(QStringLiteral("fv"));
    fv->setVersionResource(TVelVersionCaptionForm::vrFileVersion);
    fv->setVersionResourceKey(QStringLiteral("FileVersion"));
    fv->setInfoPrefix(QStringLiteral("Vers."));
    fv->setShowInfoPrefix(true);
    fv->setLangCharset(QStringLiteral("-1"));
    fv->setShowParentheses(true);

    // F1 opens the menu's page.
    platform::Application::setDefaultHelpContext(1);
    // Last, because it sizes and places the window once all children exist.
    FormCreate();
}

TFrmMenuGenerale::~TFrmMenuGenerale() = default;

void TFrmMenuGenerale::FormCreate()
{
    // The designed size is the window's with its frame, which the window manager says.
    m_cornice = platform::WindowFrame::extents(this);
    move(0, 0);
    // The client size is the outer size less the frame: with frames of 8 pixels on left and right,
    // the client width is kLarghezza - 16.
    resize(kLarghezza - m_cornice.left() - m_cornice.right(), kAltezza - m_cornice.top() - m_cornice.bottom());
    // Update information is recorded at start only when the update file is present.
    if (QFile::exists(moravista::FileAggiornamento()))
        moravista::RecordUpdateInfo();
}

void TFrmMenuGenerale::creaPulsanti()
{
    // One glyph is both normal and inactive image of every button; only the active picture differs
    // per button.
    const QImage glifo(QStringLiteral(":/artwork/glifo.png"));
    for (const PulsanteFinestra &p : kPulsanti) {
        auto *b = new TVelColorBtn(this);
        b->setObjectName(QString::fromLatin1(p.nome));
        b->setGeometry(p.x, p.y, 99, 63);
        b->setColor(moravista::kNavy);
        b->setStyle(ColorButtonBase::bsGradient);
        b->setLayout(ColorButtonBase::blGlyphTop);
        b->setFont(moravista::arial(11, true));
        b->setOptions(ColorButtonBase::boShowMouseFocus | ColorButtonBase::boDitherPattern
                      | ColorButtonBase::boAutoBlackWhiteText);
        b->setGlyph(glifo);
        b->setImagineInattiva(glifo);
        b->setImagineAttiva(QImage(QStringLiteral(":/artwork/attiva_%1.png").arg(QLatin1String(p.immagine))));
        b->setCaption(QString::fromUtf8(p.didascalia));
        // Tab and the arrows go round the buttons; a click leaves the focus where it is.
        b->setFocusPolicy(Qt::TabFocus);
        const Gruppo *g = gruppoDelPulsante(b->Caption());
        Q_ASSERT(g);
        // Tag carries the group number for pulsanteGruppo and apriGruppo; 0 when no group matched.
        b->setProperty("Tag", g ? g->numero : 0);
        m_pulsanti << b;

        if (!g)
            continue;
        // Groups with a panel: the historic group checks its archive first, utilities and control
        // prints open directly, the rest go through btArchiviClick and its ledger check. Groups
        // without a panel close the window when their first entry is the exit, or else run that
        // entry; the first entry is taken for granted, so such a group must not be empty.
        if (g->apreGruppo()) {
            if (g->controllo == moravista::Controllo::Storico)
                connect(b, &TVelColorBtn::clicked, this, &TFrmMenuGenerale::btStampeStoricheClick);
            else if (g->numero == moravista::GruppoUtilita || g->numero == moravista::GruppoStampeControllo)
                connect(b, &TVelColorBtn::clicked, this, &TFrmMenuGenerale::btApriGruppoClick);
            else
                connect(b, &TVelColorBtn::clicked, this, &TFrmMenuGenerale::btArchiviClick);
        } else if (g->voci.first().azione == Azione::Uscita) {
            connect(b, &TVelColorBtn::clicked, this, &TFrmMenuGenerale::BtUscitaClick);
        } else {
            // A copy of the entry, captured by value, so the click does not depend on the
            // catalogue's storage.
            const Voce voce = g->voci.first();
            connect(b, &TVelColorBtn::clicked, this, [this, voce] {
                HideAllPanels();
                // Panels close before the entry runs; Protetto wraps the call.
                moravista::Protetto([&] { moravista::AvviaVoce(voce); });
            });
        }
    }
}

// Builds a hidden panel of the given height: a title across the inner width, then one entry button
// per non-ledger entry in one column; ledger entries go to pnCoge in creaPannelli.
Pannello *TFrmMenuGenerale::creaPannello(const Gruppo &g, const QString &nome, int altezza)
{
    auto *pn = new Pannello(this);
    pn->setObjectName(nome);
    pn->setSmussi(Pannello::Incassato, Pannello::Rialzato);
    pn->setBordoSingolo(true);
    moravista::coloreSfondo(pn, kColorePannello);
    pn->resize(kLarghezzaPannello, altezza);
    pn->hide();

    auto *titolo = new QLabel(g.titoloPannello, pn);
    titolo->setObjectName(nome + QStringLiteral("Titolo"));
    titolo->setFont(moravista::arial(15, true));
    moravista::coloreTesto(titolo, moravista::kGiallo);
    titolo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QPoint origine = pn->cliente(0, 8);
    titolo->setGeometry(origine.x(), origine.y(), kLarghezzaPannello - 2 * pn->bordo(), 20);

    int riga = 0;
    const QList<int> lettere = lettereGruppo(g);
    for (int i = 0; i < g.voci.size(); ++i) {
        const Voce &v = g.voci.at(i);
        if (v.coge)
            continue;
        // 31 and 32 pixels apart by turns.
        const QPoint at = pn->cliente(10, 38 + (63 * riga) / 2);
        // Example: rows 0 to 3 land at y 38, 69, 101 and 132 in client coordinates; the letter
        // comes from position i, so a skipped ledger entry does not shift the others' letters.
        creaVoce(pn, v, at.x(), at.y(), lettere.at(i));
        ++riga;
    }
    return pn;
}

TColor95Button *TFrmMenuGenerale::creaVoce(QWidget *parent, const Voce &voce, int x, int y, int lettera)
{
    auto *b = new TColor95Button(parent);
    // The new button is already a child here and findChildren searches all descendants, so the
    // first entry of pnArchivi is named pnArchivi_1.
    b->setObjectName(parent->objectName() + QStringLiteral("_") + QString::number(parent->findChildren<TColor95Button *>().size()));
    b->setGeometry(x, y, 161, 25);
    b->setColor(moravista::kNavy);
    b->setStyle(ColorButtonBase::bsGradient);
    b->setOptions(ColorButtonBase::boShowMouseFocus | ColorButtonBase::boDitherPattern
                  | ColorButtonBase::boAutoBlackWhiteText);
    b->setCaption(voce.finestra);
    // Chosen from the keyboard by the arrows, Tab and Enter, or by its letter.
    b->setMnemonicIndex(lettera);
    b->setFocusPolicy(Qt::TabFocus);
    // The entry is copied into the lambda; a click runs it through eseguiVoce.
    connect(b, &TColor95Button::clicked, this, [this, voce] { eseguiVoce(voce); });
    return b;
}

void TFrmMenuGenerale::creaPannelli()
{
    for (const PannelloGruppo &p : kPannelli) {
        const Gruppo *g = moravista::GruppoNumero(p.numero);
        Q_ASSERT(g);
        m_pannelli << creaPannello(*g, QString::fromLatin1(p.nome), p.altezza);
    }

    // The ledger sub-panel sits at the bottom of the tables panel, inside its bevels.
    Pannello *archivi = pannello(moravista::GruppoTabelle);
    pnCoge = new Pannello(archivi);
    pnCoge->setObjectName(QStringLiteral("pnCoge"));
    pnCoge->setSmussi(Pannello::Rialzato, Pannello::Incassato, 3);
    moravista::coloreSfondo(pnCoge, kGrigio);
    const QRect area = archivi->areaAllineamento();
    // Example: with the inner area's bottom row at B, the sub-panel starts at B + 1 - 129 and its
    // last row is B, flush with the bevel.
    pnCoge->setGeometry(area.left(), area.bottom() + 1 - kAltezzaCoge, area.width(), kAltezzaCoge);
    auto *titolo = new QLabel(QStringLiteral("Moravista / Coge"), pnCoge);
    titolo->setObjectName(QStringLiteral("pnCogeTitolo"));
    titolo->setFont(moravista::arial(15, true));
    moravista::coloreTesto(titolo, moravista::kGiallo);
    titolo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    titolo->setGeometry(0, 8, area.width(), 20);
    int riga = 0;
    const Gruppo &tabelle = *moravista::GruppoNumero(moravista::GruppoTabelle);
    const QList<int> lettere = lettereGruppo(tabelle);
    // Ledger entries only, 30 pixels apart from y 30; each keeps the letter of its position in the
    // whole tables group.
    for (int i = 0; i < tabelle.voci.size(); ++i)
        if (tabelle.voci.at(i).coge)
            creaVoce(pnCoge, tabelle.voci.at(i), 6, 30 + 30 * riga++, lettere.at(i));
}

Pannello *TFrmMenuGenerale::pannello(int numero) const
{
    // Numbers outside 1..count, such as Tag 0 from an unmatched button, give null.
    if (numero < 1 || numero > m_pannelli.size())
        return nullptr;
    return m_pannelli.at(numero - 1);
}

Pannello *TFrmMenuGenerale::pannelloAperto() const
{
    // Returns the first visible panel in list order; normally only one is visible.
    for (Pannello *p : m_pannelli)
        if (p->isVisible())
            return p;
    return nullptr;
}

QList<TColor95Button *> TFrmMenuGenerale::vociAperte() const
{
    QList<TColor95Button *> voci;
    // isVisible is false under a hidden ancestor, so ledger entries count only while pnCoge is
    // shown.
    if (Pannello *p = pannelloAperto())
        for (TColor95Button *b : p->findChildren<TColor95Button *>())
            if (b->isVisible())
                voci << b;
    return voci;
}

TVelColorBtn *TFrmMenuGenerale::pulsanteGruppo(int numero) const
{
    // First button with that Tag; asking for 0 can match a button that found no group.
    for (TVelColorBtn *b : m_pulsanti)
        if (b->property("Tag").toInt() == numero)
            return b;
    return nullptr;
}

int TFrmMenuGenerale::larghezzaFinestra() const
{
    // The outer width, so panels are centred on the whole window, frame included.
    return width() + m_cornice.left() + m_cornice.right();
}

void TFrmMenuGenerale::HideAllPanels()
{
    // The focus that was on a panel's entry goes back to the panel's group button, before
    // the panel goes (the desktop would hand it on to whatever follows).
    QWidget *fuoco = QApplication::focusWidget();
    // Focus moves before the panels hide; keyboard cues decide whether the button shows it as
    // keyboard focus.
    for (int numero = 1; numero <= m_pannelli.size(); ++numero)
        if (fuoco && m_pannelli.at(numero - 1)->isAncestorOf(fuoco))
            if (TVelColorBtn *b = pulsanteGruppo(numero))
                b->setFocus(dallaTastiera(ColorButtonBase::keyboardCues(this)));
    for (Pannello *p : m_pannelli)
        p->hide();
}

void TFrmMenuGenerale::ShowSelectedPanel()
{
    HideAllPanels();
    // A SelectedGroup with no panel leaves every panel hidden.
    if (Pannello *p = pannello(SelectedGroup))
        CenterPanel(p);
}

void TFrmMenuGenerale::CenterPanel(QWidget *panel)
{
    // Example: outer width 800 and panel width 185 give x = 400 - 92 = 308; vertically the
    // background's height, the client height, is used.
    panel->move(larghezzaFinestra() / 2 - panel->width() / 2, Sfondo->height() / 2 - panel->height() / 2);
    panel->raise();
    panel->show();
}

bool TFrmMenuGenerale::controllaCoge()
{
    try {
        // On an exception the report goes through handleException and the panel sizes stay as they
        // were.
        const bool attivo = moravista::CogeAttivo(*age);
        pnCoge->setVisible(attivo);
        Pannello *archivi = pannello(moravista::GruppoTabelle);
        archivi->resize(kLarghezzaPannello, attivo ? kAltezzaArchiviConCoge : kAltezzaArchiviSenzaCoge);
        return true;
    } catch (const std::exception &e) {
        platform::Application::handleException(e);
        return false;
    }
}

void TFrmMenuGenerale::FormActivate()
{
    // After a failed check, later activations skip it, so a table that cannot be read is not
    // reported at every activation; btArchiviClick clears the flag with a good check.
    if (m_attivazioneSospesa)
        return;
    if (!controllaCoge())
        m_attivazioneSospesa = true;
}

void TFrmMenuGenerale::apriGruppo(QObject *pulsante)
{
    if (!pulsante)
        return;
    SelectedGroup = pulsante->property("Tag").toInt();
    ShowSelectedPanel();
    // The open panel takes the focus on its first entry.
    const QList<TColor95Button *> voci = vociAperte();
    if (!voci.isEmpty()) {
        const auto *b = qobject_cast<ColorButtonBase *>(pulsante);
        // A keyboard click gives ShortcutFocusReason, so the first entry shows its focus; a mouse
        // click does not.
        voci.first()->setFocus(dallaTastiera(b && b->keyboardClick()));
    }
}

void TFrmMenuGenerale::spostaFuoco(int passo)
{
    QWidget *fuoco = QApplication::focusWidget();
    QList<QWidget *> giro;
    const QList<TColor95Button *> voci = vociAperte();
    // While focus is inside the open panel the ring is its visible entries, otherwise the visible,
    // enabled group buttons; pannelloAperto is not null here because vociAperte only fills from an
    // open panel.
    if (!voci.isEmpty() && pannelloAperto()->isAncestorOf(fuoco)) {
        for (TColor95Button *b : voci)
            giro << b;
    } else {
        for (TVelColorBtn *b : m_pulsanti)
            if (b->isVisible() && b->isEnabled())
                giro << b;
    }
    if (giro.isEmpty())
        return;
    const int n = int(giro.size());
    const int at = int(giro.indexOf(fuoco));
    // A focus outside the ring goes to the first or last member. Example: n = 5, at = 0, passo =
    // -1 gives ((-1 % 5) + 5) % 5 = 4, the last; the added n keeps C++'s negative remainder in
    // range.
    const int verso = at < 0 ? (passo > 0 ? 0 : n - 1) : ((at + passo) % n + n) % n;
    giro.at(verso)->setFocus(passo > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool TFrmMenuGenerale::focusNextPrevChild(bool next)
{
    // Within an open panel Tab goes round its entries.
    QWidget *fuoco = QApplication::focusWidget();
    Pannello *aperto = pannelloAperto();
    if (aperto && fuoco && aperto->isAncestorOf(fuoco) && !vociAperte().isEmpty()) {
        spostaFuoco(next ? 1 : -1);
        return true;
    }
    // Outside a panel's entries, Qt's own Tab chain applies.
    return QWidget::focusNextPrevChild(next);
}

void TFrmMenuGenerale::keyPressEvent(QKeyEvent *e)
{
    // The keypad flag is dropped so keypad arrows and Home/End act like the main ones.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    QWidget *fuoco = QApplication::focusWidget();
    Pannello *aperto = pannelloAperto();
    const bool suVoce = aperto && fuoco && aperto->isAncestorOf(fuoco);
    if (mods == Qt::NoModifier) {
        switch (e->key()) {
        case Qt::Key_Escape:
            // The panel closes and its group button has the focus again.
            if (aperto) {
                // Focus goes to the button before the panel hides, so HideAllPanels no longer
                // finds it inside the panel.
                if (TVelColorBtn *b = pulsanteGruppo(SelectedGroup))
                    b->setFocus(Qt::ShortcutFocusReason);
                HideAllPanels();
                e->accept();
                return;
            }
            // Escape with no panel open falls through to the default handling.
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            spostaFuoco(-1);
            e->accept();
            return;
        case Qt::Key_Down:
        case Qt::Key_Right:
            spostaFuoco(1);
            e->accept();
            return;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (suVoce) {
                const QList<TColor95Button *> voci = vociAperte();
                if (!voci.isEmpty())
                    (e->key() == Qt::Key_Home ? voci.first() : voci.last())->setFocus(Qt::TabFocusReason);
                e->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    // An entry's letter chooses it, while the focus is in its panel.
    if (suVoce && !(mods & ~Qt::ShiftModifier) && e->text().size() == 1 && e->text().at(0).isLetter()) {
        const QChar lettera = e->text().at(0).toUpper();
        for (TColor95Button *b : vociAperte())
            if (b->MnemonicIndex() >= 0 && b->mnemonicLetter() == lettera && b->isEnabled()) {
                e->accept();
                b->keyboardClickNow();
                return;
            }
    }
    // Keys not taken above go on to the default handling.
    QWidget::keyPressEvent(e);
}

void TFrmMenuGenerale::btArchiviClick()
{
    // The ledger check again: another desk may have switched the ledger meanwhile. A
    // group button always checks and reports, whatever the last activation found.
    m_attivazioneSospesa = !controllaCoge();
    if (m_attivazioneSospesa)
        return;
    apriGruppo(sender());
}

void TFrmMenuGenerale::btStampeStoricheClick()
{
    QObject *pulsante = sender();
    bool esiste = false;
    // esiste becomes true only when ControllaStorico returns true; otherwise the panel stays
    // closed.
    moravista::Protetto([&] { esiste = moravista::ControllaStorico(*Lalias); });
    if (esiste)
        apriGruppo(pulsante);
}

void TFrmMenuGenerale::btApriGruppoClick()
{
    apriGruppo(sender());
}

void TFrmMenuGenerale::BtUscitaClick()
{
    close();
}

void TFrmMenuGenerale::eseguiVoce(const Voce &voce)
{
    // Panels close first; the exit entry closes the window, any other runs inside Protetto with
    // this window and the formatter.
    HideAllPanels();
    if (voce.azione == Azione::Uscita) {
        close();
        return;
    }
    moravista::Protetto([&] { moravista::EseguiVoce(voce, this, *ff); });
}

void TFrmMenuGenerale::regolaAiuto(const QPoint &clientPos)
{
    if (!ImgHelp->isVisible())
        return;
    // The help picture hides once the pointer goes left of or above its top-left corner; moves
    // right or below keep it up.
    if (clientPos.x() < ImgHelp->x() || clientPos.y() < ImgHelp->y())
        ImgHelp->hide();
}

void TFrmMenuGenerale::mouseMoveEvent(QMouseEvent *e)
{
    // The window's own moves, where no child covers it, take the same test as the background's.
    regolaAiuto(e->position().toPoint());
    QWidget::mouseMoveEvent(e);
}

bool TFrmMenuGenerale::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Label1 && e->type() == QEvent::MouseMove) {
        // The picture covers the label from here on.
        ImgHelp->raise();
        ImgHelp->show();
    } else if (watched == ImgHelp && e->type() == QEvent::MouseButtonPress) {
        // Every press on the help picture is consumed; only the left button opens the guide.
        if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            ImgHelp->hide();
            moravista::ApriGuida(1);
        }
        return true;
    } else if (watched == Image2 && e->type() == QEvent::MouseButtonPress) {
        // Taken here, so that the release comes back to the picture: a click.
        return static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
    } else if (watched == Image2 && e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        // Only a left release still over the picture closes the panels; the event is consumed
        // either way.
        if (me->button() == Qt::LeftButton && Image2->rect().contains(me->position().toPoint()))
            HideAllPanels();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

bool TFrmMenuGenerale::event(QEvent *e)
{
    // Every activation runs the ledger check, unless suspended.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(e);
}

void TFrmMenuGenerale::showEvent(QShowEvent *e)
{
    // The caption is refreshed at each show; placement at the origin by the frame happens only on
    // shows not coming from the window system.
    fv->UpdateCaption();
    QWidget::showEvent(e);
    if (!e->spontaneous())
        platform::WindowFrame::placeByFrame(this, QPoint(0, 0));
}

void TFrmMenuGenerale::resizeEvent(QResizeEvent *e)
{
    // The background fills the client area; CenterPanel relies on its height.
    Sfondo->setGeometry(rect());
    QWidget::resizeEvent(e);
}

void TFrmMenuGenerale::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    // chiuso is emitted only when the close was accepted.
    if (e->isAccepted())
        Q_EMIT chiuso();
}
