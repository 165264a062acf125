/*
 * Builds the registration viewer window and keeps it in step with TDmRilevo. The constructor lays
 * out a title bar, a header of labels bound to the browser's DsMovimenti, a page control with five
 * pages and a bottom bar. Every data control reads one of the data module's data sources, so the
 * pages follow the browser on their own. The totals, and which pages are shown, arrive through
 * summaryChanged in mostraRiepilogo, which ends in PaginaChange. The first activation posts the
 * start's search once, and page letters go through FormKeyDown.
 */
#include "UFrmRilevo.h"

#include "Aspetto.h"
#include "Storno.h"
#include "UDmRilevo.h"
#include "UFrmRicercaMovimenti.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "shared/NordaLib.h"
#include "shared/controls/ColorBtns.h"
#include "shared/controls/DBCtrls.h"
#include "shared/controls/DBGrids.h"
#include "shared/controls/EditNew.h"
#include "shared/controls/Swdbcgrids.h"
#include "shared/controls/VelVersCpt.h"
#include "store/agency/Fields.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

using namespace rilevo;
using namespace store::agency;

namespace {

// A read-only data field of the pages: silver, the field's display format. `nome` is the
// caption it stands under, which a reader says for it.
TDBEditN *campoDati(QWidget *parent, store::DataSource *ds, const QString &campo, int x, int y, int w,
                    const QString &nome, const QColor &inchiostro = Qt::black)
{
    // The object name is the field name, and the colour given is the ink used while the field
    // lacks the focus. Every field is 21 pixels high and cannot be edited.
    auto *e = new TDBEditN(parent);
    e->setObjectName(campo);
    e->setAccessibleName(nome);
    e->setDataSource(ds);
    e->setDataField(campo);
    e->setReadOnly(true);
    e->setFontColorOnNotFocus(inchiostro);
    e->setGeometry(x, y, w, 21);
    return e;
}

TDBDateEdit *campoData(QWidget *parent, store::DataSource *ds, const QString &campo, int x, int y, int w,
                       const QString &nome)
{
    // The date counterpart of campoData: a read-only TDBDateEdit on a silver ground, 21 pixels
    // high.
    auto *e = new TDBDateEdit(parent);
    e->setObjectName(campo);
    e->setAccessibleName(nome);
    e->setDataSource(ds);
    e->setDataField(campo);
    e->setReadOnly(true);
    e->setColor(kArgento);
    e->setGeometry(x, y, w, 21);
    return e;
}

// A panel grid of the pages: no rows are ever added or deleted from it. A reader hears
// it as the table `titolo`.
TSWDBCtrlGrid *grigliaPannelli(QWidget *parent, const char *nome, store::DataSource *ds, int x, int y, int righe,
                               int altezza, const QString &titolo)
{
    // The grid is 779 pixels wide and as tall as its rows. Example: 9 rows of 29 pixels give 261.
    // Each row repeats the controls placed on its Panel.
    auto *g = new TSWDBCtrlGrid(parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setAccessibleName(titolo);
    g->setRowCount(righe);
    g->setGeometry(x, y, 779, righe * altezza);
    g->setDataSource(ds);
    g->setAllowInsert(false);
    g->setAllowDelete(false);
    g->setColor(kAcciaio);
    g->setSelectedColor(kBarra);
    return g;
}

// The small grid of a page without data: it holds the focus so that the page keys reach
// the window's handler. It paints nothing of its own; a reader hears the page's name.
TDBGrid *grigliaFuoco(QWidget *pagina, const char *nome, int w, int h, const QString &titolo)
{
    // With no options and no scroll bars it shows nothing. It is placed in the page's top-right
    // corner, 2 pixels in: a 10-wide grid starts at the page width minus 12.
    auto *g = new TDBGrid(pagina);
    g->setObjectName(QString::fromLatin1(nome));
    g->setAccessibleName(titolo);
    g->setOptions({});
    g->setReadOnly(true);
    g->setFrameShape(QFrame::NoFrame);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setColor(kAcciaio);
    g->setGeometry(pagina->width() - w - 2, 2, w, h);
    return g;
}

QLabel *euro(QWidget *parent, int x, int y)
{
    // The symbol is lowered 3 pixels so that it lines up with the text of a 21-pixel field at the
    // same y.
    return didascalia(parent, QStringLiteral("€"), x, y + 3, arial(13, true), kGiallo);
}

QLabel *lire(QWidget *parent, int x, int y)
{
    // The same as euro, with the lire sign. Callers place it 20 pixels left of the field instead
    // of 14, because the sign is wider.
    return didascalia(parent, QStringLiteral("L."), x, y + 3, arial(13, true), kGiallo);
}

} // namespace

TFrmRilevo::TFrmRilevo(TDmRilevo &dm, QWidget *parent)
    : FinestraCassa(QStringLiteral("FrmRilevo"), QStringLiteral("Rilevo Registrazione"), parent)
    , m_dm(dm)
{

    // The title bar takes the top 41 pixels. Panel2 below it is 447 high and ends at 488, where
    // creaPulsanti puts the button bar.
    Panel3 = new TPanel(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 0, 800, 41);
    Panel3->setFont(arial(16, true));
    colora(Panel3, kTitolo, kGiallo);
    Panel3->setBevelInner(true);
    Panel3->setCaption(QStringLiteral("RILEVO REGISTRAZIONE"));

    Panel2 = new TPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 41, 800, 447);
    Panel2->setFont(arial(13));
    colora(Panel2, kAcciaio, Qt::black);
    creaIntestazione();

    // The page control sits below the header labels, which fill the first 80 pixels of Panel2, and
    // its tabs are at the bottom.
    Pagina = new TPageControl(Panel2);
    Pagina->setObjectName(QStringLiteral("Pagina"));
    Pagina->setGeometry(1, 80, 794, 362);
    Pagina->setTabPosition(QTabWidget::South);
    Pagina->setDocumentMode(false);
    Pagina->tabBar()->setExpanding(false);
    Pagina->tabBar()->setElideMode(Qt::ElideNone);
    Pagina->setFont(fontFinestra(11, true));
    // The first text of each pair is the page's object name; the second is its tab caption, padded
    // with blanks to widen the tab.
    const std::pair<QWidget **, std::pair<const char *, const char *>> pagine[] = {
        {&Movimenti, {"Movimenti", "     Movimenti     "}},
        {&Colonne, {"Colonne", "     Colonne     "}},
        {&Titoli, {"Titoli", "       Titoli       "}},
        {&GCF, {"GCF", "GiroConto Finanziario"}},
        {&Assegni, {"Assegni", "Distinta Assegni"}},
    };
    // Tags run from 1 to 5 in tab order, matching DBGrid1 to DBGrid5, which are created on the
    // same pages; PaginaChange finds a page's grid through this number.
    int tag = 1;
    for (const auto &[pagina, nomi] : pagine) {
        *pagina = new QWidget;
        (*pagina)->setObjectName(QString::fromLatin1(nomi.first));
        (*pagina)->setProperty("Tag", tag++);
        (*pagina)->setFont(arial(13));
        // Each page is created without a parent; addTab reparents it to the page control, which
        // then owns it.
        colora(*pagina, kAcciaio, Qt::black);
        Pagina->addTab(*pagina, QString::fromLatin1(nomi.second));
    }
    // The pages' size, so that what they hold can be placed before they are first shown.
    for (QWidget *p : {Movimenti, Colonne, Titoli, GCF, Assegni})
        p->resize(Pagina->contentsRect().size() - QSize(4, Pagina->tabBar()->sizeHint().height() + 4));
    // The builders run only after the resize above, because creaGCF and grigliaFuoco place
    // controls from the page's width and height.
    creaMovimenti();
    creaColonne();
    creaTitoli();
    creaGCF();
    creaAssegni();
    Pagina->setCurrentWidget(Movimenti);

    creaPulsanti();

    // A click on the status bar's "Aiuto" opens the viewer's page.
    creaBarraDiStato(11);

    // The version caption helper; FormActivate asks it to refresh the caption at each activation.
    vf = new TVelVersionCaptionForm(this);
    vf->setObjectName(QStringLiteral("vf"));
    vf->setVersionResource(TVelVersionCaptionForm::vrFileVersion);
    vf->setInfoPrefix(QStringLiteral("Vers."));
    vf->setShowInfoPrefix(true);
    vf->setLangCharset(QStringLiteral("-1"));
    vf->setShowParentheses(true);

    // The signals are connected only here, because btStorno, btRicerca, btUscita and the focus
    // grids exist only once the builders above have run.
    connect(Pagina, &QTabWidget::currentChanged, this, [this] { PaginaChange(); });
    connect(btStorno, &ColorButtonBase::clicked, this, &TFrmRilevo::btStornoClick);
    connect(btRicerca, &ColorButtonBase::clicked, this, &TFrmRilevo::btRicercaClick);
    connect(btUscita, &ColorButtonBase::clicked, this, &TFrmRilevo::btUscitaClick);
    auto formKeyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        FormKeyDown(sender, key, shift);
    };
    // The focus grids, and the bank grid that can hold the focus on the GCF page, send their keys
    // to FormKeyDown, so the page letters work wherever the focus is.
    for (TDBGrid *g : {DBGrid1, DBGrid2, DBGrid3, DBGrid4, DBGrid5})
        g->OnKeyDown = formKeyDown;
    GrigliaBanche->OnKeyDown = formKeyDown;

    // Connected before FormCreate, so every summary the data module publishes from now on reaches
    // the labels.
    connect(&m_dm, &TDmRilevo::summaryChanged, this, &TFrmRilevo::mostraRiepilogo);
    FormCreate();
    Timer1->start();
}

// The child widgets belong to the window through Qt's parent ownership; nothing else is released
// here.
TFrmRilevo::~TFrmRilevo()
{
}

// --- layout ----------------------------------------------------------------------------------

void TFrmRilevo::creaIntestazione()
{
    // The captions on the left and, beside or under each of them, the values of the browser's
    // current registration.
    const QFont grande = arial(16, true);
    didascalia(Panel2, QStringLiteral("CASSA"), 10, 12, grande);
    didascalia(Panel2, QStringLiteral("N."), 10, 38, grande);
    didascalia(Panel2, QStringLiteral("REG. NR."), 90, 12, grande);
    didascalia(Panel2, QStringLiteral("DEL"), 90, 38, grande);
    didascalia(Panel2, QStringLiteral("MOVIMENTO"), 240, 12, grande);
    didascalia(Panel2, QStringLiteral("Causale del Mastrino"), 352, 12, arial(13, true));
    didascalia(Panel2, QStringLiteral("Importo Operazione:"), 236, 58, grande);
    didascalia(Panel2, QStringLiteral("Cd. Zona:"), 510, 58, grande);
    didascalia(Panel2, QStringLiteral("Cd. Agente:"), 644, 58, grande);

    struct Dato {
        QString campo;
        int x, y, w;
        Qt::Alignment allineamento;
    };
    const Dato dati[] = {
        {kCassa, 40, 38, 44, Qt::AlignHCenter},
        {kNumeroRegistrazione, 166, 12, 68, Qt::AlignRight},
        {kDataRegistrazione, 144, 38, 92, Qt::AlignRight},
        {kCausaleMastrino, 490, 10, 56, Qt::AlignRight},
        {QStringLiteral("DsCau"), 352, 36, 433, Qt::AlignLeft},
        {kTotaleOperazione, 390, 58, 112, Qt::AlignRight},
        {kZona, 586, 58, 50, Qt::AlignRight},
        {kAgente, 740, 58, 50, Qt::AlignRight},
    };
    // Each label is named txt plus its field and bound to DsMovimenti, so the header shows
    // whichever registration the browser stands on.
    for (const Dato &d : dati) {
        auto *t = new TDBText(Panel2);
        t->setObjectName(QStringLiteral("txt") + d.campo);
        t->setFont(grande);
        t->setFontColor(kGiallo);
        t->setAlignment(d.allineamento | Qt::AlignVCenter);
        t->setGeometry(d.x, d.y, d.w, 20);
        t->setDataSource(&m_dm.DsMovimenti);
        t->setDataField(d.campo);
    }
}

void TFrmRilevo::creaMovimenti()
{
    DBGrid1 = new TDBGrid(Movimenti);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Movimenti"));
    DBGrid1->setGeometry(2, 2, 783, 325);
    DBGrid1->setDataSource(&m_dm.DsMovimenti);
    DBGrid1->setReadOnly(true);
    // Whole-row selection, shown even without the focus, and no editing: the grid is only for
    // moving through the registrations.
    DBGrid1->setOptions((DBGrid1->Options() | TDBGrid::dgRowSelect | TDBGrid::dgAlwaysShowSelection)
                        & ~TDBGrid::dgEditing);
    DBGrid1->setColor(kArgento);
    DBGrid1->setFont(arial(13));
    DBGrid1->setFontColor(kNavy);
    DBGrid1->setFixedColor(kBarra);
    DBGrid1->setTitleFont(arial(13, true));
    DBGrid1->setTitleFontColor(kGiallo);
    auto colonna = [](Name campo, const char *titolo, int larghezza = 0) {
        TColumn c;
        c.FieldName = campo;
        c.Title.Caption = QString::fromLatin1(titolo);
        c.Width = larghezza;
        return c;
    };
    // Only the desk column is centred; the other columns keep the grid's default alignment.
    TColumn cassa = colonna(kCassa, "Cassa", 67);
    cassa.Alignment = Qt::AlignHCenter;
    DBGrid1->setColumns({cassa, colonna(kDataRegistrazione, "Data"), colonna(kNumeroRegistrazione, "Numero"),
                         colonna(kDescrizioneOperazione, "Descrizione Operazione", 318),
                         colonna(kCausaleMastrino, "Movimento"), colonna(kTotaleOperazione, "Importo Operazione")});
}

void TFrmRilevo::creaColonne()
{
    QWidget *p = Colonne;
    store::DataSource *ds = &m_dm.DsColonne;
    const QFont titoli = arial(13, true);
    // The amounts' places, shared by the totals above and the panels below.
    const int xEntrata = 384, xUscita = 514, xSaldo = 644, largo = 104;

    didascalia(p, QStringLiteral("TOTALI"), xEntrata - 80, 12, titoli);
    const QFont totali = arial(13, true);
    // The totals sit 6 pixels to the right of the panel columns, because the panel grid starts at
    // x 6 on the page.
    edEntrate = testoStatico(p, "edEntrate", xEntrata + 6, 9, largo, 21, totali, kRosso);
    edUscite = testoStatico(p, "edUscite", xUscita + 6, 9, largo, 21, totali, kRosso);
    edTotale = testoStatico(p, "edTotale", xSaldo + 6, 9, largo, 21, totali, kRosso);

    didascalia(p, QStringLiteral("COLONNE"), 10, 40, titoli);
    didascalia(p, QStringLiteral("Entrata"), xEntrata + 6, 40, titoli);
    didascalia(p, QStringLiteral("Uscita"), xUscita + 6, 40, titoli);
    didascalia(p, QStringLiteral("Saldo"), xSaldo + 6, 40, titoli);

    // 9 rows of 29 pixels from y 60, below the column captions at y 40.
    GrigliaColonne = grigliaPannelli(p, "GrigliaColonne", ds, 6, 60, 9, 29, QStringLiteral("Colonne"));
    QWidget *q = GrigliaColonne->Panel();
    campoDati(q, ds, kColonna, 4, 4, 52, QStringLiteral("Colonna"));
    campoDati(q, ds, kDescrizioneOperazione, 60, 4, 292, QStringLiteral("Descrizione Operazione"))
        ->setCharCase(EditCase::ecUpperCase);
    euro(q, xEntrata - 14, 4);
    campoDati(q, ds, kColonnaEntrata, xEntrata, 4, largo, QStringLiteral("Entrata"));
    euro(q, xUscita - 14, 4);
    campoDati(q, ds, kColonnaUscita, xUscita, 4, largo, QStringLiteral("Uscita"), kRosso);
    euro(q, xSaldo - 14, 4);
    campoDati(q, ds, QStringLiteral("SaldoColonna"), xSaldo, 4, largo, QStringLiteral("Saldo"));

    // A 10 by 10 grid that holds the focus for the page keys.
    DBGrid2 = grigliaFuoco(p, "DBGrid2", 10, 10, QStringLiteral("Colonne"));
}

void TFrmRilevo::creaTitoli()
{
    QWidget *p = Titoli;
    store::DataSource *ds = &m_dm.DsTitoli;
    // 8 rows of 31 pixels from y 36, under the captions at y 14.
    GrigliaPolizze = grigliaPannelli(p, "GrigliaPolizze", ds, 6, 36, 8, 31, QStringLiteral("Titoli"));
    QWidget *q = GrigliaPolizze->Panel();
    struct Colonna {
        const char *titolo;
        Name campo;
        int x, w;
        bool data = false, importo = false;
    };
    const Colonna colonne[] = {
        {"Polizza", kPolizza, 4, 86},      {"Rm", kRamo, 96, 30},
        {"Giacenza", kQuietanza, 132, 100}, {"Scadente", kScadenza, 238, 100, true},
        {"Importo", kPremio, 362, 104, false, true}, {"di cui Mora", kMora, 488, 96, false, true},
        {"E", kEsito, 590, 24},            {"In Data", kDataIncasso, 620, 100, true},
    };
    for (const Colonna &c : colonne) {
        // The caption is shifted by the grid's 6 pixels plus 2. Example: Importo, at 362 in the
        // panel, gets its caption at 370 on the page.
        didascalia(p, QString::fromLatin1(c.titolo), 6 + c.x + 2, 14, arial(13, true));
        if (c.importo)
            euro(q, c.x - 14, 5);
        const QString nome = QString::fromLatin1(c.titolo);
        if (c.data)
            campoData(q, ds, c.campo, c.x, 5, c.w, nome);
        else
            campoDati(q, ds, c.campo, c.x, 5, c.w, nome);
    }
    // This page's focus grid is 12 by 8 pixels.
    DBGrid3 = grigliaFuoco(p, "DBGrid3", 12, 8, QStringLiteral("Titoli"));
}

void TFrmRilevo::creaGCF()
{
    // The background panel fills the page, using the size the constructor gave the page.
    auto *fondo = new TPanel(GCF);
    fondo->setObjectName(QStringLiteral("PanelGCF"));
    fondo->setColor(kAcciaio);
    fondo->setGeometry(0, 0, GCF->width(), GCF->height());
    QWidget *p = fondo;
    const QFont titoli = arial(13, true);
    store::DataSource *cassetto = &m_dm.DsCassetto;

    didascalia(p, QStringLiteral("GIRO/CONTO"), 10, 10, arial(16, true));
    didascalia(p, QStringLiteral("FINANZIARIO"), 10, 30, arial(16, true));

    // The drawer: desk, office, cash and cheques in euro and lire.
    const QFont testiStatici = arial(13, true);
    didascalia(p, QStringLiteral("Cassa"), 150, 12, titoli);
    edCassa = testoStatico(p, "edCassa", 196, 9, 30, 21, testiStatici, Qt::black);
    edCassa->setAlignment(Qt::AlignCenter);
    didascalia(p, QStringLiteral("Rag."), 236, 12, titoli);
    edRag = testoStatico(p, "edRag", 272, 9, 30, 21, testiStatici, Qt::black);
    edRag->setAlignment(Qt::AlignCenter);
    didascalia(p, QStringLiteral("Dst"), 236, 40, titoli);
    edDistinta = testoStatico(p, "edDistinta", 272, 37, 30, 21, testiStatici, Qt::black);
    edDistinta->setAlignment(Qt::AlignCenter);

    didascalia(p, QStringLiteral("Contanti"), 320, 12, titoli);
    didascalia(p, QStringLiteral("Assegni"), 320, 40, titoli);
    const std::tuple<Name, QPoint, const char *> importi[] = {
        {kContanteEuro, {406, 9}, "Contanti €"}, {kContanteLire, {586, 9}, "Contanti L."},
        {kAssegnoEuro, {406, 37}, "Assegni €"}, {kAssegnoLire, {586, 37}, "Assegni L."},
    };
    for (const auto &[campo, dove, nome] : importi) {
        // The sign is chosen by whether the field's name ends in Lire: those fields get L. 20
        // pixels to the left, and the others get € 14 pixels to the left.
        const bool inLire = campo.view().endsWith(u"Lire");
        inLire ? lire(p, dove.x() - 20, dove.y()) : euro(p, dove.x() - 14, dove.y());
        TDBEditN *e = campoDati(p, cassetto, campo, dove.x(), dove.y(), 140, QString::fromUtf8(nome));
        // Enter in these amount fields moves the focus on, as elsewhere in the window.
        e->OnKeyPress = [this](QObject *sender, QChar &key) { FormKeyPress(sender, key); };
    }

    // The columns against the financial lines.
    didascalia(p, QStringLiteral("TOTALE COLONNE"), 10, 79, titoli);
    euro(p, 160, 76);
    TotColonne = testoStatico(p, "TotColonne", 174, 76, 120, 21, testiStatici, Qt::black);
    didascalia(p, QStringLiteral("SQUADRATURA COLONNE/GCF"), 320, 79, titoli);
    euro(p, 572, 76);
    edSQColonne = testoStatico(p, "edSQColonne", 586, 76, 140, 21, testiStatici, kRosso);

    // The bank lines with the financial total.
    store::DataSource *banche = &m_dm.dsFinanziario;
    // 7 rows of 28 pixels from y 130, under the column captions at y 110.
    GrigliaBanche = grigliaPannelli(p, "GrigliaBanche", banche, 6, 130, 7, 28, QStringLiteral("Banche"));
    QWidget *q = GrigliaBanche->Panel();
    struct Colonna {
        const char *titolo;
        Name campo;
        int x, w;
        bool data = false;
    };
    const Colonna colonne[] = {
        {"Numero C/C", kNumeroCC, 4, 190}, {"Rag.", kRagioneria, 198, 44}, {"ABI-CAB", kABICAB, 246, 96},
        {"Data Valuta", kDataValuta, 346, 104, true}, {"Data E/C", kDataEC, 454, 104, true},
    };
    for (const Colonna &c : colonne) {
        didascalia(p, QString::fromLatin1(c.titolo), 6 + c.x + 2, 110, titoli);
        const QString nome = QString::fromLatin1(c.titolo);
        if (c.data)
            campoData(q, banche, c.campo, c.x, 4, c.w, nome);
        else
            campoDati(q, banche, c.campo, c.x, 4, c.w, nome);
    }
    // The total sits in page coordinates at 6 + 580, directly above the panel's euro column at
    // 580.
    euro(p, 6 + 580 - 14, 107);
    stTotale = testoStatico(p, "stTotale", 6 + 580, 106, 140, 21, testiStatici, kRosso);
    euro(q, 580 - 14, 4);
    campoDati(q, banche, kContanteEuro, 580, 4, 140, QStringLiteral("€"));

    // The focus grid's parent is the background panel, so it is placed from that panel's width.
    DBGrid4 = grigliaFuoco(p, "DBGrid4", 7, 9, QStringLiteral("GiroConto Finanziario"));
}

void TFrmRilevo::creaAssegni()
{
    QWidget *p = Assegni;
    store::DataSource *ds = &m_dm.DsAssegni;
    const QFont titoli = arial(13, true);
    // 4 rows of 55 pixels. Each row carries two lines of fields, one for the amounts and the bank
    // and one for the cheque number and the branch.
    GrigliaPGM = grigliaPannelli(p, "GrigliaPGM", ds, 6, 50, 4, 55, QStringLiteral("Assegni"));
    QWidget *q = GrigliaPGM->Panel();
    struct Colonna {
        const char *titolo;
        Name campo;
        int x, riga, w;
        bool data = false;
        const char *valuta = nullptr;
    };
    const Colonna colonne[] = {
        {"Importo in Euro", kImportoEuro, 22, 0, 116, false, "€"},
        {"Importo in Lire", kImportoLire, 166, 0, 116, false, "L."},
        {"Tipo", kTipoPagamento, 290, 0, 36},
        {"Data", kDataAssegno, 334, 0, 104, true},
        {"ABI", kABI, 446, 0, 56},
        {"Descrizione della Banca Trassata", kBanca, 510, 0, 246},
        {"Nr. Assegno", kNumeroAssegno, 22, 1, 144},
        {"CAB", kCAB, 174, 1, 64},
        {"Sportello Filiale", kFiliale, 246, 1, 246},
    };
    for (const Colonna &c : colonne) {
        didascalia(p, QString::fromUtf8(c.titolo), 6 + c.x + 2, 8 + c.riga * 20, titoli);
        const int y = 4 + c.riga * 26;
        if (c.valuta)
            didascalia(q, QString::fromUtf8(c.valuta), c.x - (c.valuta[0] == 'L' ? 18 : 14), y + 3, arial(13, true));
        const QString nome = QString::fromUtf8(c.titolo);
        if (c.data)
            campoData(q, ds, c.campo, c.x, y, c.w, nome);
        else
            campoDati(q, ds, c.campo, c.x, y, c.w, nome);
    }
    // This page's focus grid is 7 by 17 pixels.
    DBGrid5 = grigliaFuoco(p, "DBGrid5", 7, 17, QStringLiteral("Distinta Assegni"));
}

void TFrmRilevo::creaPulsanti()
{
    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The button bar starts at 488, where Panel2 ends.
    Panel1->setGeometry(0, 488, 800, 41);
    Panel1->setColor(kBarra);

    Legenda = new QLabel(Panel1);
    Legenda->setObjectName(QStringLiteral("Legenda"));
    Legenda->setTextFormat(Qt::PlainText);
    Legenda->setAlignment(Qt::AlignCenter);
    Legenda->setFrameStyle(QFrame::Box | QFrame::Plain);
    Legenda->setLineWidth(1);
    Legenda->setFont(arial(15, true));
    colora(Legenda, kGiallo, kNavy);
    // The legend starts 112 pixels wide; PaginaChange resizes it to fit its text.
    Legenda->setGeometry(6, 12, 112, 22);

    // The buttons step 92 pixels: 89 of width and 3 of gap.
    const std::tuple<TColor95Button **, const char *, const char *, int, const char *> pulsanti[] = {
        {&btStorno, "btStorno", "&Storno", 522, "storno"},
        {&btRicerca, "btRicerca", "&Ricerca", 614, "ricerca"},
        {&btUscita, "btUscita", "&Uscita", 706, "uscita"},
    };
    for (const auto &[pulsante, nome, testo, x, figura] : pulsanti) {
        *pulsante = new TColor95Button(Panel1);
        (*pulsante)->setObjectName(QString::fromLatin1(nome));
        (*pulsante)->setGeometry(x, 4, 89, 35);
        (*pulsante)->setCaption(QString::fromLatin1(testo));
        (*pulsante)->setColor(kAcciaio);
        (*pulsante)->setGlyph(immagine(figura));
    }
}

// --- what the data module publishes ----------------------------------------------------------

void TFrmRilevo::mostraRiepilogo(const rilevo::RegistrationSummary &riepilogo)
{
    // summaryTexts turns the numbers into their display texts; the drawer labels are on the GCF
    // page and the column totals on the Colonne page.
    const rilevo::SummaryTexts testi = rilevo::summaryTexts(riepilogo);
    edEntrate->setText(testi.entrate);
    edUscite->setText(testi.uscite);
    edTotale->setText(testi.saldo);
    TotColonne->setText(testi.totaleColonne);
    edSQColonne->setText(testi.squadratura);
    stTotale->setText(testi.totaleGCF);
    edCassa->setText(testi.cassa);
    edRag->setText(testi.ragioneria);
    edDistinta->setText(testi.distinta);
    // Only these three pages depend on the registration; Movimenti and GCF are never hidden here.
    mostraPagina(Assegni, riepilogo.assegni);
    mostraPagina(Colonne, riepilogo.colonne);
    mostraPagina(Titoli, riepilogo.titoli);
    // Refreshes the legend, which depends on the pages just shown or hidden, together with the
    // focus and the buttons.
    PaginaChange();
}

void TFrmRilevo::mostraPagina(QWidget *pagina, bool visibile)
{
    // Only a change: the page control lays itself out and repaints at every call, and
    // this comes after every move.
    const int i = Pagina->indexOf(pagina);
    if (Pagina->isTabVisible(i) != visibile)
        Pagina->setTabVisible(i, visibile);
}

QWidget *TFrmRilevo::pagina(int tag) const
{
    // A linear search over the tabs; it returns nullptr when no page carries the tag.
    for (int i = 0; i < Pagina->count(); ++i)
        if (Pagina->widget(i)->property("Tag").toInt() == tag)
            return Pagina->widget(i);
    return nullptr;
}

bool TFrmRilevo::paginaVisibile(QWidget *p) const
{
    // The visibility of the tab, not of the widget, so a page counts as visible even when another
    // page is current.
    return Pagina->isTabVisible(Pagina->indexOf(p));
}

void TFrmRilevo::PaginaChange()
{
    QWidget *attiva = Pagina->currentWidget();
    // There is no current widget only when the control has no pages.
    if (!attiva)
        return;
    // The focus goes to the page's own grid, named after its tag.
    const QString nome = QStringLiteral("DbGrid%1").arg(attiva->property("Tag").toInt());
    // Example: the Colonne page has tag 2, so it asks for DbGrid2, which matches DBGrid2 because
    // case is ignored.
    for (TDBGrid *g : {DBGrid1, DBGrid2, DBGrid3, DBGrid4, DBGrid5})
        if (g->objectName().compare(nome, Qt::CaseInsensitive) == 0)
            g->setFocus();

    // Storno and Ricerca act on the browser's registration, so they are shown only on the
    // Movimenti page.
    const bool elenco = attiva == Movimenti;
    btRicerca->setVisible(elenco);
    btStorno->setVisible(elenco);

    // The legend lists the visible pages in a fixed order. Example: with Colonne and Titoli shown
    // it reads "M = Movimenti - C = Colonne - G = GCF - T = Titoli ".
    QString legenda = LegendaMovimenti;
    if (paginaVisibile(Colonne))
        legenda += LegendaColonne;
    if (paginaVisibile(GCF))
        legenda += LegendaGCF;
    if (paginaVisibile(Titoli))
        legenda += LegendaTitoli;
    if (paginaVisibile(Assegni))
        legenda += LegendaAssegni;
    // The legend grows with its text; measured again only when the text changes, since
    // this runs after every move.
    if (legenda == m_legendaMisurata)
        return;
    m_legendaMisurata = legenda;
    Legenda->setText(legenda);
    // The width is the text's advance plus both frame borders and 8 pixels of margin; the height
    // stays 22.
    const int bordo = 2 * Legenda->frameWidth() + 8;
    Legenda->resize(Legenda->fontMetrics().horizontalAdvance(legenda) + bordo, 22);
}

// --- the window's life -----------------------------------------------------------------------

void TFrmRilevo::FormCreate()
{
    // Every help request of the viewer, F1 included, asks for its page.
    platform::Application::setDefaultHelpContext(11);
    // A window on the historical archive cannot reverse: the button is disabled and the title says
    // so.
    if (m_dm.storico()) {
        btStorno->setEnabled(false);
        Panel3->setCaption(Panel3->Caption() + QStringLiteral(" DA STORICO"));
    }
    leggiIntestazione(); // the status bar's agency and desk
    // Set before the first activation, so FormActivate runs the start's search and passes the flag
    // to the search dialog.
    PrimaAttivazione = true;
    LegendaMovimenti = QStringLiteral("M = Movimenti ");
    LegendaColonne = QStringLiteral("- C = Colonne ");
    LegendaTitoli = QStringLiteral("- T = Titoli ");
    LegendaGCF = QStringLiteral("- G = GCF ");
    LegendaAssegni = QStringLiteral("- A = Assegni");
    // Only the Movimenti part at creation. m_legendaMisurata is still empty, so the first
    // PaginaChange measures the legend.
    Legenda->setText(LegendaMovimenti);
}

int TFrmRilevo::NumeroCassa() const
{
    // Forwards to the data module, whose reversal part holds the desk number.
    return m_dm.NumeroCassa();
}

void TFrmRilevo::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Chiusa is emitted only when the close is accepted, so a refused close leaves the owner
    // unaware.
    if (event->isAccepted())
        Q_EMIT chiusa();
}

void TFrmRilevo::FormActivate()
{
    vf->UpdateCaption();
    // The search of the start, once the activation has been handled (not inside it); the
    // window comes back active when the search closes, which is no second first activation.
    if (!PrimaAttivazione || m_inRicerca)
        return;
    // Set before posting, so a second activation that comes before the posted search has run does
    // not post another one.
    m_inRicerca = true;
    QTimer::singleShot(0, this, [this] {
        // The search still sees PrimaAttivazione true, so it opens the tables; the flag is cleared
        // only after the dialog returns.
        ricerca();
        DBGrid1->setFocus();
        PrimaAttivazione = false;
    });
}

void TFrmRilevo::ricerca()
{
    m_inRicerca = true;
    // The guard clears m_inRicerca on every way out of this function.
    struct Fine {
        bool &flag;
        ~Fine() { flag = false; }
    } fine{m_inRicerca};
    // The dialog is local, so it is gone once mostraModale returns.
    TFrmRicercaMovimenti FrmRicercaMovimenti(m_dm, PrimaAttivazione, this);
    mostraModale(FrmRicercaMovimenti);
}

// --- keys ------------------------------------------------------------------------------------

void TFrmRilevo::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    // The letter switches to its page when the page's tab is shown; the legend names A
    // for the cheques, and D switches there too.
    QWidget *verso = nullptr;
    switch (key) {
    case Qt::Key_M: verso = Movimenti; break;
    case Qt::Key_C: verso = Colonne; break;
    case Qt::Key_T: verso = Titoli; break;
    case Qt::Key_G: verso = GCF; break;
    case Qt::Key_A:
    case Qt::Key_D: verso = Assegni; break;
    default: break;
    }
    // A letter whose page is hidden changes nothing, but PaginaChange still runs for every key.
    if (verso && paginaVisibile(verso))
        Pagina->setCurrentWidget(verso);
    PaginaChange();
}

void TFrmRilevo::FormKeyPress(QObject *, QChar &key)
{
    // Clearing the key stops the field from taking the carriage return itself.
    if (key == QChar(13)) {
        key = QChar();
        focusNextChild();
    }
}

void TFrmRilevo::keyPressEvent(QKeyEvent *event)
{
    // The window's own keys: only while the window itself has the focus (it has no key
    // preview: the controls' keys stay theirs).
    QWidget *f = focusWidget();
    if (f && f != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The key goes first to FormKeyDown, then any typed character goes to FormKeyPress.
    int key = event->key();
    FormKeyDown(this, key, event->modifiers());
    QChar c = typedChar(event);
    if (!c.isNull())
        FormKeyPress(this, c);
    event->accept();
}

// --- buttons and help --------------------------------------------------------------------------

void TFrmRilevo::btRicercaClick()
{
    // The same search as the start's, with PrimaAttivazione already false, so the tables are not
    // opened again.
    ricerca();
}

void TFrmRilevo::btUscitaClick()
{
    // Closing goes through closeEvent, which emits chiusa once the close is accepted.
    close();
}

void TFrmRilevo::btStornoClick()
{
    // The questions, the reversal and its message are the reversal's own; the browser
    // shows the new state when it returns.
    rilevo::requestReversal(m_dm);
}
