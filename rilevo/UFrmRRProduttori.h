#pragma once

#include "RicercaCodice.h"

class TDmRilevo;

// The lookup list of the producers (Produttori.DB): the chosen code goes into the search dialog's edAgente.
class TFrmRRProduttori : public TFrmRicercaCodice {
    Q_OBJECT
public:
    TFrmRRProduttori(TDmRilevo &dm, QLineEdit *edAgente, QWidget *parent = nullptr);
};
