/*
 * Holds the suite's one clock: now() returns the frozen moment while a valid one is stored, and
 * the system time otherwise. reset() stores an invalid moment, which unfreezes the clock.
 */
#include "Clock.h"

namespace platform {

namespace {
QDateTime &fixedMoment()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Clock::now()
{
    const QDateTime &m = fixedMoment();
    return m.isValid() ? m : QDateTime::currentDateTime();
}

QDate Clock::today()
{
    return now().date();
}

void Clock::set(const QDateTime &moment)
{
    fixedMoment() = moment;
}

void Clock::set(const QDate &day, const QTime &time)
{
    // If the day is invalid, the stored moment is invalid too, so the clock stays unfrozen.
    fixedMoment() = QDateTime(day, time);
}

void Clock::reset()
{
    fixedMoment() = QDateTime();
}

bool Clock::isSet()
{
    return fixedMoment().isValid();
}

} // namespace platform
