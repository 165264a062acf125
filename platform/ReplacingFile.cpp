#include "ReplacingFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype kBufferSize = 1 << 16;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString fileErrorText(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("spazio esaurito sul disco");
    case EDQUOT: return QStringLiteral("quota del disco esaurita");
    case EACCES:
    case EPERM: return QStringLiteral("accesso negato");
    case ENOENT: return QStringLiteral("la cartella non esiste");
    case ENOTDIR: return QStringLiteral("il percorso non è una cartella");
    case EISDIR: return QStringLiteral("esiste una cartella con lo stesso nome");
    case EROFS: return QStringLiteral("il supporto è protetto dalla scrittura");
    case EIO: return QStringLiteral("errore di lettura o scrittura del dispositivo");
    case ENXIO:
    case ENODEV: return QStringLiteral("il dispositivo non è pronto");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

ReplacingFile::ReplacingFile(const QString &target, QObject *parent)
    : QIODevice(parent)
    , m_target(QFileInfo(target).absoluteFilePath())
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

void ReplacingFile::fail(const QString &what, int error)
{
    const QString text = QStringLiteral("%1 %2: %3.").arg(what, native(m_target), fileErrorText(error));
    discard();
    throw FileError(text);
}

void ReplacingFile::create()
{
    discard();
    m_committed = false;
    m_error = 0;
    const QFileInfo info(m_target);
    // Hidden, in the same folder, so that the rename never crosses a file system.
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                           + QStringLiteral("-XXXXXX"));
    const int fd = ::mkstemp(pattern.data()); // owner-only, as agency data must be
    if (fd < 0)
        fail(QStringLiteral("Impossibile creare il file"), errno);
    m_fd = fd;
    m_temporary = QFile::decodeName(pattern);
    m_buffer.clear();
    m_buffer.reserve(kBufferSize);
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 ReplacingFile::writeData(const char *data, qint64 size)
{
    if (m_fd < 0 || m_error)
        return -1;
    if (m_buffer.size() + size > kBufferSize && !flushBuffer())
        return -1;
    if (size >= kBufferSize) {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_error = errno;
                return -1;
            }
            done += n;
        }
        return size;
    }
    m_buffer.append(data, size);
    return size;
}

bool ReplacingFile::flushBuffer()
{
    qsizetype done = 0;
    while (done < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        done += n;
    }
    m_buffer.clear();
    return true;
}

void ReplacingFile::writeAll(const char *data, qint64 size)
{
    if (writeData(data, size) != size)
        fail(QStringLiteral("Impossibile scrivere il file"), m_error ? m_error : EIO);
}

void ReplacingFile::sync()
{
    if (m_fd < 0)
        fail(QStringLiteral("Impossibile scrivere il file"), EBADF);
    if (m_error || !flushBuffer())
        fail(QStringLiteral("Impossibile scrivere il file"), m_error);
    if (::fsync(m_fd) != 0)
        fail(QStringLiteral("Impossibile salvare il file"), errno);
}

void ReplacingFile::commit()
{
    sync();
    if (::close(m_fd) != 0) {
        m_fd = -1;
        fail(QStringLiteral("Impossibile salvare il file"), errno);
    }
    m_fd = -1;
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        fail(QStringLiteral("Impossibile sostituire il file"), errno);
    m_temporary.clear();
    m_committed = true;
    QIODevice::close();
    // The rename itself is durable once the folder is.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void ReplacingFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

QByteArray digestOf(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Blake2b_256).toHex();
}

} // namespace platform
