#include "Settings.h"
#include "Error.h"
#include "Files.h"
#include "Paths.h"
#include "ReplacingFile.h"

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
    QString file;
    try {
        file = replaceableTarget(Paths::settingsFile());
    } catch (const FileError &e) {
        throw Error(QStringLiteral("L'impostazione %1 non è stata salvata. %2").arg(key, e.message()));
    }
    if (Files::isReadOnly(file))
        throw Error(QStringLiteral("Le impostazioni %1 sono in sola lettura: l'impostazione %2 non è stata salvata")
                        .arg(file, key));
    Files::restrictToOwner(file);
    QSettings s(file, QSettings::IniFormat);
    if (s.status() == QSettings::FormatError)
        throw Error(QStringLiteral("Le impostazioni %1 sono danneggiate: l'impostazione %2 non è stata salvata")
                        .arg(file, key));
    s.setValue(key, value);
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Error(QStringLiteral("Impossibile salvare l'impostazione %1 in %2 (file in sola lettura o disco pieno)")
                        .arg(key, file));
}

} // namespace platform
