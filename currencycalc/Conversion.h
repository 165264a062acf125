#pragma once

#include <QString>

namespace currencycalc {

// The lire-per-euro rate the converter works with.
struct Rate {
    double value = 0.0;
    bool fromArchive = false; // false: the legal rate, the archive could not give one
};

// The legal conversion rate, used when the agency archive cannot be read.
inline constexpr double kLegalRate = 1936.27;

// ValoreEuro of the agency header on the live archive; the legal rate when the archive,
// the table or a usable value (above zero) is missing.
Rate readRate();

// Euro rounded to cents, lire to whole units, both half away from zero.
double lireToEuro(double lire, double rate);
double euroToLire(double euro, double rate);

} // namespace currencycalc
