#pragma once

// The programs of the suite as their command lines, manual pages and desktop entries
// describe them.

#include "platform/CommandLine.h"

#include <QList>
#include <QString>

#include <optional>

namespace suite {

const QList<platform::ProgramInfo> &programs();
// The program of that name; a name the suite does not know is a fault of the caller.
const platform::ProgramInfo &program(const QString &name);

// The first thing a program's main does: answers --help and --version (then the program
// ends with the returned code), and names the program's desktop entry, so that the
// desktop groups its windows under the entry's name and icon.
std::optional<int> prepareProgram(const QString &name, int argc, char **argv);

} // namespace suite
