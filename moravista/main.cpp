// Moravista: the general menu of the suite, the user's entry to every procedure.
#include "Avvio.h"

#include "platform/Application.h"
#include "shared/Programs.h"
#include "store/agency/Process.h"

int main(int argc, char **argv)
{
    if (const auto answered = suite::prepareProgram(QStringLiteral("Moravista"), argc, argv))
        return *answered;
    platform::Application app(argc, argv);
    try {
        store::setUpProcess();
        std::unique_ptr<QWidget> menu = moravista::AvviaMenu();
        if (!menu)
            return 0;
        return app.exec();
    } catch (const std::exception &e) {
        // A setting the suite cannot work with (the regional date format, say).
        platform::Application::showException(e);
        return 1;
    }
}
