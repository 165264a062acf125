#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

// Installation settings of the suite (moravista.ini): help folder, mail command, drive
// folders, regional overrides and the like. A value is read from the user's file (in the
// configuration folder) and, when it is not there, from the administrator's files
// (Paths::systemConfigDirs, /etc/xdg/moravista), which give every account of the desk
// its defaults. Writes go to the user's file only.
class Settings {
public:
    static QVariant value(const QString &key, const QVariant &fallback = QVariant());
    // The keys of a group that any layer sets.
    static QStringList keys(const QString &group);
    // Written at once, readable by the owner only; throws platform::Error when the file
    // cannot be written (read-only, disk full, damaged).
    static void setValue(const QString &key, const QVariant &value);
};

} // namespace platform
