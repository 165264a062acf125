#include "UFrmRRCausali.h"

#include "UDmRilevo.h"

// The blanks between the title and the hint are part of the caption.
TFrmRRCausali::TFrmRRCausali(TDmRilevo &dm, QLineEdit *EdCau, QWidget *parent)
    : TFrmRicercaCodice(QStringLiteral("FrmRRCausali"),
                        QStringLiteral("Ricerca Causali Mastrino                       (INVIO Conferma - ESC Abbandona)"),
                        dm.dsCausali, {colonnaCodice("Causale"), colonnaCodice("Descrizione", 404)}, QStringLiteral("Causale"), EdCau, parent)
{
}
