#include "Reversal.h"

#include "DataSets.h"

#include "shared/NordaLib.h"
#include "platform/Clock.h"
#include "platform/Regional.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Session.h"
#include "store/agency/Schema.h"
#include "store/agency/Sql.h"

using namespace store::agency;

namespace rilevo {

namespace {

// The key of the new registration, on a row being appended to one of its tables.
void scriviChiave(store::Table &t, const Chiave &k)
{
    campo(t, kCassa).setAsInteger(k.cassa);
    campo(t, kNumeroRegistrazione).setAsInteger(k.numero);
    campo(t, kDataRegistrazione).setAsDate(k.data);
}

// How the rows of a table are copied onto the new registration: the fields taken as they
// are and the amounts taken negated.
struct Copia {
    QList<Name> uguali;
    QList<Name> negati;
};

const Copia kCopiaMovimento{{kAgente, kZona, kCausaleMastrino, kCausaleC, kImpR, kAliR}, {kTotaleOperazione}};
const Copia kCopiaColonne{{kColonna, kPolizza, kQuietanza, kSpef, kCausaleMastrino},
                          {kColonnaEntrata, kColonnaUscita}};
const Copia kCopiaFinanziario{{kABICAB, kNumeroCC, kRagioneria, kDataValuta, kDataEC, kCausaleMastrino},
                              {kContanteLire, kContanteEuro, kAssegnoLire, kAssegnoEuro}};
// The ledger mirror keeps the amounts (its sides are swapped instead) and the line's
// number, which keeps the ledger key unique when a registration has several lines.
const Copia kCopiaCoge{{kRiga, kNumeroDocumento, kDataDocumento, kRiferimento, kAnno, kCausale, kConto,
                        kContropartita, kAbbuono, kImportoEntrata, kImportoUscita, kVarie},
                       {}};

// Appends to `a` a row of the new registration copied from the current row of `da`; the
// caller sets what else the row needs, and posts it.
void copiaRiga(const store::DataSet &da, store::Table &a, const Copia &copia, const Chiave &nuova)
{
    a.append();
    scriviChiave(a, nuova);
    for (Name f : copia.uguali)
        campo(a, f).setValue(campo(da, f).value());
    for (Name f : copia.negati)
        campo(a, f).setAsFloat(campo(da, f).asFloat() * -1.0);
}

Chiave chiaveDi(const store::DataSet &ds)
{
    return {campo(ds, kCassa).asInteger(), campo(ds, kNumeroRegistrazione).asInteger(),
            campo(ds, kDataRegistrazione).asDate()};
}

} // namespace

Reversal::Reversal(RegistrazioneMostrata mostrata, store::Table &agenzia, HistoricalMarks &esiti, int cassaOperativa)
    : m_mostrata(mostrata)
    , m_agenzia(agenzia)
    , m_esiti(esiti)
    , m_cassa(cassaOperativa)
{
    tabella(TbM2, "TbM2", kLombrivo, "Movimenti.db");
    tabella(TbCol2, "TbCol2", kLombrivo, "Colonne.db");
    tabella(TbF2, "TbF2", kLombrivo, "Finanziario.Db");
    tabella(TbCoge, "TbCoge", kLombrivo, "Coge.DB");
    prepara(QCoge, "QCoge", kLombrivo);
    QCoge.setSql({AGENCY_SQL("Select * From Coge"),
                  AGENCY_SQL("where Cassa = :Cassa and DataRegistrazione = :Data and NumeroRegistrazione = :Numero ")});
}

Reversal::~Reversal()
{
    ChiudiTutte chiudi{{&TbM2, &TbCol2, &TbF2, &TbCoge, &QCoge}};
}

std::optional<EsitoStorno> Reversal::rifiuto(const store::DataSet &r)
{
    EsitoStorno e;
    // The line break of the two-line warnings is the platform's own.
    if (campo(r, kStornato).asBoolean()) {
        e.stato = EsitoStorno::Stato::GiaStornata;
        e.rifiuto = QStringLiteral("Storno impossibile!\nQuesta registrazione risulta già stornata dalla registrazione n. ")
            + campo(r, kMovimentoCheStorna).asString() + QStringLiteral(".");
    } else if (campo(r, kStorno).asBoolean()) {
        e.stato = EsitoStorno::Stato::EStorno;
        e.rifiuto = QStringLiteral("Storno impossibile!\nQuesta registrazione è lo storno della registrazione n. ")
            + campo(r, kMovimentoStornato).asString() + QStringLiteral(".");
    } else if (campo(r, kNumeroRegistrazione).asString() == u"0") {
        e.stato = EsitoStorno::Stato::RiportoSaldi;
        e.rifiuto = QStringLiteral("Non è possibile stornare la registrazione di Riporto Saldi!");
    } else {
        return std::nullopt;
    }
    return e;
}

EsitoStorno Reversal::scrivi()
{
    // The reversed registration, as the browser shows it now.
    const Chiave stornata = chiaveDi(m_mostrata.movimenti);

    // One transaction for every write: it takes the archive's write lock first, so that
    // the registration is read again, the counter read and advanced, with no other desk
    // in between; a failure at any step leaves the archive as it was.
    store::Transaction transazione(kLombrivo);
    struct Chiudi {
        Reversal &r;
        ~Chiudi()
        {
            ChiudiTutte tabelle{{&r.TbM2, &r.TbCol2, &r.TbF2, &r.TbCoge, &r.QCoge}};
            r.m_esiti.chiudi();
        }
    } chiudi{*this};

    EsitoStorno esito;
    const LettureSottoBlocco lette = leggiSottoBlocco(transazione.connection(), stornata); // 1
    if (lette.rifiuto)
        return *lette.rifiuto;
    const Chiave &nuova = lette.nuova;
    const QString descrizione = scriviRegistrazione(nuova, stornata);  // 2
    segnaStornata(nuova.numero);                                       // 3
    copiaColonne(nuova, descrizione);                                  // 4
    copiaFinanziario(nuova);                                           // 5-6
    cancellaAssegniETitoli();                                          // 7-8
    StornaCoge(stornata.cassa, stornata.numero, nuova.cassa, nuova.numero, nuova.data, stornata.data,
               descrizione);                                           // 9
    chiudiTabelleStorno();                                             // 10
    IncrementaNumRegCassa(m_agenzia, m_cassa);                         // 11
    transazione.commit();
    esito.nuova = nuova;
    return esito;
}

Reversal::LettureSottoBlocco Reversal::leggiSottoBlocco(store::Connection &archivio, const Chiave &stornata)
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
    lette.rifiuto = rifiuto(TbM2);
    if (lette.rifiuto)
        return lette;
    // A damaged header is refused here, before anything is written.
    ControllaIntestazioneCassa(m_agenzia, m_cassa);
    lette.nuova = {m_cassa, ProssimoNumRegCassa(m_agenzia, m_cassa), DataLavoroCassa(m_agenzia, m_cassa)};
    return lette;
}

QString Reversal::scriviRegistrazione(const Chiave &nuova, const Chiave &stornata)
{
    copiaRiga(m_mostrata.movimenti, TbM2, kCopiaMovimento, nuova);
    const QDateTime adesso = platform::Clock::now();
    campo(TbM2, kDataOperazione).setAsDate(adesso.date());
    campo(TbM2, kOraOperazione).setAsDateTime(QDateTime(platform::zeroDate(), adesso.time()));
    campo(TbM2, kDescrizioneOperazione)
        .setAsString(QStringLiteral("Storno Op.N. ") + QString::number(stornata.numero) + QStringLiteral("-")
                     + platform::Regional::current().shortDate(stornata.data));
    campo(TbM2, kStorno).setAsBoolean(true);
    campo(TbM2, kStornato).setAsBoolean(false);
    campo(TbM2, kMovimentoStornato).setAsInteger(stornata.numero);
    TbM2.post();
    // As posted: the field keeps at most its 30 characters.
    return campo(TbM2, kDescrizioneOperazione).asString();
}

void Reversal::segnaStornata(int numeroNuovo)
{
    store::Table &m = m_mostrata.movimenti;
    m.edit();
    campo(m, kStornato).setAsBoolean(true);
    campo(m, kMovimentoCheStorna).setAsInteger(numeroNuovo);
    m.post();
}

void Reversal::copiaColonne(const Chiave &nuova, const QString &descrizione)
{
    store::Table &colonne = m_mostrata.colonne;
    TbCol2.open();
    // The historical archive is another archive, outside this transaction: its marks are
    // recorded here, with the reversal, and made once it is committed.
    const bool storico = m_esiti.storicoPresente();
    for (colonne.first(); !colonne.eof(); colonne.next()) {
        copiaRiga(colonne, TbCol2, kCopiaColonne, nuova);
        campo(TbCol2, kDescrizioneOperazione).setAsString(descrizione);
        TbCol2.post();
        // An advance settled on the agency column gives its title back.
        if (campo(colonne, kCausaleMastrino).asString() != u"MO34" || campo(colonne, kColonna).asString() != u"AGEN")
            continue;
        const QString polizza = campo(colonne, kPolizza).asString();
        const QString quietanza = campo(colonne, kQuietanza).asString();
        m_esiti.segnaAnticipo(kLombrivo, polizza, quietanza);
        if (storico)
            m_esiti.rimanda(nuova, polizza, quietanza);
    }
    m_esiti.TbSospesi.close();
}

void Reversal::copiaFinanziario(const Chiave &nuova)
{
    // The drawer line, then the bank lines. A registration without a drawer row gets no
    // drawer line: an empty one would pass for a bank row.
    TbF2.open();
    for (store::Table *da : {&m_mostrata.cassetto, &m_mostrata.finanziario})
        for (da->first(); !da->eof(); da->next()) {
            copiaRiga(*da, TbF2, kCopiaFinanziario, nuova);
            TbF2.post();
        }
}

void Reversal::cancellaAssegniETitoli()
{
    for (store::Table *t : {&m_mostrata.assegni, &m_mostrata.titoli}) {
        t->first();
        while (!t->isEmpty())
            t->remove();
    }
}

void Reversal::chiudiTabelleStorno()
{
    TbM2.close();
    TbCol2.close();
    TbF2.close();
}

void Reversal::StornaCoge(int cassaStornata, int numeroStornato, int cassaNuova, int numeroNuovo,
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
        if (campo(QCoge, kFlag).asInteger() != 0) {
            copiaRiga(QCoge, TbCoge, kCopiaCoge, nuova);
            campo(TbCoge, kDescrizioneCausale).setAsString(descrizione);
            campo(TbCoge, kDescrizioneAggiuntiva).setAsString(QString());
            campo(TbCoge, kDaAvConto).setAsString(lato(campo(QCoge, kDaAvConto).asString()));
            campo(TbCoge, kDaAvContropartita).setAsString(lato(campo(QCoge, kDaAvContropartita).asString()));
            campo(TbCoge, kFlag).setAsInteger(0);
            TbCoge.post();
        } else if (TbCoge.findKey({cassaStornata, numeroStornato, mezzanotte(dataStornata), campo(QCoge, kRiga).value()})) {
            TbCoge.remove();
        }
    }
    TbCoge.close();
    QCoge.close();
}

} // namespace rilevo
