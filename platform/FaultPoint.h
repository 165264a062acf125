#pragma once

// Fault injection, for the tests of what a failure half-way leaves behind. The
// environment variable MORAVISTA_FAULT names one point of the program (the points are
// named where they stand); there the program fails on purpose. Unset, or naming another
// point, nothing happens.
namespace platform::FaultPoint {

// Whether MORAVISTA_FAULT names this point.
bool reached(const char *point);

// Ends the process at once, as kill -9 would (nothing flushed, nothing cleaned up), when
// MORAVISTA_FAULT names this point.
void killHere(const char *point);

} // namespace platform::FaultPoint
