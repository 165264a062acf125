/*
 * Turns Qt permission flags into POSIX mode bits and applies them with open, fchmod and chmod, so
 * a file's final mode does not depend on the process umask. The group bits come from the
 * Archives/ShareWithGroup setting, which is read again at each call, so a changed setting applies
 * to the next file created. FileLock takes a flock on a side ".lck" file for as long as the object
 * lives.
 */
#include "Files.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace Files {

namespace {

// Each Owner, Group and Other flag maps to exactly one POSIX bit; the Qt User flags are not looked
// at.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

bool shareWithGroup()
{
    return Settings::value(QStringLiteral("Archives/ShareWithGroup")).toBool();
}

} // namespace

QFileDevice::Permissions ownerOnly()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

QFileDevice::Permissions archivePermissions()
{
    QFileDevice::Permissions p = ownerOnly();
    if (shareWithGroup())
        p |= QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    return p;
}

QFileDevice::Permissions folderPermissions(bool archives)
{
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (archives && shareWithGroup())
        p |= QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    return p;
}

bool createExclusive(const QString &path, QFileDevice::Permissions permissions, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const mode_t mode = modeOf(permissions);
    // With O_CREAT and O_EXCL the open fails when the path already exists, a symbolic link
    // included, so an existing file is never reused.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The umask may have taken bits away: the mode is set exactly.
    const bool ok = setPermissions(fd, permissions);
    if (!ok && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    // When fchmod fails, the file just created is removed, so a false result leaves no file behind
    // with the umask's mode.
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

bool setPermissions(int fd, QFileDevice::Permissions permissions)
{
    return ::fchmod(fd, modeOf(permissions)) == 0;
}

void restrictToOwner(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        createExclusive(path, ownerOnly());
        return;
    }
    // chmod runs only when group or others hold some bit; masking with S_IRWXU keeps the owner's
    // bits and drops the file type and special bits, so 0664 becomes 0600 and 0444 becomes 0400.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(name.constData(), st.st_mode & S_IRWXU);
}

bool isReadOnly(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool syncToDisk(const QString &path)
{
    // The descriptor is opened read-only, which also works for a folder, so its entries can be
    // flushed after a rename.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace Files

FileLock::FileLock(const QString &path, bool wait)
{
    const QByteArray name = QFile::encodeName(path + QStringLiteral(".lck"));
    // The ".lck" file is created 0600 when it is missing and is never removed here, so every
    // process locks the same file.
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    int rc;
    // The call is retried while a signal interrupts it (EINTR); when wait is false, LOCK_NB makes
    // it fail at once if another process holds the lock.
    while ((rc = ::flock(m_fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) {
    }
    m_locked = rc == 0;
}

FileLock::~FileLock()
{
    // Closing the descriptor releases the flock; when the open failed, m_fd stays -1 and nothing
    // is closed.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
