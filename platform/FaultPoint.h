#pragma once

#include <functional>

// Fault injection, for the tests of what a failure half-way leaves behind. The
// environment variable MORAVISTA_FAULT names one point of the program (the points are
// named where they stand); there the program fails on purpose. Unset, or naming another
// point, nothing happens.
namespace platform::FaultPoint {

// Whether MORAVISTA_FAULT names this point.
bool reached(const char *point);

// Ends the process at once, as kill -9 would (nothing flushed, nothing cleaned up), when
// MORAVISTA_FAULT names this point; with "<point>:stop" the process is suspended there
// (SIGSTOP) until a test lets it go on, to hold it at that moment while another runs.
// The action set by setAction runs first, at every point passed.
void killHere(const char *point);

// An action of a test in the same process, run at each point killHere passes (empty:
// none).
void setAction(std::function<void(const char *point)> action);

} // namespace platform::FaultPoint
