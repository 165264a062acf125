#include "Application.h"
#include "Dialogs.h"
#include "Help.h"
#include "Presence.h"

#include <QFileInfo>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

struct AppState {
    bool reportShown = false; // an unattended start says when its first window is shown
    QString title;
    QString helpFile;
    Application::ErrorHandler errorHandler;
    Application::ExitFunction exitFunction;
};

AppState &state()
{
    static AppState s;
    return s;
}

Application *frameInstance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

QString defaultTitle()
{
    // The executable's base name, as the desktop calls a program that sets no title.
    const QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        return QFileInfo(args.first()).completeBaseName();
    return QCoreApplication::applicationName();
}

// A start with nobody at the desk (MORAVISTA_START_CHECK set): the boxes go to standard
// error and take their escape answer (a question's No), modal forms are cancelled, and
// the program ends with exit code 0 once its start is over. What a start would say to
// the user, and whether it gets through, can so be seen by a script or a test.
void startUnattended(QCoreApplication *app)
{
    Dialogs::setMessageResponder([](const MessageRequest &r) {
        std::fprintf(stderr, "[%s] %s\n", r.title.toUtf8().constData(), r.text.toUtf8().constData());
        std::fflush(stderr);
        return Dialogs::escapeButton(r.buttons);
    });
    Dialogs::setFormResponder([](QDialog &) {});
    state().reportShown = true;
    // Twice round the event loop: what the start posted (the first activation, with its
    // dialogs) is handled before the end.
    QTimer::singleShot(0, app, [app] { QTimer::singleShot(0, app, [] { QCoreApplication::exit(0); }); });
}

// Once the first window of the program has been exposed and painted: "finestra: <its
// title>" on standard error (a script sees that the start got through, and when).
void reportShown(QObject *receiver)
{
    const auto *window = qobject_cast<QWindow *>(receiver);
    if (!window || !window->isExposed() || window->transientParent() || (window->flags() & Qt::Popup) == Qt::Popup)
        return;
    state().reportShown = false;
    std::fprintf(stderr, "finestra: %s\n", window->title().toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    m_presence = std::make_unique<Presence>(title());
    if (qEnvironmentVariableIsSet("MORAVISTA_START_CHECK"))
        startUnattended(this);
}

Application::~Application() = default;

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        const bool handled = QApplication::notify(receiver, event);
        if (state().reportShown && event->type() == QEvent::Expose)
            reportShown(receiver);
        return handled;
    } catch (const std::exception &e) {
        handleException(e);
    } catch (...) {
        handleException(std::runtime_error("Errore sconosciuto."));
    }
    return false;
}

QString Application::title()
{
    const QString &t = state().title;
    return t.isNull() ? defaultTitle() : t;
}

void Application::setTitle(const QString &title)
{
    state().title = title;
    if (Application *app = frameInstance()) {
        // Hold the new title before letting the old one go, so the program is never absent.
        auto next = std::make_unique<Presence>(Application::title());
        app->m_presence = std::move(next);
    }
}

QString Application::helpFile()
{
    return state().helpFile;
}

void Application::setHelpFile(const QString &file)
{
    state().helpFile = file;
}

void Application::helpContext(int context)
{
    Help::showContext(helpFile(), context);
}

Application::ErrorHandler Application::setErrorHandler(ErrorHandler handler)
{
    return std::exchange(state().errorHandler, std::move(handler));
}

void Application::handleException(const std::exception &error)
{
    // A copy, so that a handler may replace itself while it runs.
    const ErrorHandler handler = state().errorHandler;
    if (handler)
        handler(error);
    else
        showException(error);
}

void Application::showException(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    if (text.isEmpty())
        text = QStringLiteral("Errore sconosciuto.");
    Dialogs::show(title(), text, QMessageBox::Critical, QMessageBox::Ok);
}

void Application::exitProgram(int code)
{
    if (const ExitFunction f = state().exitFunction) {
        f(code);
        return;
    }
    std::fflush(nullptr);
    // At once: no event loop, no window closing, as a hard stop of the program should.
    std::_Exit(code);
}

Application::ExitFunction Application::setExitFunction(ExitFunction function)
{
    return std::exchange(state().exitFunction, std::move(function));
}

} // namespace platform
