#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {
class Regional;
}

namespace store {

// Values typed as text, as the fields and the filters both read them.

// A date in the regional short format, optionally followed by a blank and a time.
std::optional<QDateTime> dateTimeFromText(const QString &text, const platform::Regional &regional);
// A logical: true, t, 1, vero, si, sì / false, f, 0, falso, no (any case).
std::optional<bool> logicalFromText(const QString &text);

} // namespace store
