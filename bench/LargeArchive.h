#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace bench {

// Writes an archive of `registrations` registrations with their detail rows (column
// lines, drawer and bank rows, cheques, titles, ledger lines) at `path`, replacing any
// file there. The layout is the engine's own; the rows go in through SQLite's C API in
// one transaction, so a million registrations take seconds.
struct ArchiveSize {
    long long registrations = 0;
    long long detailRows = 0;
};
ArchiveSize generateLargeArchive(const QString &path, int registrations);

// The archive at `path` with `registrations` registrations: the one already there when its
// stamp file (`path`.rows) says it has that many, unless `regenerate`; otherwise a new
// one. Says on standard output which.
void prepareLargeArchive(const QString &path, int registrations, bool regenerate);

// The options of the benchmarks: --registrations N, --repeat N, --archive FILE,
// --regenerate, and a benchmark's own counts (such as --moves N) with their defaults.
// Options of the other benchmarks are let pass.
struct Options {
    int registrations = 1000000;
    int repeat = 5;
    QString archive;
    bool regenerate = false;
    QHash<QString, int> counts;
};
Options parseOptions(const QStringList &args, int repeat, const QHash<QString, int> &counts);

} // namespace bench
