// Each program's start to its first window shown, under the offscreen platform on the demo
// archives, against an empty Qt window program built with the same flags (bench_empty_window)
// measured in the same run. The programs start unattended (MORAVISTA_START_CHECK), which
// says on standard error when the first window has been exposed and painted; the time is
// from the start of the process to that line. The programs take turns at each round, so
// that a busy moment of the machine falls on all of them.
#include "Timing.h"

#include "platform/Presence.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

struct Program {
    const char *name;
    QString title;  // of its first window
    double goal;    // at most this many times the empty window
    std::vector<double> runs;
};

// Seconds from the start of the program to its first window, or none (with the reason on
// standard error) when it did not get there.
std::optional<double> startToWindow(const QString &program, const QString &title, const QProcessEnvironment &env,
                                    const QString &home)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    if (!p.waitForStarted(30000)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(p.errorString()));
        return std::nullopt;
    }
    std::optional<double> seconds;
    const QByteArray line = "finestra: " + title.toUtf8(); // the menu's title goes on with its version
    p.setReadChannel(QProcess::StandardError);
    while (!seconds && clock.elapsed() < 60000) {
        const bool more = p.waitForReadyRead(1000) || p.state() != QProcess::NotRunning;
        said += p.readAllStandardError();
        if (said.contains(line))
            seconds = clock.nsecsElapsed() / 1e9;
        else if (!more)
            break;
    }
    // Unattended, the program ends by itself once its start is over.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    if (!seconds)
        std::fprintf(stderr, "%s: no window \"%s\"; it said:\n%s\n", qPrintable(program), qPrintable(title),
                     (said + p.readAllStandardError()).constData());
    return seconds;
}

bool run(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    std::fprintf(stderr, "%s %s: %s\n", qPrintable(program), qPrintable(args.join(u' ')),
                 p.readAllStandardError().constData());
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int repeat = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args.at(i) == u"--repeat")
            repeat = std::max(1, args.at(i + 1).toInt());

    const QDir bin(QCoreApplication::applicationDirPath());
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("MORAVISTA_HOME", home.path().toUtf8()); // for the presence of the converter, below
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORAVISTA_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MORAVISTA_START_CHECK"), QStringLiteral("1"));
    const QString lombrivo = bin.absoluteFilePath(QStringLiteral("lombrivo"));
    if (!run(lombrivo, {QStringLiteral("init"), QStringLiteral("--demo")}, env)
        || !run(lombrivo, {QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("LombrivoStorico"),
                           QStringLiteral("--demo")},
                env))
        return 2;

    Program reference{"bench_empty_window", QStringLiteral("Finestra vuota"), 1, {}};
    std::vector<Program> programs = {
        {"CurrencyCalc", QStringLiteral("Currency Calc"), 2, {}},
        {"LedgerFeed", QStringLiteral("Stampa transito Coge"), 2, {}},
        {"Moravista", QStringLiteral("MoraVISTA - Menu Generale"), 3, {}},
        {"Rilevo", QStringLiteral("Rilevo Registrazione"), 3, {}},
    };
    // A first round unmeasured: the files in the page cache, as on a desk started before.
    for (int r = -1; r < repeat; ++r) {
        for (Program *p : [&] {
                 std::vector<Program *> all{&reference};
                 for (Program &q : programs)
                     all.push_back(&q);
                 return all;
             }()) {
            const std::optional<double> s = startToWindow(bin.absoluteFilePath(QLatin1String(p->name)), p->title, env,
                                                          home.path());
            if (!s)
                return 1;
            if (r >= 0)
                p->runs.push_back(*s);
            // The menu starts the converter beside it; while that runs, a menu would not
            // start again.
            for (int wait = 0; platform::Presence::isPresent(QStringLiteral("Currency Calc")) && wait < 3000; wait += 10)
                QThread::msleep(10);
        }
    }
    const double empty = bench::median(reference.runs);
    std::printf("start to the first window shown (offscreen, demo archive), median of %d: empty Qt window %.1f ms\n",
                repeat, empty * 1e3);
    bool ok = true;
    for (const Program &p : programs) {
        const double m = bench::median(p.runs);
        const bool met = m / empty <= p.goal;
        ok = ok && met;
        std::printf("%s: %.1f ms; ratio to the empty window %.2f (goal at most %.0f: %s)\n", p.name, m * 1e3, m / empty,
                    p.goal, met ? "met" : "NOT met");
    }
    std::printf("goal (CurrencyCalc and LedgerFeed at most 2, Moravista and Rilevo at most 3 times the empty window): %s\n",
                ok ? "met" : "NOT met");
    return 0;
}
