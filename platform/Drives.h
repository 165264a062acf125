#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <stdexcept>

namespace platform {

// A drive that cannot be used now: no medium in the removable drive, its folder gone, or
// a letter the desk does not have.
class DriveNotReady : public std::runtime_error {
public:
    DriveNotReady(QChar letter, const QString &message)
        : std::runtime_error(message.toStdString()), m_letter(letter), m_message(message) {}
    QChar letter() const { return m_letter; }
    QString message() const { return m_message; }

private:
    QChar m_letter;
    QString m_message;
};

// The drive letters of the desk, each standing for a folder of this machine. The
// settings map them ([Drives] A=..., C=..., any other letter the same way); A: and C:
// always exist. Without a setting C: is the home folder and A: is the removable medium
// the desktop has mounted (the first folder under /media/<user> or /run/media/<user>),
// with no folder while none is mounted. A drive whose folder is absent is not ready.
//
// Paths in drive form ("C:\Documenti\Coge") are what the windows show; hostPath() turns
// them into the folders they stand for.
class Drives {
public:
    // The letters, in order ('A', 'C', then the others the settings add), upper case.
    static QList<QChar> letters();
    static bool exists(QChar letter);
    // The folder of a drive; empty when it has none (A: without a medium).
    static QString folder(QChar letter);
    static bool isReady(QChar letter);
    // Throws DriveNotReady when the drive is not ready or does not exist.
    static void checkReady(QChar letter);

    // "C:\" for 'C'.
    static QString root(QChar letter);
    // The letter of a path in drive form ("c:\x" gives 'C'), or a null QChar.
    static QChar letterOf(const QString &drivePath);
    // The folder a path in drive form stands for. ".." never climbs above the drive's
    // root; a path that is not in drive form is returned cleaned but otherwise as given.
    // Throws DriveNotReady for a drive that is not ready.
    static QString hostPath(const QString &drivePath);
    // The drive form of a folder of a drive ("C:\Documenti"); empty when no drive holds it.
    static QString drivePath(QChar letter, const QString &hostFolder);
    // A message that names folders of this machine, as the user knows them: each folder of
    // a drive becomes what the user chose, the folder itself in brackets after it
    // ("C:\Documenti\Coge [/home/anna/Documenti/Coge]").
    static QString shownAsChosen(const QString &message);
};

} // namespace platform
