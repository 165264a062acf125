/*
 * Maps drive letters in the desktop's style onto host folders. A and C always exist, and further
 * letters come from the Drives settings group. A letter's folder is its setting, or else the home
 * folder for C or the first mounted removable medium for A. hostPath() and drivePath() translate
 * between `X:\...` paths and host paths, checking readiness and clamping `..` at the drive root.
 * shownAsChosen() rewrites host folders inside a message as drive paths, followed by the host path
 * in brackets. Each call reads the settings afresh, so a changed mapping takes effect at once.
 */
#include "Drives.h"
#include "Settings.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

QString settingFor(QChar letter)
{
    return Settings::value(QStringLiteral("Drives/") + letter).toString().trimmed();
}

QString userName()
{
    // The account name from the password database, with USER as the fallback.
    if (const passwd *pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// The medium the desktop has mounted, as the removable drive of the desk.
QString mountedMedium()
{
    const QString user = userName();
    if (user.isEmpty())
        return QString();
    // Tries /media/<user>, then /run/media/<user>. The alphabetically first entry of the first
    // non-empty folder wins; the result is empty when neither has any.
    for (const QString &base : {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user}) {
        const QStringList media = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!media.isEmpty())
            return QDir(base).absoluteFilePath(media.first());
    }
    return QString();
}

QChar upper(QChar letter)
{
    return letter.toUpper();
}

} // namespace

QList<QChar> Drives::letters()
{
    // Skips keys that are not a single letter from A to Z, and letters already listed; e.g. keys d
    // and C give A, C, D.
    QList<QChar> out{u'A', u'C'};
    // Further drives are whatever letters the settings map.
    for (const QString &key : Settings::keys(QStringLiteral("Drives"))) {
        if (key.size() != 1)
            continue;
        const QChar l = upper(key.at(0));
        if (l >= u'A' && l <= u'Z' && !out.contains(l))
            out << l;
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool Drives::exists(QChar letter)
{
    return letters().contains(upper(letter));
}

QString Drives::folder(QChar letter)
{
    letter = upper(letter);
    const QString set = settingFor(letter);
    // A relative setting is resolved against the current directory.
    if (!set.isEmpty())
        return QDir::cleanPath(QDir(set).absolutePath());
    if (letter == u'C')
        return QDir::homePath();
    if (letter == u'A')
        return mountedMedium();
    return QString();
}

bool Drives::isReady(QChar letter)
{
    if (!exists(letter))
        return false;
    const QString f = folder(letter);
    return !f.isEmpty() && QFileInfo(f).isDir();
}

void Drives::checkReady(QChar letter)
{
    letter = upper(letter);
    // A missing letter and an existing but unready one throw distinct messages, and the second
    // also names the folder.
    if (!exists(letter))
        throw DriveNotReady(letter, QStringLiteral("L'unità %1: non esiste.").arg(letter));
    if (!isReady(letter)) {
        // The folder behind the letter, when the drive has one, is what the user can check.
        const QString f = folder(letter);
        const QString behind = f.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(f);
        throw DriveNotReady(letter, QStringLiteral("L'unità %1:%2 non è pronta.").arg(letter).arg(behind));
    }
}

QString Drives::root(QChar letter)
{
    return QString(upper(letter)) + QStringLiteral(":\\");
}

QChar Drives::letterOf(const QString &drivePath)
{
    // Accepts only an ASCII letter followed by a colon; anything else, e.g. /tmp, is a host path
    // and gives a null QChar.
    if (drivePath.size() >= 2 && drivePath.at(1) == u':' && drivePath.at(0).isLetter()
        && drivePath.at(0).unicode() < 128)
        return upper(drivePath.at(0));
    return QChar();
}

QString Drives::hostPath(const QString &drivePath)
{
    const QChar letter = letterOf(drivePath);
    if (letter.isNull())
        return QDir::cleanPath(drivePath);
    // May throw DriveNotReady before any translation is done.
    checkReady(letter);
    QString rest = drivePath.mid(2);
    rest.replace(u'\\', u'/');
    // The drive's root is the top: "C:\..\x" is "C:\x", as on the desktop.
    QStringList parts;
    // E.g. `C:\a\..\..\b` with home /home/u gives rest a/../../b; parts end as [b], and the result
    // is /home/u/b.
    for (const QString &p : rest.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u".")
            continue;
        if (p == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << p;
    }
    const QString base = folder(letter);
    return parts.isEmpty() ? base : QDir::cleanPath(base + u'/' + parts.join(u'/'));
}

QString Drives::drivePath(QChar letter, const QString &hostFolder)
{
    const QString base = folder(letter);
    if (base.isEmpty())
        return QString();
    const QString clean = QDir::cleanPath(QDir(hostFolder).absolutePath());
    if (clean == base)
        return root(letter);
    // The trailing slash keeps /home/u2 from being taken as inside /home/u; a folder of / already
    // ends with one.
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    if (!clean.startsWith(prefix))
        return QString();
    QString rest = clean.mid(prefix.size());
    rest.replace(u'/', u'\\');
    return root(letter) + rest;
}

QString Drives::shownAsChosen(const QString &message)
{
    // The drives' folders, the deepest first: a drive set inside another's folder wins.
    QList<std::pair<QString, QChar>> bases;
    // The root folder is skipped, since it would match every absolute path.
    for (QChar l : letters()) {
        const QString f = folder(l);
        if (!f.isEmpty() && f != u"/")
            bases.push_back({QDir::cleanPath(f), l});
    }
    std::sort(bases.begin(), bases.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    if (bases.isEmpty())
        return message;
    QStringList alternatives;
    for (const auto &b : bases)
        alternatives << QRegularExpression::escape(b.first);
    // A folder of a drive and what follows it up to the punctuation that ends a path in
    // the suite's messages.
    static const QString tail = QStringLiteral(R"((?:/[^:,;\n\]\)]*)?)");
    // The alternatives come longest first, so the regex engine tries the deepest folder before its
    // parents.
    const QRegularExpression re(QStringLiteral("(?:") + alternatives.join(u'|') + QStringLiteral(")") + tail);
    QString out;
    qsizetype from = 0;
    for (auto it = re.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The folder's name must end where the match does ("/home/anna2" is not inside
        // "/home/anna").
        if (const qsizetype end = m.capturedEnd(0); end < message.size()) {
            const QChar after = message.at(end);
            if (!after.isSpace() && !QStringLiteral(":,;.])").contains(after))
                continue;
        }
        QString path = m.captured(0);
        // A full stop or blanks after the path end the sentence, not the path.
        while (!path.isEmpty() && (path.back() == u'.' || path.back().isSpace()))
            path.chop(1);
        if (path.isEmpty())
            continue;
        QString shown;
        for (const auto &b : bases) {
            if (path == b.first || path.startsWith(b.first + u'/')) {
                shown = drivePath(b.second, path);
                break;
            }
        }
        if (shown.isEmpty())
            continue;
        // Only the trimmed path is replaced, so a trailing full stop stays after the bracket; e.g.
        // `in /home/u/doc.` becomes `in C:\doc [/home/u/doc].`
        out += message.mid(from, m.capturedStart(0) - from) + shown + QStringLiteral(" [") + path + u']';
        from = m.capturedStart(0) + path.size();
    }
    return out + message.mid(from);
}

} // namespace platform
