/*
 * Builds the registration search dialog and turns its criteria into the browser's filter. The
 * constructor lays out six fields, three code-list buttons and a bottom bar. It then wires Enter
 * handling, the date field's colour hooks, and the code checks that run when a code field is left.
 * "Avvia Ricerca" completes and checks the field that still has the focus, normalises the number,
 * builds the filter with costruisciFiltro and sets it on TDmRilevo::TbMovimenti; it closes only
 * when a registration matches. During the first activation both closing paths open the data
 * module's tables first.
 */
#include "UFrmRicercaMovimenti.h"

#include "Aspetto.h"
#include "UDmRilevo.h"
#include "UFrmRRCausali.h"
#include "UFrmRRProduttori.h"
#include "UFrmRRZone.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "shared/NordaLib.h"
#include "shared/controls/ColorBtns.h"
#include "shared/controls/EditNew.h"
#include "store/Filter.h"
#include "store/agency/Fields.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <utility>

using namespace rilevo;

namespace {

// Every edit field of the dialog is 21 pixels high. The object name and the edit type are set
// here, so callers only add the font, the length and the focus colour; the type is passed straight
// to TEditN.
TEditN *campo(QWidget *parent, const char *nome, int x, int y, int w, TEditN::TEditTypes tipo)
{
    auto *e = new TEditN(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setGeometry(x, y, w, 21);
    e->setEditType(tipo);
    return e;
}

// The list button beside a code field: 21 by 21 pixels, with the lens image drawn at 16 by 16. Its
// tooltip is also the name a screen reader announces.
QToolButton *pulsanteCodici(QWidget *parent, const char *nome, int x, int y)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setGeometry(x, y, 21, 21);
    b->setIcon(QIcon(QPixmap::fromImage(immagine("lente"))));
    b->setIconSize(QSize(16, 16));
    // A speed button: it never takes the focus from the field beside it.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(QStringLiteral("Elenco dei codici"));
    b->setAccessibleName(b->toolTip());
    return b;
}

} // namespace

// The host's hook runs first and the field's own entering after it, so the host sees the field as
// it was before entering.
void TEdDataRicerca::doEnter()
{
    if (OnEnter)
        OnEnter();
    TDateEdit::doEnter();
}

// The host's hook runs before the field's own exit check, and the result of that check is what the
// caller receives.
bool TEdDataRicerca::doExit()
{
    if (OnExit)
        OnExit();
    return TDateEdit::doExit();
}

// An empty mask counts as complete and leaves the date unset. Any other text goes through
// ControllaData, the result is written back with setDate, and ControllaData's validity flag is
// returned.
bool TEdDataRicerca::Completa()
{
    if (isEmptyMask())
        return true;
    bool valida = true;
    setDate(ControllaData(Text(), &valida));
    return valida;
}

// Positions are fixed pixels inside a window of 428 by 223. The bottom bar sits at 223 - 41, so it
// fills the last 41 pixels.
TFrmRicercaMovimenti::TFrmRicercaMovimenti(TDmRilevo &dm, bool primaAttivazione, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
    , m_primaAttivazione(primaAttivazione)
{
    setObjectName(QStringLiteral("FrmRicercaMovimenti"));
    setWindowTitle(QStringLiteral("Ricerca Movimenti per Rilevo Registrazione"));
    setFixedSize(428, 223);
    setFont(fontFinestra());
    colora(this, kAcciaio);

    StaticText1 = new QLabel(QStringLiteral("RICERCA MOVIMENTI"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setFont(arial(13, true));
    coloraTesto(StaticText1, kGiallo);
    StaticText1->setGeometry(145, 16, 139, 20);

    const QFont etichette = fontFinestra(13, true);
    const std::pair<QLabel **, std::pair<const char *, QPoint>> testi[] = {
        {&Label1, {"CASSA N.", {16, 58}}},           {&Label2, {"REG. N.", {118, 58}}},
        {&Label3, {"DATA", {260, 58}}},              {&Label4, {"CAUSALE DEL MASTRINO", {88, 92}}},
        {&Label5, {"COD. ZONA", {16, 122}}},         {&Label6, {"COD. AGENTE", {212, 122}}},
    };
    // n follows the order of the table, so the captions are named Label1 to Label6 and match the
    // members they are stored in.
    int n = 1;
    for (const auto &[label, t] : testi) {
        *label = didascalia(this, QString::fromUtf8(t.first), t.second.x(), t.second.y(), etichette);
        (*label)->setObjectName(QStringLiteral("Label%1").arg(n++));
    }

    QFont grassetto = font();
    grassetto.setBold(true);
    // The desk field holds one character; EdCassaKeyPress narrows which digits it can be.
    EdCassa = campo(this, "EdCassa", 90, 56, 19, TEditN::etInteger);
    EdCassa->setMaxLength(1);
    EdCassa->setFont(grassetto);
    EdCassa->setColorOnFocus(kAqua);
    EdReg = campo(this, "EdReg", 180, 56, 63, TEditN::etInteger);
    EdReg->setFont(grassetto);
    EdReg->setColorOnFocus(kAqua);

    // The date field has no focus colour of its own: edDataEnter and edDataExit switch it between
    // aqua and silver.
    edData = new TEdDataRicerca(this);
    edData->setObjectName(QStringLiteral("edData"));
    edData->setGeometry(312, 56, 99, 21);
    edData->setColor(kArgento);

    EdCau = campo(this, "EdCau", 282, 90, 45, TEditN::etString);
    EdCau->setCharCase(EditCase::ecUpperCase);
    EdCau->setMaxLength(4); // the reason codes have four characters
    EdCau->setColorOnFocus(kAqua);
    btCau = pulsanteCodici(this, "btCau", 330, 91);
    EdZona = campo(this, "EdZona", 106, 120, 37, TEditN::etInteger);
    btZona = pulsanteCodici(this, "btZona", 146, 121);
    edAgente = campo(this, "edAgente", 322, 120, 45, TEditN::etInteger);
    btAgente = pulsanteCodici(this, "btAgente", 370, 121);

    Button1 = new QPushButton(QStringLiteral("Aiuto"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(386, 162, 39, 19);
    Button1->setFont(grassetto);
    Button1->setCursor(Qt::WhatsThisCursor);
    Button1->setFocusPolicy(Qt::ClickFocus);
    Button1->setAutoDefault(false);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 223 - 41, 428, 41);
    Panel1->setColor(kBarra);
    Color95Button2 = new TColor95Button(Panel1);
    Color95Button2->setObjectName(QStringLiteral("Color95Button2"));
    Color95Button2->setGeometry(6, 2, 119, 37);
    Color95Button2->setCaption(QStringLiteral("&Annulla"));
    Color95Button2->setColor(kAcciaio);
    Color95Button1 = new TColor95Button(Panel1);
    Color95Button1->setObjectName(QStringLiteral("Color95Button1"));
    Color95Button1->setGeometry(306, 2, 119, 37);
    Color95Button1->setCaption(QStringLiteral("Avvia &Ricerca"));
    Color95Button1->setColor(kAcciaio);
    Color95Button1->setGlyph(immagine("ricerca"));

    // Each caption names its field for a reader.
    const std::pair<QLabel *, QWidget *> nomi[] = {{Label1, EdCassa}, {Label2, EdReg}, {Label3, edData},
                                                   {Label4, EdCau},   {Label5, EdZona}, {Label6, edAgente}};
    for (const auto &[label, campo] : nomi)
        label->setBuddy(campo);

    // The buttons are left out of the chain, so Tab, and Enter through focusNextChild, walk the
    // six fields from desk to producer.
    setTabOrder(EdCassa, EdReg);
    setTabOrder(EdReg, edData);
    setTabOrder(edData, EdCau);
    setTabOrder(EdCau, EdZona);
    setTabOrder(EdZona, edAgente);

    // Enter handling reaches the fields through their OnKeyPress hooks, and the desk field's hook
    // also filters digits. The code checks hang on each code field's exited signal, so they run
    // whenever that field is left.
    auto formKeyPress = [this](QObject *sender, QChar &key) { FormKeyPress(sender, key); };
    EdCassa->OnKeyPress = [this](QObject *sender, QChar &key) { EdCassaKeyPress(sender, key); };
    for (TEditN *e : {EdReg, EdCau, EdZona, edAgente})
        e->OnKeyPress = formKeyPress;
    edData->OnEnter = [this] { edDataEnter(); };
    edData->OnExit = [this] { edDataExit(); };
    connect(EdCau, &TEditN::exited, this, &TFrmRicercaMovimenti::EdCauExit);
    connect(EdZona, &TEditN::exited, this, &TFrmRicercaMovimenti::EdZonaExit);
    connect(edAgente, &TEditN::exited, this, &TFrmRicercaMovimenti::edAgenteExit);
    connect(btCau, &QToolButton::clicked, this, &TFrmRicercaMovimenti::btCauClick);
    connect(btZona, &QToolButton::clicked, this, &TFrmRicercaMovimenti::btZonaClick);
    connect(btAgente, &QToolButton::clicked, this, &TFrmRicercaMovimenti::btAgenteClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmRicercaMovimenti::Button1Click);
    connect(Color95Button1, &ColorButtonBase::clicked, this, &TFrmRicercaMovimenti::Color95Button1Click);
    connect(Color95Button2, &ColorButtonBase::clicked, this, &TFrmRicercaMovimenti::Color95Button2Click);

    EdCassa->setFocus();
}

void TFrmRicercaMovimenti::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance a window being restored. Only
    // the dialog's own show re-centres it and gives the focus back to the desk field.
    if (event->spontaneous())
        return;
    // Centred on the screen.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    EdCassa->setFocus();
}

// --- keys --------------------------------------------------------------------------------

void TFrmRicercaMovimenti::FormKeyPress(QObject *, QChar &key)
{
    // Enter moves on as Tab does.
    if (key == QChar(13)) {
        // The null character tells the field that the key has been handled, so nothing is typed.
        // EdCassaKeyPress relies on this to let Enter through its filter.
        key = QChar();
        focusNextChild();
    }
}

void TFrmRicercaMovimenti::EdCassaKeyPress(QObject *sender, QChar &key)
{
    // FormKeyPress runs first, so Enter is already null when the filter is reached. Example:
    // typing 5 becomes null and nothing is entered; typing 3 passes.
    FormKeyPress(sender, key);
    // Only the desks' own numbers; Backspace does nothing (Delete clears the digit).
    if (!key.isNull() && !QStringLiteral("12349").contains(key))
        key = QChar();
}

void TFrmRicercaMovimenti::keyPressEvent(QKeyEvent *event)
{
    // Enter or Return without Ctrl or Alt moves to the next field and goes no further. With Ctrl
    // or Alt, and for every other key, QDialog's own handling runs.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            focusNextChild();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // The window has no cancel key: Esc closes nothing.
        event->accept();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// --- date ----------------------------------------------------------------------------------

void TFrmRicercaMovimenti::edDataEnter()
{
    // Aqua marks the field that has the focus, the same colour the other fields get from
    // setColorOnFocus.
    edData->setColor(kAqua);
}

void TFrmRicercaMovimenti::edDataExit()
{
    // Leaving the field restores the silver colour and then completes the date that was typed.
    edData->setColor(kArgento);
    edData->Completa();
}

// --- codes ---------------------------------------------------------------------------------

void TFrmRicercaMovimenti::controllaCodice(TEditN *campo)
{
    // CodiceErrato is reset first, so only the most recently checked field decides it, and an
    // empty field always passes. A reason code is looked up only when it is longer than three
    // characters, so a shorter one such as AB is never found. Zone and producer codes must read as
    // whole numbers before their key is sought, so 12A fails without any lookup. Each table is
    // opened on first use.
    CodiceErrato = false;
    const QString testo = campo->text();
    if (testo.isEmpty())
        return;
    bool trovato = false;
    if (campo == EdCau) {
        if (testo.size() > 3) {
            store::Table &t = m_dm.TbCausali;
            if (!t.active())
                t.open();
            trovato = t.findKey({testo});
        }
    } else {
        store::Table &t = campo == EdZona ? m_dm.TbZone : m_dm.TbProduttori;
        if (!t.active())
            t.open();
        bool numero = false;
        const int codice = testo.toInt(&numero);
        trovato = numero && t.findKey({codice});
    }
    if (!trovato) {
        // No message: the focus stays in the field until the code is put right or cleared.
        CodiceErrato = true;
        campo->setFocus();
    }
}

// Connected to the field's exited signal, as the zone and producer handlers below are. A bad code
// keeps the focus in the field.
void TFrmRicercaMovimenti::EdCauExit()
{
    controllaCodice(EdCau);
}

void TFrmRicercaMovimenti::EdZonaExit()
{
    controllaCodice(EdZona);
}

void TFrmRicercaMovimenti::edAgenteExit()
{
    controllaCodice(edAgente);
}

void TFrmRicercaMovimenti::btCauClick()
{
    // The lookup list reads the data module's reason table, so that table is opened first. The
    // list is a local object, so it is gone once mostraModale returns.
    if (!m_dm.TbCausali.active())
        m_dm.TbCausali.open();
    TFrmRRCausali FrmRRCausali(m_dm, EdCau, this);
    mostraModale(FrmRRCausali);
}

void TFrmRicercaMovimenti::btZonaClick()
{
    // The zone table is opened before its lookup list is built on it.
    if (!m_dm.TbZone.active())
        m_dm.TbZone.open();
    TFrmRRZone FrmRRZone(m_dm, EdZona, this);
    mostraModale(FrmRRZone);
}

void TFrmRicercaMovimenti::btAgenteClick()
{
    // The producers' table is opened before its lookup list is built on it.
    if (!m_dm.TbProduttori.active())
        m_dm.TbProduttori.open();
    TFrmRRProduttori FrmRRProduttori(m_dm, edAgente, this);
    mostraModale(FrmRRProduttori);
}

void TFrmRicercaMovimenti::Button1Click()
{
    // Asks for help context 11, the same page the viewer sets as its default.
    platform::Application::helpContext(11);
}

// --- search --------------------------------------------------------------------------------

QString TFrmRicercaMovimenti::costruisciFiltro(const QString &cassa, const QString &numero, const QString &data,
                                               const QString &causale, const QString &zona, const QString &agente)
{
    using namespace store::agency;
    // The criteria hold references to the arguments, which outlive the loop.
    const std::pair<Name, const QString &> criteri[] = {
        {kCassa, cassa}, {kNumeroRegistrazione, numero}, {kDataRegistrazione, data},
        {kCausaleMastrino, causale}, {kZona, zona}, {kAgente, agente},
    };
    QStringList parti;
    // Example: with only desk 1 and reason AB12 given, two clauses are joined by " and ". With all
    // six empty, the result is an empty string.
    for (const auto &[nome, valore] : criteri)
        if (!valore.isEmpty())
            // One literal whatever the value holds: a typed quote cannot change the filter.
            parti << nome.toString() + QStringLiteral(" =") + store::quoteFilterLiteral(valore);
    return parti.join(QStringLiteral(" and "));
}

bool TFrmRicercaMovimenti::numeroValido()
{
    // The number field keeps its minus sign where it was typed until it is left.
    QString testo = EdReg->text();
    // An empty field means any number. A single minus sign typed after the digits is moved to the
    // front: 12- and 1-2 both become -12 and are written back. Two minus signs, or anything else
    // toInt rejects, leave the text as typed and show the warning with it.
    if (testo.isEmpty())
        return true;
    if (testo.count(u'-') == 1 && !testo.startsWith(u'-'))
        testo = u'-' + testo.remove(u'-');
    bool ok = false;
    testo.toInt(&ok);
    if (ok) {
        EdReg->setText(testo);
        return true;
    }
    Avviso(QStringLiteral("Numero di registrazione non valido: ") + EdReg->text());
    EdReg->setFocus();
    return false;
}

void TFrmRicercaMovimenti::Color95Button1Click()
{
    // The button takes no focus: the field the focus is in has not been left, so its
    // completion, and the check of a code, run now. A date that gave none stops here:
    // the search would not be the one shown.
    if (!CompletaCampoAttivo(this))
        return;
    // The field that still has the focus has not sent exited, so its code is checked here; the
    // other code fields were checked when they were left.
    QWidget *attivo = focusWidget();
    if (attivo == EdCau || attivo == EdZona || attivo == edAgente)
        controllaCodice(static_cast<TEditN *>(attivo));
    if (CodiceErrato)
        return;
    if (!numeroValido())
        return;

    // The criteria are kept, as typed, in the public Filtro fields. An empty date mask becomes an
    // empty string, so no date clause is built.
    FiltroCassa = EdCassa->text();
    FiltroNumero = EdReg->text();
    FiltroData = edData->isEmptyMask() ? QString() : edData->Text();
    FiltroCausale = EdCau->text();
    FiltroZona = EdZona->text();
    FiltroAgente = edAgente->text();
    Filtro = costruisciFiltro(FiltroCassa, FiltroNumero, FiltroData, FiltroCausale, FiltroZona, FiltroAgente);

    store::Table &movimenti = m_dm.TbMovimenti;
    // The filter is set before the tables are opened and before the count, so recordCount counts
    // only the matching registrations.
    movimenti.setFilter(Filtro);
    movimenti.setFiltered(true);
    // Only during the start's search: ApriTabelle opens the detail tables and then the browser.
    if (m_primaAttivazione)
        m_dm.ApriTabelle();
    if (movimenti.recordCount() > 0) {
        // m_chiusa is set before accept, so a reject that arrives afterwards does nothing.
        m_chiusa = true;
        accept();
    } else {
        // The dialog stays open for new criteria, and the filter just set stays on the browser.
        Avviso(QStringLiteral("Nessuna registrazione con questi criteri di ricerca!"));
    }
}

void TFrmRicercaMovimenti::Color95Button2Click()
{
    // The filter in force stays: the last search's registrations, or every one at start.
    if (m_primaAttivazione)
        m_dm.ApriTabelle();
    // Marks the dialog closed before QDialog::reject, so any later call of the overridden reject
    // returns at once.
    m_chiusa = true;
    QDialog::reject();
}

void TFrmRicercaMovimenti::reject()
{
    // The window's close button, and any other reject, take the cancel path until the dialog has
    // closed, so the tables are opened at the start in that case too. Esc never gets here, because
    // keyPressEvent accepts it.
    if (!m_chiusa)
        Color95Button2Click();
}
