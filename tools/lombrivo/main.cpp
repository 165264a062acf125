// lombrivo: command-line administration of the agency archives.
#include "tools/lombrivo/Commands.h"

#include "store/Session.h"
#include "store/agency/Process.h"

#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// A standard descriptor that is closed gets /dev/null, so that no file the command
// opens (an archive, the configuration) can take its number and receive its output.
// True when it was open.
bool keepStandardDescriptor(int fd, int flags)
{
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return true;
    const int null = ::open("/dev/null", flags | O_CLOEXEC);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return false;
}

QtMessageHandler previousHandler = nullptr;

// What the windowless platform says while it starts (no runtime folder and the like) is
// no output of the tool's; real failures still show.
void quietStart(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // A reader that went away is told as an error of the output, not by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    keepStandardDescriptor(STDIN_FILENO, O_RDONLY);
    const bool outputOpen = keepStandardDescriptor(STDOUT_FILENO, O_WRONLY);
    keepStandardDescriptor(STDERR_FILENO, O_WRONLY);

    // The SQL drivers are plugins: they need the application object to be found. The
    // transit's report needs fonts, hence a GUI application for it, which shows no window.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && qstrcmp(argv[1], "transito") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        previousHandler = qInstallMessageHandler(quietStart);
        app = std::make_unique<QGuiApplication>(argc, argv);
        qInstallMessageHandler(previousHandler);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!outputOpen) {
        // What the command did could not be told: it does nothing.
        err << "lombrivo: l'uscita standard è chiusa: nessuna operazione eseguita\n";
        return lombrivo::ExitError;
    }
    try {
        store::setUpProcess();
    } catch (const std::exception &e) {
        err << "lombrivo: " << QString::fromUtf8(e.what()) << '\n';
        return lombrivo::ExitError;
    }
    lombrivo::Io io{out, err};
    int code = lombrivo::run(app->arguments().mid(1), io);
    // The connections go before the application object that loaded their drivers.
    store::Session::instance().reset();
    errno = 0;
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Output that was not written is a failure, even when the work was done.
        const int why = errno;
        err << "lombrivo: impossibile scrivere sull'uscita standard"
            << (why == ENOSPC ? " (spazio esaurito)" : why == EPIPE || why == EBADF ? " (uscita chiusa)" : "")
            << (code == lombrivo::ExitOk ? "; l'operazione è stata comunque eseguita" : "") << '\n';
        code = lombrivo::ExitError;
    }
    err.flush();
    return code;
}
