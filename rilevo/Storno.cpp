/*
 * Drives the reversal button from start to finish: refusals on the shown row, the operator's
 * question, the data module's reversal, then the message boxes. outcomeOf turns the module's
 * states into the caller's outcome, and Gone is returned for any value the switch does not list.
 */
#include "Storno.h"

#include "shared/NordaLib.h"

namespace rilevo {

namespace {

ReversalOutcome outcomeOf(TDmRilevo::EsitoStorno::Stato stato)
{
    using S = TDmRilevo::EsitoStorno::Stato;
    switch (stato) {
    case S::Stornata: return ReversalOutcome::Done;
    case S::GiaStornata: return ReversalOutcome::AlreadyReversed;
    case S::EStorno: return ReversalOutcome::IsAReversal;
    case S::RiportoSaldi: return ReversalOutcome::CarryForward;
    case S::Scomparsa: return ReversalOutcome::Gone;
    }
    return ReversalOutcome::Gone;
}

} // namespace

ReversalOutcome requestReversal(TDmRilevo &dm, TDmRilevo::EsitoStorno *esito)
{
    store::Table &m = dm.TbMovimenti;
    if (!m.active() || m.isEmpty()) {
        // Without a registration every check would pass on empty fields: refuse instead.
        Avviso(QStringLiteral("Nessuna registrazione da stornare: cercare prima la registrazione."));
        return ReversalOutcome::NothingShown;
    }
    // These checks run before the question. StornaRegistrazione repeats them, so a refusal can
    // still come back after the operator says yes.
    if (const auto rifiuto = TDmRilevo::Rifiuto(m)) {
        Avviso(rifiuto->rifiuto);
        return outcomeOf(rifiuto->stato);
    }
    if (!Conferma(QStringLiteral("Confermi lo storno di questa registrazione?")))
        return ReversalOutcome::Declined;
    const TDmRilevo::EsitoStorno fatto = dm.StornaRegistrazione();
    // The result is handed back even when it is a refusal.
    if (esito)
        *esito = fatto;
    if (fatto.stato != TDmRilevo::EsitoStorno::Stato::Stornata) {
        Avviso(fatto.rifiuto);
        return outcomeOf(fatto.stato);
    }
    Messaggio(QStringLiteral("Registrazione stornata!"));
    // Each warning gets its own box after the success message.
    for (const QString &avviso : fatto.avvisi)
        Avviso(avviso);
    return ReversalOutcome::Done;
}

} // namespace rilevo
