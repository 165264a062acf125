#include "Presence.h"
#include "Paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

int openLock(const QString &path, bool create)
{
    const QByteArray p = QFile::encodeName(path);
    int flags = O_RDWR | O_CLOEXEC; // never inherited by the programs we start
    if (create)
        flags |= O_CREAT;
    int fd;
    do {
        fd = ::open(p.constData(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int lockRetrying(int fd, int op)
{
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

} // namespace

QString Presence::lockFile(const QString &title)
{
    // The title may hold any character; the file name keeps the harmless ones.
    QString name;
    for (QChar c : title) {
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u'.')
            name += c;
        else
            name += QStringLiteral("%%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    if (name.startsWith(u'.'))
        name.replace(0, 1, QStringLiteral("%002e"));
    return QDir(Paths::runtimeDir()).absoluteFilePath(name + QStringLiteral(".lock"));
}

Presence::Presence(const QString &title)
    : m_title(title)
{
    if (title.isEmpty())
        return;
    Paths::ensure(Paths::runtimeDir());
    const int fd = openLock(lockFile(title), true);
    if (fd < 0)
        return;
    // Shared: every running copy holds it; a look-up's exclusive try fails while any does.
    if (lockRetrying(fd, LOCK_SH) < 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

Presence::~Presence()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

bool Presence::isPresent(const QString &title)
{
    if (title.isEmpty())
        return false;
    const int fd = openLock(lockFile(title), false);
    if (fd < 0)
        return false;
    bool present = false;
    if (lockRetrying(fd, LOCK_EX | LOCK_NB) < 0)
        present = (errno == EWOULDBLOCK);
    ::close(fd);
    return present;
}

} // namespace platform
