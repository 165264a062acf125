// The desktop's mail system over a sendmail-compatible command, and the disk utility.
#include "common/TestSupport.h"

#include "platform/Dialogs.h"
#include "platform/FormatDrive.h"
#include "platform/Mail.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using platform::Mail;
using platform::MailMessage;

namespace {

// A fixed moment one hour ahead of UTC, so the Date field is the same on every run.
const QDateTime kMomento(QDate(2026, 3, 2), QTime(9, 5, 7), Qt::OffsetFromUTC, 3600);

// One To recipient with an smtp:-prefixed address, and a receipt asked for, which brings a
// Disposition-Notification-To field.
MailMessage messaggio(const QString &oggetto, const QStringList &righe = {QStringLiteral("Testo")})
{
    MailMessage m;
    m.recipients = {{MailMessage::RecipientClass::To, QStringLiteral("Assistenza"),
                     QStringLiteral("smtp:assistenza@esempio.it")}};
    m.subject = oggetto;
    m.lines = righe;
    m.receiptRequested = true;
    return m;
}

// The composed message as a std::string, so find and npos can be used; the EXPECT fails the test
// if composing did not succeed.
std::string componi(const MailMessage &m)
{
    QByteArray out;
    EXPECT_EQ(Mail::compose(m, kMomento, &out), Mail::Success);
    return out.toStdString();
}

// The header is everything before the first empty CR LF line; splitting on LF leaves each CR at
// the end of its line.
QList<QByteArray> campiIntestazione(const std::string &messaggio)
{
    const QByteArray m = QByteArray::fromStdString(messaggio);
    return m.left(m.indexOf("\r\n\r\n")).split('\n');
}

QByteArray registrato(const char *nome)
{
    QFile f(QDir(testsupport::home()).absoluteFilePath(QString::fromLatin1(nome)));
    // A file that cannot be opened gives a null array, which shows the command never ran.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MailCompose, TypedLineBreaksCannotAddHeaderFields)
{
    platform::Settings::setValue(QStringLiteral("Mail/Sender"), QStringLiteral("cassa@agenzia.example"));
    // Line breaks typed into the subject and the name try to start header fields of their own.
    MailMessage m = messaggio(QStringLiteral("Ciao\r\nBcc: spia@altrove.example\nX-Prova: 1"));
    m.recipients[0].name = QStringLiteral("Nome \"strano\"\r\nCc: altro@altrove.example");
    const std::string testo = componi(m);
    // Every header line is a field of ours or the fold of one: nothing typed starts a line.
    for (const QByteArray &riga : campiIntestazione(testo)) {
        SCOPED_TRACE(riga.toStdString());
        // A line starting with a space continues the field before it.
        const bool nostro = riga.startsWith("Date: ") || riga.startsWith("From: ") || riga.startsWith("To: ")
            || riga.startsWith("Subject: ") || riga.startsWith("Disposition-Notification-To: ")
            || riga.startsWith("MIME-Version: ") || riga.startsWith("Content-Type: ")
            || riga.startsWith("Content-Transfer-Encoding: ") || riga.startsWith(' ');
        EXPECT_TRUE(nostro);
    }
    // The first "Bcc:" is the one inside the subject text.
    EXPECT_EQ(testo.find("Bcc:"), testo.find("Bcc: spia")); // only inside the subject's text
    // Each CR and each LF becomes a space, so "\r\n" leaves two spaces; the name is quoted with
    // its inner quotes escaped, and the address loses its smtp: prefix.
    EXPECT_NE(testo.find("Subject: Ciao  Bcc: spia@altrove.example X-Prova: 1\r\n"), std::string::npos);
    EXPECT_NE(testo.find("To: \"Nome \\\"strano\\\"  Cc: altro@altrove.example\" <assistenza@esempio.it>\r\n"),
              std::string::npos);
}

TEST(MailCompose, AnAddressThatIsNotPlainIsRefused)
{
    // Empty, only the prefix, no @, a line break, a space, angle brackets, two @, and no text
    // before or after the @.
    const char *cattivi[] = {"", "smtp:", "assistenza", "a@b\r\nBcc: x@y", "a b@c.it", "<a@b.it>", "a@b@c", "@b.it", "a@"};
    for (const char *indirizzo : cattivi) {
        MailMessage m = messaggio(QStringLiteral("Oggetto"));
        m.recipients[0].address = QString::fromLatin1(indirizzo);
        QByteArray out("intatto");
        EXPECT_EQ(Mail::compose(m, kMomento, &out), Mail::InvalidRecipients) << indirizzo;
        // A refused message leaves the output buffer as it was.
        EXPECT_EQ(out, QByteArray("intatto"));
    }
    MailMessage senza = messaggio(QStringLiteral("Oggetto"));
    senza.recipients.clear();
    QByteArray out;
    EXPECT_EQ(Mail::compose(senza, kMomento, &out), Mail::InvalidRecipients);
    // Dots and a plus sign in the local part are accepted.
    EXPECT_TRUE(Mail::isPlainAddress(QStringLiteral("assistenza.tecnica+menu@esempio.it")));
}

TEST(MailCompose, ASubjectBeyondPlainAsciiTravelsAsFoldedEncodedWords)
{
    // Non-ASCII and long, so the subject needs several encoded words over folded lines.
    const QString oggetto = QStringLiteral("Perché la stampa non parte? ") + QString(60, u'è');
    const std::string testo = componi(messaggio(oggetto));
    QByteArray campo;
    bool dentro = false;
    for (const QByteArray &riga : campiIntestazione(testo)) {
        const QByteArray r = riga.endsWith('\r') ? riga.chopped(1) : riga;
        // Each header line, CR aside, stays within 78 characters.
        EXPECT_LE(r.size(), 78) << r.toStdString();
        if (r.startsWith("Subject: ")) {
            dentro = true;
            campo = r.mid(9);
        } else if (dentro && r.startsWith(' ')) {
            campo += r;
        } else {
            dentro = false;
        }
    }
    // Decoding the words gives the subject back.
    QByteArray decodificato;
    for (const QByteArray &parola : campo.split(' ')) {
        if (parola.isEmpty())
            continue;
        ASSERT_TRUE(parola.startsWith("=?UTF-8?B?") && parola.endsWith("?=")) << parola.toStdString();
        // The base64 text lies between the 10 characters of "=?UTF-8?B?" and the 2 of "?="; the
        // bytes are joined and decoded as UTF-8 only at the end.
        decodificato += QByteArray::fromBase64(parola.mid(10, parola.size() - 12));
    }
    EXPECT_EQ(QString::fromUtf8(decodificato), oggetto);
    // A short plain subject stays as it is; none at all gives no field.
    EXPECT_NE(componi(messaggio(QStringLiteral("Stampa"))).find("\r\nSubject: Stampa\r\n"), std::string::npos);
    EXPECT_EQ(componi(messaggio(QString())).find("Subject"), std::string::npos);
}

TEST(MailCompose, BodyLinesInQuotedPrintableWithCrLf)
{
    struct Caso {
        const char *riga;
        const char *codificata;
    };
    // A line that is only a dot or starts with one, a leading "From", a trailing space and an
    // equals sign are encoded; a tab inside the line and an empty line stay as they are.
    const Caso casi[] = {
        {"semplice", "semplice"},
        {".", "=2E"},
        {".riga", "=2Eriga"},
        {"From the desk", "=46rom the desk"},
        {"fine con spazio ", "fine con spazio=20"},
        {"a\tb", "a\tb"},
        {"1+1=2", "1+1=3D2"},
        {"", ""},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(Mail::quotedPrintableLine(QByteArray(c.riga)), QByteArray(c.codificata)) << c.riga;
    // Long lines break softly within 76 characters and join back to the text.
    const QByteArray lunga = QString(100, u'à').toUtf8() + QByteArray(50, 'x');
    const QByteArray codificata = Mail::quotedPrintableLine(lunga);
    QByteArray riunita;
    for (const QByteArray &pezzo : codificata.split('\n')) {
        const QByteArray p = pezzo.endsWith('\r') ? pezzo.chopped(1) : pezzo;
        EXPECT_LE(p.size(), 76);
        // A soft break ends its piece with '='; dropping it and joining the pieces gives back the
        // one encoded line.
        riunita += p.endsWith('=') ? p.chopped(1) : p;
    }
    QByteArray decodificata;
    for (int i = 0; i < riunita.size(); ++i) {
        // Each =XX escape turns back into the byte of its two hex digits.
        if (riunita[i] == '=') {
            decodificata += char(riunita.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            decodificata += riunita[i];
        }
    }
    EXPECT_EQ(decodificata, lunga);
    // Every line ends with CR LF, the last one too.
    const std::string testo = componi(messaggio(QStringLiteral("x"), {QStringLiteral("uno"), QString(), QStringLiteral("tre")}));
    // The empty body line stays as an empty CR LF line.
    EXPECT_TRUE(QByteArray::fromStdString(testo).endsWith("\r\n\r\nuno\r\n\r\ntre\r\n"));
}

TEST(MailCompose, DateOfTheMomentWithItsOffset)
{
    // The day has no leading zero, and 3600 seconds is shown as +0100; below, -16200 seconds shows
    // as -0430.
    EXPECT_EQ(Mail::rfc5322Date(kMomento), QByteArray("Mon, 2 Mar 2026 09:05:07 +0100"));
    EXPECT_EQ(Mail::rfc5322Date(QDateTime(QDate(2026, 12, 27), QTime(23, 0), Qt::OffsetFromUTC, -16200)),
              QByteArray("Sun, 27 Dec 2026 23:00:00 -0430"));
}

// --- Handing over ----------------------------------------------------------------------

TEST(MailSend, TheCommandRunsWithoutShellAndReadsTheMessage)
{
    // Quotes group an argument; a semicolon is only a character of it.
    platform::Settings::setValue(QStringLiteral("Mail/Command"),
                                 QStringLiteral("\"" FAKE_TOOL "\" -t -i \"due parole\" ;touch $HOME `id`"));
    // Quotes group "due parole"; the semicolon, $HOME and the backquotes arrive as plain arguments
    // because no shell reads the line.
    const MailMessage m = messaggio(QStringLiteral("Oggetto"));
    EXPECT_EQ(Mail::send(m), Mail::Success);
    // The command writes one argument per line into this file.
    EXPECT_EQ(registrato("fake-tool.args"), QByteArray("-t\n-i\ndue parole\n;touch\n$HOME\n`id`\n"));
    const QByteArray ricevuto = registrato("fake-tool.stdin");
    EXPECT_TRUE(ricevuto.startsWith("Date: "));
    // The message reaches the command's standard input with the smtp: prefix gone.
    EXPECT_TRUE(ricevuto.contains("\r\nTo: \"Assistenza\" <assistenza@esempio.it>\r\n"));
    EXPECT_TRUE(ricevuto.contains("\r\nDisposition-Notification-To: <"));
    EXPECT_TRUE(ricevuto.endsWith("\r\n\r\nTesto\r\n"));
}

TEST(MailSend, FailuresGiveTheirNumbers)
{
    const MailMessage m = messaggio(QStringLiteral("Oggetto"));
    // No command configured, or one that is not there.
    EXPECT_EQ(Mail::send(m), Mail::NotSupported);
    // No command set, a path that is not there and an unknown name all give NotSupported.
    platform::Settings::setValue(QStringLiteral("Mail/Command"), QStringLiteral("/nessuna/cartella/sendmail -t"));
    EXPECT_EQ(Mail::send(m), Mail::NotSupported);
    platform::Settings::setValue(QStringLiteral("Mail/Command"), QStringLiteral("comando-di-posta-inesistente"));
    EXPECT_EQ(Mail::send(m), Mail::NotSupported);
    // The command refuses the message.
    platform::Settings::setValue(QStringLiteral("Mail/Command"), QStringLiteral(FAKE_TOOL));
    qputenv("FAKE_TOOL_EXIT", "75");
    // A non-zero exit of the command is Failure.
    EXPECT_EQ(Mail::send(m), Mail::Failure);
    qunsetenv("FAKE_TOOL_EXIT");
    // The command hangs: it is stopped after the configured time.
    platform::Settings::setValue(QStringLiteral("Mail/Command"), QStringLiteral("sleep 30"));
    // A timeout of 1 stops the sleeping command long before it ends, and that is reported as
    // NetworkFailure.
    platform::Settings::setValue(QStringLiteral("Mail/Timeout"), 1);
    EXPECT_EQ(Mail::send(m), Mail::NetworkFailure);
    // A bad recipient never reaches the command.
    MailMessage cattivo = m;
    cattivo.recipients[0].address = QStringLiteral("smtp:");
    platform::Settings::setValue(QStringLiteral("Mail/Command"), QStringLiteral(FAKE_TOOL));
    // Removed first, so a null read afterwards proves the command never ran.
    QFile::remove(QDir(testsupport::home()).absoluteFilePath(QStringLiteral("fake-tool.args")));
    EXPECT_EQ(Mail::send(cattivo), Mail::InvalidRecipients);
    EXPECT_TRUE(registrato("fake-tool.args").isNull());
    // Each code, and the unknown 99, has a non-empty text.
    for (int n : {int(Mail::NotSupported), int(Mail::Failure), int(Mail::NetworkFailure), int(Mail::InvalidRecipients), 99})
        EXPECT_FALSE(Mail::errorText(n).isEmpty());
}

// A refused message comes back with the command's own words, cut to a few lines.
TEST(MailSend, ARefusalBringsTheCommandsOwnErrorText)
{
    const MailMessage m = messaggio(QStringLiteral("Oggetto"));
    platform::Settings::setValue(QStringLiteral("Mail/Command"), QStringLiteral(FAKE_TOOL));
    qputenv("FAKE_TOOL_EXIT", "67");
    // The blank line is dropped; the details keep four lines and end with an ellipsis for the
    // rest.
    qputenv("FAKE_TOOL_STDERR", "sendmail: indirizzo sconosciuto\n\nriga 2\nriga 3\nriga 4\nriga 5\n");
    QString dettagli = QStringLiteral("vecchio");
    // The old text in dettagli is replaced.
    EXPECT_EQ(Mail::send(m, &dettagli), Mail::Failure);
    EXPECT_EQ(dettagli, QStringLiteral("sendmail: indirizzo sconosciuto\nriga 2\nriga 3\nriga 4\n…"));
    // A message handed over leaves nothing to say.
    qunsetenv("FAKE_TOOL_EXIT");
    EXPECT_EQ(Mail::send(m, &dettagli), Mail::Success);
    // Success clears the details.
    EXPECT_TRUE(dettagli.isEmpty());
    qunsetenv("FAKE_TOOL_STDERR");
}

// --- The disk utility ------------------------------------------------------------------

TEST(FormatDrive, TheUtilityGetsTheDriveAndTheFormatAndItsResultCounts)
{
    // The command's own argument "A:" is passed on, while the drive, id and options travel in the
    // environment, drive 1 showing as B.
    platform::Settings::setValue(QStringLiteral("FormatDrive/Command"), QStringLiteral(FAKE_TOOL " \"A:\""));
    platform::ScriptedResponder r;
    // The test expects 5, the value passed as the id.
    EXPECT_EQ(platform::FormatDrive::run(nullptr, 1, 5, 2), 5);
    EXPECT_EQ(registrato("fake-tool.args"), QByteArray("A:\n"));
    EXPECT_EQ(registrato("fake-tool.env"), QByteArray("drive=B id=5 options=2\n"));
    qputenv("FAKE_TOOL_EXIT", "1");
    EXPECT_EQ(platform::FormatDrive::run(nullptr, 0, 0, 1), platform::FormatDrive::Error);
    qunsetenv("FAKE_TOOL_EXIT");
    // Neither run showed a message.
    EXPECT_TRUE(r.empty());

    platform::Settings::setValue(QStringLiteral("FormatDrive/Command"), QStringLiteral("/nessuna/utilita"));
    // A utility that is not there gives NoFormat and a message naming its path.
    EXPECT_EQ(platform::FormatDrive::run(nullptr, 0, 0, 1), platform::FormatDrive::NoFormat);
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("/nessuna/utilita")));
}

} // namespace
