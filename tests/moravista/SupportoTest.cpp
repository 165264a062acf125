// The support request: the questions before sending, the message handed to the mail
// command byte for byte, and a desktop without mail.
#include "common/TestSupport.h"

#include "moravista/UFrmSupportoTecnico.h"

#include "shared/controls/ColorBtns.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using platform::ScriptedResponder;

namespace {

// Returns the whole file from the test home, or an empty array when it cannot be opened, so a
// missing file makes the byte comparisons fail instead of stopping the run.
QByteArray leggi(const QString &nome)
{
    QFile f(QDir(testsupport::home()).absoluteFilePath(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A send is detected only by the presence of the arguments file the mail command leaves in the
// test home; nothing else about the outcome is read here.
bool inviato()
{
    return QFile::exists(QDir(testsupport::home()).absoluteFilePath(QStringLiteral("fake-tool.args")));
}

class Supporto : public ::testing::Test {
protected:
    // Title, mail settings and clock are set before the form is shown, and the clock is fixed, so
    // the Date header checked in the byte-for-byte test is always the same.
    void SetUp() override
    {
        // This title is what the confirmation and the missing-text message are expected to carry
        // as their title.
        platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
        // The command line carries two arguments, which the first sending test expects back one
        // per line as "-t\n-i\n".
        platform::Settings::setValue(QStringLiteral("Mail/Command"), QStringLiteral(FAKE_TOOL " -t -i"));
        platform::Settings::setValue(QStringLiteral("Mail/Sender"), QStringLiteral("cassa1@agenzia.example"));
        platform::Settings::setValue(QStringLiteral("Support/Address"), QStringLiteral("assistenza@esempio.it"));
        platform::Settings::setValue(QStringLiteral("Support/Name"), QStringLiteral("Assistenza Tecnica"));
        // 14 December 2026 14:08:31 UTC, which the message is expected to carry as "Mon, 14 Dec
        // 2026 14:08:31 +0000".
        platform::Clock::set(QDateTime(QDate(2026, 12, 14), QTime(14, 8, 31), QTimeZone::utc()));
        form.show();
        form.activateWindow();
        // The focus checks in every test depend on the window being active, so the test stops here
        // if it never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The controls are found by their designer names: Edit1 is the subject, Memo1 the text,
        // Color95Button2 sends and Color95Button1 cancels.
        oggetto = form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        testo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        invia = form.findChild<TColor95Button *>(QStringLiteral("Color95Button2"));
        annulla = form.findChild<TColor95Button *>(QStringLiteral("Color95Button1"));
        ASSERT_TRUE(oggetto && testo && invia && annulla);
    }

    // The subject is typed key by key so the line edit's key handling is exercised, while the text
    // is set directly so it may hold tabs, lone dots and accented letters exactly.
    void scrivi(const QString &soggetto, const QString &messaggio)
    {
        oggetto->setFocus();
        QTest::keyClicks(oggetto, soggetto);
        testo->setPlainText(messaggio);
    }
    void premiInvia() { QTest::mouseClick(invia, Qt::LeftButton); }

    TFrmSupportoTecnico form;
    QLineEdit *oggetto = nullptr;
    QPlainTextEdit *testo = nullptr;
    TColor95Button *invia = nullptr;
    TColor95Button *annulla = nullptr;
};

TEST_F(Supporto, TheFormAsDesigned)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Supporto Tecnico"));
    EXPECT_EQ(form.size(), QSize(585, 410));
    // The form offers no window close button; Annulla is the only way to leave it without sending.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(oggetto->geometry(), QRect(84, 50, 483, 21));
    EXPECT_EQ(testo->geometry(), QRect(20, 94, 549, 259));
    EXPECT_EQ(invia->Caption(), QStringLiteral("&Invia"));
    EXPECT_EQ(invia->geometry(), QRect(4, 4, 91, 43));
    EXPECT_EQ(annulla->Caption(), QStringLiteral("&Annulla"));
    EXPECT_EQ(annulla->geometry(), QRect(484, 4, 95, 41));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Oggetto:"));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("Testo del messaggio:"));
    // The subject has the focus as soon as the form is active, before any helper moves it.
    EXPECT_TRUE(oggetto->hasFocus());
}

TEST_F(Supporto, TheMessageGoesToTheMailCommandWithItsExactBytes)
{
    // The text holds a tab, a line made only of a dot and accented letters: each newline must
    // become CRLF, the tab stays, the lone dot is sent as =2E and ì and è go as their UTF-8 bytes
    // =C3=AC and =C3=A8 in quoted-printable.
    scrivi(QStringLiteral("Stampa del mastrino"),
           QStringLiteral("Buongiorno,\nla stampa si ferma\talla pagina 3.\n.\nCosì è.\n"));
    // Only the confirmation gets a queued answer; the "Messaggio inviato!" notice is the second
    // recorded request.
    ScriptedResponder r;
    r.answer(QMessageBox::Yes);
    premiInvia();
    ASSERT_EQ(r.requests().size(), 2u);
    EXPECT_EQ(r.requests()[0].text, QStringLiteral("Confermi l'invio di questa e-mail?"));
    EXPECT_EQ(r.requests()[0].title, QStringLiteral("Moravista - Menu Generale"));
    EXPECT_EQ(r.requests()[0].icon, QMessageBox::Question);
    EXPECT_EQ(r.requests()[1].text, QStringLiteral("Messaggio inviato!"));
    // A successful send leaves the result "0" and hides the form.
    EXPECT_EQ(form.esitoMail(), QStringLiteral("0"));
    EXPECT_FALSE(form.isVisible());

    EXPECT_EQ(leggi(QStringLiteral("fake-tool.args")), QByteArray("-t\n-i\n"));
    EXPECT_EQ(leggi(QStringLiteral("fake-tool.stdin")).toStdString(),
              std::string("Date: Mon, 14 Dec 2026 14:08:31 +0000\r\n"
                         "From: <cassa1@agenzia.example>\r\n"
                         "To: \"Assistenza Tecnica\" <assistenza@esempio.it>\r\n"
                         "Subject: Stampa del mastrino\r\n"
                         "Disposition-Notification-To: <cassa1@agenzia.example>\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: text/plain; charset=UTF-8\r\n"
                         "Content-Transfer-Encoding: quoted-printable\r\n"
                         "\r\n"
                         "Buongiorno,\r\n"
                         "la stampa si ferma\talla pagina 3.\r\n"
                         "=2E\r\n"
                         "Cos=C3=AC =C3=A8.\r\n"));
}

// With an empty subject the warning about it comes first, so two answers are queued: OK to it and
// Yes to the confirmation, three requests in all with the final notice.
TEST_F(Supporto, NoSubjectAskedFirstThenTheMessageGoesWithout)
{
    scrivi(QString(), QStringLiteral("Testo"));
    ScriptedResponder r;
    r.answer(QMessageBox::Ok);
    r.answer(QMessageBox::Yes);
    premiInvia();
    ASSERT_EQ(r.requests().size(), 3u);
    const platform::MessageRequest &domanda = r.requests()[0];
    EXPECT_EQ(domanda.title, QStringLiteral("Informazione"));
    EXPECT_EQ(domanda.icon, QMessageBox::Information);
    // The warning text breaks its line with a carriage return, not a newline.
    EXPECT_EQ(domanda.text, QStringLiteral("Il messaggio non ha oggetto. Scegliere OK per inviarlo\rcomunque."));
    EXPECT_EQ(domanda.buttonTexts(), (QStringList{QStringLiteral("OK"), QStringLiteral("Cancella")}));
    EXPECT_EQ(r.requests()[2].text, QStringLiteral("Messaggio inviato!"));
    const QByteArray messaggio = leggi(QStringLiteral("fake-tool.stdin"));
    // Without a subject no Subject header is written at all, and the body still follows the blank
    // line that ends the headers.
    EXPECT_FALSE(messaggio.contains("Subject:"));
    EXPECT_TRUE(messaggio.endsWith("\r\n\r\nTesto\r\n"));
}

TEST_F(Supporto, CancellaToTheSubjectQuestionSendsNothingAndGoesBackToTheSubject)
{
    scrivi(QString(), QStringLiteral("Testo"));
    // The focus is moved to the text first, so the last check proves the form itself puts it back
    // on the subject after Cancella.
    testo->setFocus();
    ScriptedResponder r;
    r.answer(QMessageBox::Cancel);
    premiInvia();
    EXPECT_EQ(r.requests().size(), 1u);
    EXPECT_FALSE(inviato());
    EXPECT_TRUE(oggetto->hasFocus());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(Supporto, WithoutTextItIsSaidAndTheSubjectStays)
{
    // No answer is queued: an empty text is reported with a plain message, no icon, and the focus
    // moves to the text area while the subject is kept.
    scrivi(QStringLiteral("Oggetto"), QString());
    ScriptedResponder r;
    premiInvia();
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().text, QStringLiteral("Non è stato inserito il testo del messaggio!"));
    EXPECT_EQ(r.last().title, QStringLiteral("Moravista - Menu Generale"));
    EXPECT_EQ(r.last().icon, QMessageBox::NoIcon);
    EXPECT_FALSE(inviato());
    EXPECT_TRUE(testo->hasFocus());
    EXPECT_EQ(oggetto->text(), QStringLiteral("Oggetto"));
}

// Answering No to the confirmation sends nothing, keeps both texts and puts the focus back on the
// subject.
TEST_F(Supporto, NoToTheConfirmationKeepsTheFormOpenWithItsTexts)
{
    scrivi(QStringLiteral("Oggetto"), QStringLiteral("Testo"));
    ScriptedResponder r;
    r.answer(QMessageBox::No);
    premiInvia();
    EXPECT_EQ(r.requests().size(), 1u);
    EXPECT_FALSE(inviato());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(oggetto->hasFocus());
    EXPECT_EQ(oggetto->text(), QStringLiteral("Oggetto"));
    EXPECT_EQ(testo->toPlainText(), QStringLiteral("Testo"));
}

TEST_F(Supporto, ADesktopWithoutMailIsToldAndTheFormStaysForAnotherAttempt)
{
    // With an empty mail command the confirmation is still asked; only after Yes the warning names
    // the Mail/Command setting and the result becomes "26".
    platform::Settings::setValue(QStringLiteral("Mail/Command"), QString());
    scrivi(QStringLiteral("Oggetto"), QStringLiteral("Testo"));
    ScriptedResponder r;
    r.answer(QMessageBox::Yes);
    premiInvia();
    ASSERT_EQ(r.requests().size(), 2u);
    EXPECT_EQ(r.last().title, QStringLiteral("Attenzione"));
    EXPECT_TRUE(r.last().text.startsWith(QStringLiteral("Il messaggio non è stato inviato.\n")));
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("Mail/Command")));
    EXPECT_EQ(form.esitoMail(), QStringLiteral("26"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(testo->toPlainText(), QStringLiteral("Testo"));

    // Once the command is there, the same form sends.
    platform::Settings::setValue(QStringLiteral("Mail/Command"), QStringLiteral(FAKE_TOOL));
    // The same responder is reused, so last() is the newest request and the earlier two stay
    // recorded.
    r.answer(QMessageBox::Yes);
    premiInvia();
    EXPECT_EQ(r.last().text, QStringLiteral("Messaggio inviato!"));
    EXPECT_TRUE(inviato());
}

TEST_F(Supporto, ARefusedMessageIsSaidWithTheCommandsOwnWords)
{
    scrivi(QStringLiteral("Oggetto"), QStringLiteral("Testo"));
    // The exit code and the error text of the mail command are set through the environment and
    // removed right after the click so later tests get a normal command.
    qputenv("FAKE_TOOL_EXIT", "75");
    qputenv("FAKE_TOOL_STDERR", "sendmail: impossibile contattare il server di posta\n");
    ScriptedResponder r;
    r.answer(QMessageBox::Yes);
    premiInvia();
    qunsetenv("FAKE_TOOL_EXIT");
    qunsetenv("FAKE_TOOL_STDERR");
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("rifiutato")));
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("sendmail: impossibile contattare il server di posta")))
        << r.last().text.toStdString();
    // A command that refuses the message leaves the result "2", shows its own error words and
    // keeps the form open.
    EXPECT_EQ(form.esitoMail(), QStringLiteral("2"));
    EXPECT_TRUE(form.isVisible());
}

// An address that cannot take the message is said before "Confermi l'invio...?": the user
// is never asked to send what cannot go.
TEST_F(Supporto, ABadSupportAddressIsSaidBeforeTheQuestion)
{
    scrivi(QStringLiteral("Oggetto"), QStringLiteral("Testo"));
    // Three addresses are rejected: an empty one, one without @ and a list of two; each must be
    // reported before any question, with the result "25".
    for (const char *indirizzo : {"", "assistenza", "a@esempio.it, b@esempio.it"}) {
        SCOPED_TRACE(indirizzo);
        platform::Settings::setValue(QStringLiteral("Support/Address"), QString::fromLatin1(indirizzo));
        // A new responder for each address, so the count of one request belongs to that address
        // alone.
        ScriptedResponder r;
        premiInvia();
        ASSERT_EQ(r.requests().size(), 1u);
        EXPECT_EQ(r.last().title, QStringLiteral("Attenzione"));
        EXPECT_TRUE(r.last().text.contains(QStringLiteral("Support/Address")));
        EXPECT_EQ(form.esitoMail(), QStringLiteral("25"));
        EXPECT_FALSE(inviato());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(testo->toPlainText(), QStringLiteral("Testo"));
    }
}

TEST_F(Supporto, EnterInTheSubjectMovesOnTabAndEnterInTheTextAreTyped)
{
    oggetto->setFocus();
    QTest::keyClicks(oggetto, QStringLiteral("Ciao"));
    // Enter in the subject moves the focus to the text instead of sending or closing.
    QTest::keyClick(oggetto, Qt::Key_Return);
    EXPECT_TRUE(testo->hasFocus());
    EXPECT_EQ(oggetto->text(), QStringLiteral("Ciao"));
    QTest::keyClicks(testo, QStringLiteral("a"));
    // In the text area Tab and Enter are typed as characters, giving "a\tb\nc", and do not move
    // the focus.
    QTest::keyClick(testo, Qt::Key_Tab);
    QTest::keyClicks(testo, QStringLiteral("b"));
    QTest::keyClick(testo, Qt::Key_Return);
    QTest::keyClicks(testo, QStringLiteral("c"));
    EXPECT_TRUE(testo->hasFocus());
    EXPECT_EQ(testo->toPlainText(), QStringLiteral("a\tb\nc"));
    // Escape does not close the form and lose the texts.
    QTest::keyClick(testo, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(Supporto, AnnullaClosesWithoutSending)
{
    scrivi(QStringLiteral("Oggetto"), QStringLiteral("Testo"));
    ScriptedResponder r;
    // Annulla hides the form without any message box and without running the mail command.
    QTest::mouseClick(annulla, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(r.empty());
    EXPECT_FALSE(inviato());
}

} // namespace
