#include "UFrmRRCausali.h"

#include "UDmRilevo.h"

using namespace store::agency;

// The blanks between the title and the hint are part of the caption.
TFrmRRCausali::TFrmRRCausali(TDmRilevo &dm, QLineEdit *EdCau, QWidget *parent)
    : TFrmRicercaCodice(QStringLiteral("FrmRRCausali"),
                        QStringLiteral("Ricerca Causali Mastrino                       (INVIO Conferma - ESC Abbandona)"),
                        dm.dsCausali, {colonnaCodice(kCausale), colonnaCodice(kDescrizione, 404)}, kCausale, EdCau, parent)
{
}
