// lombrivo: command-line administration of the agency archives.
#include "tools/lombrivo/Commands.h"

#include "store/Session.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    // The SQL drivers are plugins: they need the application object to be found. The
    // transit's report needs fonts, hence a GUI application for it, which shows no window.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && qstrcmp(argv[1], "transito") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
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
