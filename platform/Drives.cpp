#include "Drives.h"
#include "Settings.h"

#include <QDir>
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
    if (!exists(letter))
        throw DriveNotReady(letter, QStringLiteral("L'unità %1: non esiste.").arg(letter));
    if (!isReady(letter))
        throw DriveNotReady(letter, QStringLiteral("L'unità %1: non è pronta.").arg(letter));
}

QString Drives::root(QChar letter)
{
    return QString(upper(letter)) + QStringLiteral(":\\");
}

QChar Drives::letterOf(const QString &drivePath)
{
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
    checkReady(letter);
    QString rest = drivePath.mid(2);
    rest.replace(u'\\', u'/');
    // The drive's root is the top: "C:\..\x" is "C:\x", as on the desktop.
    QStringList parts;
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
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    if (!clean.startsWith(prefix))
        return QString();
    QString rest = clean.mid(prefix.size());
    rest.replace(u'/', u'\\');
    return root(letter) + rest;
}

} // namespace platform
