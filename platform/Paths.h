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

    // The administrator's configuration folders, most important first: "moravista" in
    // each folder of XDG_CONFIG_DIRS (/etc/xdg/moravista unless set). Their engine.ini and
    // moravista.ini give the defaults of every account; the user's own files win.
    static QStringList systemConfigDirs();
    // The user's data folder: MORAVISTA_HOME, or ~/.local/share/moravista.
    static QString userDataDir();
    // The administrator's state folder of the suite (/var/lib/moravista), which the
    // programs read and the package does not own.
    static QString sharedStateDir();
    // The suite's installed data (help pages), found from the running program: installed,
    // ${datadir}/moravista reached from ${libexecdir}/moravista or from ${bindir}; in the
    // build folder, share/moravista beside bin/. No path of the build machine is kept,
    // so a moved installation finds its data as well.
    static QString dataDir();

    // Creates the folder when missing and returns it. The folders it creates are the
    // owner's alone (those of the archives may be shared with the group, see Files);
    // folders that exist are left as they are.
    static QString ensure(const QString &dir);
    static QString ensureArchiveDir(const QString &dir);
};

} // namespace platform
