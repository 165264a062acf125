#include "UFrmStampaCoge.h"

#include "UDMTransitoCoge.h"
#include "UFrmSceltaDrive.h"
#include "UQRStampaCoge.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Drives.h"
#include "platform/Error.h"
#include "platform/Regional.h"
#include "shared/NordaLib.h"
#include "shared/Stile.h"
#include "shared/controls/ColorBtns.h"
#include "shared/controls/VelBlinkLabel.h"
#include "shared/controls/VelColorBtns.h"
#include "shared/controls/VelDateEdit.h"
#include "shared/controls/VelVersCpt.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using suite::arial;
using suite::kGiallo;

// The help page of the transit.
constexpr int kAiutoTransito = 21;

QLabel *etichetta(const QString &text, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->setFont(arial(16, true));
    suite::coloraTesto(l, kGiallo);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// One picture of a print type, drawn at an offset (the pressed image moves down-right).
void disegnaTipo(QPainter &p, int tipo, QPoint o)
{
    p.save();
    p.translate(o);
    const QColor bordo(0x30, 0x30, 0x30);
    p.setPen(bordo);
    // The sheet going in, the printer, the sheet coming out.
    p.setBrush(Qt::white);
    p.drawRect(9, 3, 16, 11);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(3, 13, 28, 12);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawRect(3, 22, 28, 3);
    p.setBrush(Qt::white);
    p.drawRect(8, 24, 18, 8);
    p.setPen(QColor(0x40, 0x40, 0x90));
    for (int y : {26, 28, 30})
        p.drawLine(10, y, 23, y);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0xC0, 0x00));
    p.drawRect(26, 16, 2, 2);
    if (tipo >= 1) {
        // The file: a diskette.
        p.setPen(bordo);
        p.setBrush(QColor(0x00, 0x40, 0xC0));
        p.drawRect(21, 19, 12, 12);
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        p.drawRect(24, 19, 6, 4);
        p.setBrush(Qt::white);
        p.drawRect(23, 26, 8, 5);
    }
    if (tipo == 2) {
        // Definitive: the lines are marked.
        QPen segno(QColor(0x00, 0x90, 0x00));
        segno.setWidth(3);
        p.setPen(segno);
        p.drawLine(22, 8, 26, 12);
        p.drawLine(26, 12, 33, 2);
    }
    p.restore();
}

} // namespace

QImage ImmagineTipoStampa(int tipo)
{
    // The colour of the bottom-left pixel is the transparent one.
    const QColor trasparente(0xFF, 0x00, 0xFF);
    QImage img(105, 35, QImage::Format_RGB32);
    img.fill(trasparente);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    disegnaTipo(p, tipo, QPoint(0, 0));
    disegnaTipo(p, tipo, QPoint(71, 1));
    p.end();
    // The disabled image: the same picture in greys.
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 35; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c == trasparente)
                continue;
            const int g = 128 + qGray(c.rgb()) / 2;
            img.setPixelColor(35 + x, y, QColor(g, g, g));
        }
    return img;
}

// --- radio group --------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QWidget(parent)
    , m_box(new QGroupBox(caption, this))
    , m_group(new QButtonGroup(this))
    , m_items(items)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_box);
    auto *inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(10, 6, 8, 6);
    inner->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), m_box);
        b->setObjectName(QStringLiteral("rgTipo%1").arg(i));
        m_group->addButton(b, i);
        inner->addWidget(b);
    }
    setFocusProxy(m_group->button(0));
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT clicked(id); });
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        setFocusProxy(b);
        Q_EMIT clicked(index);
    }
}

QWidget *TRadioGroup::button(int index) const
{
    return m_group->button(index);
}

// --- the window -----------------------------------------------------------------------------

TFrmStampaCoge::TFrmStampaCoge(TDmTransitoCoge &dm, QWidget *parent)
    : FinestraCassa(QStringLiteral("FrmStampaCoge"), QStringLiteral("Stampa transito Coge"), parent)
    , m_dm(dm)
{

    Panel3 = new TPanel(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 0, 800, 41);
    Panel3->setColor(suite::kTitolo);
    Panel3->setBevelInner(true);
    Panel3->setFont(arial(16, true));
    suite::coloraTesto(Panel3, kGiallo);
    Panel3->setCaption(QStringLiteral("STAMPA FILE DI TRANSITO PER LA CONTABILITA' GENERALE"));

    Panel2 = new TPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 41, 800, 447);
    Panel2->setColor(suite::kAcciaio);
    Panel2->setSingleBorder(true);

    Label1 = etichetta(QStringLiteral("Stampa tutti gli elementi compresi nel periodo dal "), Panel2, 12, 16);
    Label1->setObjectName(QStringLiteral("Label1"));
    Dal = new TVelDateEdit(Panel2);
    Dal->setObjectName(QStringLiteral("Dal"));
    Dal->setGeometry(400, 14, 121, 21);
    Label2 = etichetta(QStringLiteral("al"), Panel2, 534, 16);
    Label2->setObjectName(QStringLiteral("Label2"));
    Al = new TVelDateEdit(Panel2);
    Al->setObjectName(QStringLiteral("Al"));
    Al->setGeometry(558, 14, 121, 21);
    // The captions name the dates for a reader.
    Label1->setBuddy(Dal);
    Label2->setBuddy(Al);

    rgTipo = new TRadioGroup(QStringLiteral("Tipo di Stampa"),
                             {QStringLiteral("Solo stampa"), QStringLiteral("Stampa di Prova e generazione file per Coge"),
                              QStringLiteral("Stampa Definitiva e generazione file per Coge")},
                             Panel2);
    rgTipo->setObjectName(QStringLiteral("rgTipo"));
    rgTipo->setGeometry(146, 86, 483, 105);
    rgTipo->setFont(arial(15, true));
    rgTipo->setStyleSheet(QStringLiteral(
        "QGroupBox { color: #FFFF00; border: 1px solid #FFFFFF; margin-top: 9px; padding-top: 4px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }"
        "QRadioButton { color: #FFFF00; }"));

    Im1 = ImmagineTipoStampa(0);
    im2 = ImmagineTipoStampa(1);
    im3 = ImmagineTipoStampa(2);
    btSTampa = new TVelColorBtn(Panel2);
    btSTampa->setObjectName(QStringLiteral("btSTampa"));
    btSTampa->setGeometry(660, 122, 107, 45);
    btSTampa->setCaption(QStringLiteral("&Stampa"));
    btSTampa->setColor(QColor(0x00, 0x40, 0x80));

    blink = new TVelBlinkLabel(QStringLiteral("ATTENDERE......ELABORAZIONE IN CORSO......"), Panel2);
    blink->setObjectName(QStringLiteral("blink"));
    blink->setGeometry(219, 236, 358, 19);
    blink->setAlignment(Qt::AlignCenter);
    blink->setFont(arial(16, true));
    blink->setFontColor(Qt::black);
    blink->setInterval(500);
    blink->setBlinkMode(TVelBlinkLabel::bmBlink);
    blink->setVisibleOnStop(false);
    {
        // The text is a few pixels wider than its 358 in this font: widen the label about its
        // centre rather than cut the first and last letters.
        const int serve = QFontMetrics(blink->font()).horizontalAdvance(blink->text()) + 4;
        if (serve > blink->width())
            blink->setGeometry(219 - (serve - blink->width()) / 2, 236, serve, 19);
    }

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 488, 800, 41);
    Panel1->setColor(suite::kBarra);
    Color95Button1 = new TColor95Button(Panel1);
    Color95Button1->setObjectName(QStringLiteral("Color95Button1"));
    Color95Button1->setGeometry(706, 4, 89, 35);
    Color95Button1->setCaption(QStringLiteral("&Uscita"));
    Color95Button1->setColor(suite::kAcciaio);

    // The status bar's "Aiuto" asks for context 0, as it always did.
    creaBarraDiStato(0);

    fv = new TVelVersionCaptionForm(this);
    fv->setObjectName(QStringLiteral("fv"));
    fv->setVersionResource(TVelVersionCaptionForm::vrFileVersion);
    fv->setInfoPrefix(QStringLiteral("Vers."));
    fv->setShowInfoPrefix(true);
    fv->setShowParentheses(true);

    setTabOrder(Dal, Al);
    setTabOrder(Al, rgTipo->button(0));
    Dal->installEventFilter(this);
    Al->installEventFilter(this);

    connect(rgTipo, &TRadioGroup::clicked, this, &TFrmStampaCoge::rgTipoClick);
    connect(btSTampa, &ColorButtonBase::clicked, this, &TFrmStampaCoge::btSTampaClick);
    connect(Al, &TDateEdit::exited, this, &TFrmStampaCoge::AlExit);
    connect(Color95Button1, &ColorButtonBase::clicked, this, &TFrmStampaCoge::Color95Button1Click);

    // F1 opens the transit's page.
    platform::Application::setDefaultHelpContext(kAiutoTransito);
    platform::Application::setHelpContext(this, kAiutoTransito);

    FormCreate();
    Timer1->start();
}

TFrmStampaCoge::~TFrmStampaCoge() = default;

void TFrmStampaCoge::FormCreate()
{
    const suite::Intestazione h = leggiIntestazione();
    NumeroCassa = h.cassaOperativa;
    DataLavoro = h.presente ? h.dataLavoro : platform::zeroDate();
    CompletaTransitiInterrotti();
    Dal->setDate(DataLavoro);
    Al->setDate(DataLavoro);
    rgTipo->setItemIndex(0);
    rgTipoClick();
}

void TFrmStampaCoge::FormActivate()
{
    fv->UpdateCaption();
}

void TFrmStampaCoge::closeEvent(QCloseEvent *event)
{
    // A run is finished, not abandoned: the data module and the file need it to end.
    if (m_inCorso) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TFrmStampaCoge::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == Dal || watched == Al))
        if (FormKeyPress(watched, static_cast<QKeyEvent *>(event)->key()))
            return true;
    return QWidget::eventFilter(watched, event);
}

bool TFrmStampaCoge::FormKeyPress(QObject *, int key)
{
    // Enter moves on as Tab does.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    focusNextChild();
    return true;
}

void TFrmStampaCoge::rgTipoClick()
{
    switch (rgTipo->ItemIndex()) {
    case 0: btSTampa->setGlyph(Im1); break;
    case 1: btSTampa->setGlyph(im2); break;
    case 2: btSTampa->setGlyph(im3); break;
    default: break;
    }
}

void TFrmStampaCoge::Color95Button1Click()
{
    close();
}

void TFrmStampaCoge::AlExit()
{
    btSTampaClick();
}

void TFrmStampaCoge::btSTampaClick()
{
    // A run never starts inside another: the run itself moves the focus out of "al".
    if (m_inCorso)
        return;
    try {
        elaborazione();
    } catch (const std::exception &e) {
        // The run has already ended idle; the error is reported with its own text.
        platform::Application::handleException(e);
    }
}

void TFrmStampaCoge::elaborazione()
{
    m_inCorso = true;
    // Every way out, an error included, leaves the window idle: the label stopped and the
    // selection closed, so that the next run selects afresh.
    struct Fine {
        TFrmStampaCoge *f;
        ~Fine() { f->fineElaborazione(); }
    } fine{this};

    Stampato = false;
    // The period is the two dates shown, completed as leaving their fields completes
    // them: a field still being typed in (the button takes no focus, nor does its key)
    // is completed now, and a date that gives none stops the run with its message.
    for (TVelDateEdit *campo : {Dal, Al})
        if (!campo->Completa()) {
            campo->setFocus();
            return;
        }
    if (Dal->Date() > Al->Date()) {
        Messaggio(QStringLiteral("La data finale non può essere inferiore alla data iniziale!"));
        Al->setFocus();
        return;
    }
    blink->Start();
    switch (rgTipo->ItemIndex()) {
    case 0: SoloStampa(); break;
    case 1: StampaProva(); break;
    case 2: StampaDefinitiva(); break;
    default: break;
    }
}

void TFrmStampaCoge::fineElaborazione()
{
    blink->Stop();
    try {
        m_dm.ChiudiSelezione();
    } catch (...) {
    }
    m_inCorso = false;
}

void TFrmStampaCoge::StampaRegistrazioni()
{
    if (!m_dm.ApriSelezione(Dal->Date(), Al->Date())) {
        m_dm.ChiudiSelezione();
        blink->Stop();
        Messaggio(QStringLiteral("Nessuna registrazione da trasferire con gli elementi indicati!"));
        Dal->setFocus();
        return;
    }
    {
        TQRStampaCoge QRStampaCoge(m_dm);
        QRStampaCoge.setReportTitle(TitoloStampaCoge(Dal->Text(), Al->Text()));
        QRStampaCoge.Preview(this);
    }
    Stampato = true;
}

void TFrmStampaCoge::SoloStampa()
{
    StampaRegistrazioni();
    blink->Stop();
    m_dm.ChiudiSelezione();
}

void TFrmStampaCoge::StampaProva()
{
    stampaConFile(false);
}

void TFrmStampaCoge::StampaDefinitiva()
{
    stampaConFile(true);
}

void TFrmStampaCoge::stampaConFile(bool marca)
{
    ScegliDestinazione();
    if (EsitoScelta != TFrmSceltaDrive::Ok) {
        blink->Stop();
        Dal->setFocus();
        return;
    }
    StampaRegistrazioni();
    if (!Stampato) {
        m_dm.ChiudiSelezione();
        return;
    }
    if (Conferma(QStringLiteral("Proseguo generando il file Coge in ") + Destinazione + QStringLiteral("?"))) {
        GeneraFileCoge(marca);
        m_dm.ChiudiSelezione();
    } else {
        blink->Stop();
        m_dm.ChiudiSelezione();
        Dal->setFocus();
    }
}

void TFrmStampaCoge::ScegliDestinazione()
{
    TFrmSceltaDrive FrmSceltaDrive(this);
    FrmSceltaDrive.Label1->setText(QStringLiteral("Selezionare la directory di destinazione del file COGE e premere OK"));
    const int esito = platform::Dialogs::execModal(FrmSceltaDrive);
    Destinazione = FrmSceltaDrive.dl->Directory();
    if (!Destinazione.endsWith(u'\\'))
        Destinazione += u'\\';
    EsitoScelta = esito == TFrmSceltaDrive::Ok ? TFrmSceltaDrive::Ok : TFrmSceltaDrive::Annulla;
}

void TFrmStampaCoge::GeneraFileCoge(bool marca)
{
    // The drive form of the folder stands for a folder of this machine.
    const QString cartella = platform::Drives::hostPath(Destinazione);
    try {
        m_dm.GeneraFileCoge(cartella, marca, [](qint64) {
            // The clock and the blinking label go on while a long file is written.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception &e) {
        // The error names the folder as the user chose it ("C:\..."), the machine's own
        // folder in brackets.
        const QString testo = QString::fromUtf8(e.what());
        const QString detto = platform::Drives::shownAsChosen(testo);
        if (detto == testo)
            throw;
        throw platform::Error(detto);
    }
    blink->Stop();
    for (const QString &avviso : m_dm.Avvisi())
        Messaggio(avviso);
    Messaggio(QStringLiteral("Generazione effettuata!"));
}

void TFrmStampaCoge::CompletaTransitiInterrotti()
{
    // A definitive run killed half-way is completed or undone before anything else, and
    // the user is told; a failure here leaves the window usable.
    try {
        const QStringList detto = m_dm.CompletaTransitiInterrotti();
        if (!detto.isEmpty())
            Messaggio(detto.join(QStringLiteral("\n\n")));
    } catch (const std::exception &e) {
        platform::Application::showException(e);
    }
}
