#include "Application.h"
#include "Dialogs.h"
#include "Help.h"
#include "Presence.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

struct AppState {
    bool reportShown = false; // an unattended start says when its first window is shown
    QString title;
    QString helpFile;
    int helpContext = 0;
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
    answerRaise();
    // The toolkit's own dialogs (files, printer, page set-up) speak the desk's language.
    auto *qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
    else
        delete qt;
    if (qEnvironmentVariableIsSet("MORAVISTA_START_CHECK"))
        startUnattended(this);
}

Application::~Application() = default;

const char *const kHelpContext = "helpContext";

bool Application::notify(QObject *receiver, QEvent *event)
{
    // F1, wherever the focus is and whatever the window does with its keys.
    if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *w = static_cast<QWidget *>(receiver);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && !qobject_cast<HelpWindow *>(w->window())) {
            try {
                helpContext(helpContextFor(w));
            } catch (const std::exception &e) {
                handleException(e);
            }
            return true;
        }
    }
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
        app->answerRaise();
    }
}

namespace {

QString raiseSocket(const QString &title)
{
    QString path = Presence::lockFile(title);
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".raise");
}

} // namespace

void Application::answerRaise()
{
    delete m_raise;
    m_raise = nullptr;
    const QString name = raiseSocket(title());
    // Another copy of the program answers already: it stays the one that does.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200))
            return;
    }
    QLocalServer::removeServer(name); // left by a copy that ended without closing it
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return;
    }
    connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *s = server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, s, [s] {
                if (s->readAll().startsWith("raise"))
                    raiseWindows();
                s->disconnectFromServer();
            });
        }
    });
    m_raise = server;
}

void Application::raiseWindows()
{
    QWidget *front = QApplication::activeModalWidget();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        if (!front)
            front = w;
    }
    if (QWidget *m = QApplication::activeModalWidget())
        m->raise();
    if (front)
        front->activateWindow();
}

bool Application::raisePresent(const QString &title)
{
    QLocalSocket s;
    s.connectToServer(raiseSocket(title));
    if (!s.waitForConnected(1000))
        return false;
    s.write("raise\n");
    s.waitForBytesWritten(1000);
    s.waitForDisconnected(1000);
    return true;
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

void Application::setHelpContext(QWidget *window, int context)
{
    window->setProperty(kHelpContext, context);
}

void Application::setDefaultHelpContext(int context)
{
    state().helpContext = context;
}

int Application::helpContextFor(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHelpContext);
        if (v.isValid())
            return v.toInt();
    }
    return state().helpContext;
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
