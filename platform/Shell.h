#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts programs the way the desktop shell did: a program file of a folder, started
// detached with that folder as its working folder, with a parameter text that the
// started program splits into arguments by the desktop's command-line rules. Texts of
// any length are passed whole.
class Shell {
public:
    // Results above 32 mean success; the small ones name the failure.
    enum Result : int {
        FileNotFound = 2,
        PathNotFound = 3,
        AccessDenied = 5,
        BadFormat = 11,
        Started = 42,
    };

    // file: a program name, absolute or relative to folder (empty folder: the current
    // one). "Name.exe" runs "Name" when no file with the extension exists, and a name
    // differing only in case is accepted. showMode is accepted for the callers' sake: the
    // suite's programs open their own main window whatever it says.
    static int execute(const QString &file, const QString &parameters, const QString &folder,
                       int showMode = 1, qint64 *pid = nullptr);

    // The arguments a started program sees for a parameter text: blanks separate them,
    // double quotes group them (two quotes inside quotes give one quote), backslashes
    // escape a quote only right before it. Empty arguments are dropped, so `""S` is the
    // one argument S and `""` none at all.
    static QStringList splitArguments(const QString &parameters);

    // The program file that execute() would start, or empty when there is none.
    static QString resolveProgram(const QString &file, const QString &folder);
};

} // namespace platform
