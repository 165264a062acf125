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

} // namespace testsupport
