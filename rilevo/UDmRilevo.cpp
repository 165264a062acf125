#include "UDmRilevo.h"

#include "DataSets.h"

#include "shared/NordaLib.h"
#include "platform/Regional.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/agency/Schema.h"
#include "store/agency/Sql.h"

using namespace rilevo;
using namespace store::agency;

namespace {

// The key of a registration, as the detail tables follow their master.
const QString kCampiChiave = nameList({kCassa, kNumeroRegistrazione, kDataRegistrazione}).join(u';');
// The browsing index's fields.
const QString kCampiIdxRilevo = nameList({kDataRegistrazione, kCassa, kNumeroRegistrazione}).join(u';');
const QString kCassetto = AGENCY_SQL("ABICAB = '000000001' and NumeroCC = '00000000000000000000'");
const QString kBanche = AGENCY_SQL("ABICAB <> '000000001' and NumeroCC <> '00000000000000000000'");
const QString kEuro = QStringLiteral("#,##0.00");

} // namespace

TDmRilevo::TDmRilevo(const QStringList &arguments, QObject *parent)
    : TDmRilevo(arguments, std::nullopt, parent)
{
}

TDmRilevo::TDmRilevo(const QStringList &arguments, int cassaOperativa, QObject *parent)
    : TDmRilevo(arguments, std::optional<int>(cassaOperativa), parent)
{
}

TDmRilevo::TDmRilevo(const QStringList &arguments, std::optional<int> cassaOperativa, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DmRilevo"));
    Database.setObjectName(QStringLiteral("Database"));
    Database.setDatabaseName(kRilevo);
    Database.setAliasName(kLombrivo);

    tabella(TbMovimenti, "TbMovimenti", kRilevo, "Movimenti.db");
    TbMovimenti.setIndexName(kIdxRilevo);
    TbMovimenti.addCalculatedField(QStringLiteral("DsCau"), store::FieldKind::String, 30);
    TbMovimenti.afterScroll = [this](store::DataSet &) { TbMovimentiAfterScroll(); };
    TbMovimenti.onCalcFields = [this](store::DataSet &) { TbMovimentiCalcFields(); };
    DsMovimenti.setDataSet(&TbMovimenti);

    auto dettaglio = [this](store::Table &t, const char *name, const char *file, store::DataSource &ds) {
        tabella(t, name, kRilevo, file);
        t.setIndexFieldNames(kCampiChiave);
        t.setMasterFields(kCampiChiave);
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
    QSaldo.setSql({AGENCY_SQL("Select Sum(ColonnaEntrata) as TotEntrate, Sum(ColonnaUscita) as TotUscite"),
                   AGENCY_SQL("from Colonne"),
                   AGENCY_SQL("where Cassa = :Cassa and NumeroRegistrazione = :Numero and DataRegistrazione = :Data")});
    prepara(QSquadratura, "QSquadratura", kRilevo);
    QSquadratura.setSql({AGENCY_SQL("Select Sum(ContanteLire) as CL, Sum(ContanteEuro) as CE, Sum(AssegnoLire) as AL, Sum(AssegnoEuro) As AE"),
                         AGENCY_SQL("From Finanziario"),
                         AGENCY_SQL("where Cassa = :Cassa and NumeroRegistrazione = :Numero and DataRegistrazione = :Data")});

    tabella(TbAgenzia, "TbAgenzia", kLombrivo, "IntestazioneAgenzia.DB");

    DmRilevoCreate(arguments, cassaOperativa);
}

TDmRilevo::~TDmRilevo()
{
    // Details first, so that none follows a master that is going away.
    for (store::DataSet *ds : std::initializer_list<store::DataSet *>{&TbColonne, &TbFinanziario, &TbCassetto,
                                                                      &TbAssegni, &TbTitoli, &TbMovimenti, &QSaldo,
                                                                      &QSquadratura, &TbAgenzia}) {
        ds->afterScroll = nullptr;
        ds->onCalcFields = nullptr;
        try {
            ds->close();
        } catch (...) {
        }
    }
}

void TDmRilevo::DmRilevoCreate(const QStringList &arguments, std::optional<int> cassaOperativa)
{
    // An archive this program does not understand is not worked on: a newer layout, or
    // a header of several rows (which one holds the counters?). An empty header still
    // lets the viewer show the registrations.
    store::Connection &corrente = TbAgenzia.connection();
    store::checkWritable(corrente);
    store::checkAgencyHeader(corrente, true);
    TbAgenzia.open();
    ValoreEuro = TbAgenzia.fieldByName(kValoreEuro).asFloat();
    if (!cassaOperativa)
        cassaOperativa = TbAgenzia.isEmpty() ? 0 : TbAgenzia.fieldByName(kCassaOperativa).asInteger();
    TbAgenzia.close();
    m_storno.emplace(RegistrazioneMostrata{TbMovimenti, TbColonne, TbCassetto, TbFinanziario, TbAssegni, TbTitoli},
                     TbAgenzia, m_esiti, *cassaOperativa);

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
        if (idx.fieldList().compare(kCampiIdxRilevo, Qt::CaseInsensitive) == 0)
            return;
    TbMovimenti.addIndex(kIdxRilevo, kCampiIdxRilevo,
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

void TDmRilevo::TbMovimentiAfterScroll()
{
    // Whatever is computed is published, also when a step fails: the window never keeps
    // showing the totals of the registration it left.
    RegistrationSummary s;
    SaldoColonne = 0.0;
    Squadratura = 0.0;
    TotaleGCF = 0.0;
    try {
        cassettoEPagine(s);
        saldoColonne(s);
        SaldoColonne = s.saldoColonne;
        TotaleGCF = totaleFinanziario();
        Squadratura = SaldoColonne - TotaleGCF;
        s.totaleGCF = TotaleGCF;
        s.squadratura = Squadratura;
    } catch (...) {
        m_summary = s;
        Q_EMIT summaryChanged(m_summary);
        throw;
    }
    m_summary = std::move(s);
    Q_EMIT summaryChanged(m_summary);
}

void TDmRilevo::cassettoEPagine(RegistrationSummary &s)
{
    // Drawer
    if (TbCassetto.recordCount() > 0) {
        s.cassa = TbCassetto.fieldByName(kCassa).asString();
        s.ragioneria = TbCassetto.fieldByName(kRagioneria).asString();
    } else {
        s.cassa = TbMovimenti.fieldByName(kCassa).asString();
        s.ragioneria = QStringLiteral("1");
    }
    s.assegni = TbAssegni.recordCount() > 0;
    s.colonne = TbColonne.recordCount() > 0;
    s.titoli = TbTitoli.recordCount() > 0;
}

void TDmRilevo::chiaveRegistrazione(store::Query &q)
{
    q.paramByName(QStringLiteral("Cassa")).setAsInteger(TbMovimenti.fieldByName(kCassa).asInteger());
    q.paramByName(QStringLiteral("Numero"))
        .setAsInteger(TbMovimenti.fieldByName(kNumeroRegistrazione).asInteger());
    q.paramByName(QStringLiteral("Data"))
        .setAsDateTime(TbMovimenti.fieldByName(kDataRegistrazione).asDateTime());
}

void TDmRilevo::saldoColonne(RegistrationSummary &s)
{
    chiaveRegistrazione(QSaldo);
    QSaldo.open();
    const double entrate = QSaldo.fieldByName(QStringLiteral("TotEntrate")).asFloat();
    const double uscite = QSaldo.fieldByName(QStringLiteral("TotUscite")).asFloat();
    QSaldo.close();
    s.entrate = entrate;
    s.uscite = uscite;
    s.saldoColonne = entrate - uscite;
}

double TDmRilevo::totaleFinanziario()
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
        // operator is told once (through the programs' one responder of messages).
        m_avvisoCambio = true;
        Avviso(QStringLiteral("Manca il valore di cambio dell'euro (ValoreEuro) nell'intestazione dell'agenzia: "
                              "gli importi in lire non vengono convertiti e non entrano nei totali."));
    }
    return ae + ce + lire;
}

void TDmRilevo::TbMovimentiCalcFields()
{
    TbMovimenti.fieldByName(QStringLiteral("DsCau"))
        .setAsString(descrizioneCausale(TbMovimenti.fieldByName(kCausaleMastrino).asString()));
}

void TDmRilevo::TbColonneCalcFields()
{
    TbColonne.fieldByName(QStringLiteral("SaldoColonna"))
        .setAsFloat(TbColonne.fieldByName(kColonnaEntrata).asFloat()
                    - TbColonne.fieldByName(kColonnaUscita).asFloat());
}

void TDmRilevo::riallinea()
{
    // The browser shows the archive as it now is; its detail tables follow it.
    if (TbMovimenti.active())
        TbMovimenti.refresh();
}

TDmRilevo::EsitoStorno TDmRilevo::StornaRegistrazione()
{
    if (m_storico)
        throw store::DatabaseError(QStringLiteral("Lo storno si esegue solo sull'archivio corrente."));

    EsitoStorno esito;
    try {
        esito = m_storno->scrivi();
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
