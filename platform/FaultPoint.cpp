#include "FaultPoint.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>

namespace platform::FaultPoint {

bool reached(const char *point)
{
    const QByteArray named = qgetenv("MORAVISTA_FAULT");
    return !named.isEmpty() && named == point;
}

void killHere(const char *point)
{
    if (reached(point))
        std::raise(SIGKILL);
}

} // namespace platform::FaultPoint
