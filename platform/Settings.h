#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// Installation settings of the suite (moravista.ini in the configuration folder):
// help folder, mail command, drive folders, regional overrides and the like.
class Settings {
public:
    static QVariant value(const QString &key, const QVariant &fallback = QVariant());
    // Written at once, readable by the owner only; throws platform::Error when the file
    // cannot be written (read-only, disk full, damaged).
    static void setValue(const QString &key, const QVariant &value);
};

} // namespace platform
