#pragma once

#include "RicercaCodice.h"

class TDmRilevo;

// The lookup list of the zones (Zone.db): the chosen code goes into the search dialog's EdZona.
class TFrmRRZone : public TFrmRicercaCodice {
    Q_OBJECT
public:
    TFrmRRZone(TDmRilevo &dm, QLineEdit *EdZona, QWidget *parent = nullptr);
};
