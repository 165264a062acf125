/*
 * Reads MORAVISTA_FAULT afresh at each call, never once at start, so a test can change it between
 * runs in one process. A process-wide action, kept in a function-local static, lets a test in the
 * same process watch every point that killHere passes.
 */
#include "FaultPoint.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>
#include <utility>

namespace platform::FaultPoint {

namespace {

std::function<void(const char *)> &testAction()
{
    static std::function<void(const char *)> action;
    return action;
}

} // namespace

bool reached(const char *point)
{
    const QByteArray named = qgetenv("MORAVISTA_FAULT");
    return !named.isEmpty() && named == point;
}

void killHere(const char *point)
{
    if (const auto &action = testAction())
        action(point);
    const QByteArray named = qgetenv("MORAVISTA_FAULT");
    // Only a value that starts with the point's name goes on, and what follows decides: for the
    // point "save", MORAVISTA_FAULT=save kills and "save:stop" stops, while "saveX" or "save:x" do
    // nothing.
    if (named.isEmpty() || !named.startsWith(point))
        return;
    const QByteArray rest = named.mid(qsizetype(qstrlen(point)));
    if (rest.isEmpty())
        std::raise(SIGKILL);
    else if (rest == ":stop")
        std::raise(SIGSTOP);
}

void setAction(std::function<void(const char *point)> action)
{
    testAction() = std::move(action);
}

} // namespace platform::FaultPoint
