// Rilevo: the registration viewer. It finds registrations of the live archive (or of the
// historical one, with the parameter "S"), shows them with their details and totals, and
// reverses them.
#include "UDmRilevo.h"
#include "UFrmRilevo.h"

#include "platform/Application.h"
#include "platform/Help.h"
#include "shared/NordaLib.h"
#include "shared/Programs.h"
#include "store/agency/Process.h"

int main(int argc, char **argv)
{
    if (const auto answered = suite::prepareProgram(QStringLiteral("Rilevo"), argc, argv))
        return *answered;
    platform::Application app(argc, argv);
    // No title of its own: the program's questions carry its name, "Rilevo".
    platform::Application::setHelpFile(platform::Help::suiteHelpFile());
    try {
        store::setUpProcess();
        TDmRilevo DmRilevo(app.arguments().mid(1));
        // Historical marks that earlier reversals left waiting and that still could not
        // be made as the module started: said before the window, and kept for later.
        for (const QString &avviso : DmRilevo.AvvisiApertura)
            Avviso(avviso);
        TFrmRilevo FrmRilevo(DmRilevo);
        QObject::connect(&FrmRilevo, &TFrmRilevo::chiusa, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        FrmRilevo.show();
        // Its first activation opens the search, also where no window manager activates it.
        FrmRilevo.activateWindow();
        return app.exec();
    } catch (const std::exception &e) {
        // No archive to show (no alias, a file that does not open, one this program does
        // not understand) or a setting it cannot work with: said, then out.
        platform::Application::showException(e);
        return 1;
    }
}
