#pragma once

#include <QFileDevice>
#include <QString>

namespace platform {

// The files that hold the agency's data and settings belong to their owner alone,
// whatever the umask of the process that writes them.
namespace Files {

// Owner read and write (0600).
QFileDevice::Permissions ownerOnly();
// The archives: the owner's alone, or also the owner's group's when the installation
// asks for it (setting Archives/ShareWithGroup) on a desk PC that several accounts use.
QFileDevice::Permissions archivePermissions();
// The folders that hold such files: owner only (0700), or with the group for archives.
QFileDevice::Permissions folderPermissions(bool archives = false);

// Creates a file that does not exist yet with exactly these permissions. False, with the
// reason in `error`, when it exists or cannot be created.
bool createExclusive(const QString &path, QFileDevice::Permissions permissions, QString *error = nullptr);
// Sets exactly these permissions on an open file.
bool setPermissions(int fd, QFileDevice::Permissions permissions);

// Before a settings file is written: a missing one is created owner-only; an existing one
// loses whatever access its group and others had (the owner's own bits, read-only
// included, stay as they are, so a file the owner made read-only still refuses writes).
void restrictToOwner(const QString &path);

// Whether a file exists with its owner's write permission taken away: a settings file
// made read-only on purpose, which the suite does not write (not even as root).
bool isReadOnly(const QString &path);

// Flushes a file's data to the disk (and a folder's entries, for a rename in it).
bool syncToDisk(const QString &path);

} // namespace Files

// An exclusive lock between processes on `path` + ".lck", held for the object's life
// (flock: released by the system when the process dies, so a killed writer never blocks
// the next one).
class FileLock {
public:
    explicit FileLock(const QString &path, bool wait = true);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // False when the lock could not be taken (another holds it and `wait` was false, or
    // the lock file cannot be created).
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace platform
