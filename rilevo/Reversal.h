#pragma once

#include "rilevo/HistoricalMarks.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QStringList>

#include <optional>

namespace store {
class Connection;
}

namespace rilevo {

// What a reversal did, for the caller to show (the data module shows no box): refused,
// with the message, when the registration changed since it was shown; otherwise the new
// registration's key and the warnings (the historical archive's marks left for later).
struct EsitoStorno {
    enum class Stato { Stornata, GiaStornata, EStorno, RiportoSaldi, Scomparsa };
    Stato stato = Stato::Stornata;
    QString rifiuto;
    Chiave nuova;
    QStringList avvisi;
};

// The registration the browser stands on, with its detail tables: what a reversal copies.
struct RegistrazioneMostrata {
    store::Table &movimenti;
    store::Table &colonne;
    store::Table &cassetto;
    store::Table &finanziario;
    store::Table &assegni;
    store::Table &titoli;
};

// The writes of a reversal on the live archive, all or nothing: the registration with the
// opposite amounts on the operating desk, the mark on the reversed one, its cheques and
// titles gone, its ledger lines compensated, the desk counter advanced.
class Reversal {
public:
    // `agenzia` is the module's agency header table; `cassaOperativa` the desk reversals
    // are booked on.
    Reversal(RegistrazioneMostrata mostrata, store::Table &agenzia, HistoricalMarks &esiti, int cassaOperativa);
    ~Reversal();
    Reversal(const Reversal &) = delete;
    Reversal &operator=(const Reversal &) = delete;

    int cassaOperativa() const { return m_cassa; }

    // Why the registration a dataset stands on cannot be reversed (already reversed, a
    // reversal itself, the carry-forward), with the warning's text; none when it can.
    static std::optional<EsitoStorno> rifiuto(const store::DataSet &registrazione);

    // Every write happens in one transaction, the desk counter included, and the checks
    // of the button are made again inside it, under the archive's write lock. Refused
    // with nothing written, or committed; an exception means rolled back.
    EsitoStorno scrivi();

    // The ledger lines of the reversed registration: one the ledger has received is
    // compensated, one it has not received yet goes.
    void StornaCoge(int cassaStornata, int numeroStornato, int cassaNuova, int numeroNuovo, const QDate &dataNuova,
                    const QDate &dataStornata, const QString &descrizione);

    store::Table TbM2, TbCol2, TbF2, TbCoge;
    store::Query QCoge;

private:
    // The steps, in their order.
    struct LettureSottoBlocco {
        std::optional<EsitoStorno> rifiuto; // the registration cannot be reversed (any more)
        Chiave nuova;                       // otherwise the new registration's key
    };
    LettureSottoBlocco leggiSottoBlocco(store::Connection &archivio, const Chiave &stornata);
    QString scriviRegistrazione(const Chiave &nuova, const Chiave &stornata);
    void segnaStornata(int numeroNuovo);
    void copiaColonne(const Chiave &nuova, const QString &descrizione);
    void copiaFinanziario(const Chiave &nuova);
    void cancellaAssegniETitoli();
    void chiudiTabelleStorno();

    RegistrazioneMostrata m_mostrata;
    store::Table &m_agenzia;
    HistoricalMarks &m_esiti;
    int m_cassa;
};

} // namespace rilevo
