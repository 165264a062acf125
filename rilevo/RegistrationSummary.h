#pragma once

#include <QString>

namespace rilevo {

// What the browser's current registration adds up to. The data module recomputes it after
// every move and publishes it; the window formats and shows it.
struct RegistrationSummary {
    double entrate = 0.0;      // the column lines' takings
    double uscite = 0.0;       // and payments
    double saldoColonne = 0.0; // entrate - uscite
    double totaleGCF = 0.0;    // the financial lines in euro, lire converted at the agency's rate
    double squadratura = 0.0;  // saldoColonne - totaleGCF
    // The drawer row's desk and office; without a drawer row, the registration's desk and
    // office 1.
    QString cassa;
    QString ragioneria;
    // Which detail pages have rows.
    bool colonne = false;
    bool titoli = false;
    bool assegni = false;

    bool operator==(const RegistrationSummary &) const = default;
};

// The texts the window shows for a summary: the amounts as "#,##0.00" in the regional
// settings, the cheque list as "S" or "N".
struct SummaryTexts {
    QString entrate, uscite, saldo, totaleColonne, squadratura, totaleGCF;
    QString cassa, ragioneria, distinta;

    bool operator==(const SummaryTexts &) const = default;
};

SummaryTexts summaryTexts(const RegistrationSummary &s);

} // namespace rilevo
