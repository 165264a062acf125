#include "UDmRilevo.h"

#include "shared/NordaLib.h"
#include "platform/Clock.h"
#include "platform/Regional.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/agency/Schema.h"


namespace {

const QString kLombrivo = QStringLiteral("Lombrivo");
const QString kStorico = QStringLiteral("LombrivoStorico");
const QString kRilevo = QStringLiteral("Rilevo");
const QString kChiave = QStringLiteral("Cassa;NumeroRegistrazione;DataRegistrazione");
const QString kIdxRilevo = QStringLiteral("DataRegistrazione;Cassa;NumeroRegistrazione");
const QString kCassetto = QStringLiteral("ABICAB = '000000001' and NumeroCC = '00000000000000000000'");
const QString kBanche = QStringLiteral("ABICAB <> '000000001' and NumeroCC <> '00000000000000000000'");
const QString kEuro = QStringLiteral("#,##0.00");

QString euro(double v)
{
    return platform::Regional::current().formatFloat(kEuro, v);
}

void prepara(store::DataSet &ds, const char *name, const QString &database)
{
    ds.setObjectName(QString::fromLatin1(name));
    ds.setDatabaseName(database);
}

void tabella(store::Table &t, const char *name, const QString &database, const char *file)
{
    prepara(t, name, database);
    t.setTableName(QString::fromLatin1(file));
}

const QString kSospesi = QStringLiteral("EsitiInSospeso.db");

store::Field &campo(const store::DataSet &ds, const char *name)
{
    return ds.fieldByName(QString::fromLatin1(name));
}

// The key of the new registration, on a row being appended to one of its tables.
void scriviChiave(store::Table &t, const TDmRilevo::Chiave &k)
{
    campo(t, "Cassa").setAsInteger(k.cassa);
    campo(t, "NumeroRegistrazione").setAsInteger(k.numero);
    campo(t, "DataRegistrazione").setAsDate(k.data);
}

QDateTime mezzanotte(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

// How the rows of a table are copied onto the new registration: the fields taken as they
// are and the amounts taken negated.
struct Copia {
    QList<const char *> uguali;
    QList<const char *> negati;
};

const Copia kCopiaMovimento{{"Agente", "Zona", "CausaleMastrino", "CausaleC", "ImpR", "AliR"}, {"TotaleOperazione"}};
const Copia kCopiaColonne{{"Colonna", "Polizza", "Quietanza", "Spef", "CausaleMastrino"},
                          {"ColonnaEntrata", "ColonnaUscita"}};
const Copia kCopiaFinanziario{{"ABICAB", "NumeroCC", "Ragioneria", "DataValuta", "DataEC", "CausaleMastrino"},
                              {"ContanteLire", "ContanteEuro", "AssegnoLire", "AssegnoEuro"}};
// The ledger mirror keeps the amounts (its sides are swapped instead) and the line's
// number, which keeps the ledger key unique when a registration has several lines.
const Copia kCopiaCoge{{"Riga", "NumeroDocumento", "DataDocumento", "Riferimento", "Anno", "Causale", "Conto",
                        "Contropartita", "Abbuono", "ImportoEntrata", "ImportoUscita", "Varie"},
                       {}};

// Appends to `a` a row of the new registration copied from the current row of `da`; the
// caller sets what else the row needs, and posts it.
void copiaRiga(const store::DataSet &da, store::Table &a, const Copia &copia, const TDmRilevo::Chiave &nuova)
{
    a.append();
    scriviChiave(a, nuova);
    for (const char *f : copia.uguali)
        campo(a, f).setValue(campo(da, f).value());
    for (const char *f : copia.negati)
        campo(a, f).setAsFloat(campo(da, f).asFloat() * -1.0);
}

TDmRilevo::Chiave chiaveDi(const store::DataSet &ds)
{
    return {campo(ds, "Cassa").asInteger(), campo(ds, "NumeroRegistrazione").asInteger(),
            campo(ds, "DataRegistrazione").asDate()};
}

// Closes the reversal's own tables on every way out, so that a failure leaves none open.
struct ChiudiTutte {
    std::initializer_list<store::DataSet *> datasets;
    ~ChiudiTutte()
    {
        for (store::DataSet *ds : datasets) {
            try {
                ds->close();
            } catch (...) {
            }
        }
    }
};

} // namespace

TDmRilevo::TDmRilevo(const QStringList &arguments, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DmRilevo"));
    Database.setObjectName(QStringLiteral("Database"));
    Database.setDatabaseName(kRilevo);
    Database.setAliasName(kLombrivo);

    tabella(TbMovimenti, "TbMovimenti", kRilevo, "Movimenti.db");
    TbMovimenti.setIndexName(QStringLiteral("IdxRilevo"));
    TbMovimenti.addCalculatedField(QStringLiteral("DsCau"), store::FieldKind::String, 30);
    TbMovimenti.afterScroll = [this](store::DataSet &) { TbMovimentiAfterScroll(); };
    TbMovimenti.onCalcFields = [this](store::DataSet &) { TbMovimentiCalcFields(); };
    DsMovimenti.setDataSet(&TbMovimenti);

    auto dettaglio = [this](store::Table &t, const char *name, const char *file, store::DataSource &ds) {
        tabella(t, name, kRilevo, file);
        t.setIndexFieldNames(kChiave);
        t.setMasterFields(kChiave);
        t.setMasterSource(&DsMovimenti);
        ds.setDataSet(&t);
    };
    dettaglio(TbColonne, "TbColonne", "Colonne.db", DsColonne);
    TbColonne.addCalculatedField(QStringLiteral("SaldoColonna"), store::FieldKind::Float);
    TbColonne.setFieldDisplayFormat(QStringLiteral("SaldoColonna"), kEuro);
    TbColonne.onCalcFields = [this](store::DataSet &) { TbColonneCalcFields(); };
    dettaglio(TbFinanziario, "TbFinanziario", "Finanziario.Db", dsFinanziario);
    TbFinanziario.setFilter(kBanche);
    TbFinanziario.setFiltered(true);
    dettaglio(TbCassetto, "TbCassetto", "Finanziario.Db", DsCassetto);
    TbCassetto.setFilter(kCassetto);
    TbCassetto.setFiltered(true);
    dettaglio(TbAssegni, "TbAssegni", "Assegni.db", DsAssegni);
    dettaglio(TbTitoli, "TbTitoli", "Titoli.db", DsTitoli);

    prepara(QSaldo, "QSaldo", kRilevo);
    QSaldo.setSql({QStringLiteral("Select Sum(ColonnaEntrata) as TotEntrate, Sum(ColonnaUscita) as TotUscite"),
                   QStringLiteral("from Colonne"),
                   QStringLiteral("where Cassa = :Cassa and NumeroRegistrazione = :Numero and DataRegistrazione = :Data")});
    prepara(QSquadratura, "QSquadratura", kRilevo);
    QSquadratura.setSql({QStringLiteral("Select Sum(ContanteLire) as CL, Sum(ContanteEuro) as CE, Sum(AssegnoLire) as AL, Sum(AssegnoEuro) As AE"),
                         QStringLiteral("From Finanziario"),
                         QStringLiteral("where Cassa = :Cassa and NumeroRegistrazione = :Numero and DataRegistrazione = :Data")});

    tabella(TbCausali, "TbCausali", kLombrivo, "CausaliMastrino.DB");
    tabella(LeCausali, "LeCausali", kLombrivo, "CausaliMastrino.DB");
    tabella(TbZone, "TbZone", kLombrivo, "Zone.db");
    tabella(TbProduttori, "TbProduttori", kLombrivo, "Produttori.DB");
    tabella(TbAgenzia, "TbAgenzia", kLombrivo, "IntestazioneAgenzia.DB");
    tabella(TbM2, "TbM2", kLombrivo, "Movimenti.db");
    tabella(TbCol2, "TbCol2", kLombrivo, "Colonne.db");
    tabella(TbF2, "TbF2", kLombrivo, "Finanziario.Db");
    tabella(TbCoge, "TbCoge", kLombrivo, "Coge.DB");
    prepara(QCoge, "QCoge", kLombrivo);
    QCoge.setSql({QStringLiteral("Select * From Coge"),
                  QStringLiteral("where Cassa = :Cassa and DataRegistrazione = :Data and NumeroRegistrazione = :Numero ")});
    Anticipi.setObjectName(QStringLiteral("Anticipi"));
    Anticipi.setTableName(QStringLiteral("Titoli.db"));
    tabella(TbSospesi, "TbSospesi", kLombrivo, "EsitiInSospeso.db");
    Lalias.setObjectName(QStringLiteral("Lalias"));

    dsCausali.setDataSet(&TbCausali);
    DsZone.setDataSet(&TbZone);
    dsProduttori.setDataSet(&TbProduttori);

    DmRilevoCreate(arguments);
}

TDmRilevo::~TDmRilevo()
{
    // Details first, so that none follows a master that is going away.
    for (store::DataSet *ds : std::initializer_list<store::DataSet *>{
             &TbColonne, &TbFinanziario, &TbCassetto, &TbAssegni, &TbTitoli, &TbMovimenti, &QSaldo, &QSquadratura,
             &TbCausali, &LeCausali, &TbZone, &TbProduttori, &TbAgenzia, &TbM2, &TbCol2, &TbF2, &TbCoge, &QCoge,
             &Anticipi, &TbSospesi}) {
        ds->afterScroll = nullptr;
        ds->onCalcFields = nullptr;
        try {
            ds->close();
        } catch (...) {
        }
    }
}

void TDmRilevo::DmRilevoCreate(const QStringList &arguments)
{
    // An archive this program does not understand is not worked on: a newer layout, or
    // a header of several rows (which one holds the counters?). An empty header still
    // lets the viewer show the registrations.
    store::Connection &corrente = TbAgenzia.connection();
    store::checkWritable(corrente);
    store::checkAgencyHeader(corrente, true);
    TbAgenzia.open();
    ValoreEuro = TbAgenzia.fieldByName(QStringLiteral("ValoreEuro")).asFloat();
    TbAgenzia.close();

    // Marks of the historical archive that earlier reversals left for later. A failure
    // here stops nothing: they stay for the next reversal.
    try {
        AvvisiApertura = CompletaEsitiStorico(&EsitiRegistratiApertura);
    } catch (const std::exception &e) {
        AvvisiApertura << QString::fromUtf8(e.what());
    }

    if (arguments.value(0) != u"S") {
        Database.setAliasName(kLombrivo);
        return;
    }
    Database.setAliasName(kStorico);
    m_storico = true;
    store::checkWritable(Database.connection());
    aggiungiIdxRilevo();
}

void TDmRilevo::aggiungiIdxRilevo()
{
    // The historical copy may lack the browsing index; it is found by its field list,
    // whatever its name.
    TbMovimenti.updateIndexDefs();
    for (const store::IndexDef &idx : TbMovimenti.indexDefs())
        if (idx.fieldList().compare(kIdxRilevo, Qt::CaseInsensitive) == 0)
            return;
    TbMovimenti.addIndex(QStringLiteral("IdxRilevo"), kIdxRilevo,
                         store::IndexOptions(store::IndexOption::CaseInsensitive));
}

void TDmRilevo::ApriTabelle()
{
    TbColonne.open();
    TbAssegni.open();
    TbTitoli.open();
    TbFinanziario.open();
    TbCassetto.open();
    TbMovimenti.open();
}

void TDmRilevo::setText(RilevoView::Text which, const QString &text)
{
    if (m_view)
        m_view->setText(which, text);
}

void TDmRilevo::TbMovimentiAfterScroll()
{
    azzeraTotali();
    mostraCassettoEPagine();
    SaldoColonne = calcolaSaldoColonne();
    TotaleGCF = calcolaTotaleFinanziario();
    Squadratura = SaldoColonne - TotaleGCF;
    setText(RilevoView::Text::edSQColonne, euro(Squadratura));
    setText(RilevoView::Text::stTotale, euro(TotaleGCF));

    // Titles
    if (m_view) {
        m_view->setPageVisible(RilevoView::Page::Titoli, TbTitoli.recordCount() > 0);
        m_view->PaginaChange();
    }
}

void TDmRilevo::azzeraTotali()
{
    using T = RilevoView::Text;
    const QString zero = QStringLiteral("0,00");
    for (T t : {T::edEntrate, T::edUscite, T::edTotale, T::TotColonne, T::edSQColonne})
        setText(t, zero);
    SaldoColonne = 0.0;
    Squadratura = 0.0;
    TotaleGCF = 0.0;
}

void TDmRilevo::mostraCassettoEPagine()
{
    using T = RilevoView::Text;
    using P = RilevoView::Page;
    // Drawer
    if (TbCassetto.recordCount() > 0) {
        setText(T::edCassa, TbCassetto.fieldByName(QStringLiteral("Cassa")).asString());
        setText(T::edRag, TbCassetto.fieldByName(QStringLiteral("Ragioneria")).asString());
    } else {
        setText(T::edCassa, TbMovimenti.fieldByName(QStringLiteral("Cassa")).asString());
        setText(T::edRag, QStringLiteral("1"));
    }

    // Cheques and columns
    const bool assegni = TbAssegni.recordCount() > 0;
    setText(T::edDistinta, assegni ? QStringLiteral("S") : QStringLiteral("N"));
    if (m_view) {
        m_view->setPageVisible(P::Assegni, assegni);
        m_view->setPageVisible(P::Colonne, TbColonne.recordCount() > 0);
    }
}

void TDmRilevo::chiaveRegistrazione(store::Query &q)
{
    q.paramByName(QStringLiteral("Cassa")).setAsInteger(TbMovimenti.fieldByName(QStringLiteral("Cassa")).asInteger());
    q.paramByName(QStringLiteral("Numero"))
        .setAsInteger(TbMovimenti.fieldByName(QStringLiteral("NumeroRegistrazione")).asInteger());
    q.paramByName(QStringLiteral("Data"))
        .setAsDateTime(TbMovimenti.fieldByName(QStringLiteral("DataRegistrazione")).asDateTime());
}

double TDmRilevo::calcolaSaldoColonne()
{
    using T = RilevoView::Text;
    chiaveRegistrazione(QSaldo);
    QSaldo.open();
    const double entrate = QSaldo.fieldByName(QStringLiteral("TotEntrate")).asFloat();
    const double uscite = QSaldo.fieldByName(QStringLiteral("TotUscite")).asFloat();
    QSaldo.close();
    const double saldo = entrate - uscite;
    setText(T::edEntrate, euro(entrate));
    setText(T::edUscite, euro(uscite));
    setText(T::edTotale, euro(saldo));
    setText(T::TotColonne, m_view ? m_view->text(T::edTotale) : euro(saldo));
    return saldo;
}

double TDmRilevo::calcolaTotaleFinanziario()
{
    // Lire are converted at the agency's rate and rounded to cents.
    chiaveRegistrazione(QSquadratura);
    QSquadratura.open();
    const double cl = QSquadratura.fieldByName(QStringLiteral("CL")).asFloat();
    const double ce = QSquadratura.fieldByName(QStringLiteral("CE")).asFloat();
    const double al = QSquadratura.fieldByName(QStringLiteral("AL")).asFloat();
    const double ae = QSquadratura.fieldByName(QStringLiteral("AE")).asFloat();
    QSquadratura.close();
    double lire = 0.0;
    if (ValoreEuro != 0.0) {
        lire = Arrotonda2(cl / ValoreEuro + al / ValoreEuro);
    } else if ((cl != 0.0 || al != 0.0) && !m_avvisoCambio) {
        // Without a rate the lire cannot become euro: they count as nothing, and the
        // operator is told once.
        m_avvisoCambio = true;
        Avviso(QStringLiteral("Manca il valore di cambio dell'euro (ValoreEuro) nell'intestazione dell'agenzia: "
                              "gli importi in lire non vengono convertiti e non entrano nei totali."));
    }
    return ae + ce + lire;
}

void TDmRilevo::TbMovimentiCalcFields()
{
    if (!LeCausali.active())
        LeCausali.open();
    store::Field &dsCau = TbMovimenti.fieldByName(QStringLiteral("DsCau"));
    if (LeCausali.findKey({TbMovimenti.fieldByName(QStringLiteral("CausaleMastrino")).asString()}))
        dsCau.setAsString(LeCausali.fieldByName(QStringLiteral("Descrizione")).asString());
    else
        dsCau.setAsString(QStringLiteral("MOVIMENTO NON CODIFICATO!"));
}

void TDmRilevo::TbColonneCalcFields()
{
    TbColonne.fieldByName(QStringLiteral("SaldoColonna"))
        .setAsFloat(TbColonne.fieldByName(QStringLiteral("ColonnaEntrata")).asFloat()
                    - TbColonne.fieldByName(QStringLiteral("ColonnaUscita")).asFloat());
}

void TDmRilevo::segnaAnticipo(const QString &alias, const QString &polizza, const QString &quietanza,
                              const QString &esito)
{
    Anticipi.close();
    Anticipi.setDatabaseName(alias);
    // The policy and receipt are quoted so that any character in them stays part of the value.
    Anticipi.setFilter(QStringLiteral("Polizza =") + store::quoteFilterLiteral(polizza)
                       + QStringLiteral(" and Quietanza =") + store::quoteFilterLiteral(quietanza));
    Anticipi.setFiltered(true);
    Anticipi.open();
    if (Anticipi.recordCount() > 0) {
        Anticipi.first();
        Anticipi.edit();
        campo(Anticipi, "Esito").setAsString(esito);
        Anticipi.post();
    }
    Anticipi.setFilter(QString());
    Anticipi.setFiltered(false);
    Anticipi.close();
}

void TDmRilevo::riallinea()
{
    // The browser shows the archive as it now is; its detail tables follow it.
    if (TbMovimenti.active())
        TbMovimenti.refresh();
}

std::optional<TDmRilevo::EsitoStorno> TDmRilevo::Rifiuto(const store::DataSet &r)
{
    EsitoStorno e;
    // The line break of the two-line warnings is the platform's own.
    if (campo(r, "Stornato").asBoolean()) {
        e.stato = EsitoStorno::Stato::GiaStornata;
        e.rifiuto = QStringLiteral("Storno impossibile!\nQuesta registrazione risulta già stornata dalla registrazione n. ")
            + campo(r, "MovimentoCheStorna").asString() + QStringLiteral(".");
    } else if (campo(r, "Storno").asBoolean()) {
        e.stato = EsitoStorno::Stato::EStorno;
        e.rifiuto = QStringLiteral("Storno impossibile!\nQuesta registrazione è lo storno della registrazione n. ")
            + campo(r, "MovimentoStornato").asString() + QStringLiteral(".");
    } else if (campo(r, "NumeroRegistrazione").asString() == u"0") {
        e.stato = EsitoStorno::Stato::RiportoSaldi;
        e.rifiuto = QStringLiteral("Non è possibile stornare la registrazione di Riporto Saldi!");
    } else {
        return std::nullopt;
    }
    return e;
}

TDmRilevo::EsitoStorno TDmRilevo::StornaRegistrazione()
{
    if (m_storico)
        throw store::DatabaseError(QStringLiteral("Lo storno si esegue solo sull'archivio corrente."));
    if (!m_view)
        throw store::DatabaseError(QStringLiteral("Cassa operativa sconosciuta: storno impossibile."));
    const int numeroCassa = m_view->NumeroCassa();
    // The reversed registration, as the browser shows it now.
    const Chiave stornata = chiaveDi(TbMovimenti);

    EsitoStorno esito;
    try {
        // One transaction for every write: it takes the archive's write lock first, so
        // that the registration is read again, the counter read and advanced, with no
        // other desk in between; a failure at any step leaves the archive as it was.
        store::Transaction transazione(kLombrivo);
        ChiudiTutte chiudi{{&TbM2, &TbCol2, &TbF2, &TbCoge, &QCoge, &Anticipi, &TbSospesi}};

        const LettureSottoBlocco lette = leggiSottoBlocco(transazione.connection(), stornata, numeroCassa); // 1
        if (lette.rifiuto) {
            esito = *lette.rifiuto;
        } else {
            const Chiave &nuova = lette.nuova;
            const QString descrizione = scriviRegistrazione(nuova, stornata);  // 2
            segnaStornata(nuova.numero);                                       // 3
            copiaColonne(nuova, descrizione);                                  // 4
            copiaFinanziario(nuova);                                           // 5-6
            cancellaAssegniETitoli();                                          // 7-8
            StornaCoge(stornata.cassa, stornata.numero, nuova.cassa, nuova.numero, nuova.data, stornata.data,
                       descrizione);                                           // 9
            chiudiTabelleStorno();                                             // 10
            IncrementaNumRegCassa(TbAgenzia, numeroCassa);                     // 11
            transazione.commit();
            esito.nuova = nuova;
        }
    } catch (...) {
        // Rolled back: show the archive as it is again, then let the error be reported.
        try {
            riallinea();
        } catch (...) {
        }
        throw;
    }

    // From here on the reversal is committed, or was refused with nothing written:
    // whatever fails now (the browser's refresh on a connection that dropped, the
    // historical archive) is a warning, never a failure of what is done.
    try {
        riallinea();
        TbMovimentiAfterScroll();
    } catch (const std::exception &e) {
        if (esito.stato != EsitoStorno::Stato::Stornata)
            throw;
        esito.avvisi << QStringLiteral("La registrazione è stata stornata, ma l'elenco non si è potuto aggiornare: %1\n"
                                       "Rifare la ricerca per vedere l'archivio com'è ora.")
                            .arg(QString::fromUtf8(e.what()));
        return esito;
    }
    // The historical archive's marks stay recorded for later when they fail now.
    if (esito.stato == EsitoStorno::Stato::Stornata) {
        try {
            esito.avvisi = CompletaEsitiStorico();
        } catch (const std::exception &e) {
            esito.avvisi << QStringLiteral("Esiti dell'archivio storico non registrati: %1\nRestano in sospeso e "
                                           "verranno registrati al prossimo storno, alla prossima apertura di Rilevo "
                                           "o con il comando lombrivo anticipi.")
                                .arg(QString::fromUtf8(e.what()));
        }
    }
    return esito;
}

TDmRilevo::LettureSottoBlocco TDmRilevo::leggiSottoBlocco(store::Connection &archivio, const Chiave &stornata,
                                                         int cassa)
{
    // Everything the reversal decides on is read here, inside its transaction and under
    // the archive's write lock, and nowhere else: another desk may have reversed the
    // registration since it was shown, or advanced the counter.
    archivio.lockTable(QStringLiteral("IntestazioneAgenzia.DB"));
    // What was checked at start holds no more once another program had its turn: a newer
    // program may have taken the archive over, a damaged header may have come.
    store::checkWritable(archivio);
    store::checkAgencyHeader(archivio);
    LettureSottoBlocco lette;
    TbM2.open();
    if (!TbM2.findKey({stornata.cassa, stornata.numero, mezzanotte(stornata.data)})) {
        EsitoStorno e;
        e.stato = EsitoStorno::Stato::Scomparsa;
        e.rifiuto = QStringLiteral("Storno impossibile!\nLa registrazione n. %1 del %2 della cassa %3 non è più nell'archivio.")
                        .arg(stornata.numero)
                        .arg(platform::Regional::current().shortDate(stornata.data))
                        .arg(stornata.cassa);
        lette.rifiuto = e;
        return lette;
    }
    lette.rifiuto = Rifiuto(TbM2);
    if (lette.rifiuto)
        return lette;
    // A damaged header is refused here, before anything is written.
    ControllaIntestazioneCassa(TbAgenzia, cassa);
    lette.nuova = {cassa, ProssimoNumRegCassa(TbAgenzia, cassa), DataLavoroCassa(TbAgenzia, cassa)};
    return lette;
}

QString TDmRilevo::scriviRegistrazione(const Chiave &nuova, const Chiave &stornata)
{
    copiaRiga(TbMovimenti, TbM2, kCopiaMovimento, nuova);
    const QDateTime adesso = platform::Clock::now();
    campo(TbM2, "DataOperazione").setAsDate(adesso.date());
    campo(TbM2, "OraOperazione").setAsDateTime(QDateTime(platform::zeroDate(), adesso.time()));
    campo(TbM2, "DescrizioneOperazione")
        .setAsString(QStringLiteral("Storno Op.N. ") + QString::number(stornata.numero) + QStringLiteral("-")
                     + platform::Regional::current().shortDate(stornata.data));
    campo(TbM2, "Storno").setAsBoolean(true);
    campo(TbM2, "Stornato").setAsBoolean(false);
    campo(TbM2, "MovimentoStornato").setAsInteger(stornata.numero);
    TbM2.post();
    // As posted: the field keeps at most its 30 characters.
    return campo(TbM2, "DescrizioneOperazione").asString();
}

void TDmRilevo::segnaStornata(int numeroNuovo)
{
    TbMovimenti.edit();
    campo(TbMovimenti, "Stornato").setAsBoolean(true);
    campo(TbMovimenti, "MovimentoCheStorna").setAsInteger(numeroNuovo);
    TbMovimenti.post();
}

void TDmRilevo::copiaColonne(const Chiave &nuova, const QString &descrizione)
{
    TbCol2.open();
    // The historical archive is another archive, outside this transaction: its marks are
    // recorded here, with the reversal, and made once it is committed.
    const bool storico = Lalias.AliasExists(kStorico);
    for (TbColonne.first(); !TbColonne.eof(); TbColonne.next()) {
        copiaRiga(TbColonne, TbCol2, kCopiaColonne, nuova);
        campo(TbCol2, "DescrizioneOperazione").setAsString(descrizione);
        TbCol2.post();
        // An advance settled on the agency column gives its title back.
        if (campo(TbColonne, "CausaleMastrino").asString() != u"MO34" || campo(TbColonne, "Colonna").asString() != u"AGEN")
            continue;
        const QString polizza = campo(TbColonne, "Polizza").asString();
        const QString quietanza = campo(TbColonne, "Quietanza").asString();
        segnaAnticipo(kLombrivo, polizza, quietanza);
        if (!storico)
            continue;
        store::upgradeSchema(TbSospesi.connection());
        TbSospesi.open();
        TbSospesi.append();
        scriviChiave(TbSospesi, nuova);
        campo(TbSospesi, "Polizza").setAsString(polizza);
        campo(TbSospesi, "Quietanza").setAsString(quietanza);
        campo(TbSospesi, "Esito").setAsString(QStringLiteral("A"));
        TbSospesi.post();
    }
    TbSospesi.close();
}

void TDmRilevo::copiaFinanziario(const Chiave &nuova)
{
    // The drawer line, then the bank lines. A registration without a drawer row gets no
    // drawer line: an empty one would pass for a bank row.
    TbF2.open();
    for (store::Table *da : {&TbCassetto, &TbFinanziario})
        for (da->first(); !da->eof(); da->next()) {
            copiaRiga(*da, TbF2, kCopiaFinanziario, nuova);
            TbF2.post();
        }
}

void TDmRilevo::cancellaAssegniETitoli()
{
    for (store::Table *t : {&TbAssegni, &TbTitoli}) {
        t->first();
        while (!t->isEmpty())
            t->remove();
    }
}

void TDmRilevo::chiudiTabelleStorno()
{
    TbM2.close();
    TbCol2.close();
    TbF2.close();
}

int TDmRilevo::EsitiSospesi()
{
    if (!TbSospesi.connection().findTable(kSospesi))
        return 0;
    ChiudiTutte chiudi{{&TbSospesi}};
    TbSospesi.open();
    return TbSospesi.recordCount();
}

QStringList TDmRilevo::CompletaEsitiStorico(int *registrati)
{
    struct Sospeso {
        QVariant riga;
        QString polizza, quietanza, esito;
    };
    QList<Sospeso> sospesi;
    if (!TbSospesi.connection().findTable(kSospesi))
        return {};
    {
        ChiudiTutte chiudi{{&TbSospesi}};
        TbSospesi.open();
        for (TbSospesi.first(); !TbSospesi.eof(); TbSospesi.next())
            sospesi << Sospeso{campo(TbSospesi, "Riga").value(), campo(TbSospesi, "Polizza").asString(),
                               campo(TbSospesi, "Quietanza").asString(), campo(TbSospesi, "Esito").asString()};
    }
    // Without the historical archive there is nothing to mark yet: they wait for it.
    if (sospesi.isEmpty() || !Lalias.AliasExists(kStorico))
        return {};

    QStringList avvisi;
    for (const Sospeso &s : sospesi) {
        try {
            // One of a newer layout is not written: they wait for the program that
            // understands it.
            store::checkWritable(store::Session::instance().connectionFor(kStorico));
            // Marking a title twice does no harm: two desks may complete the same one.
            segnaAnticipo(kStorico, s.polizza, s.quietanza, s.esito);
        } catch (const std::exception &e) {
            Anticipi.close();
            avvisi << QStringLiteral("Esito \"%1\" non registrato nell'archivio storico per la polizza %2, quietanza %3: "
                                     "%4\nResta in sospeso e verrà registrato al prossimo storno, alla prossima "
                                     "apertura di Rilevo o con il comando lombrivo anticipi.")
                          .arg(s.esito, s.polizza, s.quietanza, QString::fromUtf8(e.what()));
            continue;
        }
        ChiudiTutte chiudi{{&TbSospesi}};
        TbSospesi.open();
        if (TbSospesi.locate(QStringLiteral("Riga"), {s.riga}))
            TbSospesi.remove();
        if (registrati)
            ++*registrati;
    }
    return avvisi;
}

void TDmRilevo::StornaCoge(int cassaStornata, int numeroStornato, int cassaNuova, int numeroNuovo,
                           const QDate &dataNuova, const QDate &dataStornata, const QString &descrizione)
{
    QCoge.paramByName(QStringLiteral("Cassa")).setAsInteger(cassaStornata);
    QCoge.paramByName(QStringLiteral("Numero")).setAsInteger(numeroStornato);
    QCoge.paramByName(QStringLiteral("Data")).setAsDateTime(mezzanotte(dataStornata));
    QCoge.open();
    if (QCoge.isEmpty()) {
        QCoge.close();
        return;
    }
    const Chiave nuova{cassaNuova, numeroNuovo, dataNuova};
    const auto lato = [](const QString &v) { return v == u"d" ? QStringLiteral("a") : QStringLiteral("d"); };
    // Every ledger line of the registration: one the ledger has received is compensated
    // by a line with the sides swapped, one it has not received yet simply goes.
    TbCoge.open();
    for (QCoge.first(); !QCoge.eof(); QCoge.next()) {
        if (campo(QCoge, "Flag").asInteger() != 0) {
            copiaRiga(QCoge, TbCoge, kCopiaCoge, nuova);
            campo(TbCoge, "DescrizioneCausale").setAsString(descrizione);
            campo(TbCoge, "DescrizioneAggiuntiva").setAsString(QString());
            campo(TbCoge, "DaAvConto").setAsString(lato(campo(QCoge, "DaAvConto").asString()));
            campo(TbCoge, "DaAvContropartita").setAsString(lato(campo(QCoge, "DaAvContropartita").asString()));
            campo(TbCoge, "Flag").setAsInteger(0);
            TbCoge.post();
        } else if (TbCoge.findKey({cassaStornata, numeroStornato, mezzanotte(dataStornata), campo(QCoge, "Riga").value()})) {
            TbCoge.remove();
        }
    }
    TbCoge.close();
    QCoge.close();
}
