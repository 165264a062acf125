#include "Settings.h"
#include "Paths.h"

#include <QSettings>

namespace platform {

QVariant Settings::value(const QString &key, const QVariant &fallback)
{
    QSettings s(Paths::settingsFile(), QSettings::IniFormat);
    return s.value(key, fallback);
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    Paths::ensure(Paths::configDir());
    QSettings s(Paths::settingsFile(), QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
}

} // namespace platform
