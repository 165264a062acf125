#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace platform {

// What a program of the suite tells about itself on its command line: `--help` prints
// this, `--version` the suite's version; both are answered before any window or display
// is needed, so that they work on a machine without a desktop (and at build time, where
// the manual pages are made from these texts).
struct ProgramInfo {
    struct Parameter {
        QString name;  // as typed, e.g. "S"
        QString text;  // what it does
    };
    QString name;          // the executable, e.g. "Rilevo"
    QString summary;       // one line: what the program is
    QString description;   // a paragraph or two
    QList<Parameter> parameters;
    QString desktopId;     // the base name of its desktop entry
};

// The suite's version, as the package and the programs' version information carry it.
QString suiteVersion();

// "<program> (Moravista) <version>" and the lines that GNU-style tools print after it.
QString versionText(const QString &program);
// The program's help: usage line, description, parameters, the standard options.
QString helpText(const ProgramInfo &info);

// Answers --help (-h) and --version (-v) on standard output and returns the exit code;
// nothing when neither was asked. Other arguments are the program's (and the toolkit's:
// -platform, -display and the like) and are left alone.
std::optional<int> answerStandardOptions(int argc, char **argv, const ProgramInfo &info);

} // namespace platform
