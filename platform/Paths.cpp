/*
 * Works out where the suite's folders are. When MORAVISTA_HOME is set, configDir, registryDir,
 * archiveDir, runtimeDir and userDataDir all resolve under it. Otherwise they come from Qt's
 * standard locations or the XDG variables, and engineConfigFile and settingsFile follow configDir
 * either way. The getters only compute paths; only ensure and ensureArchiveDir create anything,
 * through a recursive helper that gives each new folder the permissions Files supplies (the
 * archive variant asks with true).
 */
#include "Paths.h"
#include "Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <unistd.h>

namespace platform {

QString Paths::home()
{
    return qEnvironmentVariable("MORAVISTA_HOME");
}

// Resolves sub against the home folder; an empty sub gives the home itself, made absolute against
// the current directory when MORAVISTA_HOME is relative.
static QString underHome(const QString &sub)
{
    const QString h = Paths::home();
    return sub.isEmpty() ? QDir(h).absolutePath() : QDir(h).absoluteFilePath(sub);
}

QString Paths::configDir()
{
    if (!home().isEmpty())
        return underHome(QString());
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .absoluteFilePath(QStringLiteral("moravista"));
}

QString Paths::registryDir()
{
    if (!home().isEmpty())
        return underHome(QStringLiteral("registry"));
    return QDir(configDir()).absoluteFilePath(QStringLiteral("registry"));
}

QString Paths::archiveDir()
{
    if (!home().isEmpty())
        return underHome(QStringLiteral("archives"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .absoluteFilePath(QStringLiteral("moravista/archives"));
}

QString Paths::runtimeDir()
{
    if (!home().isEmpty())
        return underHome(QStringLiteral("run"));
    // Outside MORAVISTA_HOME, the per-session runtime folder comes first. Without it, a folder in
    // the temporary folder is used, named with the user id (moravista-1000 for uid 1000), so users
    // sharing the temporary folder get separate lock folders.
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        return QDir(xdg).absoluteFilePath(QStringLiteral("moravista"));
    return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("moravista-%1").arg(getuid()));
}

QString Paths::engineConfigFile()
{
    return QDir(configDir()).absoluteFilePath(QStringLiteral("engine.ini"));
}

QString Paths::settingsFile()
{
    return QDir(configDir()).absoluteFilePath(QStringLiteral("moravista.ini"));
}

QStringList Paths::systemConfigDirs()
{
    QStringList dirs;
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_DIRS");
    const QStringList bases = xdg.isEmpty() ? QStringList{QStringLiteral("/etc/xdg")}
                                            : xdg.split(u':', Qt::SkipEmptyParts);
    // Empty pieces are already dropped by the split and relative ones here, so "/a::rel:/b" gives
    // /a/moravista and /b/moravista, in the variable's order.
    for (const QString &base : bases)
        if (QDir::isAbsolutePath(base))
            dirs << QDir(base).absoluteFilePath(QStringLiteral("moravista"));
    return dirs;
}

QString Paths::userDataDir()
{
    // Under MORAVISTA_HOME this is the same folder configDir returns.
    if (!home().isEmpty())
        return underHome(QString());
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .absoluteFilePath(QStringLiteral("moravista"));
}

QString Paths::sharedStateDir()
{
    return QStringLiteral(MORAVISTA_STATE_DIR);
}

QString Paths::dataDir()
{
    // The libexec-relative candidate wins when both exist; when neither exists the bin-relative
    // path is returned anyway, so callers may get a folder that is not there.
    const QDir programs(QCoreApplication::applicationDirPath());
    const QString fromLibexec = QDir::cleanPath(programs.absoluteFilePath(QStringLiteral(MORAVISTA_DATA_FROM_LIBEXEC)));
    const QString fromBin = QDir::cleanPath(programs.absoluteFilePath(QStringLiteral(MORAVISTA_DATA_FROM_BIN)));
    for (const QString &dir : {fromLibexec, fromBin})
        if (QFileInfo(dir).isDir())
            return dir;
    return fromBin;
}

static void makePath(const QString &dir, QFileDevice::Permissions permissions)
{
    // One level at a time, so that every folder made here gets the permissions whatever
    // the umask.
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    // Anything already at the path ends the recursion, so existing folders keep their own
    // permissions.
    if (QFileInfo::exists(clean))
        return;
    // Parents are made first, down from the nearest existing ancestor.
    makePath(QFileInfo(clean).path(), permissions);
    if (QDir().mkdir(clean))
        QFile::setPermissions(clean, permissions);
}

QString Paths::ensure(const QString &dir)
{
    makePath(dir, Files::folderPermissions());
    return dir;
}

QString Paths::ensureArchiveDir(const QString &dir)
{
    makePath(dir, Files::folderPermissions(true));
    return dir;
}

} // namespace platform
