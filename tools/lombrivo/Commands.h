#pragma once

// The commands of `lombrivo`, the administration tool of the archives. Each command is a
// function in its own file, listed in the table of Commands.cpp; `run` parses the command
// line, dispatches, and turns the outcome into the exit code.

#include "platform/Error.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace lombrivo {

enum ExitCode {
    ExitOk = 0,
    ExitRefused = 1, // a refusal the user should read (nothing was changed)
    ExitError = 2,   // bad arguments or an engine error
};

// Where a command writes: normal output and messages.
struct Io {
    QTextStream &out;
    QTextStream &err;
};

// A refusal: exit 1 with the message on standard error.
class Refusal : public platform::Error {
public:
    using platform::Error::Error;
};

// Bad arguments: exit 2 with the message and the command's usage.
class UsageError : public platform::Error {
public:
    using platform::Error::Error;
};

// A failure that is not the arguments' fault (a folder that does not exist, ...): exit 2
// with the message alone.
class Failure : public platform::Error {
public:
    using platform::Error::Error;
};

// --- arguments ---------------------------------------------------------------------------

struct OptionSpec {
    QString name;       // without the leading "--"
    bool takesValue = false;
};

// A parsed command line (through QCommandLineParser): the words that are not options,
// the options with a value and the flags. "--name value" and "--name=value" both work;
// "--" ends the options; "-h"/"--help" is always accepted as the flag "help". An unknown,
// repeated or empty option, a missing value or a value given to a flag is a usage error.
class Args {
public:
    static Args parse(const QStringList &words, const QList<OptionSpec> &options); // throws UsageError

    const QStringList &positional() const { return m_positional; }
    bool has(const QString &option) const { return m_values.contains(option) || m_flags.contains(option); }
    QString value(const QString &option) const { return m_values.value(option); }
    bool help() const { return m_flags.contains(QStringLiteral("help")); }

    // Exactly `n` positional words, or a usage error naming what is missing or extra.
    void expectPositional(int n) const;

private:
    QStringList m_positional;
    QMap<QString, QString> m_values;
    QSet<QString> m_flags;
};

// --- commands ----------------------------------------------------------------------------

struct Command {
    QString name;
    QString synopsis;  // one or more lines "lombrivo <name> ..."
    QString help;      // what it does, its options
    int (*run)(const QStringList &args, Io &io);
};

const QList<Command> &commands();
const Command *findCommand(const QString &name);

QString usage();                         // the whole tool
QString commandUsage(const Command &c);  // one command

// Runs the command line (without the program name) and returns the exit code.
int run(const QStringList &arguments, Io &io);

// The commands (one file each).
int initCommand(const QStringList &args, Io &io);
int aliasCommand(const QStringList &args, Io &io);
int stornoCommand(const QStringList &args, Io &io);
int transitoCommand(const QStringList &args, Io &io);
int copiaCommand(const QStringList &args, Io &io);
int anticipiCommand(const QStringList &args, Io &io);
int importaCommand(const QStringList &args, Io &io);
int verificaCommand(const QStringList &args, Io &io);
QString verificaHelp(); // its checks come from the integrity check itself

// Shared helpers of the commands.
// The location URL with a relative SQLite path made absolute (from the working folder),
// so that every program finds the same file; other URLs as given. Throws DatabaseError
// on a URL that could never open or that carries a password.
QString normalizedUrl(const QString &url);
// The stored alias whose name matches, whatever its case; empty when none.
QString storedAliasName(const QString &name);
// The stored alias whose name matches, whatever its case; a refusal when none.
QString aliasOrRefuse(const QString &name);
// Refuses a name that cannot be an alias (usage error).
void checkAliasName(const QString &name);
// The value of an option that takes a whole number: digits 0-9 only, nothing before or
// after (no sign, no blank), within the range of a desk or registration number; a usage
// error otherwise.
int digitsOption(const Args &a, const QString &option);
// The value of an option that takes a date GG/MM/AAAA (day and month of one or two
// digits, the year of four), nothing else; a usage error otherwise.
QDate dateOption(const Args &a, const QString &option);

} // namespace lombrivo
