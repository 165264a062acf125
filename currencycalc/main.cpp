// Currency Calc: the small lire/euro converter that the menu starts. While it runs the
// suite counts it as present under its title.
#include "ConverterForm.h"

#include "platform/Application.h"
#include "shared/Programs.h"
#include "store/agency/Process.h"

int main(int argc, char **argv)
{
    if (const auto answered = suite::prepareProgram(QStringLiteral("CurrencyCalc"), argc, argv))
        return *answered;
    platform::Application app(argc, argv);
    try {
        store::setUpProcess();
        platform::Application::setTitle(QStringLiteral("Currency Calc"));
        currencycalc::ConverterForm form(currencycalc::readRate());
        form.show();
        return app.exec();
    } catch (const std::exception &e) {
        // A setting the suite cannot work with (the regional date format, say).
        platform::Application::showException(e);
        return 1;
    }
}
