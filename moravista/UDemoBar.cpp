#include "UDemoBar.h"
#include "Azioni.h"
#include "Stile.h"
#include "UPropDlg.h"
#include "Utilita.h"

#include "shared/AliasEd.h"
#include "shared/controls/VelColorBtns.h"

#include "platform/Dialogs.h"
#include "platform/Application.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

using moravista::Azione;
using moravista::Gruppo;
using moravista::Voce;

namespace {

const int kLarghezzaPulsante = 60;
const int kAltezzaPulsante = 36;
// The face of the bar, the desktop's colour for dialogs.
const QColor kFacciata(0xD4, 0xD0, 0xC8);

struct PulsanteBarra {
    const char *nome;
    int x, y;
    const char *suggerimento; // the tooltip, as the catalogue has it
    const char *menu;         // its pop-up menu, if any
    const char *immagine;
};

// Two of them sit 2 pixels lower than the others.
const PulsanteBarra kPulsanti[] = {
    {"BtnProperties", 1, 1, "Proprietà della barra", nullptr, "proprieta"},
    {"btArchivi", 62, 1, "Gestione tabelle", "PopArchivi", "tabelle"},
    {"btCassa", 123, 1, "Sportello Cassa", "PopCassa", "sportello"},
    {"btQuadratura", 182, 1, "Quadratura", nullptr, "quadratura"},
    {"btChiusura", 243, 1, "Chiusura", nullptr, "chiusura"},
    {"btStampeObbligatorie", 305, 1, "Stampe Obbligatorie", "PopStampeObbligatorie", "obbligatorie"},
    {"BtStampeControllo", 366, 3, "Stampe di Controllo", "PopStampeControllo", "controllo"},
    {"VelColorBtn7", 426, 3, "Stampe Assegni", nullptr, "assegni"},
    {"btStampeStoriche", 487, 1, "Stampe da storico", "PopSTampeStoriche", "storico"},
    {"btSos", 550, 1, "Soccorso", "PopSos", "soccorso"},
    {"btSistema", 609, 1, "Sistema", "PopSistema", "sistema"},
    {"btUtilita", 669, 1, "Utilità", "PopUtilita", "utilita"},
    {"VelColorBtn1", 730, 1, "Uscita", nullptr, "uscita"},
};

const Gruppo *gruppoDelPulsante(const QString &suggerimento)
{
    for (const Gruppo &g : moravista::Catalogo())
        if (g.pulsanteBarra == suggerimento)
            return &g;
    return nullptr;
}

const QString kVuota = QStringLiteral(" ");

} // namespace

TDemoBar::TDemoBar(QWidget *parent)
    : TAppBar(parent)
{
    setObjectName(QStringLiteral("DemoBar"));
    setWindowTitle(QStringLiteral("AppBar Demo"));
    setFont(moravista::msSansSerif(11));
    moravista::coloreSfondo(this, kFacciata);
    // The size at design; docked, the bar takes the screen's width and its dock size.
    resize(791, 38);

    Lalias = new TAliasEditor(this);
    Lalias->setObjectName(QStringLiteral("Lalias"));
    ff = new moravista::TFormat(this);
    ff->setObjectName(QStringLiteral("ff"));
    creaPulsanti();

    // F1 opens the page of the bar.
    platform::Application::setDefaultHelpContext(2);
    FormCreate();
}

TDemoBar::~TDemoBar() = default;

void TDemoBar::FormCreate()
{
    BlankItemCount = 0;
    SetBarDefaults();
    setRootKey(platform::Registry::Root::LocalMachine);
    setKeyName(QString::fromLatin1(kKeyName));
    // At the first start the defaults are what is stored.
    if (!LoadSettings())
        moravista::Protetto([this] { SaveSettings(); });
    UpdateBar();
    if (QFile::exists(moravista::FileAggiornamento()))
        moravista::RecordUpdateInfo();
}

void TDemoBar::SetBarDefaults()
{
    setAlwaysOnTop(false);
    setAutoHide(false);
    setTaskEntry(TAppBarSettings::abtShow);
    setEdge(abeBottom);
    setFlags(TAppBarSettings::abfAllowTop | TAppBarSettings::abfAllowBottom);
    setHorzSizeInc(0);
    setVertSizeInc(0);
    setMinHorzDockSize(0);
    setMinVertDockSize(0);
    setHorzDockSize(40);
    setVertDockSize(65);
    setMaxHorzDockSize(300);
    setMaxVertDockSize(400);
    setFloatLeft(1);
    setFloatTop(102);
    setFloatRight(792);
    setFloatBottom(40);
    setMinWidth(0);
    setMinHeight(0);
    setMaxWidth(800);
    setMaxHeight(600);
    setSlideEffect(true);
    setSlideTime(550);
}

QString TDemoBar::nomeVoce(const QString &didascalia)
{
    // The desktop named entries after their captions: letters and digits, then a number
    // that keeps the name unique on the form.
    QString base;
    for (QChar c : didascalia)
        if (c.unicode() < 128 && c.isLetterOrNumber())
            base += c;
    if (base.isEmpty())
        base = QStringLiteral("N");
    for (int n = 1;; ++n) {
        const QString nome = base + QString::number(n);
        if (!findChild<QObject *>(nome))
            return nome;
    }
}

QAction *TDemoBar::creaVoce(QMenu *menu, const Voce &voce)
{
    auto *a = new QAction(voce.barra, menu);
    a->setObjectName(nomeVoce(voce.barra));
    connect(a, &QAction::triggered, this, [this, voce] { eseguiVoce(voce); });
    menu->addAction(a);
    return a;
}

QMenu *TDemoBar::creaMenu(const Gruppo &g, const QString &nome)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(nome);
    QMenu *coge = nullptr;
    for (const Voce &v : g.voci) {
        if (!v.coge) {
            creaVoce(menu, v);
            continue;
        }
        if (!coge) {
            coge = new QMenu(QStringLiteral("MORAVISTA/COGE"), menu);
            coge->setObjectName(QStringLiteral("MORAVISTACOGE"));
        }
        creaVoce(coge, v);
    }
    if (coge) {
        // The ledger entries close the menu, in a sub-menu of their own.
        MORAVISTACOGE1 = menu->addMenu(coge);
        MORAVISTACOGE1->setObjectName(QStringLiteral("MORAVISTACOGE1"));
    }
    return menu;
}

void TDemoBar::creaPulsanti()
{
    for (const PulsanteBarra &p : kPulsanti) {
        auto *b = new TVelColorBtn(this);
        b->setObjectName(QString::fromLatin1(p.nome));
        b->setGeometry(p.x, p.y, kLarghezzaPulsante, kAltezzaPulsante);
        b->setColor(moravista::kNavy);
        b->setStyle(ColorButtonBase::bsGradient);
        b->setOptions(ColorButtonBase::boShowMouseFocus | ColorButtonBase::boDitherPattern
                      | ColorButtonBase::boAutoBlackWhiteText);
        // A strip of three pictures sets NumGlyphs to 3 by itself.
        b->setGlyph(QImage(QStringLiteral(":/artwork/barra_%1.png").arg(QLatin1String(p.immagine))));
        b->setToolTip(QString::fromUtf8(p.suggerimento));
        // Tab and the arrows go along the bar; Space, Enter, the menu key or F10 press.
        b->setFocusPolicy(Qt::TabFocus);
        m_pulsanti << b;

        if (qstrcmp(p.nome, "BtnProperties") == 0) {
            connect(b, &TVelColorBtn::clicked, this, &TDemoBar::btnPropertiesClick);
            continue;
        }
        const Gruppo *g = gruppoDelPulsante(b->toolTip());
        Q_ASSERT(g);
        if (!g)
            continue;
        if (g->apreGruppo()) {
            b->setPopUpMenu(creaMenu(*g, QString::fromLatin1(p.menu)));
            if (g->controllo == moravista::Controllo::Coge)
                connect(b, &TVelColorBtn::clicked, this, &TDemoBar::btArchiviClick);
            else if (g->controllo == moravista::Controllo::Storico)
                connect(b, &TVelColorBtn::clicked, this, &TDemoBar::btStampeStoricheClick);
            else
                connect(b, &TVelColorBtn::clicked, this, &TDemoBar::btCassaClick);
        } else if (g->voci.first().azione == Azione::Uscita) {
            connect(b, &TVelColorBtn::clicked, this, &TDemoBar::VelColorBtn1Click);
        } else {
            const Voce voce = g->voci.first();
            connect(b, &TVelColorBtn::clicked, this, [voce] {
                moravista::Protetto([&] { moravista::AvviaVoce(voce); });
            });
        }
    }
}

void TDemoBar::ShowGroupPopup(TVelColorBtn *button, QMenu *menu)
{
    if (!button || !menu)
        return;
    if (Edge() == abeBottom) {
        // Short menus get blank entries: opened upwards, they keep a steady height.
        while (menu->actions().size() < 4) {
            auto *vuota = new QAction(kVuota, menu);
            vuota->setObjectName(QStringLiteral("a%1").arg(++BlankItemCount));
            menu->addAction(vuota);
        }
    } else if (Edge() == abeTop) {
        const QList<QAction *> voci = menu->actions();
        for (qsizetype i = voci.size() - 1; i >= 0; --i)
            if (voci.at(i)->text() == kVuota)
                delete voci.at(i);
    } else {
        return;
    }

    // The bar spans its screen from the left: the button's place in the bar is its place
    // on the screen, counted from the bar's own left edge.
    const QSize dimensione = menu->sizeHint();
    const bool versoDestra = width() / 2 > button->x();
    const int ancoraX = x() + button->x() + (versoDestra ? 0 : button->width());
    const int sinistra = versoDestra ? ancoraX : ancoraX - dimensione.width();
    const int sopra = Edge() == abeBottom ? y() - dimensione.height() : y() + height();
    menu->popup(QPoint(sinistra, sopra));
    // Opened from the keyboard: on its first entry, as a menu of the desktop opens.
    if (button->keyboardClick() && !menu->actions().isEmpty())
        menu->setActiveAction(menu->actions().first());
}

bool TDemoBar::controllaCoge()
{
    try {
        MORAVISTACOGE1->setVisible(moravista::CogeAttivo());
        return true;
    } catch (const std::exception &e) {
        platform::Application::handleException(e);
        return false;
    }
}

void TDemoBar::FormActivate()
{
    // A failed check is reported once: the activation that the closing report brings
    // must not report it again and again.
    if (m_attivazioneSospesa)
        return;
    if (!controllaCoge())
        m_attivazioneSospesa = true;
}

void TDemoBar::dopoDialogo()
{
    if (!isActiveWindow())
        FormActivate();
}

void TDemoBar::btnPropertiesClick()
{
    {
        TPropDlg PropDlg(this, this);
        platform::Dialogs::execModal(PropDlg);
    }
    QCoreApplication::processEvents();
    UpdateBar();
    dopoDialogo();
}

void TDemoBar::btArchiviClick()
{
    // The activation's check again: another desk may have switched the ledger. A group
    // button always checks and reports, whatever the last activation found.
    m_attivazioneSospesa = !controllaCoge();
    if (m_attivazioneSospesa)
        return;
    auto *b = qobject_cast<TVelColorBtn *>(sender());
    ShowGroupPopup(b, b ? b->PopUpMenu() : nullptr);
}

void TDemoBar::btStampeStoricheClick()
{
    auto *b = qobject_cast<TVelColorBtn *>(sender());
    bool esiste = false;
    moravista::Protetto([&] { esiste = moravista::ControllaStorico(*Lalias); });
    if (esiste && b)
        ShowGroupPopup(b, b->PopUpMenu());
}

void TDemoBar::btCassaClick()
{
    auto *b = qobject_cast<TVelColorBtn *>(sender());
    if (b)
        ShowGroupPopup(b, b->PopUpMenu());
}

void TDemoBar::VelColorBtn1Click()
{
    close();
}

void TDemoBar::eseguiVoce(const Voce &voce)
{
    moravista::Protetto([&] { moravista::EseguiVoce(voce, this, *ff); });
    if (voce.azione != Azione::AvviaProgramma)
        dopoDialogo();
}

bool TDemoBar::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return TAppBar::event(e);
}

void TDemoBar::keyPressEvent(QKeyEvent *e)
{
    // The arrows go along the buttons, round from one end to the other.
    const bool avanti = e->key() == Qt::Key_Right || e->key() == Qt::Key_Down;
    const bool indietro = e->key() == Qt::Key_Left || e->key() == Qt::Key_Up;
    const int at = int(m_pulsanti.indexOf(qobject_cast<TVelColorBtn *>(QApplication::focusWidget())));
    if ((avanti || indietro) && at >= 0 && !(e->modifiers() & ~Qt::KeypadModifier)) {
        const int n = int(m_pulsanti.size());
        m_pulsanti.at((at + (avanti ? 1 : -1) + n) % n)->setFocus(avanti ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        e->accept();
        return;
    }
    TAppBar::keyPressEvent(e);
}

void TDemoBar::showEvent(QShowEvent *e)
{
    TAppBar::showEvent(e);
    if (!m_primaVolta)
        return;
    m_primaVolta = false;
    // A dock is not always given the focus: the start's check runs all the same.
    QTimer::singleShot(0, this, &TDemoBar::dopoDialogo);
}
