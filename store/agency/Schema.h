#pragma once

#include "store/Types.h"

#include <QList>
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
constexpr int kSchemaVersion = 1;
const QList<TableSchema> &agencySchema();
const TableSchema *findTableSchema(const QString &name); // by base name, any case

// Display format of a field of the schema ("#,##0.00" for euro, "#,###" for lire); the
// engine's session gets these at start (store/agency/Process.h).
QString schemaDisplayFormat(const QString &table, const QString &field);

inline const char *kEuroFormat = "#,##0.00";
inline const char *kLireFormat = "#,###";

// Creates every table of the live archive (historical = false) or of the historical one
// (the five registration tables, without IdxRilevo), and records the layout version.
void createSchema(Connection &c, bool historical);
// The table where an archive records its layout version and kind.
QString schemaInfoTable();
// The archive is a historical one (as it records; false when it records nothing).
bool isHistoricalArchive(Connection &c);
// The layout version an archive records, 0 when it records none.
int schemaVersion(Connection &c);

// Creates an archive at `url`, stores `alias` for it in the engine configuration and
// returns the connection. Refuses a location that already holds the archive's tables.
Connection &createArchive(const QString &alias, const QString &url, bool historical);

} // namespace store
