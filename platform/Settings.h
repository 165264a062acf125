#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// Installation settings of the suite (moravista.ini in the configuration folder):
// help folder, mail command, drive folders, regional overrides and the like.
class Settings {
public:
    static QVariant value(const QString &key, const QVariant &fallback = QVariant());
    static void setValue(const QString &key, const QVariant &value);
};

} // namespace platform
