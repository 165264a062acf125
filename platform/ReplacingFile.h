#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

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

// A file that is replaced whole or not at all. The text goes to a temporary file in the
// target's folder (readable by its owner only); commit() makes it durable and renames it
// over the target in one step. Until then the target keeps what it held, and a file that
// is never committed (an error, a refusal, the program killed half-way) leaves no trace
// beside a stray temporary file at worst.
class ReplacingFile : public QIODevice {
    Q_OBJECT
public:
    explicit ReplacingFile(const QString &target, QObject *parent = nullptr);
    ~ReplacingFile() override;

    QString target() const { return m_target; }

    // Creates the temporary file; throws FileError when the folder cannot take it.
    void create();
    // Writes everything; throws FileError (disk full, medium removed...).
    void writeAll(const char *data, qint64 size);
    void writeAll(const QByteArray &data) { writeAll(data.constData(), data.size()); }
    // Writes the buffer out and waits until the disk holds it; throws FileError.
    void sync();
    // Syncs, then puts the file in the target's place; throws FileError.
    void commit();
    // Drops the temporary file; the target stays as it was.
    void discard();
    bool committed() const { return m_committed; }
    void setKept(const QStringList &names) { m_kept = names; }
    QStringList removedLeftovers() const { return {}; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool flushBuffer();
    [[noreturn]] void fail(const QString &what, int error);

    QString m_target;
    QString m_temporary;
    int m_fd = -1;
    QByteArray m_buffer;
    int m_error = 0;    // first write error (errno), reported at the next check
    bool m_committed = false;
    QStringList m_kept;
};

// STUB
QByteArray digestOf(const QByteArray &data);

// The user's words for an error number of the file system.
QString fileErrorText(int error);

} // namespace platform
