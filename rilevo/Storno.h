#pragma once

class TDmRilevo;

namespace rilevo {

enum class ReversalOutcome {
    Done,             // reversed
    Declined,         // the operator answered No
    AlreadyReversed,  // "risulta già stornata"
    IsAReversal,      // "è lo storno"
    CarryForward,     // number 0
    NothingShown,     // no registration on screen
};

// What the "&Storno" button does (and `lombrivo storno` through the same code): the
// refusals, the question, then the reversal of the browser's current registration.
ReversalOutcome requestReversal(TDmRilevo &dm);

} // namespace rilevo
