#pragma once

#include <QString>

#include <functional>

namespace testsupport {

// Called before and after every test, once MORAVISTA_HOME points at the test's own
// folder: modules with process-wide state (engine sessions, dialog responders) register
// here to start clean.
void addResetHook(std::function<void()> hook);

// The current test's MORAVISTA_HOME.
QString home();

} // namespace testsupport
