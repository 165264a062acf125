#include "UFrmRRProduttori.h"

#include "UDmRilevo.h"

using namespace store::agency;

// The blanks between the title and the hint are part of the caption.
TFrmRRProduttori::TFrmRRProduttori(TDmRilevo &dm, QLineEdit *edAgente, QWidget *parent)
    : TFrmRicercaCodice(QStringLiteral("FrmRRProduttori"),
                        QStringLiteral("Ricerca Produttori                                 (INVIO Conferma - ESC Abbandona)"),
                        dm.dsProduttori, {colonnaCodice(kCodice, 55), colonnaCodice(kNominativo, 404)}, kCodice, edAgente, parent)
{
}
