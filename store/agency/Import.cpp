/*
 * Imports an agency's folder of Paradox .db tables into an archive that already has the agency's
 * tables. importParadoxFolder first checks every table of agencySchema() against the folder: it
 * finds the file, opens it and matches its fields into a Plan, and it gathers every problem so
 * that it can refuse before anything is written. Under a Transaction it then checks that the
 * archive can be written, refuses an archive that holds data unless replace is set, and empties
 * the agency tables the archive has. importTable then sends each file's records through a
 * RowConverter into the dialect's row writer. Row counts and the sums of the Float fields are
 * checked against the archive afterwards, and a trial run never commits.
 */
#include "store/agency/Import.h"
#include "store/agency/Fields.h"
#include "store/agency/Copy.h"
#include "store/agency/Paradox.h"
#include "store/agency/Schema.h"
#include "store/Connection.h"
#include "store/Database.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QTime>

#include <climits>
#include <cmath>
#include <memory>

namespace store {

using namespace agency;

namespace {

using P = ParadoxTable;

// Day 1 of Paradox dates is 1 January of year 1 (proleptic Gregorian).
constexpr qint64 kParadoxDayZero = 1721425; // its Julian day number less one
const QDate kLastDate(9999, 12, 31);        // the archives keep four-digit years
// Milliseconds in a day (86,400,000); a Paradox time must lie in [0, kDayMs).
constexpr qint32 kDayMs = 24 * 60 * 60 * 1000;

// Tables the agency's other programs keep and these do not read: imported when the
// folder has them.
bool mayBeAbsent(const QString &table)
{
    // DsColonne is the only such table; when it is missing it becomes a note instead of a problem.
    return table == kDsColonne;
}

// The archive's own tables, never in a folder of Paradox tables.
bool archiveOnly(const QString &table)
{
    // These tables are skipped when the folder is checked, so their .db files, if any, end up as
    // ignored notes.
    return table == kEsitiInSospeso || table == kTransitiInCorso;
}

// Codes whose kind the agency's other programs chose: any whole number, or a text of
// digits.
bool openKind(const QString &table, const QString &field)
{
    return (table == kZone && field == kCodiceZona) || (table == kProduttori && field == kCodice);
}

// The Paradox kinds a file field may have to fill field f; matchFields reports any other kind as a
// problem. A FieldKind not handled by the switch gives an empty list, which no source kind can
// match.
QList<int> acceptedKinds(const QString &table, const FieldDef &f)
{
    if (openKind(table, f.name))
        return {P::Alpha, P::Short, P::LongInteger, P::AutoIncrement, P::Number};
    switch (f.kind) {
    case FieldKind::String: return {P::Alpha};
    case FieldKind::Integer:
        // Whether the engine numbers the ledger lines is the agency's choice.
        if (table == kCoge && f.name == kRiga)
            return {P::LongInteger, P::AutoIncrement};
        return {P::LongInteger};
    case FieldKind::Float: return {P::Number};
    case FieldKind::Date: return {P::Date};
    case FieldKind::Time: return {P::Time};
    case FieldKind::DateTime: return {P::Timestamp};
    case FieldKind::Boolean: return {P::Logical};
    case FieldKind::AutoInc: return {P::AutoIncrement};
    }
    return {};
}

// Used only for error text: for example, two accepted kinds become "A o B". The archive field's
// size is passed for every kind.
QString kindNames(const QList<int> &kinds, int size)
{
    QStringList names;
    for (int k : kinds)
        names << P::kindName(k, size);
    return names.join(QStringLiteral(" o "));
}

// One field of the archive's table and where the file keeps it.
struct Column {
    // The archive's field, which the value is converted to.
    FieldDef target;
    // Index in the file's field list, -1 until matchFields sets it.
    int source = -1;
    int sourceKind = 0;
    // Set for every Float field; the values are added into sum so they can be compared with the
    // archive's own sum after the write.
    bool amount = false;
    double sum = 0;
    // Dates repeat from row to row: the last one converted is kept.
    qint32 lastDay = INT_MIN;
    QVariant lastDate;
};

// A table of the folder, checked and ready to be read.
struct Plan {
    // The archive schema of the table, from agencySchema().
    const TableSchema *schema = nullptr;
    QString target; // the archive's table as stored
    // The open .db file, owned by the plan and read record by record by importTable.
    std::unique_ptr<ParadoxTable> file;
    QList<Column> columns;
    // File fields that no archive field uses, each as "name (kind)", for the report.
    QStringList skipped;
};

// The .db files of the folder by the lower-case base name.
QHash<QString, QStringList> paradoxFiles(const QString &folder)
{
    // Keys are lower-cased so that a schema name finds its file whatever the case. Files whose
    // names differ only in case collect under one key, and importParadoxFolder refuses them as
    // duplicates.
    QHash<QString, QStringList> out;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    for (const QFileInfo &f : entries)
        if (f.suffix().compare(QStringLiteral("db"), Qt::CaseInsensitive) == 0)
            out[f.completeBaseName().toLower()] << f.absoluteFilePath();
    return out;
}

// Turns the file's current record into the archive's values, in the order of plan.columns, which
// is also the order of the names given to the row writer. It updates per-column state (sums, last
// date) in the plan, so it must be used for one table only.
class RowConverter {
public:
    RowConverter(Plan &plan, const Dialect &dialect) : m_plan(plan), m_dialect(dialect) {}

    // The current record of the file as the archive stores it.
    void convert(QVariantList &row)
    {
        // The same list is reused for every record.
        row.clear();
        ParadoxTable &t = *m_plan.file;
        for (Column &c : m_plan.columns)
            row << value(t, c);
    }

private:
    // Names the file, the record number and the archive field. The exception leaves
    // importParadoxFolder before the commit.
    [[noreturn]] void refuse(const Column &c, const QString &why) const
    {
        throw ImportRefused(QStringLiteral("La tabella %1, record %2: il campo %3 %4; nulla è stato importato")
                                .arg(m_plan.file->path())
                                .arg(m_plan.file->recordNumber())
                                .arg(c.target.name, why));
    }

    // Text is trimmed and parsed, so " 12 " gives 12 while "12a" is refused. A Number of 3.0 gives
    // 3, while 3.5 or anything past the qint32 range is refused. The integer kinds are read
    // directly.
    qint32 wholeNumber(ParadoxTable &t, const Column &c) const
    {
        if (c.sourceKind == P::Alpha) {
            bool ok = false;
            const int v = t.text(c.source).trimmed().toInt(&ok);
            if (!ok)
                refuse(c, QStringLiteral("vale \"%1\", che non è un numero intero").arg(t.text(c.source)));
            return v;
        }
        if (c.sourceKind == P::Number) {
            const double d = t.number(c.source);
            if (d != std::floor(d) || d < INT_MIN || d > INT_MAX)
                refuse(c, QStringLiteral("vale %1, che non è un numero intero").arg(d));
            return qint32(d);
        }
        return t.integer(c.source);
    }

    QVariant value(ParadoxTable &t, Column &c)
    {
        // A blank value becomes NULL, except for a counter, which must have a value.
        if (t.isBlank(c.source)) {
            if (c.target.kind == FieldKind::AutoInc)
                refuse(c, QStringLiteral("(contatore della riga) è vuoto"));
            return QVariant();
        }
        switch (c.target.kind) {
        case FieldKind::String: {
            const QString s = t.text(c.source);
            // The length is counted in UTF-16 units against the archive's declared size.
            if (s.size() > c.target.size)
                refuse(c, QStringLiteral("vale \"%1\", più lungo dei %2 caratteri che l'archivio tiene")
                              .arg(s)
                              .arg(c.target.size));
            return s;
        }
        case FieldKind::Integer:
        case FieldKind::AutoInc: return wholeNumber(t, c);
        case FieldKind::Float: {
            const double d = t.number(c.source);
            if (c.amount)
                c.sum += d;
            return d;
        }
        case FieldKind::Date: {
            // A day of 1 gives Julian day 1721426, the first date; 0 or a negative day gives an
            // invalid QDate and is refused. A run of records with the same day reuses the
            // converted value.
            const qint32 day = t.integer(c.source);
            if (day != c.lastDay) {
                const QDate d = day >= 1 ? QDate::fromJulianDay(kParadoxDayZero + day) : QDate();
                if (!d.isValid() || d > kLastDate)
                    refuse(c, QStringLiteral("ha il giorno %1, fuori dalle date che l'archivio tiene (dall'1/1/1 al "
                                             "31/12/9999)")
                                  .arg(day));
                c.lastDay = day;
                c.lastDate = m_dialect.toDb(FieldKind::Date, d);
            }
            return c.lastDate;
        }
        case FieldKind::Time: {
            const qint32 ms = t.integer(c.source);
            if (ms < 0 || ms >= kDayMs)
                refuse(c, QStringLiteral("ha %1 millisecondi, fuori da un giorno").arg(ms));
            return m_dialect.toDb(FieldKind::Time, QTime::fromMSecsSinceStartOfDay(ms));
        }
        case FieldKind::Boolean: return m_dialect.toDb(FieldKind::Boolean, t.logical(c.source));
        // Timestamp passes matchFields for a DateTime field, but such a column is refused at its
        // first non-blank value.
        case FieldKind::DateTime: break;
        }
        // refuse never returns, so this function needs no return here.
        refuse(c, QStringLiteral("è di un tipo che l'importazione non conosce"));
    }

    Plan &m_plan;
    const Dialect &m_dialect;
};

// Matches the file's fields with the archive's; every mismatch goes to `problems`.
void matchFields(Plan &plan, QStringList &problems)
{
    const TableSchema &s = *plan.schema;
    const ParadoxTable &t = *plan.file;
    // Marks the file fields that some archive field found; a field found with the wrong kind is
    // still marked, so it is reported as a problem and not listed as skipped.
    QList<bool> used(t.fields().size(), false);
    for (const FieldDef &f : s.fields) {
        const int k = t.indexOf(f.name);
        if (k < 0) {
            problems << QStringLiteral("la tabella %1 non ha il campo %2").arg(t.path(), f.name);
            continue;
        }
        used[k] = true;
        const P::Field &source = t.fields().at(k);
        const QList<int> kinds = acceptedKinds(s.name, f);
        if (!kinds.contains(source.kind)) {
            problems << QStringLiteral("il campo %1 della tabella %2 è di tipo %3 invece di %4")
                            .arg(source.name, t.path(), P::kindName(source.kind, source.size),
                                 kindNames(kinds, f.size));
            continue;
        }
        Column c;
        c.target = f;
        c.source = k;
        c.sourceKind = source.kind;
        // Every Float field counts as an amount whose sum is checked.
        c.amount = f.kind == FieldKind::Float;
        plan.columns << c;
    }
    for (int k = 0; k < used.size(); ++k)
        if (!used.at(k))
            plan.skipped << QStringLiteral("%1 (%2)").arg(t.fields().at(k).name,
                                                          P::kindName(t.fields().at(k).kind, t.fields().at(k).size));
}

// Streams every record of the plan's file into the archive table, then checks that the records
// counted in the header, read, written and stored agree. It also checks the sum of each amount
// column against the archive's own sum, throwing DatabaseError on any mismatch.
void importTable(Plan &plan, Connection &to, ImportedTable &report, const ImportOptions &options)
{
    ParadoxTable &t = *plan.file;
    QStringList names;
    for (const Column &c : plan.columns)
        names << c.target.name;
    const auto writer = to.dialect().rowWriter(to, plan.target, names);
    RowConverter converter(plan, to.dialect());
    QVariantList row;
    row.reserve(plan.columns.size());
    const QString fileName = QFileInfo(t.path()).fileName();
    report.headerRows = t.recordCount();
    while (t.next()) {
        converter.convert(row);
        // A database error is wrapped with the file and record number; ImportRefused passes
        // through unchanged.
        try {
            writer->add(row);
        } catch (const ImportRefused &) {
            throw;
        } catch (const DatabaseError &e) {
            throw DatabaseError(QStringLiteral("La tabella %1, record %2, non entra nell'archivio: %3; nulla è stato "
                                               "importato")
                                    .arg(t.path())
                                    .arg(t.recordNumber())
                                    .arg(e.message()));
        }
        ++report.writtenRows;
        // Progress is reported at every 4096th record (4096, 8192, …) and once more at the end.
        if (options.progress && (t.recordNumber() & 0xfff) == 0)
            options.progress(fileName, t.recordNumber(), t.recordCount());
    }
    writer->finish();
    // The number of records the loop went through.
    report.readRows = t.recordNumber();
    if (options.progress)
        options.progress(fileName, report.readRows, t.recordCount());

    const qint64 stored = tableRows(to, plan.target);
    // For example, with a header of 100 records and 98 read, or 100 read and 99 stored, the import
    // is refused.
    if (report.readRows != report.headerRows || stored != report.readRows || report.writtenRows != report.readRows)
        throw DatabaseError(QStringLiteral("Importazione della tabella %1 non riuscita: %2 record nel file, %3 "
                                           "nell'archivio; nulla è stato importato")
                                .arg(t.path())
                                .arg(report.readRows)
                                .arg(stored));
    report.writtenRows = stored;
    for (const Column &c : plan.columns) {
        if (!c.amount)
            continue;
        ImportedTable::Sum s{c.target.name, c.sum, fieldSum(to, plan.target, c.target.name)};
        // Amounts are 8-byte floats on both sides: the same values give the same sum up to
        // the order of the additions.
        if (std::fabs(s.read - s.written) > 1e-6 * std::max(1.0, std::fabs(s.read)))
            throw DatabaseError(QStringLiteral("Importazione della tabella %1 non riuscita: la somma di %2 è %3 nel "
                                               "file e %4 nell'archivio; nulla è stato importato")
                                    .arg(t.path(), c.target.name)
                                    .arg(s.read, 0, 'f', 2)
                                    .arg(s.written, 0, 'f', 2));
        report.sums << s;
    }
}

} // namespace

// Returns the report only when every table has been read and checked. With options.trial the
// writes are never committed, though the report is still returned.
ImportReport importParadoxFolder(const QString &folder, Connection &to, const ImportOptions &options)
{
    const QFileInfo dir(folder);
    if (!dir.isDir())
        throw ImportRefused(QStringLiteral("La cartella %1 non esiste").arg(folder));
    if (!dir.isReadable() || !dir.isExecutable())
        throw ImportRefused(QStringLiteral("La cartella %1 non si può leggere").arg(folder));
    const ArchiveKind kind = archiveKind(to);
    if (kind == ArchiveKind::None)
        throw ImportRefused(QStringLiteral("L'archivio %1 non ha le tabelle dell'agenzia: crearlo prima con lombrivo init")
                                .arg(to.archiveLabel()));
    // A historical archive takes only the tables the schema marks as historical.
    const bool historical = kind == ArchiveKind::Historical;

    // Every table and field is checked before anything is written, and every problem told.
    ImportReport report;
    // Matched entries are taken out, so whatever remains after the loop is reported as ignored.
    QHash<QString, QStringList> files = paradoxFiles(folder);
    QStringList problems;
    std::vector<Plan> plans;
    for (const TableSchema &s : agencySchema()) {
        if (archiveOnly(s.name) || (historical && !s.historical))
            continue;
        const QStringList found = files.take(s.name.toLower());
        if (found.isEmpty()) {
            if (mayBeAbsent(s.name))
                report.notes << QStringLiteral("%1.db non c'è: la tabella resta vuota").arg(s.name);
            else
                problems << QStringLiteral("nella cartella manca la tabella %1.db").arg(s.name);
            continue;
        }
        if (found.size() > 1) {
            problems << QStringLiteral("la tabella %1 è in più file: %2").arg(s.name, found.join(QStringLiteral(", ")));
            continue;
        }
        // An archive missing an agency table stops the import at once instead of being collected
        // with the other problems.
        const auto target = to.findTable(s.name);
        if (!target)
            throw DatabaseError(QStringLiteral("L'archivio %1 non ha la tabella %2").arg(to.archiveLabel(), s.name));
        Plan plan;
        plan.schema = &s;
        plan.target = *target;
        try {
            plan.file = std::make_unique<ParadoxTable>(found.first());
        } catch (const ParadoxError &e) {
            // Only a protected file is collected as a problem; any other Paradox error stops the
            // import.
            if (e.reason() != ParadoxError::Reason::Protected)
                throw;
            problems << e.message();
            continue;
        }
        matchFields(plan, problems);
        // One row holds the desks' counters and working dates: the programs refuse another count.
        if (s.name == kIntestazioneAgenzia && plan.file->recordCount() != 1)
            problems << QStringLiteral("la tabella %1 ha %2 righe: ne serve una, con i contatori e le date delle casse")
                            .arg(plan.file->path())
                            .arg(plan.file->recordCount());
        plans.push_back(std::move(plan));
    }
    // A known table left over in a historical archive gets a note of its own, different from that
    // of an unknown file.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        for (const QString &path : it.value())
            report.notes << (historical && findTableSchema(it.key())
                                 ? QStringLiteral("%1: l'archivio storico non ha questa tabella, ignorata")
                                 : QStringLiteral("%1: non è una tabella dell'archivio, ignorata"))
                                .arg(QFileInfo(path).fileName());
    // Sorted so that the notes do not follow the hash's order.
    report.notes.sort();
    if (!problems.isEmpty())
        throw ImportRefused(QStringLiteral("Importazione rifiutata, nulla è stato importato:\n  ")
                            + problems.join(QStringLiteral("\n  ")));

    Transaction writing(to);
    // An archive of a newer layout would keep what this program does not know of.
    try {
        checkWritable(to);
    } catch (const ImportRefused &) {
        throw;
    } catch (const DatabaseError &e) {
        throw ImportRefused(e.message());
    }
    // Checked under the archive's write lock: a desk or another import may have written.
    QStringList present;
    // This list takes every schema table the archive has, the archive's own tables among them, so
    // those are checked and emptied as well.
    for (const TableSchema &s : agencySchema())
        if (const auto t = to.findTable(s.name))
            present << *t;
    for (const QString &t : present) {
        if (!options.replace && tableRows(to, t) > 0)
            throw ImportRefused(QStringLiteral("L'archivio %1 contiene già dei dati (tabella %2): per sostituirli "
                                               "usare --sostituisci")
                                    .arg(to.archiveLabel(), t));
    }
    // Runs only after every table has passed the emptiness check, so a refusal deletes nothing.
    for (const QString &t : present)
        to.execute(QStringLiteral("DELETE FROM %1").arg(t));

    for (Plan &plan : plans) {
        ImportedTable table;
        table.file = plan.file->path();
        table.name = plan.schema->name;
        table.skippedFields = plan.skipped;
        importTable(plan, to, table, options);
        report.tables << table;
        // A rolled-back trial leaves the identities alone: a server's sequence would not go
        // back with it.
        if (!options.trial) {
            const TableInfo &info = to.tableInfo(plan.target);
            if (!info.identityHidden)
                for (const QString &sql : to.dialect().identityResetSql(plan.target, info.identity))
                    to.execute(sql);
        }
    }
    if (!options.trial)
        writing.commit();
    to.forgetCatalogue();
    return report;
}

} // namespace store
