#pragma once

#include "rilevo/UDmRilevo.h"

namespace rilevo {

enum class ReversalOutcome {
    Done,             // reversed
    Declined,         // the operator answered No
    AlreadyReversed,  // "risulta già stornata"
    IsAReversal,      // "è lo storno"
    CarryForward,     // number 0
    NothingShown,     // no registration on screen
    Gone,             // the registration left the archive since it was shown
};

// What the "&Storno" button does (and `lombrivo storno` through the same code): the
// refusals, the question, the reversal of the browser's current registration, then its
// boxes: "Registrazione stornata!" and the warnings it left, or the refusal when another
// desk got there first. The reversal's own result goes to `esito` when given.
ReversalOutcome requestReversal(TDmRilevo &dm, TDmRilevo::EsitoStorno *esito = nullptr);

} // namespace rilevo
