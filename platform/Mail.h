#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// A message for the desktop's mail system, with the elements a simple mail request
// carries: recipients, subject, the text as lines, and the return-receipt request.
struct MailMessage {
    enum class RecipientClass { To, Cc, Bcc };
    struct Recipient {
        RecipientClass kind = RecipientClass::To;
        QString name;    // display name
        QString address; // "smtp:" prefix allowed, as the desktop wrote it
    };

    QList<Recipient> recipients;
    QString subject;   // may be empty: the message then goes without one
    QStringList lines; // the text; each line ends with CR LF in the message
    bool receiptRequested = false;
};

// The desktop's mail system: the message is written as an RFC 5322 message and handed,
// on its standard input, to a sendmail-compatible command named in the settings
// ("Mail/Command", for example `/usr/sbin/sendmail -t -i`, which reads the recipients
// from the header). The command line is split into its arguments and run directly,
// never through a shell. The outcome is 0 or one of the error numbers the desktop's
// simple mail interface used.
//
// Settings: Mail/Command, Mail/Sender (the desk's own address: From and the address
// the return receipt goes to; without it the mail command puts its own sender and the
// receipt goes to the login name at this host), Mail/Timeout (seconds, default 60).
class Mail {
public:
    enum Result : int {
        Success = 0,
        UserAbort = 1,
        Failure = 2,
        LoginFailure = 3,
        InsufficientMemory = 5,
        TooManyRecipients = 10,
        UnknownRecipient = 14,
        InvalidMessage = 17,
        NetworkFailure = 23,
        InvalidRecipients = 25,
        NotSupported = 26,
    };

    // Hands the message over and waits for the command to finish (the window keeps
    // repainting meanwhile, but takes no input). When the command fails, `details`
    // receives what it wrote on its standard error, cut to its first few lines.
    static int send(const MailMessage &message, QString *details = nullptr);

    // The message as it is handed over, for the given moment (Date field). Fails with
    // InvalidRecipients when there is no recipient or an address is not a plain mail
    // address; `out` is then left alone.
    static int compose(const MailMessage &message, const QDateTime &moment, QByteArray *out);

    // The Italian text of a result, for the user.
    static QString errorText(int result);

    // The configured command as program and arguments; empty when none is set.
    static QStringList command();

    // The pieces of the message, public for their own tests.
    // An unstructured header value: control characters (CR, LF above all) become blanks,
    // and text that is not short plain ASCII is written as encoded words, folded.
    static QByteArray headerText(const QString &name, const QString &value);
    // A display name and address as a mailbox: "Name" <address>.
    static QByteArray mailbox(const QString &name, const QString &address);
    // Whether a text is a plain address local@domain, with nothing a header could abuse.
    static bool isPlainAddress(const QString &address);
    // One line of text in quoted-printable, soft-broken at 76 characters, without the
    // final CR LF. A leading "." or "From " is encoded, so no mail command mistakes it.
    static QByteArray quotedPrintableLine(const QByteArray &utf8);
    // The RFC 5322 date of a moment: "Mon, 14 Dec 2026 14:08:31 +0100".
    static QByteArray rfc5322Date(const QDateTime &moment);
};

} // namespace platform
