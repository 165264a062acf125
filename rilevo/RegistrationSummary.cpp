#include "RegistrationSummary.h"

#include "platform/Regional.h"

namespace rilevo {

SummaryTexts summaryTexts(const RegistrationSummary &s)
{
    const platform::Regional &regional = platform::Regional::current();
    const QString formato = QStringLiteral("#,##0.00");
    const auto euro = [&](double v) { return regional.formatFloat(formato, v); };
    SummaryTexts t;
    t.entrate = euro(s.entrate);
    t.uscite = euro(s.uscite);
    t.saldo = euro(s.saldoColonne);
    // The columns' total under the financial lines reads as the balance above them.
    t.totaleColonne = t.saldo;
    t.squadratura = euro(s.squadratura);
    t.totaleGCF = euro(s.totaleGCF);
    t.cassa = s.cassa;
    t.ragioneria = s.ragioneria;
    t.distinta = s.assegni ? QStringLiteral("S") : QStringLiteral("N");
    return t;
}

} // namespace rilevo
