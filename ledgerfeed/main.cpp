// LedgerFeed: the general-ledger transit. For a period it prints the ledger lines not yet
// transferred and writes the transfer file "Coge"; a definitive run marks them.
#include "UDMTransitoCoge.h"
#include "UFrmStampaCoge.h"

#include "platform/Application.h"
#include "shared/Programs.h"
#include "store/agency/Process.h"

int main(int argc, char **argv)
{
    if (const auto answered = suite::prepareProgram(QStringLiteral("LedgerFeed"), argc, argv))
        return *answered;
    platform::Application app(argc, argv);
    platform::Application::setTitle(QStringLiteral("Transito Moravista/Coge"));
    try {
        store::setUpProcess();
        TDmTransitoCoge DmTransitoCoge;
        DmTransitoCoge.ControllaArchivio();
        TFrmStampaCoge FrmStampaCoge(DmTransitoCoge);
        FrmStampaCoge.show();
        return app.exec();
    } catch (const std::exception &e) {
        // No archive to work on (no alias, a file that does not open, one this program
        // does not understand) or a setting it cannot work with: said, then out.
        platform::Application::showException(e);
        return 1;
    }
}
