// lombrivo: command-line administration of the agency archives.
#include "tools/lombrivo/Commands.h"

#include "store/Session.h"
#include "store/agency/Process.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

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
    store::setUpProcess();
    QTextStream out(stdout);
    QTextStream err(stderr);
    lombrivo::Io io{out, err};
    const int code = lombrivo::run(app->arguments().mid(1), io);
    // The connections go before the application object that loaded their drivers.
    store::Session::instance().reset();
    out.flush();
    err.flush();
    return code;
}
