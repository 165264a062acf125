#include "Storno.h"
#include "UDmRilevo.h"

#include "shared/NordaLib.h"

namespace rilevo {

ReversalOutcome requestReversal(TDmRilevo &dm)
{
    store::Table &m = dm.TbMovimenti;
    if (!m.active() || m.isEmpty()) {
        // Without a registration every check would pass on empty fields: refuse instead.
        Avviso(QStringLiteral("Nessuna registrazione da stornare: cercare prima la registrazione."));
        return ReversalOutcome::NothingShown;
    }
    // The line break of the two-line warnings is the platform's own.
    if (m.fieldByName(QStringLiteral("Stornato")).asBoolean()) {
        Avviso(QStringLiteral("Storno impossibile!\nQuesta registrazione risulta già stornata dalla registrazione n. ")
               + m.fieldByName(QStringLiteral("MovimentoCheStorna")).asString() + QStringLiteral("."));
        return ReversalOutcome::AlreadyReversed;
    }
    if (m.fieldByName(QStringLiteral("Storno")).asBoolean()) {
        Avviso(QStringLiteral("Storno impossibile!\nQuesta registrazione è lo storno della registrazione n. ")
               + m.fieldByName(QStringLiteral("MovimentoStornato")).asString() + QStringLiteral("."));
        return ReversalOutcome::IsAReversal;
    }
    if (m.fieldByName(QStringLiteral("NumeroRegistrazione")).asString() == u"0") {
        Avviso(QStringLiteral("Non è possibile stornare la registrazione di Riporto Saldi!"));
        return ReversalOutcome::CarryForward;
    }
    if (!Conferma(QStringLiteral("Confermi lo storno di questa registrazione?")))
        return ReversalOutcome::Declined;
    dm.StornaRegistrazione();
    return ReversalOutcome::Done;
}

} // namespace rilevo
