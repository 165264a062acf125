#pragma once

#include "store/Types.h"

#include <QList>

#include <functional>
#include <QString>

namespace store {

class Connection;

// One table of the agency archives, as both backends create it.
struct TableSchema {
    QString name;            // base name; programs open it as "<name>.db" and the like
    QList<FieldDef> fields;
    QList<IndexDef> indexes; // the primary index has the Primary option and no name
    bool historical = false; // also part of the historical archive
};

// The layout of the agency archives. The version goes up with every change of layout.
// 2: EsitiInSospeso, the historical-archive marks a reversal could not make at once.
// 3: TransitiInCorso, the definitive transit runs whose file is not in place yet.
constexpr int kSchemaVersion = 3;
const QList<TableSchema> &agencySchema();
const TableSchema *findTableSchema(const QString &name); // by base name, any case

// Display format of a field of the schema ("#,##0.00" for euro, "#,###" for lire); the
// engine's session gets these at start (store/agency/Process.h).
QString schemaDisplayFormat(const QString &table, const QString &field);

inline const char *kEuroFormat = "#,##0.00";
inline const char *kLireFormat = "#,###";

// Creates every table of the live archive (historical = false) or of the historical one
// (the five registration tables, without IdxRilevo), and records the layout version.
// Runs in the caller's transaction when there is one.
void createSchema(Connection &c, bool historical);
// The table where an archive records its layout version and kind.
QString schemaInfoTable();
// The archive is a historical one (as it records; false when it records nothing).
bool isHistoricalArchive(Connection &c);
// The layout version an archive records, 0 when it records none.
int schemaVersion(Connection &c);
// Brings a live archive of an older layout up to this one (the tables it lacks), in the
// caller's transaction when there is one; a historical archive or a current one is left
// as it is.
void upgradeSchema(Connection &c);

// Creates an archive at `url` and stores `alias` for it in the engine configuration, all
// or nothing: the archive is built complete (its tables, then what `fill` writes, in one
// transaction) where no program looks for it, put in its place, and only then is the
// alias stored. Refuses a location where something is already. A build that fails, or
// an alias that cannot be stored, leaves nothing behind. Returns the new archive's
// connection.
Connection &createArchive(const QString &alias, const QString &url, bool historical,
                          const std::function<void(Connection &)> &fill = {});
// The alias an archive still waits for: one whose creation was stopped after it was put
// in place and before the alias was stored. Empty when none.
QString pendingAlias(Connection &c);
// Clears the mark, in the caller's transaction when there is one.
void clearPendingAlias(Connection &c);
// Stores the alias such an archive waits for and clears the mark.
Connection &completeRegistration(const QString &alias, const QString &url);
// An archive reached by its alias that still waits for that alias (its creation was
// stopped after the alias was stored): the mark is cleared. True when it did so.
bool finishPendingCreation(Connection &c);

// The kind of archive a location holds: the live one (agency header, ledger, code
// tables), the historical one (the registration tables only), or none (no table of the
// agency). An archive that records no kind is known by its tables.
enum class ArchiveKind { None, Live, Historical };
ArchiveKind archiveKind(Connection &c);
QString archiveKindName(ArchiveKind kind); // "corrente", "storico", "vuoto"

// Refuses (DatabaseError naming the archive) to write into an archive whose layout is
// newer than this program's: what it holds beyond the layout this program knows would
// be written wrong or lost.
void checkWritable(Connection &c);
// Refuses an agency header that is not one row (which row would hold the desks'
// counters?); with `noneAllowed` an empty header passes, as a viewer can show an archive
// without one.
void checkAgencyHeader(Connection &c, bool noneAllowed = false);

} // namespace store
