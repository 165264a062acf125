#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace platform {

// What a message box asks: everything the user would see, so that a test can read it
// and answer without a window.
struct MessageRequest {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget *parent = nullptr;

    // The captions of the buttons, in the order the box shows them.
    QStringList buttonTexts() const;
};

// The kinds of the framework's message dialog; each has its fixed Italian title.
enum class DialogKind { Warning, Error, Information, Confirmation, Custom };

// Every modal message box and every modal form of the suite goes through here. A test
// installs a responder, which sees each request and gives the answer in place of the
// user, so that no test ever waits on a modal window.
class Dialogs {
public:
    using MessageResponder = std::function<QMessageBox::StandardButton(const MessageRequest &)>;
    // Acts on a form shown without a modal loop (fills fields, clicks buttons); when the
    // form is still open afterwards it is closed as cancelled.
    using FormResponder = std::function<void(QDialog &)>;

    // Shows the box (or hands it to the responder) and returns the button chosen. A box
    // closed without a button returns the escape button (the only button, or Cancel / No
    // / Abort, whichever the box has).
    static QMessageBox::StandardButton show(const MessageRequest &request);

    static QMessageBox::StandardButton show(const QString &title, const QString &text,
                                            QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                            QWidget *parent = nullptr);

    // The framework's message dialog: the title follows the kind ("Attenzione",
    // "Errore", "Informazione", "Conferma"; Custom takes the application title).
    static QMessageBox::StandardButton messageDlg(const QString &text, DialogKind kind,
                                                  QMessageBox::StandardButtons buttons,
                                                  QWidget *parent = nullptr);

    // The framework's plain box: application title, no symbol, "OK".
    static void showMessage(const QString &text, QWidget *parent = nullptr);

    // The box that show() runs for a request, built but not shown.
    static QMessageBox *createBox(const MessageRequest &request);

    // Runs a modal form: exec() for the user, the form responder under test.
    static int execModal(QDialog &dialog);

    // Install a responder; each returns the previous one.
    static MessageResponder setMessageResponder(MessageResponder responder);
    static FormResponder setFormResponder(FormResponder responder);
    static bool hasMessageResponder();

    static QString kindTitle(DialogKind kind);
    // Italian caption of a standard button ("OK", "Cancella", "&Si", "&No", ...).
    static QString buttonText(QMessageBox::StandardButton button);
    // The button a box returns when it is closed without choosing one.
    static QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons);
};

// Scripted answers for tests: installs itself for its lifetime, records every box and
// answers from a queue (the box's default button when the queue is empty).
class ScriptedResponder {
public:
    ScriptedResponder();
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;

    void answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }
    // Shows each box for real, modal, and clicks the answer once it is up: the windows
    // behind it lose and regain the focus as they do for a user.
    void setShowBoxes(bool on) { m_showBoxes = on; }
    void onForm(Dialogs::FormResponder form) { m_forms.push_back(std::move(form)); }

    const std::vector<MessageRequest> &requests() const { return m_requests; }
    int formsShown() const { return m_formsShown; }
    const MessageRequest &last() const { return m_requests.back(); }
    bool empty() const { return m_requests.empty(); }
    void clear() { m_requests.clear(); }

private:
    static QMessageBox::StandardButton showAndAnswer(const MessageRequest &request,
                                                     QMessageBox::StandardButton answer);

    std::deque<QMessageBox::StandardButton> m_answers;
    std::deque<Dialogs::FormResponder> m_forms;
    std::vector<MessageRequest> m_requests;
    int m_formsShown = 0;
    bool m_showBoxes = false;
    Dialogs::MessageResponder m_previousMessage;
    Dialogs::FormResponder m_previousForm;
};

} // namespace platform
