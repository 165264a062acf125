#include "UDmRilevo.h"

#include "shared/NordaLib.h"
#include "platform/Clock.h"
#include "platform/Regional.h"
#include "store/Connection.h"
#include "store/Error.h"

#include <QPair>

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

// The key of the new registration, on a row being appended to one of its tables.
void nuovaChiave(store::Table &t, int cassa, int numero, const QDate &data)
{
    t.fieldByName(QStringLiteral("Cassa")).setAsInteger(cassa);
    t.fieldByName(QStringLiteral("NumeroRegistrazione")).setAsInteger(numero);
    t.fieldByName(QStringLiteral("DataRegistrazione")).setAsDate(data);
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
             &Anticipi}) {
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
    TbAgenzia.open();
    ValoreEuro = TbAgenzia.fieldByName(QStringLiteral("ValoreEuro")).asFloat();
    TbAgenzia.close();

    if (arguments.value(0) != u"S") {
        Database.setAliasName(kLombrivo);
        return;
    }
    Database.setAliasName(kStorico);
    m_storico = true;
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

void TDmRilevo::segnaAnticipo(const QString &alias, const QString &polizza, const QString &quietanza)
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
        Anticipi.fieldByName(QStringLiteral("Esito")).setAsString(QStringLiteral("A"));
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

void TDmRilevo::StornaRegistrazione()
{
    if (m_storico)
        throw store::DatabaseError(QStringLiteral("Lo storno si esegue solo sull'archivio corrente."));
    if (!m_view)
        throw store::DatabaseError(QStringLiteral("Cassa operativa sconosciuta: storno impossibile."));
    const int numeroCassa = m_view->NumeroCassa();

    // The reversed registration, as the browser shows it now.
    auto campo = [this](const char *name) -> store::Field & {
        return TbMovimenti.fieldByName(QString::fromLatin1(name));
    };
    const int cassaStornata = campo("Cassa").asInteger();
    const int numeroStornato = campo("NumeroRegistrazione").asInteger();
    const QDate dataStornata = campo("DataRegistrazione").asDate();
    QList<QPair<QString, QString>> anticipi;

    try {
        // One transaction for every write: the counter is read under the archive's
        // write lock, so two desks never take the same number, and a failure at any step
        // leaves the archive as it was.
        store::Transaction transazione(kLombrivo);
        transazione.connection().lockTable(QStringLiteral("IntestazioneAgenzia.DB"));
        ChiudiTutte chiudi{{&TbM2, &TbCol2, &TbF2, &TbCoge, &QCoge, &Anticipi}};

        // 1. New key
        const int numero = ProssimoNumRegCassa(TbAgenzia, numeroCassa);
        const QDate data = DataLavoroCassa(TbAgenzia, numeroCassa);

        // 2. New registration
        TbM2.open();
        TbM2.append();
        auto m2 = [this](const char *name) -> store::Field & { return TbM2.fieldByName(QString::fromLatin1(name)); };
        nuovaChiave(TbM2, numeroCassa, numero, data);
        for (const char *f : {"Agente", "Zona", "CausaleMastrino", "CausaleC", "ImpR", "AliR"})
            m2(f).setValue(campo(f).value());
        m2("TotaleOperazione").setAsFloat(campo("TotaleOperazione").asFloat() * -1.0);
        const QDateTime adesso = platform::Clock::now();
        m2("DataOperazione").setAsDate(adesso.date());
        m2("OraOperazione").setAsDateTime(QDateTime(platform::zeroDate(), adesso.time()));
        m2("DescrizioneOperazione").setAsString(QStringLiteral("Storno Op.N. ") + QString::number(numeroStornato)
                                                + QStringLiteral("-")
                                                + platform::Regional::current().shortDate(dataStornata));
        m2("Storno").setAsBoolean(true);
        m2("Stornato").setAsBoolean(false);
        m2("MovimentoStornato").setAsInteger(numeroStornato);
        TbM2.post();
        const QString descrizione = m2("DescrizioneOperazione").asString();

        // 3. Mark the reversed registration
        TbMovimenti.edit();
        campo("Stornato").setAsBoolean(true);
        campo("MovimentoCheStorna").setAsInteger(numero);
        TbMovimenti.post();

        // 4. Column lines, negated; advance settlements give their title back.
        TbCol2.open();
        for (TbColonne.first(); !TbColonne.eof(); TbColonne.next()) {
            auto c = [this](const char *name) -> store::Field & { return TbColonne.fieldByName(QString::fromLatin1(name)); };
            auto c2 = [this](const char *name) -> store::Field & { return TbCol2.fieldByName(QString::fromLatin1(name)); };
            TbCol2.append();
            nuovaChiave(TbCol2, numeroCassa, numero, data);
            for (const char *f : {"Colonna", "Polizza", "Quietanza", "Spef", "CausaleMastrino"})
                c2(f).setValue(c(f).value());
            c2("DescrizioneOperazione").setAsString(descrizione);
            c2("ColonnaEntrata").setAsFloat(c("ColonnaEntrata").asFloat() * -1.0);
            c2("ColonnaUscita").setAsFloat(c("ColonnaUscita").asFloat() * -1.0);
            TbCol2.post();
            if (c("CausaleMastrino").asString() == u"MO34" && c("Colonna").asString() == u"AGEN") {
                const QPair<QString, QString> titolo{c("Polizza").asString(), c("Quietanza").asString()};
                segnaAnticipo(kLombrivo, titolo.first, titolo.second);
                anticipi << titolo;
            }
        }

        // 5-6. Drawer and bank lines, negated. A registration without a drawer row gets
        // no drawer line: an empty one would pass for a bank row.
        TbF2.open();
        auto copiaFinanziario = [&](store::Table &da) {
            for (da.first(); !da.eof(); da.next()) {
                TbF2.append();
                auto f2 = [this](const char *name) -> store::Field & { return TbF2.fieldByName(QString::fromLatin1(name)); };
                nuovaChiave(TbF2, numeroCassa, numero, data);
                for (const char *f : {"ABICAB", "NumeroCC", "Ragioneria", "DataValuta", "DataEC", "CausaleMastrino"})
                    f2(f).setValue(da.fieldByName(QString::fromLatin1(f)).value());
                for (const char *f : {"ContanteLire", "ContanteEuro", "AssegnoLire", "AssegnoEuro"})
                    f2(f).setAsFloat(da.fieldByName(QString::fromLatin1(f)).asFloat() * -1.0);
                TbF2.post();
            }
        };
        copiaFinanziario(TbCassetto);
        copiaFinanziario(TbFinanziario);

        // 7-8. Cheques and titles of the reversed registration go.
        for (store::Table *t : {&TbAssegni, &TbTitoli}) {
            t->first();
            while (!t->isEmpty())
                t->remove();
        }

        // 9. Ledger
        StornaCoge(cassaStornata, numeroStornato, numeroCassa, numero, data, dataStornata, descrizione);

        // 10-11. Close, advance the desk's counter, commit.
        TbM2.close();
        TbCol2.close();
        TbF2.close();
        IncrementaNumRegCassa(TbAgenzia, numeroCassa);
        transazione.commit();
        UltimoStorno = {numeroCassa, numero, data};
    } catch (...) {
        // Rolled back: show the archive as it is again, then let the error be reported.
        try {
            riallinea();
        } catch (...) {
        }
        throw;
    }

    riallinea();
    TbMovimentiAfterScroll();

    // The settled titles of the historical archive (another archive, outside the
    // transaction; marking twice does no harm).
    QString erroreStorico;
    try {
        for (const auto &titolo : anticipi)
            if (Lalias.AliasExists(kStorico))
                segnaAnticipo(kStorico, titolo.first, titolo.second);
    } catch (const std::exception &e) {
        erroreStorico = QString::fromUtf8(e.what());
    }
    Messaggio(QStringLiteral("Registrazione stornata!"));
    if (!erroreStorico.isEmpty())
        throw store::DatabaseError(QStringLiteral("Esito \"A\" non registrato nell'archivio storico: ") + erroreStorico);
}

void TDmRilevo::StornaCoge(int cassaStornata, int numeroStornato, int cassaNuova, int numeroNuovo,
                           const QDate &dataNuova, const QDate &dataStornata, const QString &descrizione)
{
    QCoge.paramByName(QStringLiteral("Cassa")).setAsInteger(cassaStornata);
    QCoge.paramByName(QStringLiteral("Numero")).setAsInteger(numeroStornato);
    QCoge.paramByName(QStringLiteral("Data")).setAsDateTime(QDateTime(dataStornata, QTime(0, 0)));
    QCoge.open();
    if (QCoge.isEmpty()) {
        QCoge.close();
        return;
    }
    auto q = [this](const char *name) -> store::Field & { return QCoge.fieldByName(QString::fromLatin1(name)); };
    // Every ledger line of the registration: one the ledger has received is compensated
    // by a line with the sides swapped, one it has not received yet simply goes.
    for (QCoge.first(); !QCoge.eof(); QCoge.next()) {
        TbCoge.open();
        if (q("Flag").asInteger() != 0) {
            auto c = [this](const char *name) -> store::Field & { return TbCoge.fieldByName(QString::fromLatin1(name)); };
            TbCoge.append();
            nuovaChiave(TbCoge, cassaNuova, numeroNuovo, dataNuova);
            // The original line's number keeps the ledger key unique when a registration
            // has several lines.
            c("Riga").setValue(q("Riga").value());
            for (const char *f : {"NumeroDocumento", "DataDocumento", "Riferimento", "Anno", "Causale", "Conto",
                                  "Contropartita", "Abbuono", "ImportoEntrata", "ImportoUscita", "Varie"})
                c(f).setValue(q(f).value());
            c("DescrizioneCausale").setAsString(descrizione);
            c("DescrizioneAggiuntiva").setAsString(QString());
            c("DaAvConto").setAsString(q("DaAvConto").asString() == u"d" ? QStringLiteral("a") : QStringLiteral("d"));
            c("DaAvContropartita")
                .setAsString(q("DaAvContropartita").asString() == u"d" ? QStringLiteral("a") : QStringLiteral("d"));
            c("Flag").setAsInteger(0);
            TbCoge.post();
        } else if (TbCoge.findKey({cassaStornata, numeroStornato, QDateTime(dataStornata, QTime(0, 0)),
                                   q("Riga").value()})) {
            TbCoge.remove();
        }
        TbCoge.close();
    }
    QCoge.close();
}
