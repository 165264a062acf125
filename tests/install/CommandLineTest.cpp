// --help and --version of every program of the suite and of lombrivo: answered before any
// window, so they work where there is no display (and at build time, where the manual
// pages are made from them); the programs' own arguments are left to them.
#include "common/TestSupport.h"

#include "platform/CommandLine.h"
#include "shared/Programs.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A code of -1 stands for a run that did not end on its own: a timeout, or a crash, since run()
// keeps the exit code only for a normal exit.
struct Outcome {
    int code = -1;
    QString out, err;
};

// A program of the build run as a user would on a machine without a desktop.
Outcome run(const QString &program, const QStringList &args)
{
    // Removing these three variables starts each program with no display to reach and no platform
    // chosen for it, so --help and --version must be answered before anything asks for a window.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QDir(QStringLiteral(PROGRAMS_DIR)).absoluteFilePath(program), args);
    Outcome r;
    // Each run gets 30 seconds; a program still running then is killed and waited for, so no
    // process outlives the test, and the result keeps code -1 with a marker in err.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("<non è finito>");
        return r;
    }
    // A crash gives -1 instead of whatever exitCode() reports for it, so a crashing program cannot
    // pass an EXPECT_EQ against 0.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both outputs are read only after the process ended, and they stay apart so that text written
    // to stderr alone fails the err.isEmpty() check below.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

TEST(StandardOptions, EveryProgramAnswersHelpAndVersionWithoutADisplay)
{
    for (const platform::ProgramInfo &info : suite::programs()) {
        // The long and the short spelling are each checked separately; SCOPED_TRACE puts the
        // program and the option into any failure message inside the block.
        for (const char *option : {"--help", "-h"}) {
            SCOPED_TRACE(info.name.toStdString() + " " + option);
            const Outcome r = run(info.name, {QString::fromLatin1(option)});
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Uso: %1 [OPZIONE]").arg(info.name))) << r.out.toStdString();
            // Only the summary from its second character on has to appear in the help, so the help
            // is not held to the summary's first character.
            EXPECT_TRUE(r.out.contains(info.summary.mid(1))) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("-v, --version")));
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
        for (const char *option : {"--version", "-v"}) {
            SCOPED_TRACE(info.name.toStdString() + " " + option);
            const Outcome r = run(info.name, {QString::fromLatin1(option)});
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            // The whole output must match, trailing newline included: the program's name,
            // "(Moravista)", then the suite's version.
            EXPECT_EQ(r.out, QStringLiteral("%1 (Moravista) %2\n").arg(info.name, platform::suiteVersion()));
        }
    }
}

TEST(StandardOptions, RilevosHelpNamesTheHistoricalArchiveSwitch)
{
    const Outcome r = run(QStringLiteral("Rilevo"), {QStringLiteral("--help")});
    // Rilevo's usage line differs from the common one by its own [S] parameter, and its help
    // carries a "Parametri:" section explaining it.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Uso: Rilevo [OPZIONE] [S]\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nParametri:\n  S             mostra l'archivio storico"))) << r.out.toStdString();
}

TEST(StandardOptions, TheProgramsOwnArgumentsAndTheToolkitsAreLeftAlone)
{
    // Each entry is what follows the program's name on the command line: nothing, Rilevo's own
    // letters, an empty argument, Qt's options, an unknown long option, and --help after "--".
    const std::vector<QStringList> lines = {
        {},
        {QStringLiteral("S")},
        {QStringLiteral("R")},
        {QStringLiteral("")},
        // Qt's own options: whole words, not letters (-reverse holds a v, -platformtheme an h).
        {QStringLiteral("-reverse")},
        {QStringLiteral("-platform"), QStringLiteral("offscreen")},
        {QStringLiteral("-platformtheme"), QStringLiteral("gtk3")},
        {QStringLiteral("--sconosciuta")},
        {QStringLiteral("--"), QStringLiteral("--help")},
    };
    const platform::ProgramInfo &rilevo = suite::program(QStringLiteral("Rilevo"));
    for (const QStringList &line : lines) {
        // The argv is built as main() would receive it, the program's name first. It points into
        // the QByteArrays of bytes, which must outlive it and are not changed once argv is built.
        QList<QByteArray> bytes{QByteArrayLiteral("Rilevo")};
        for (const QString &a : line)
            bytes << a.toLocal8Bit();
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        // std::nullopt is expected for every line, so none of them is answered as a standard
        // option.
        EXPECT_EQ(platform::answerStandardOptions(int(argv.size()), argv.data(), rilevo), std::nullopt)
            << line.join(u' ').toStdString();
    }
}

TEST(StandardOptions, LombrivoTellsItsVersionAndItsHelpTheOptions)
{
    // lombrivo answers --version and -v in the suite's format, with its own name in place of a
    // program's.
    for (const char *option : {"--version", "-v"}) {
        const Outcome r = run(QStringLiteral("lombrivo"), {QString::fromLatin1(option)});
        EXPECT_EQ(r.code, 0) << option;
        EXPECT_EQ(r.out, QStringLiteral("lombrivo (Moravista) %1\n").arg(platform::suiteVersion()));
    }
    const Outcome help = run(QStringLiteral("lombrivo"), {QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    // The help must name the standard option, the way to a command's own help, and the
    // configuration file's path.
    for (const char *text : {"Opzioni:", "-v, --version", "lombrivo COMANDO --help", "/etc/xdg/moravista/engine.ini"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(text))) << text << "\n" << help.out.toStdString();
    // The commands keep their own words: a command's --version is no option of its.
    const Outcome init = run(QStringLiteral("lombrivo"), {QStringLiteral("init"), QStringLiteral("--version")});
    // Exit code 2 with "opzione sconosciuta" shows that init parsed --version as one of its own
    // arguments and rejected it, rather than lombrivo answering it.
    EXPECT_EQ(init.code, 2);
    EXPECT_TRUE(init.err.contains(QStringLiteral("opzione sconosciuta: --version"))) << init.err.toStdString();
}
