#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

class Presence;

// The application object of every program of the suite: its title (the caption of its
// plain boxes and questions, and the name under which the program is present), its help
// file, and the general error report. An exception that leaves any event handler is
// caught here and shown with its own text; the operation it interrupted ends and the
// program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const std::exception &)>;
    using ExitFunction = std::function<void(int)>;

    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Title of the program; the executable's name until a program sets its own. Setting
    // it also moves the program's presence to the new title; a null title goes back to
    // the executable's name.
    static QString title();
    static void setTitle(const QString &title);

    // Asks the program present under `title` to bring its windows to the front (a second
    // start of a program that runs once); false when none answers.
    static bool raisePresent(const QString &title);

    // The help file the program's help requests open (empty: the suite's help).
    static QString helpFile();
    static void setHelpFile(const QString &file);
    // Opens the help at a context number of the help file.
    static void helpContext(int context);
    // F1 opens the help page of the window it is pressed in: the context a window (or
    // the window it belongs to) names, else the program's own.
    static void setHelpContext(QWidget *window, int context);
    static void setDefaultHelpContext(int context);
    // The context F1 asks for where `w` stands.
    static int helpContextFor(const QWidget *w);

    // The general error report: the handler in force sees every exception that leaves an
    // event handler. A program may put its own in place for a while; each call returns
    // the handler it replaced, to be put back afterwards.
    static ErrorHandler setErrorHandler(ErrorHandler handler);
    // Reports an exception through the handler in force.
    static void handleException(const std::exception &error);
    // The standard report: an error box with the application title and the error's text.
    static void showException(const std::exception &error);

    // Ends the program at once with the given exit code. Tests replace the function to
    // see the exit instead of losing the process; then the call returns.
    static void exitProgram(int code);
    static ExitFunction setExitFunction(ExitFunction function);

private:
    // Listens, under the title, for another start asking to bring the windows forward.
    void answerRaise();
    static void raiseWindows();

    std::unique_ptr<Presence> m_presence;
    QLocalServer *m_raise = nullptr;
};

// Puts an error handler in place for its lifetime and the previous one back afterwards.
class ScopedErrorHandler {
public:
    explicit ScopedErrorHandler(Application::ErrorHandler handler)
        : m_previous(Application::setErrorHandler(std::move(handler))) {}
    ~ScopedErrorHandler() { Application::setErrorHandler(std::move(m_previous)); }
    ScopedErrorHandler(const ScopedErrorHandler &) = delete;
    ScopedErrorHandler &operator=(const ScopedErrorHandler &) = delete;

private:
    Application::ErrorHandler m_previous;
};

} // namespace platform
