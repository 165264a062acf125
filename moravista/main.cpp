// Moravista: the general menu of the suite, the user's entry to every procedure.
#include "Avvio.h"

#include "platform/Application.h"
#include "store/agency/Process.h"

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    store::setUpProcess();
    std::unique_ptr<QWidget> menu = moravista::AvviaMenu();
    if (!menu)
        return 0;
    return app.exec();
}
