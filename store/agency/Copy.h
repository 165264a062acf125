#pragma once

#include <QList>
#include <QString>

#include "store/Error.h"

namespace store {

class Connection;

// A copy refused before anything was written, with the reason: the same archive on both
// sides, archives of two kinds (live, historical), a target that holds data without
// `replace`, an archive of a newer layout.
class CopyRefused : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// What a copy moved, table by table: rows and the sums of the amount fields, as read on
// the source and on the target after the copy.
struct CopiedTable {
    QString name;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
    struct Sum {
        QString field;
        double source = 0;
        double target = 0;
    };
    QList<Sum> sums;
};

// Rows of a table and the sum of a field as an archive holds them: what a copy or an
// import compares before it commits.
qint64 tableRows(Connection &c, const QString &table);
double fieldSum(Connection &c, const QString &table, const QString &field);

// Copies every table of the agency's archive at `from` into the archive at `to` (either
// backend), in one transaction on the target: the rows with their identities, so the
// counters and the links between rows stay as they were. Creates the tables the target
// lacks. Refuses a target holding rows unless `replace`, which empties it first, and
// never puts an archive of one kind in place of one of the other kind. The copy is
// committed only when rows and sums read back the same on both sides.
QList<CopiedTable> copyArchive(Connection &from, Connection &to, bool replace);

} // namespace store
