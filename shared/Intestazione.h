#pragma once

// The agency header: the one row of IntestazioneAgenzia.DB in the live archive, as the
// desk programs read it.

#include <QDate>
#include <QString>

namespace suite {

struct Intestazione {
    bool presente = false;    // the table holds a row; the rest is empty without one
    QString descrizione;      // DescrizioneAG
    int cassaOperativa = 0;   // CassaOperativa
    double valoreEuro = 0.0;  // ValoreEuro
    QDate dataLavoro;         // the operating desk's working date, read only when asked for

    // The desk and its working date, as the status bar shows them: "Cassa 1 - 24/06/2026".
    QString testoCassa() const;
};

// Opens the header, reads its row and closes it again. The engine's errors (no archive,
// a damaged header) reach the caller; those that name the table call it "TbAgenzia". With
// `conDataLavoro` the operating desk's working date is read too (DataLavoroCassa).
Intestazione LeggiIntestazione(bool conDataLavoro = false);

} // namespace suite
