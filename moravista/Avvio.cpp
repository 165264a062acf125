#include "Avvio.h"
#include "UDemoBar.h"
#include "UFrmMenuGenerale.h"

#include "shared/NordaLib.h"

#include "platform/Application.h"
#include "platform/Help.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace moravista {

namespace {

const QString kTitoloMenu = QStringLiteral("Moravista - Menu Generale");

CreazioneBarra &creazioneBarra()
{
    static CreazioneBarra crea;
    return crea;
}

// Ends the event loop when the main form closes, whatever other window is open.
class FineProgramma : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Once the close has gone through (the form may refuse it).
        if (e->type() == QEvent::Close)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [w = QPointer<QWidget>(static_cast<QWidget *>(watched))] {
                if (!w || !w->isVisible())
                    QCoreApplication::quit();
            }, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

Aspetto AspettoPerTipoMenu(const QString &tipoMenu)
{
    return tipoMenu == u"0" ? Aspetto::Barra : Aspetto::Finestra;
}

QString LeggiTipoMenu()
{
    platform::Registry reg(platform::Registry::Root::LocalMachine);
    reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true);
    const QString tipo = reg.readString(QStringLiteral("TipoMenu"));
    reg.closeKey();
    return tipo;
}

void ImpostaCreazioneBarra(CreazioneBarra crea)
{
    creazioneBarra() = std::move(crea);
}

std::unique_ptr<QWidget> CreaFormPrincipale(Aspetto aspetto)
{
    if (aspetto == Aspetto::Barra) {
        if (const CreazioneBarra &crea = creazioneBarra())
            return crea();
        return std::make_unique<TDemoBar>();
    }
    return std::make_unique<TFrmMenuGenerale>();
}

std::unique_ptr<QWidget> AvviaMenu()
{
    // The converter is started by the menu: while it runs, a menu runs already. Once
    // the user has read so, that menu comes to the front (or the converter, when it
    // outlived its menu).
    if (ProgrammaGiaAttivo(QStringLiteral("Currency Calc"))) {
        if (!platform::Application::raisePresent(kTitoloMenu))
            platform::Application::raisePresent(QStringLiteral("Currency Calc"));
        return nullptr;
    }

    platform::Application::setTitle(kTitoloMenu);
    platform::Application::setHelpFile(platform::Help::suiteHelpFile());

    QString tipoMenu;
    try {
        tipoMenu = LeggiTipoMenu();
    } catch (const std::exception &e) {
        // A damaged setting: said, and the window menu opens.
        platform::Application::handleException(e);
    }
    std::unique_ptr<QWidget> form = CreaFormPrincipale(AspettoPerTipoMenu(tipoMenu));
    form->installEventFilter(new FineProgramma(form.get()));

    form->show();
    // Not watched: the menu works without the converter. Started once the menu's first
    // painting is under way (the events its showing posted come first), so that the two
    // programs do not share the processor while the menu comes up; the converter comes
    // after the menu, as it always did.
    QTimer::singleShot(0, form.get(), [] { AvviaProgramma(QStringLiteral("CurrencyCalc.exe")); });
    return form;
}

} // namespace moravista
