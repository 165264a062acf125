#include "UFrmRRZone.h"

#include "UDmRilevo.h"

using namespace store::agency;

// The blanks between the title and the hint are part of the caption.
TFrmRRZone::TFrmRRZone(TDmRilevo &dm, QLineEdit *EdZona, QWidget *parent)
    : TFrmRicercaCodice(QStringLiteral("FrmRRZone"),
                        QStringLiteral("Ricerca Zone                                        (INVIO Conferma - ESC Abbandona)"),
                        dm.DsZone, {colonnaCodice(kCodiceZona), colonnaCodice(kDescrizione, 404)}, kCodiceZona, EdZona, parent)
{
}
