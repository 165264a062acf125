/*
 * Replaces a file whole by writing a hidden temporary in the same folder and renaming it over the
 * target, so readers see either the old or the new content. create resolves the target with
 * replaceableTarget, clears stale temporaries under a folder flock and makes a locked temporary
 * with mkostemp. writeData gathers small writes in a 64 KiB buffer, sync flushes and fsyncs, and
 * commit checks the target still resolves the same before renaming and syncing the folder.
 * discard, which the destructor also runs, closes the temporary and unlinks it unless
 * m_keepTemporary is set; failures throw FileError with text from fileErrorText.
 */
#include "ReplacingFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// 65536 bytes: a single write at least this large goes straight to the descriptor.
constexpr qsizetype kBufferSize = 1 << 16;
// mkstemp's six characters after the name.
constexpr int kRandomPart = 6;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Names a non-regular file type for the refusal messages.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("una cartella");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("un dispositivo");
    if (S_ISFIFO(mode))
        return QStringLiteral("una FIFO (pipe con nome)");
    if (S_ISSOCK(mode))
        return QStringLiteral("un socket");
    return QStringLiteral("qualcosa che non è un file");
}

// The pattern of our temporary files: "." + name + "-" + six letters or digits.
bool isTemporaryOf(const char *entry, const QByteArray &name)
{
    const size_t n = std::strlen(entry);
    if (n != size_t(name.size()) + 2 + kRandomPart || entry[0] != '.'
        || std::memcmp(entry + 1, name.constData(), size_t(name.size())) != 0 || entry[name.size() + 1] != '-')
        return false;
    for (const char *p = entry + name.size() + 2; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

// Removes, in a folder whose lock the caller holds, the temporary files of `name` that an
// earlier writer left: regular files of the user that no live process holds and that no
// one keeps. Returns their names.
QStringList removeLeftovers(const QString &folder, const QString &name, const QStringList &kept)
{
    QStringList removed;
    const QByteArray dirName = encoded(folder);
    DIR *dir = ::opendir(dirName.constData());
    if (!dir)
        return removed;
    const QByteArray base = encoded(name);
    while (const dirent *e = ::readdir(dir)) {
        if (!isTemporaryOf(e->d_name, base))
            continue;
        const QString entry = QFile::decodeName(e->d_name);
        if (kept.contains(entry))
            continue;
        const QByteArray path = dirName + '/' + e->d_name;
        struct stat st;
        // lstat, not stat: links, other file types and files of other users are left alone.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // O_NOFOLLOW refuses a link swapped in after the lstat, and O_NONBLOCK keeps the open from
        // blocking.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held;
        // Its writer holds it while alive; the name must still be the file looked at.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == st.st_ino
            && held.st_dev == st.st_dev && ::unlink(path.constData()) == 0)
            removed << entry;
        ::close(fd);
    }
    ::closedir(dir);
    // Sorted so the reported names come in a stable order.
    removed.sort();
    return removed;
}

// Syncing the folder makes a rename in it durable; failures here are not reported.
void syncFolder(const QString &folder)
{
    const int dir = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

// Codes without their own text fall back to strerror in the local encoding.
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

QString replaceableTarget(const QString &path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    const QByteArray name = encoded(target);
    const auto refuse = [&](const QString &why) {
        return FileError(QStringLiteral("Impossibile scrivere il file %1: %2.").arg(native(target), why));
    };
    struct stat st;
    // A missing target also passes, since lstat fails; only a non-regular file or a link goes
    // further.
    if (::lstat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return target; // nothing there (a missing folder is the creation's to say), or a file
    if (!S_ISLNK(st.st_mode))
        throw refuse(QStringLiteral("al suo posto c'è %1, che non viene sostituito").arg(kindOf(st.st_mode)));
    // A link another user put in a folder we write to could lead to any file of ours.
    struct stat folder;
    // A link owned by someone else is followed only when its owner also owns the folder holding
    // it.
    if (st.st_uid != ::geteuid()
        && (::stat(encoded(QFileInfo(target).absolutePath()).constData(), &folder) != 0 || st.st_uid != folder.st_uid))
        throw refuse(QStringLiteral("è un collegamento simbolico di un altro utente, che non viene seguito"));
    // realpath resolves every link in the chain and fails when the final file does not exist,
    // which gives the dangling-link message.
    char *real = ::realpath(name.constData(), nullptr);
    if (!real) {
        const int error = errno;
        if (error == ENOENT)
            throw refuse(QStringLiteral("è un collegamento a %1, che non esiste").arg(native(QFileInfo(target).symLinkTarget())));
        throw refuse(fileErrorText(error));
    }
    const QString resolved = QFile::decodeName(real);
    std::free(real);
    struct stat there;
    if (::stat(encoded(resolved).constData(), &there) == 0 && !S_ISREG(there.st_mode))
        throw refuse(QStringLiteral("al suo posto c'è %1 (il collegamento porta a %2), che non viene sostituito")
                         .arg(kindOf(there.st_mode), native(resolved)));
    // The resolved real path is returned, so the rename replaces the file the link leads to and
    // leaves the link itself in place.
    return resolved;
}

// The lock sits on the folder's own descriptor and is released when the destructor closes it.
FolderLock::FolderLock(const QString &folder)
{
    m_fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0)
        while (::flock(m_fd, LOCK_EX) < 0 && errno == EINTR) {
        }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// A missing file is not in use; any other failure to open counts as in use, as does a file someone
// holds an flock on.
bool fileInUse(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Blake2b-256 as 64 hex characters, the same form as fileDigest, so the two can be compared.
QByteArray digestOf(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Blake2b_256).toHex();
}

// Empty when the file cannot be opened or read.
QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Blake2b_256);
    if (!h.addData(&f))
        return QByteArray();
    return h.result().toHex();
}

// m_final starts as the absolute target until create resolves any link.
ReplacingFile::ReplacingFile(const QString &target, QObject *parent)
    : QIODevice(parent)
    , m_target(QFileInfo(target).absoluteFilePath())
    , m_final(m_target)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

// The message is built before discard clears state, and the throw means no code after a call to
// fail runs.
void ReplacingFile::fail(const QString &what, int error)
{
    const QString text = QStringLiteral("%1 %2: %3.").arg(what, native(m_target), fileErrorText(error));
    discard();
    throw FileError(text);
}

// Resets every member, so one object can be used for several writes; a previous unfinished
// temporary is discarded first. Files named in m_kept are spared by the cleanup.
void ReplacingFile::create()
{
    discard();
    m_committed = false;
    m_error = 0;
    m_removed.clear();
    m_digest.clear();
    m_hash.reset();
    m_final = replaceableTarget(m_target);
    const QFileInfo info(m_final);
    const QString folder = info.absolutePath();
    // Hidden, in the same folder, so that the rename never crosses a file system. Made under
    // the folder's lock, and locked before the lock goes, so that another writer's cleaning
    // never takes it for a leftover.
    const FolderLock lock(folder);
    m_removed = removeLeftovers(folder, info.fileName(), m_kept);
    QByteArray pattern = encoded(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral("-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC); // owner-only, as agency data must be
    if (fd < 0)
        fail(QStringLiteral("Impossibile creare il file"), errno);
    ::flock(fd, LOCK_EX);
    m_fd = fd;
    m_temporary = QFile::decodeName(pattern);
    m_buffer.clear();
    m_buffer.reserve(kBufferSize);
    if (m_digesting)
        m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Blake2b_256);
    // Unbuffered, so each QIODevice write reaches writeData at once and the member buffer does all
    // the batching.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// Hashes the bytes as they are handed on, loops over partial writes, retries on EINTR and records
// any other errno in m_error, which then makes every later write fail.
bool ReplacingFile::writeOut(const char *data, qint64 size)
{
    if (m_hash)
        m_hash->addData(QByteArrayView(data, size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        done += n;
    }
    return true;
}

qint64 ReplacingFile::writeData(const char *data, qint64 size)
{
    if (m_fd < 0 || m_error)
        return -1;
    // Example: with 60000 bytes buffered, a 10000-byte write flushes them and is then buffered; a
    // 70000-byte write flushes and goes out directly.
    if (m_buffer.size() + size > kBufferSize && !flushBuffer())
        return -1;
    if (size >= kBufferSize)
        return writeOut(data, size) ? size : -1;
    m_buffer.append(data, size);
    return size;
}

bool ReplacingFile::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    if (!writeOut(m_buffer.constData(), m_buffer.size()))
        return false;
    m_buffer.clear();
    return true;
}

// A short write that set no errno is reported as EIO.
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
    // The digest is taken only once the data is flushed and on disk, so it matches what the commit
    // renames into place.
    if (m_hash)
        m_digest = m_hash->result().toHex();
}

void ReplacingFile::commit()
{
    sync();
    // What stands there may have changed while the file was written.
    QString now;
    try {
        now = replaceableTarget(m_target);
    } catch (const FileError &) {
        discard();
        throw;
    }
    // A link repointed during the write would otherwise have the rename replace a different file
    // from the one create checked.
    if (now != m_final) {
        discard();
        throw FileError(QStringLiteral("Impossibile scrivere il file %1: il collegamento è cambiato mentre il file "
                                       "veniva scritto.").arg(native(m_target)));
    }
    // The temporary sits in the target's folder, so the rename stays on one file system and
    // replaces the target in one step.
    if (::rename(encoded(m_temporary).constData(), encoded(m_final).constData()) != 0)
        fail(QStringLiteral("Impossibile sostituire il file"), errno);
    m_temporary.clear();
    m_committed = true;
    // The rename itself is durable once the folder is. The file's lock goes with its
    // descriptor, once it stands under its name.
    syncFolder(QFileInfo(m_final).absolutePath());
    ::close(m_fd);
    m_fd = -1;
    QIODevice::close();
}

// Each part checks its own state, so repeated calls and calls after commit, which has cleared
// m_temporary, unlink nothing.
void ReplacingFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        if (!m_keepTemporary)
            ::unlink(encoded(m_temporary).constData());
        m_temporary.clear();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

} // namespace platform
