#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

// Readable Qt values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }

namespace testsupport {

// Called before and after every test, once MORAVISTA_HOME points at the test's own
// folder: modules with process-wide state (engine sessions, dialog responders) register
// here to start clean.
void addResetHook(std::function<void()> hook);

// The current test's MORAVISTA_HOME.
QString home();

// The probe program in bin/: started, it records its working folder and arguments.
QString shellProbePath();
// What the probe recorded (working folder, then one argument a line), waiting for it to
// run; empty when it did not run in time.
QStringList waitForShellProbe(int timeoutMs = 15000);
// The same for the probe started under a program's name ("Rilevo").
QStringList waitForShellProbeOf(const QString &program, int timeoutMs = 15000);

} // namespace testsupport
