#include "Conversion.h"

#include "shared/NordaLib.h"

#include "platform/Regional.h"

#include "store/Error.h"
#include "store/Table.h"

namespace currencycalc {

Rate readRate()
{
    try {
        store::Table agenzia;
        agenzia.setObjectName(QStringLiteral("TbAgenzia"));
        agenzia.setDatabaseName(QStringLiteral("Lombrivo"));
        agenzia.setTableName(QStringLiteral("IntestazioneAgenzia.DB"));
        agenzia.open();
        const double value = agenzia.isEmpty() ? 0.0 : agenzia.fieldByName(QStringLiteral("ValoreEuro")).asFloat();
        agenzia.close();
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
