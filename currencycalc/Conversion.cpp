#include "Conversion.h"

#include "shared/Intestazione.h"
#include "shared/NordaLib.h"

#include "platform/Regional.h"


namespace currencycalc {

Rate readRate()
{
    try {
        const double value = suite::LeggiIntestazione().valoreEuro;
        if (value > 0.0)
            return Rate{value, true};
    } catch (const std::exception &) {
        // No archive yet, or one that cannot be read: the converter still works.
    }
    return Rate{kLegalRate, false};
}

double lireToEuro(double lire, double rate)
{
    return Arrotonda2(lire / rate);
}

double euroToLire(double euro, double rate)
{
    return platform::roundDecimal(euro * rate, 0);
}

} // namespace currencycalc
