// The application frame: message dialogs, their test responder, the general error
// report and the exit function.
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using platform::Application;
using platform::DialogKind;
using platform::Dialogs;
using platform::MessageRequest;
using platform::ScriptedResponder;

namespace {

// Collects the text of each button on the box and sorts the list, so a comparison does not depend
// on the order the style lays the buttons out in.
QStringList boxButtonTexts(QMessageBox &box)
{
    QStringList out;
    for (QAbstractButton *b : box.buttons())
        out << b->text();
    out.sort();
    return out;
}

// Counts every key press it receives and throws from inside its key handler on F9, so the tests
// can watch an exception leave a Qt event handler; any other key goes on to the base handler.
class ThrowingWidget : public QWidget {
public:
    int keys = 0;
protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Counted before the throw, so a press that throws still counts: F9 followed by A gives 2.
        ++keys;
        if (e->key() == Qt::Key_F9)
            throw std::runtime_error("Table is busy");
        QWidget::keyPressEvent(e);
    }
};

} // namespace

// The responder records each request instead of showing a box. Each kind brings its own Italian
// title and icon, while Custom and showMessage take the application title, which is set just
// before them.
TEST(Dialogs, FrameworkDialogsCarryTheItalianTitles)
{
    ScriptedResponder responder;
    Dialogs::messageDlg(QStringLiteral("a"), DialogKind::Warning, QMessageBox::Ok);
    Dialogs::messageDlg(QStringLiteral("b"), DialogKind::Error, QMessageBox::Ok);
    Dialogs::messageDlg(QStringLiteral("c"), DialogKind::Information, QMessageBox::Ok);
    Dialogs::messageDlg(QStringLiteral("d"), DialogKind::Confirmation,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Set only after the first four calls, so their titles are seen to come from the kind and not
    // from the application title.
    Application::setTitle(QStringLiteral("Prova Cassa"));
    Dialogs::messageDlg(QStringLiteral("e"), DialogKind::Custom, QMessageBox::Ok);
    Dialogs::showMessage(QStringLiteral("f"));

    const auto &r = responder.requests();
    // Six calls give six requests: none is dropped or merged.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].title, QStringLiteral("Attenzione"));
    EXPECT_EQ(r[0].icon, QMessageBox::Warning);
    EXPECT_EQ(r[1].title, QStringLiteral("Errore"));
    EXPECT_EQ(r[1].icon, QMessageBox::Critical);
    EXPECT_EQ(r[2].title, QStringLiteral("Informazione"));
    EXPECT_EQ(r[2].icon, QMessageBox::Information);
    EXPECT_EQ(r[3].title, QStringLiteral("Conferma"));
    EXPECT_EQ(r[3].icon, QMessageBox::Question);
    EXPECT_EQ(r[3].buttonTexts(),
              (QStringList{QStringLiteral("&Si"), QStringLiteral("&No"), QStringLiteral("Cancella")}));
    // The call passed no default, yet the confirmation defaults to Yes.
    EXPECT_EQ(r[3].defaultButton, QMessageBox::Yes);
    EXPECT_EQ(r[4].title, QStringLiteral("Prova Cassa"));
    EXPECT_EQ(r[5].title, QStringLiteral("Prova Cassa"));
    EXPECT_EQ(r[5].icon, QMessageBox::NoIcon);
    EXPECT_EQ(r[5].buttonTexts(), QStringList{QStringLiteral("OK")});
}

// Responders nest: the newest one takes every request while it lives, and its destruction hands
// requests back to the one before it.
TEST(Dialogs, ResponderChoosesTheAnswerAndRestoresThePreviousOne)
{
    ScriptedResponder outer;
    {
        ScriptedResponder inner;
        // The queued answer is used by the first show only; the second show finds the queue empty
        // and gets the default No passed as its last argument.
        inner.answer(QMessageBox::No);
        EXPECT_EQ(Dialogs::show(QStringLiteral("T"), QStringLiteral("?"), QMessageBox::Question,
                                QMessageBox::Yes | QMessageBox::No),
                  QMessageBox::No);
        // Queue empty: the default button.
        EXPECT_EQ(Dialogs::show(QStringLiteral("T"), QStringLiteral("?"), QMessageBox::Question,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
                  QMessageBox::No);
        EXPECT_EQ(inner.requests().size(), 2u);
    }
    // Made after inner is gone, so it lands in outer, which has seen none of the two requests
    // above.
    Dialogs::show(QStringLiteral("Dopo"), QStringLiteral("x"), QMessageBox::NoIcon);
    ASSERT_EQ(outer.requests().size(), 1u);
    EXPECT_EQ(outer.last().title, QStringLiteral("Dopo"));
}

// createBox builds a real message box from a request, giving each standard button flag an Italian
// text.
TEST(Dialogs, RealBoxShowsItalianButtons)
{
    MessageRequest r;
    r.title = QStringLiteral("Errore");
    r.text = QStringLiteral("Disco non pronto");
    r.icon = QMessageBox::Critical;
    r.buttons = QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No
        | QMessageBox::Help | QMessageBox::Close | QMessageBox::Ignore | QMessageBox::Retry
        | QMessageBox::Abort | QMessageBox::YesToAll;
    // createBox returns a pointer the caller owns; the unique_ptr deletes the box at the end of
    // the test.
    std::unique_ptr<QMessageBox> box(Dialogs::createBox(r));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Errore"));
    EXPECT_EQ(box->text(), QStringLiteral("Disco non pronto"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    QStringList expected{QStringLiteral("OK"), QStringLiteral("Cancella"), QStringLiteral("&Si"),
                         QStringLiteral("&No"), QStringLiteral("&Aiuto"), QStringLiteral("&Chiudi"),
                         QStringLiteral("&Ignora"), QStringLiteral("&Riprova"),
                         QStringLiteral("Annulla"), QStringLiteral("&Tutti")};
    // Sorted because boxButtonTexts sorts its result too.
    expected.sort();
    EXPECT_EQ(boxButtonTexts(*box), expected);
    // No default was given: the test expects Yes as the default and Cancel as the escape button
    // out of the ten.
    EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::Yes);
    EXPECT_EQ(box->standardButton(box->escapeButton()), QMessageBox::Cancel);
}

// A short text makes a narrow box: the window manager's title bar must still hold the
// whole title beside its icon and buttons.
TEST(Dialogs, ANarrowBoxIsWideEnoughForItsTitle)
{
    MessageRequest r;
    r.title = QStringLiteral("Errore apertura programma");
    r.text = QStringLiteral("OK?");
    r.buttons = QMessageBox::Ok;
    r.defaultButton = QMessageBox::Ok;
    std::unique_ptr<QMessageBox> box(Dialogs::createBox(r));
    // Shown so that the box is laid out and has its final width before it is measured.
    box->show();
    QFont bold = box->font();
    bold.setBold(true);
    // The title is measured in bold as the wider case, and 60 pixels are left for the title bar's
    // icon and buttons.
    EXPECT_GT(box->width(), QFontMetrics(bold).horizontalAdvance(r.title) + 60);
}

TEST(Dialogs, EscapeButtonOfABoxClosedWithoutChoosing)
{
    // The expected answer for a box closed without a choice: the only button when there is one, No
    // beside Yes, Cancel when present, and NoButton for Retry with Ignore.
    EXPECT_EQ(Dialogs::escapeButton(QMessageBox::Ok), QMessageBox::Ok);
    EXPECT_EQ(Dialogs::escapeButton(QMessageBox::Yes | QMessageBox::No), QMessageBox::No);
    EXPECT_EQ(Dialogs::escapeButton(QMessageBox::Ok | QMessageBox::Cancel), QMessageBox::Cancel);
    EXPECT_EQ(Dialogs::escapeButton(QMessageBox::Retry | QMessageBox::Ignore), QMessageBox::NoButton);
}

// execModal hands the shown dialog to the responder's form callback instead of waiting for a user,
// and what the callback does decides the result.
TEST(Dialogs, ModalFormIsHandedToTheFormResponder)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("FrmProva"));
    auto *edit = new QLineEdit(&dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    // The click accepts the dialog, which ends execModal with Accepted.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(ok);

    ScriptedResponder responder;
    // Runs while the dialog is open, typing into the line edit and clicking OK as a user would.
    responder.onForm([](QDialog &d) {
        EXPECT_TRUE(d.isVisible());
        d.findChild<QLineEdit *>()->setText(QStringLiteral("1503"));
        QTest::mouseClick(d.findChild<QPushButton *>(), Qt::LeftButton);
    });
    EXPECT_EQ(Dialogs::execModal(dialog), int(QDialog::Accepted));
    EXPECT_EQ(edit->text(), QStringLiteral("1503"));
    EXPECT_FALSE(dialog.isVisible());

    // A form the responder leaves open is closed as cancelled.
    EXPECT_EQ(Dialogs::execModal(dialog), int(QDialog::Rejected));
    EXPECT_FALSE(dialog.isVisible());
    // Both execModal calls count as forms shown, the one left open included.
    EXPECT_EQ(responder.formsShown(), 2);
}

// An exception leaving an event handler is reported in a Critical box with the application title,
// its what() text and only OK, and the event loop goes on.
TEST(ErrorReport, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn)
{
    Application::setTitle(QStringLiteral("Rilevo"));
    ScriptedResponder responder;
    ThrowingWidget w;
    w.show();
    QTest::keyClick(&w, Qt::Key_F9);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().title, QStringLiteral("Rilevo"));
    EXPECT_EQ(responder.last().text, QStringLiteral("Table is busy"));
    EXPECT_EQ(responder.last().icon, QMessageBox::Critical);
    EXPECT_EQ(responder.last().buttonTexts(), QStringList{QStringLiteral("OK")});

    // The next event is handled as usual.
    QTest::keyClick(&w, Qt::Key_A);
    // Both presses reached the handler, so the F9 throw did not stop later deliveries.
    EXPECT_EQ(w.keys, 2);
    EXPECT_EQ(responder.requests().size(), 1u);

    // Also from a timer's callback.
    bool after = false;
    // Two zero-delay timers on the same receiver: after becomes true only if the loop carries on
    // once the first callback has thrown.
    QTimer::singleShot(0, &w, [] { throw std::runtime_error("Disco pieno"); });
    QTimer::singleShot(0, &w, [&] { after = true; });
    // Runs the event loop long enough for both timers to fire.
    QTest::qWait(20);
    ASSERT_EQ(responder.requests().size(), 2u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Disco pieno"));
    EXPECT_TRUE(after);
}

TEST(ErrorReport, AProgramMayInstallItsOwnHandlerForAWhile)
{
    ScriptedResponder responder;
    ThrowingWidget w;
    w.show();
    QStringList seen;
    {
        // While own is in scope it replaces the standard report: it receives the exception and
        // shows a warning of its own instead of the exception's text.
        platform::ScopedErrorHandler own([&](const std::exception &e) {
            seen << QString::fromUtf8(e.what());
            Dialogs::show(QStringLiteral("Attenzione"),
                          QStringLiteral("Inserire un dischetto nel drive prima di selezionarlo."),
                          QMessageBox::Warning);
        });
        QTest::keyClick(&w, Qt::Key_F9);
    }
    EXPECT_EQ(seen, QStringList{QStringLiteral("Table is busy")});
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().text,
              QStringLiteral("Inserire un dischetto nel drive prima di selezionarlo."));

    // Removed: the standard report shows the error's own text again.
    QTest::keyClick(&w, Qt::Key_F9);
    ASSERT_EQ(responder.requests().size(), 2u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Table is busy"));
    // Still one: after the scope ended the handler was no longer called.
    EXPECT_EQ(seen.size(), 1);
}

TEST(Application, TitleDefaultsToTheExecutableName)
{
    // Until setTitle is called the title is the Qt application name.
    EXPECT_EQ(Application::title(), QCoreApplication::applicationName());
    Application::setTitle(QStringLiteral("Currency Calc"));
    EXPECT_EQ(Application::title(), QStringLiteral("Currency Calc"));
}

TEST(Clock, FrozenUntilReset)
{
    // set freezes both today() and now() at one moment; reset goes back to the system clock.
    platform::Clock::set(QDate(2026, 12, 14), QTime(14, 8, 31));
    EXPECT_EQ(platform::Clock::today(), QDate(2026, 12, 14));
    EXPECT_EQ(platform::Clock::now(), QDateTime(QDate(2026, 12, 14), QTime(14, 8, 31)));
    platform::Clock::reset();
    // std::abs because secsTo is negative when now() is ahead; five seconds allow for a slow run.
    EXPECT_LE(std::abs(platform::Clock::now().secsTo(QDateTime::currentDateTime())), 5);
}
