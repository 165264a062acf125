#pragma once

#include "RicercaCodice.h"

class TDmRilevo;

// The lookup list of the reason codes (CausaliMastrino.DB): the chosen code goes into the search dialog's EdCau.
class TFrmRRCausali : public TFrmRicercaCodice {
    Q_OBJECT
public:
    TFrmRRCausali(TDmRilevo &dm, QLineEdit *EdCau, QWidget *parent = nullptr);
};
