#pragma once

#include <QDate>
#include <QDateTime>

namespace platform {

// The one source of "now" and "today" for the whole suite. Tests freeze it at a
// chosen moment so that date completion, clocks and default dates are repeatable.
class Clock {
public:
    static QDateTime now();
    static QDate today();

    // Freezes the clock at the given moment until reset().
    static void set(const QDateTime &moment);
    static void set(const QDate &day, const QTime &time = QTime(0, 0));
    // Back to the system clock.
    static void reset();
    static bool isSet();
};

} // namespace platform
