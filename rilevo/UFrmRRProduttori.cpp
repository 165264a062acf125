#include "UFrmRRProduttori.h"

#include "UDmRilevo.h"

// The blanks between the title and the hint are part of the caption.
TFrmRRProduttori::TFrmRRProduttori(TDmRilevo &dm, QLineEdit *edAgente, QWidget *parent)
    : TFrmRicercaCodice(QStringLiteral("FrmRRProduttori"),
                        QStringLiteral("Ricerca Produttori                                 (INVIO Conferma - ESC Abbandona)"),
                        dm.dsProduttori, {colonnaCodice("Codice", 55), colonnaCodice("Nominativo", 404)}, QStringLiteral("Codice"), edAgente, parent)
{
}
