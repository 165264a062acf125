// lombrivo: command-line administration of the agency archives.
#include "tools/lombrivo/Commands.h"

#include "store/Session.h"
#include "store/agency/Process.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The SQL drivers are plugins: they need the application object to be found.
    QCoreApplication app(argc, argv);
    store::setUpProcess();
    QTextStream out(stdout);
    QTextStream err(stderr);
    lombrivo::Io io{out, err};
    const int code = lombrivo::run(app.arguments().mid(1), io);
    // The connections go before the application object that loaded their drivers.
    store::Session::instance().reset();
    out.flush();
    err.flush();
    return code;
}
