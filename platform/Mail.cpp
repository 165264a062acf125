/*
 * Builds a plain-text mail in memory and pipes it to the external command named by Mail/Command.
 * compose() checks every recipient and then writes the Date, From, To, Cc, Bcc, Subject and
 * optional receipt headers, followed by a quoted-printable UTF-8 body. send() composes the mail at
 * Clock::now(), resolves the program, writes the bytes to its standard input and waits under the
 * Mail/Timeout limit. Every typed header value goes through clean() first. errorText() turns each
 * result code into the Italian text the user reads.
 */
#include "Mail.h"
#include "Clock.h"
#include "Settings.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <unistd.h>
#include <pwd.h>

namespace platform {

namespace {

// This is the header line length up to which headerText keeps a value in plain form.
const int kMaxLine = 78;
// Bytes of text per encoded word: 52 characters of base64, so that a header line with
// its name stays within 78 characters.
const int kWordBytes = 39;

bool isControl(char16_t c)
{
    // Covers the C0 controls, DEL, the C1 controls and the Unicode line and paragraph separators.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Typed text may hold line breaks (pasted) or other control characters: in a header
// they would end the field and start another, so they become blanks.
QString clean(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (isControl(c.unicode()))
            c = u' ';
    return out;
}

bool isPlainAscii(const QString &text)
{
    // Only printable ASCII (0x20 to 0x7E) counts as plain; any other character sends the text to
    // encoded words.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// The text as UTF-8 encoded words, split on whole characters and folded.
QByteArray encodedWords(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> words;
    int start = 0;
    while (start < utf8.size()) {
        // Each word takes at most 39 UTF-8 bytes. If byte 39 would be the second byte of "è", end
        // backs off to 38 and the character starts the next word.
        int end = std::min<int>(start + kWordBytes, int(utf8.size()));
        // Never cut a character: back off continuation bytes.
        while (end < utf8.size() && end > start && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        words << "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    // Joining with CRLF and a space folds the field: the leading space marks each next line as a
    // continuation of the same header.
    return words.join("\r\n ");
}

QString stripAddressType(const QString &address)
{
    const QString a = address.trimmed();
    // The prefix is matched in any case, so "SMTP:ufficio@host" gives "ufficio@host".
    if (a.startsWith(QStringLiteral("smtp:"), Qt::CaseInsensitive))
        return a.mid(5);
    return a;
}

QString loginName()
{
    // The account name comes from the password database; $USER is used only when that lookup gives
    // nothing.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Where the return receipt goes: the desk's own address, else the login at this host.
QString receiptAddress()
{
    const QString sender = Settings::value(QStringLiteral("Mail/Sender")).toString().trimmed();
    if (!sender.isEmpty())
        return sender;
    // For example, login "ufficio" on host "desk1" gives "ufficio@desk1".
    return loginName() + u'@' + QSysInfo::machineHostName();
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

} // namespace

bool Mail::isPlainAddress(const QString &address)
{
    const qsizetype at = address.indexOf(u'@');
    // Exactly one '@' is allowed, and it may be neither first nor last: "a@b" passes, while "@b",
    // "a@" and "a@b@c" do not. No dot or length is checked.
    if (at <= 0 || at != address.lastIndexOf(u'@') || at == address.size() - 1)
        return false;
    for (QChar c : address) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7F)
            return false;
        // Blanks, non-ASCII characters and address specials are rejected, so an accepted address
        // never needs quoting inside the <...> form that compose writes.
        if (QStringView(u"<>()[],;:\"\\").contains(c))
            return false;
    }
    return true;
}

QByteArray Mail::headerText(const QString &name, const QString &value)
{
    const QString text = clean(value);
    const QByteArray prefix = name.toLatin1() + ": ";
    // The plain form needs printable ASCII, no "=?" (a reader could take it for an encoded word)
    // and a fit within 78. "Subject: " is 9 bytes, so up to 69 characters stay plain.
    if (isPlainAscii(text) && !text.contains(QStringLiteral("=?"))
        && prefix.size() + text.size() <= kMaxLine)
        return prefix + text.toLatin1() + "\r\n";
    return prefix + encodedWords(text) + "\r\n";
}

QByteArray Mail::mailbox(const QString &name, const QString &address)
{
    const QString display = clean(name).trimmed();
    // Latin-1 conversion keeps the address intact only if it is ASCII; compose passes only
    // addresses that isPlainAddress accepted.
    const QByteArray addr = "<" + address.toLatin1() + ">";
    if (display.isEmpty())
        return addr;
    // A plain name is quoted with a backslash before each '"' and '\', so Rossi "Uff" becomes
    // "Rossi \"Uff\""; any other name becomes encoded words, with the address on a folded line
    // after them.
    if (isPlainAscii(display) && !display.contains(QStringLiteral("=?"))) {
        QByteArray quoted = "\"";
        for (QChar c : display) {
            if (c == u'"' || c == u'\\')
                quoted += '\\';
            quoted += char(c.unicode());
        }
        return quoted + "\" " + addr;
    }
    return encodedWords(display) + "\r\n " + addr;
}

QByteArray Mail::quotedPrintableLine(const QByteArray &utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    int lineLength = 0;
    // put folds before a token would pass column 75, which leaves room for the '=' of the soft
    // break; tokens are never split, so an =XX escape stays whole.
    auto put = [&](const QByteArray &token) {
        // A soft break ("=" at the end) keeps every encoded line within 76 characters.
        if (lineLength + token.size() > 75) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += token;
        lineLength += int(token.size());
    };
    const bool fromLine = utf8.startsWith("From ");
    for (int i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8.at(i));
        const bool last = i == utf8.size() - 1;
        // Bytes 33 to 126 other than '=' go as they are, and so do space and tab unless they end
        // the line, where they become =20 and =09 so that trailing blanks survive transport.
        bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        // A line starting with '.' or "From " has its first byte escaped (".x" becomes "=2Ex" and
        // "From a" becomes "=46rom a"), so no transport takes it for the end of the message or a
        // mailbox separator.
        if (i == 0 && (c == '.' || fromLine))
            literal = false;
        if (literal)
            put(QByteArray(1, char(c)));
        else
            {
            // The high and low nibbles pick the two hex digits: byte 0xC3 gives "=C3".
            const char token[] = {'=', hex[c >> 4], hex[c & 0xF]};
            put(QByteArray(token, 3));
        }
    }
    return out;
}

QByteArray Mail::rfc5322Date(const QDateTime &moment)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = moment.date();
    const QTime t = moment.time();
    // The offset is in minutes: +02:00 gives 120, printed as +0200, and -03:30 gives -210, printed
    // as -0330.
    const int offset = moment.offsetFromUtc() / 60;
    const int absOffset = std::abs(offset);
    // dayOfWeek is 1 for Monday, hence the -1 index; the day is not zero-padded, while the year,
    // hour, minute and second are.
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year(), 4, 10, QChar(u'0'))
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'))
        .arg(t.second(), 2, 10, QChar(u'0'))
        .arg(QChar(offset < 0 ? u'-' : u'+'))
        .arg(absOffset / 60, 2, 10, QChar(u'0'))
        .arg(absOffset % 60, 2, 10, QChar(u'0'))
        .toLatin1();
}

int Mail::compose(const MailMessage &message, const QDateTime &moment, QByteArray *out)
{
    // An empty list, or a single recipient that fails the check, rejects the whole message before
    // anything is built, and *out is left untouched.
    if (message.recipients.isEmpty())
        return InvalidRecipients;
    for (const MailMessage::Recipient &r : message.recipients)
        if (!isPlainAddress(stripAddressType(r.address)))
            return InvalidRecipients;
    // With -t the mail command takes the recipients from these fields and drops Bcc.
    auto list = [&](MailMessage::RecipientClass kind) {
        QByteArray out;
        for (const MailMessage::Recipient &r : message.recipients) {
            if (r.kind != kind)
                continue;
            if (!out.isEmpty())
                out += ",\r\n ";
            // Entries of one kind are separated by commas and folded, each on its own continuation
            // line.
            out += mailbox(r.name, stripAddressType(r.address));
        }
        return out;
    };
    const QByteArray to = list(MailMessage::RecipientClass::To);
    const QByteArray cc = list(MailMessage::RecipientClass::Cc);
    const QByteArray bcc = list(MailMessage::RecipientClass::Bcc);

    QByteArray m;
    m += "Date: " + rfc5322Date(moment) + "\r\n";
    const QString sender = Settings::value(QStringLiteral("Mail/Sender")).toString().trimmed();
    // The From header is written only when Mail/Sender is a plain address.
    if (isPlainAddress(sender))
        m += "From: <" + sender.toLatin1() + ">\r\n";
    if (!to.isEmpty())
        m += "To: " + to + "\r\n";
    if (!cc.isEmpty())
        m += "Cc: " + cc + "\r\n";
    if (!bcc.isEmpty())
        m += "Bcc: " + bcc + "\r\n";
    if (!message.subject.isEmpty())
        m += headerText(QStringLiteral("Subject"), message.subject);
    if (message.receiptRequested) {
        const QString receipt = receiptAddress();
        if (isPlainAddress(receipt))
            m += "Disposition-Notification-To: <" + receipt.toLatin1() + ">\r\n";
    }
    m += "MIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=UTF-8\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n"
         "\r\n";
    for (const QString &line : message.lines) {
        QString text = line;
        // Each line loses its CR characters and ends with CRLF; an LF inside a line is escaped as
        // =0A by quotedPrintableLine.
        text.remove(u'\r');
        m += quotedPrintableLine(text.toUtf8()) + "\r\n";
    }
    *out = m;
    return Success;
}

QStringList Mail::command()
{
    const QString line = Settings::value(QStringLiteral("Mail/Command")).toString().trimmed();
    if (line.isEmpty())
        return {};
    return QProcess::splitCommand(line);
}

namespace {

// The command's own words for its failure: a few lines, enough to tell the user why.
QString firstLines(const QByteArray &text)
{
    constexpr int kLines = 4, kCharacters = 400;
    QStringList lines;
    for (const QString &l : QString::fromLocal8Bit(text).split(u'\n')) {
        const QString t = l.trimmed();
        if (t.isEmpty())
            continue;
        // Blank lines are skipped. A fifth non-blank line adds "…" instead and stops, and the
        // joined text is then cut to 400 characters.
        if (lines.size() == kLines) {
            lines << QStringLiteral("…");
            break;
        }
        lines << t;
    }
    QString out = lines.join(u'\n');
    if (out.size() > kCharacters)
        out = out.left(kCharacters) + QStringLiteral("…");
    return out;
}

} // namespace

int Mail::send(const MailMessage &message, QString *details)
{
    if (details)
        details->clear();
    QByteArray bytes;
    // The message is built before the command is looked up, so bad recipients are reported even
    // where no mail command is configured.
    if (const int rc = compose(message, Clock::now(), &bytes); rc != Success)
        return rc;
    QStringList args = command();
    if (args.isEmpty())
        return NotSupported;
    QString program = args.takeFirst();
    if (!program.contains(u'/'))
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty() || !isExecutableFile(program))
        return NotSupported;

    bool ok = false;
    // A Mail/Timeout value that is not a number falls back to 60 seconds, and zero or a negative
    // value becomes 1 through the std::max below.
    const int seconds = Settings::value(QStringLiteral("Mail/Timeout"), 60).toInt(&ok);
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    // Standard output is discarded; standard error is kept as the details of a failure.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        // Only the errors that end the process quit the loop; a read or write error leaves it
        // waiting for finished or the timer.
        if (e == QProcess::FailedToStart || e == QProcess::Crashed)
            loop.quit();
    });
    process.start();
    // A command that fails to start within 10 seconds gives Failure, not NotSupported.
    if (!process.waitForStarted(10000))
        return Failure;
    process.write(bytes);
    // Closing the write channel gives the command end of input after the whole message; the timer
    // starts only after that.
    process.closeWriteChannel();
    timer.start(std::max(1, ok ? seconds : 60) * 1000);
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (timedOut) {
        // On timeout the command is killed and NetworkFailure is returned, whatever the command
        // had done by then.
        process.kill();
        process.waitForFinished(5000);
        return NetworkFailure;
    }
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(5000);
    // A crash or a non-zero exit gives Failure, with the first lines of standard error in details
    // when they are asked for.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (details)
            *details = firstLines(process.readAllStandardError());
        return Failure;
    }
    return Success;
}

QString Mail::errorText(int result)
{
    switch (result) {
    case Success: return QStringLiteral("Messaggio consegnato al sistema di posta.");
    case UserAbort: return QStringLiteral("Invio annullato.");
    case LoginFailure: return QStringLiteral("Accesso al sistema di posta non riuscito.");
    case InsufficientMemory: return QStringLiteral("Memoria insufficiente per inviare il messaggio.");
    case TooManyRecipients: return QStringLiteral("Troppi destinatari.");
    case UnknownRecipient:
    case InvalidRecipients: return QStringLiteral("Indirizzo del destinatario mancante o non valido.");
    case InvalidMessage: return QStringLiteral("Il messaggio non è valido.");
    case NetworkFailure:
        return QStringLiteral("Il programma di posta non ha risposto in tempo: il messaggio non è stato inviato.");
    case NotSupported:
        return QStringLiteral("Su questo computer non è configurato un programma di posta "
                              "(impostazione Mail/Command).");
    default:
        // Any other code, including one not listed above, is shown with its number.
        return QStringLiteral("Il programma di posta ha rifiutato il messaggio (errore %1).").arg(result);
    }
}

} // namespace platform
