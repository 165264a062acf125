/*
 * Reads a setting from a stack of INI files and writes it to the user's file only. value() walks
 * layers() in order and returns the first file that holds the key, so the user's file shadows the
 * administrator's. keys() merges a group's child keys across every layer without duplicates, in
 * the order first seen. setValue() finds where the user's file really lives, refuses a file that
 * is read-only or cannot be parsed, and turns each failure into an Error naming the key.
 */
#include "Settings.h"
#include "Error.h"
#include "Files.h"
#include "Paths.h"
#include "ReplacingFile.h"

#include <QDir>
#include <QSettings>

namespace platform {

namespace {

// The user's file first, then the administrator's, most important first.
QStringList layers()
{
    // The user's file comes first so that value() finds its keys before any administrator's; each
    // system folder adds its moravista.ini whether or not it exists, and a missing file simply
    // holds no keys.
    QStringList files{Paths::settingsFile()};
    for (const QString &dir : Paths::systemConfigDirs())
        files << QDir(dir).absoluteFilePath(QStringLiteral("moravista.ini"));
    return files;
}

} // namespace

QVariant Settings::value(const QString &key, const QVariant &fallback)
{
    for (const QString &file : layers()) {
        const QSettings s(file, QSettings::IniFormat);
        if (s.contains(key))
            return s.value(key);
    }
    return fallback;
}

QStringList Settings::keys(const QString &group)
{
    QStringList out;
    for (const QString &file : layers()) {
        QSettings s(file, QSettings::IniFormat);
        s.beginGroup(group);
        for (const QString &key : s.childKeys())
            if (!out.contains(key))
                out << key;
    }
    return out;
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    Paths::ensure(Paths::configDir());
    QString file;
    try {
        // The write goes to the file a link of the user's leads to, so the link stays; a refused
        // target becomes an Error naming the key.
        file = replaceableTarget(Paths::settingsFile());
    } catch (const FileError &e) {
        throw Error(QStringLiteral("L'impostazione %1 non è stata salvata. %2").arg(key, e.message()));
    }
    if (Files::isReadOnly(file))
        throw Error(QStringLiteral("Le impostazioni %1 sono in sola lettura: l'impostazione %2 non è stata salvata")
                        .arg(file, key));
    Files::restrictToOwner(file);
    QSettings s(file, QSettings::IniFormat);
    // Checked before any value is set, so a damaged file is reported and left as it was rather
    // than written over.
    if (s.status() == QSettings::FormatError)
        throw Error(QStringLiteral("Le impostazioni %1 sono danneggiate: l'impostazione %2 non è stata salvata")
                        .arg(file, key));
    s.setValue(key, value);
    // The status after sync() is the only sign that the write failed.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Error(QStringLiteral("Impossibile salvare l'impostazione %1 in %2 (file in sola lettura o disco pieno)")
                        .arg(key, file));
}

} // namespace platform
