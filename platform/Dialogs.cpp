/*
 * Routes every modal message box and modal form through one place. show() normalises a request: a
 * box with no buttons gets Ok, and the default becomes a button the box really has. It then either
 * hands the request to the installed message responder or builds the box with createBox() and runs
 * it. Both responders live in function-local statics shared by every caller. The setters swap them
 * and return the previous one, which ScriptedResponder keeps in its constructor and puts back in
 * its destructor, so nested responders must be destroyed in reverse order of creation.
 * kButtonOrder fixes the button layout, the fallback default and the caption list alike.
 */
#include "Dialogs.h"
#include "Application.h"
#include "WindowFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDialog>
#include <QGridLayout>
#include <QSpacerItem>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

// What a title bar holds besides the title: the window's icon, its buttons, margins.
constexpr int kTitleBarRoom = 110;

// Function-local static, so the responder exists on first use whatever the order of static
// initialisation; it is an empty function until a test installs one.
Dialogs::MessageResponder &messageResponder()
{
    static Dialogs::MessageResponder r;
    return r;
}

Dialogs::FormResponder &formResponder()
{
    static Dialogs::FormResponder r;
    return r;
}

// The order in which the desktop's message dialogs lay out their buttons.
const QMessageBox::StandardButton kButtonOrder[] = {
    QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel,
    QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore, QMessageBox::YesToAll,
    QMessageBox::NoToAll, QMessageBox::Close, QMessageBox::Save, QMessageBox::Discard,
    QMessageBox::Apply, QMessageBox::Reset, QMessageBox::RestoreDefaults, QMessageBox::SaveAll,
    QMessageBox::Open, QMessageBox::Help,
};

// First flag of `buttons` in layout order, or Ok when none of the listed flags is set; e.g. Yes|No
// gives Yes, and Cancel|Ok gives Ok because Ok comes before Cancel in kButtonOrder.
QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    for (auto b : kButtonOrder)
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::Ok;
}

// Keeps the requested default only when the box has that button; NoButton, or a stray default such
// as Save on an Ok|Cancel box, falls back to the first button in layout order, here Ok.
QMessageBox::StandardButton effectiveDefault(const MessageRequest &r)
{
    if (r.defaultButton != QMessageBox::NoButton && r.buttons.testFlag(r.defaultButton))
        return r.defaultButton;
    return firstButton(r.buttons);
}

} // namespace

// Walks kButtonOrder rather than the flags' numeric order, so the captions come in the same order
// that createBox lays the buttons out.
QStringList MessageRequest::buttonTexts() const
{
    QStringList out;
    for (auto b : kButtonOrder)
        if (buttons.testFlag(b))
            out << Dialogs::buttonText(b);
    return out;
}

// Returns an empty string for any button not listed, and createBox then keeps the toolkit's own
// caption.
QString Dialogs::buttonText(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Cancel: return QStringLiteral("Cancella");
    case QMessageBox::Yes: return QStringLiteral("&Si");
    case QMessageBox::No: return QStringLiteral("&No");
    case QMessageBox::Help: return QStringLiteral("&Aiuto");
    case QMessageBox::Close: return QStringLiteral("&Chiudi");
    case QMessageBox::Ignore: return QStringLiteral("&Ignora");
    case QMessageBox::Retry: return QStringLiteral("&Riprova");
    case QMessageBox::Abort: return QStringLiteral("Annulla");
    case QMessageBox::YesToAll: return QStringLiteral("&Tutti");
    case QMessageBox::NoToAll: return QStringLiteral("N&o a tutti");
    case QMessageBox::Save: return QStringLiteral("&Salva");
    case QMessageBox::SaveAll: return QStringLiteral("Salva t&utti");
    case QMessageBox::Open: return QStringLiteral("&Apri");
    case QMessageBox::Discard: return QStringLiteral("&Scarta");
    case QMessageBox::Apply: return QStringLiteral("A&pplica");
    case QMessageBox::Reset: return QStringLiteral("&Reimposta");
    case QMessageBox::RestoreDefaults: return QStringLiteral("&Ripristina predefiniti");
    default: return QString();
    }
}

// Custom leaves the switch and takes the application title.
QString Dialogs::kindTitle(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning: return QStringLiteral("Attenzione");
    case DialogKind::Error: return QStringLiteral("Errore");
    case DialogKind::Information: return QStringLiteral("Informazione");
    case DialogKind::Confirmation: return QStringLiteral("Conferma");
    case DialogKind::Custom: break;
    }
    return Application::title();
}

// A cancelling button wins in the order Cancel, No, Abort, Close. Failing that, a box with exactly
// one button returns it, e.g. Ok alone gives Ok, while Yes|Save gives NoButton.
QMessageBox::StandardButton Dialogs::escapeButton(QMessageBox::StandardButtons buttons)
{
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close})
        if (buttons.testFlag(b))
            return b;
    int count = 0;
    for (auto b : kButtonOrder)
        if (buttons.testFlag(b))
            ++count;
    if (count == 1)
        return firstButton(buttons);
    return QMessageBox::NoButton;
}

// Normalises a copy, so that a responder sees the same buttons and default as the real box would.
// An installed responder short-circuits everything, and no widget is created under test.
QMessageBox::StandardButton Dialogs::show(const MessageRequest &request)
{
    MessageRequest r = request;
    if (r.buttons == QMessageBox::NoButton)
        r.buttons = QMessageBox::Ok;
    r.defaultButton = effectiveDefault(r);

    if (const auto responder = messageResponder())
        return responder(r);

    // The unique_ptr deletes the box once exec returns. clickedButton is null when the box closed
    // without a click, and escapeButton then supplies the answer.
    std::unique_ptr<QMessageBox> box(createBox(r));
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    if (!clicked)
        return escapeButton(r.buttons);
    return box->standardButton(clicked);
}

// Repeats show()'s Ok fallback because showAndAnswer also calls it directly; the caller owns the
// returned box. Plain text format keeps any markup in a message from being interpreted.
QMessageBox *Dialogs::createBox(const MessageRequest &request)
{
    MessageRequest r = request;
    if (r.buttons == QMessageBox::NoButton)
        r.buttons = QMessageBox::Ok;
    auto *box = new QMessageBox(r.parent);
    box->setWindowTitle(r.title);
    box->setText(r.text);
    box->setIcon(r.icon);
    box->setTextFormat(Qt::PlainText);
    // Adds the buttons in kButtonOrder, so their visual order is fixed whatever order the flags
    // were given in.
    for (auto b : kButtonOrder) {
        if (!r.buttons.testFlag(b))
            continue;
        QAbstractButton *button = box->addButton(b);
        const QString text = buttonText(b);
        if (!text.isEmpty())
            button->setText(text);
    }
    box->setDefaultButton(effectiveDefault(r));
    const auto escape = escapeButton(r.buttons);
    if (escape != QMessageBox::NoButton)
        box->setEscapeButton(escape);
    // A box is never narrower than its title on the title bar, beside the window
    // manager's icon and buttons: a short text must not cut "Errore apertura programma".
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        QFont titleFont = box->font();
        titleFont.setBold(true);
        // The spacer has zero height and sits in a new bottom row spanning every column, so it
        // only widens the grid; e.g. a bold title 200 pixels wide forces a box at least 310 wide.
        const int width = QFontMetrics(titleFont).horizontalAdvance(r.title) + kTitleBarRoom;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    WindowFrame::setTitleButtons(box, WindowFrame::TitleButtons::CloseOnly);
    return box;
}

QMessageBox::StandardButton Dialogs::show(const QString &title, const QString &text,
                                          QMessageBox::Icon icon,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton,
                                          QWidget *parent)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    r.parent = parent;
    return show(r);
}

// Maps the kind to a box icon, with Custom getting none. NoButton as the default lets show() pick
// the first button in layout order.
QMessageBox::StandardButton Dialogs::messageDlg(const QString &text, DialogKind kind,
                                                QMessageBox::StandardButtons buttons,
                                                QWidget *parent)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case DialogKind::Warning: icon = QMessageBox::Warning; break;
    case DialogKind::Error: icon = QMessageBox::Critical; break;
    case DialogKind::Information: icon = QMessageBox::Information; break;
    case DialogKind::Confirmation: icon = QMessageBox::Question; break;
    case DialogKind::Custom: break;
    }
    return show(kindTitle(kind), text, icon, buttons, QMessageBox::NoButton, parent);
}

void Dialogs::showMessage(const QString &text, QWidget *parent)
{
    show(Application::title(), text, QMessageBox::NoIcon, QMessageBox::Ok,
         QMessageBox::Ok, parent);
}

// Under a form responder the dialog is shown without a modal loop, and the responder acts on it
// before this returns. The result is reset first, so a dialog that is never accepted counts as
// rejected. QPointer detects a dialog the responder deleted, in which case 0 is returned.
int Dialogs::execModal(QDialog &dialog)
{
    if (const auto responder = formResponder()) {
        QPointer<QDialog> guard(&dialog);
        dialog.setResult(0);
        dialog.show();
        responder(dialog);
        if (guard && dialog.isVisible())
            dialog.reject();
        return guard ? dialog.result() : 0;
    }
    return dialog.exec();
}

Dialogs::MessageResponder Dialogs::setMessageResponder(MessageResponder responder)
{
    // std::exchange installs the new responder and hands back the old one, which may be an empty
    // function.
    return std::exchange(messageResponder(), std::move(responder));
}

Dialogs::FormResponder Dialogs::setFormResponder(FormResponder responder)
{
    return std::exchange(formResponder(), std::move(responder));
}

bool Dialogs::hasMessageResponder()
{
    return bool(messageResponder());
}

// Both lambdas capture `this`, so the object must outlive every show or execModal call made while
// it is installed.
ScriptedResponder::ScriptedResponder()
{
    m_previousMessage = Dialogs::setMessageResponder([this](const MessageRequest &r) {
        m_requests.push_back(r);
        // Each request is recorded first. The answer is the next queued one, or else the
        // normalised default; e.g. Yes|No with nothing queued answers Yes.
        QMessageBox::StandardButton a = r.defaultButton;
        if (!m_answers.empty()) {
            a = m_answers.front();
            m_answers.pop_front();
        }
        if (m_showBoxes)
            return showAndAnswer(r, a);
        return a;
    });
    m_previousForm = Dialogs::setFormResponder([this](QDialog &dialog) {
        // Counts every form, even when no scripted action is queued; with none the form stays open
        // and execModal rejects it.
        ++m_formsShown;
        if (m_forms.empty())
            return;
        auto form = std::move(m_forms.front());
        m_forms.pop_front();
        form(dialog);
    });
}

QMessageBox::StandardButton ScriptedResponder::showAndAnswer(const MessageRequest &request,
                                                           QMessageBox::StandardButton answer)
{
    // The real box, modal, so that the windows behind it lose and regain the focus as
    // they do for a user under a window manager; the answer is clicked once the box is on
    // screen.
    std::unique_ptr<QMessageBox> box(Dialogs::createBox(request));
    QMessageBox *b = box.get();
    // Polls every 10 ms from inside exec's event loop; the timer is a child of the box and is
    // destroyed with it.
    auto *timer = new QTimer(b);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, b, [b, timer, answer, tries = 0]() mutable {
        // Once the box has taken the focus (or a second has gone by without a window
        // system to give it).
        if (!b->isVisible() || (QApplication::activeWindow() != b && ++tries < 100))
            return;
        // Clicks the answer when the box has that button; otherwise it rejects, so the escape rule
        // decides the result.
        timer->stop();
        if (QAbstractButton *button = b->button(answer))
            button->click();
        else
            b->reject();
    });
    timer->start();
    // Taken before exec, because the box becomes the active window while it is up.
    QPointer<QWidget> sotto = QApplication::activeWindow();
    box->exec();
    // The window manager gives the focus back to the window the box stood over.
    if (sotto && sotto->isVisible() && !QApplication::activeWindow())
        sotto->activateWindow();
    QAbstractButton *clicked = box->clickedButton();
    // The same result rule as Dialogs::show, so the two paths give the same answer for the same
    // click.
    return clicked ? box->standardButton(clicked) : Dialogs::escapeButton(request.buttons);
}

ScriptedResponder::~ScriptedResponder()
{
    Dialogs::setMessageResponder(std::move(m_previousMessage));
    Dialogs::setFormResponder(std::move(m_previousForm));
}

} // namespace platform
