#include "UFrmRRZone.h"

#include "UDmRilevo.h"

// The blanks between the title and the hint are part of the caption.
TFrmRRZone::TFrmRRZone(TDmRilevo &dm, QLineEdit *EdZona, QWidget *parent)
    : TFrmRicercaCodice(QStringLiteral("FrmRRZone"),
                        QStringLiteral("Ricerca Zone                                        (INVIO Conferma - ESC Abbandona)"),
                        dm.DsZone, {colonnaCodice("CodiceZona"), colonnaCodice("Descrizione", 404)}, QStringLiteral("CodiceZona"), EdZona, parent)
{
}
