#pragma once

#include <QString>

namespace platform {

// Where the suite keeps its files. MORAVISTA_HOME moves everything (engine
// configuration, registry files, archives, runtime locks) under one folder;
// without it the usual per-user folders are used.
class Paths {
public:
    static QString home();          // MORAVISTA_HOME, or empty when unset
    static QString configDir();     // engine.ini, moravista.ini
    static QString registryDir();   // one INI file per registry root
    static QString archiveDir();    // default place of the SQLite archives
    static QString runtimeDir();    // presence locks
    static QString engineConfigFile();
    static QString settingsFile();

    // Creates the folder when missing and returns it. The folders it creates are the
    // owner's alone (those of the archives may be shared with the group, see Files);
    // folders that exist are left as they are.
    static QString ensure(const QString &dir);
    static QString ensureArchiveDir(const QString &dir);
};

} // namespace platform
