#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

#include <stdexcept>

namespace platform {

// A failure of the file system, with a message the user reads.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Where a file written whole goes: the path itself when nothing or a regular file stands
// there, or the file that a symbolic link of the user's (or of the folder's owner) leads to,
// which is then replaced while the link stays. Anything else is refused with a FileError
// naming it (a folder, a device, a FIFO, a socket, a link of another user or one that leads
// nowhere): a file of ours never takes its place.
QString replaceableTarget(const QString &path);

// An exclusive lock on a folder, held for the object's life, between the processes that
// make, remove and put in place temporary files in it (flock on the folder itself: the
// system lets it go when a process dies). Nothing when the folder cannot be opened.
class FolderLock {
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

// Whether a live process holds the temporary file of a ReplacingFile (its writer keeps it
// locked until the file is in place); true also when it cannot be looked at.
bool fileInUse(const QString &path);

// The digest that tells a file's contents apart (BLAKE2b-256, in hex).
QByteArray digestOf(const QByteArray &data);
// The same of a file's contents; empty when the file cannot be read.
QByteArray fileDigest(const QString &path);

// A file that is replaced whole or not at all. The text goes to a temporary file beside the
// file it replaces (".<name>-XXXXXX", readable by its owner only, locked while written);
// commit() makes it durable and renames it over the file in one step. Until then the file
// keeps what it held, and a file that is never committed (an error, a refusal) leaves no
// trace. What a killed writer leaves behind is removed by the next create() in that folder.
class ReplacingFile : public QIODevice {
    Q_OBJECT
public:
    explicit ReplacingFile(const QString &target, QObject *parent = nullptr);
    ~ReplacingFile() override;

    QString target() const { return m_target; }
    // Where commit() puts the file: the target, or the file its link leads to.
    QString finalPath() const { return m_final; }
    QString temporaryPath() const { return m_temporary; }

    // Temporary files of the folder that stay although nobody writes them (files of runs
    // that wait to be put in place). Before create().
    void setKept(const QStringList &names) { m_kept = names; }
    // Computes the digest of what is written (digestOf of the whole text). Before create().
    void setDigesting(bool on) { m_digesting = on; }

    // Looks at what stands at the target (see replaceableTarget), removes the leftovers of
    // earlier writers of the same file in its folder (files of the temporary pattern, owned
    // by the user, that no live process holds) and creates the temporary file; throws
    // FileError when the target is refused or the folder cannot take it.
    void create();
    // The names of the leftovers create() removed.
    QStringList removedLeftovers() const { return m_removed; }
    // Writes everything; throws FileError (disk full, medium removed...).
    void writeAll(const char *data, qint64 size);
    void writeAll(const QByteArray &data) { writeAll(data.constData(), data.size()); }
    // Writes the buffer out and waits until the disk holds it; throws FileError.
    void sync();
    // The digest of the text written, once synced.
    QByteArray digest() const { return m_digest; }
    // Syncs, looks again at what stands at the target and puts the file in its place;
    // throws FileError.
    void commit();
    // From now on the temporary file is never removed by this object, whatever happens: a
    // record elsewhere names it and decides its fate.
    void keepTemporary() { m_keepTemporary = true; }
    // Drops the temporary file (unless kept); the target stays as it was.
    void discard();
    bool committed() const { return m_committed; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool flushBuffer();
    bool writeOut(const char *data, qint64 size);
    [[noreturn]] void fail(const QString &what, int error);

    QString m_target;
    QString m_final;
    QString m_temporary;
    QStringList m_kept;
    QStringList m_removed;
    int m_fd = -1;
    QByteArray m_buffer;
    int m_error = 0;    // first write error (errno), reported at the next check
    bool m_committed = false;
    bool m_keepTemporary = false;
    bool m_digesting = false;
    std::unique_ptr<QCryptographicHash> m_hash;
    QByteArray m_digest;
};

// The user's words for an error number of the file system.
QString fileErrorText(int error);

} // namespace platform
