#pragma once

#include "store/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace store {

class Connection;

// The folder's tables do not fit the archive, or the archive is not ready for them (a
// table or field missing, a field of another kind, a value that does not fit, a
// password, a target holding data): nothing was written. The message says every reason.
class ImportRefused : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// What one table brought: rows and the sums of its amount fields, as read from the file
// and as read back from the archive before the commit.
struct ImportedTable {
    QString file;          // the file read
    QString name;          // the archive's table
    qint64 headerRows = 0; // as the file's header says
    qint64 readRows = 0;
    qint64 writtenRows = 0;
    struct Sum {
        QString field;
        double read = 0;
        double written = 0;
    };
    QList<Sum> sums;
    QStringList skippedFields; // fields of the file the archive has no place for
};

struct ImportReport {
    QList<ImportedTable> tables;
    QStringList notes; // tables that may be absent and are, files left aside
};

struct ImportOptions {
    bool replace = false; // empty a target that holds data (refused otherwise)
    bool trial = false;   // read, write and check everything, then roll back
    // Called while a table is read: its file, records read, records its header counts.
    std::function<void(const QString &file, qint64 read, qint64 total)> progress;
};

// Brings the agency's Paradox tables found in `folder` (the live archive's or the
// historical one's) into the archive at `to`, created beforehand, in one transaction:
// field by field as the archive's layout says, identities and counters kept, blank fields
// as empty ones. Every table and field is checked before anything is written; the
// transaction is committed only when every table's rows and amount sums read back as
// they were read. Throws ImportRefused, ParadoxError for a file that cannot be read, or
// DatabaseError.
ImportReport importParadoxFolder(const QString &folder, Connection &to, const ImportOptions &options);

} // namespace store
