// lombrivo importa on a large agency: Paradox tables of a million registrations with their
// detail rows (written here with pxlib once and kept), imported into a new SQLite archive,
// against the same records read from the same files and inserted with SQLite's C API
// (prepared statements, one transaction) in the same run; and the heap the import holds
// while it streams the rows.
#include "BenchSupport.h"
#include "Timing.h"

#include "common/ParadoxWriter.h"
#include "store/Connection.h"
#include "store/Session.h"
#include "store/agency/Import.h"
#include "store/agency/Paradox.h"
#include "store/agency/Process.h"
#include "store/agency/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

using testsupport::ParadoxWriter;

namespace {

// Maps each schema field to a Paradox field in schema order, so column i of the written file is
// field i of the schema; Writer's name index relies on that order.
QList<ParadoxWriter::Field> paradoxFields(const store::TableSchema &s)
{
    QList<ParadoxWriter::Field> out;
    for (const store::FieldDef &f : s.fields)
        out << ParadoxWriter::fieldFor(f);
    return out;
}

// A table being written: values by field name, the others blank.
class Writer {
public:
    // m_schema is declared before m_w, so it is bound before m_w reads its fields. The index maps
    // each field name to its column, letting set() place a value by name.
    Writer(const QString &folder, const QString &table)
        : m_schema(*store::findTableSchema(table)),
          m_w(QDir(folder).filePath(table + QStringLiteral(".db")), paradoxFields(m_schema), 16)
    {
        for (int i = 0; i < m_schema.fields.size(); ++i)
            m_index.emplace(m_schema.fields.at(i).name, i);
    }
    // An unknown field name throws std::out_of_range from map::at. Returning *this lets the calls
    // chain up to add().
    Writer &set(const char *field, const QVariant &v)
    {
        m_row[m_index.at(QString::fromLatin1(field))] = v;
        return *this;
    }
    void add()
    {
        // The row is already sized by the initializer and by the reset below, so this resize only
        // keeps the length equal to the schema's field count.
        m_row.resize(m_schema.fields.size());
        m_w.add(m_row);
        // A fresh row of invalid QVariants, so any field the next row does not set is written
        // blank rather than keeping this row's value.
        m_row = QVariantList(m_schema.fields.size());
        ++rows;
    }
    void close() { m_w.close(); }
    // Rows added so far; generate sums these to report the total written.
    long long rows = 0;

private:
    // A reference into the schema that findTableSchema returned; that schema must outlive the
    // Writer.
    const store::TableSchema &m_schema;
    ParadoxWriter m_w;
    std::map<QString, int> m_index;
    // Depends on m_schema being declared above, since members initialize in declaration order.
    QVariantList m_row = QVariantList(m_schema.fields.size());
};

// The agency's folder: the same mix of registrations and detail rows as the browsing
// benchmark's archive.
long long generate(const QString &folder, int registrations)
{
    // Starts from an empty folder, so old tables and the stamp file are gone before writing.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // All six registration tables stay open through the loop, because each registration adds rows
    // to several of them at once.
    Writer mov(folder, "Movimenti"), col(folder, "Colonne"), fin(folder, "Finanziario"), ass(folder, "Assegni"),
        tit(folder, "Titoli"), coge(folder, "Coge");
    static const int desks[] = {1, 2, 3, 4, 9};
    static const char *causali[] = {"IN01", "IN02", "VE10", "PR05", "MO34", "SP20"};
    static const char *colonne[] = {"AGEN", "CASS", "BANC", "PREM", "PROV"};
    // Indexed by desk number, so ten slots cover desk 9. Each slot holds the last registration
    // number given on that desk.
    long long numbers[10] = {0};
    // One counter for Riga across Colonne, Finanziario and Assegni, so no two detail rows share a
    // Riga.
    int riga = 0;
    // A fixed seed, so every generation with the same count writes the same records.
    bench::Rng rng{20261216};
    const QDate start(2024, 1, 2);
    // Registrations per day, so the archive spans about 700 days. For 1,000,000 registrations
    // perDay is 1428, and r / perDay runs from 0 to 700.
    const int perDay = std::max(1, registrations / 700);
    for (int r = 0; r < registrations; ++r) {
        const QDate day = start.addDays(r / perDay);
        const int cassa = desks[rng.below(5)];
        // Numbering is per desk and starts at 1, so Cassa plus NumeroRegistrazione is unique for
        // each registration.
        const int num = int(++numbers[cassa]);
        // Whole cents from 0 to 499999, giving amounts from 0.00 to 4999.99.
        const double amount = double(rng.below(500000)) / 100.0;
        const QString causale = QString::fromLatin1(causali[rng.below(6)]);
        // Sets the three key fields that tie every detail row to its registration.
        const auto key = [&](Writer &w) -> Writer & {
            return w.set("Cassa", cassa).set("NumeroRegistrazione", num).set("DataRegistrazione", day);
        };
        key(mov).set("Agente", QString::number(1 + rng.below(40))).set("Zona", QString::number(1 + rng.below(20)))
            .set("CausaleMastrino", causale).set("TotaleOperazione", amount).set("DataOperazione", day)
            .set("OraOperazione", QTime(10, 15)).set("DescrizioneOperazione", QStringLiteral("Incasso premi"))
            .set("Storno", false).set("Stornato", false).add();
        // One to three column rows that share the amount evenly; with 3 lines and 30.00, each gets
        // 10.00.
        const int lines = 1 + rng.below(3);
        for (int k = 0; k < lines; ++k)
            key(col).set("Colonna", QString::fromLatin1(colonne[rng.below(5)])).set("Riga", ++riga)
                .set("Polizza", QString::number(100000 + rng.below(900000))).set("Quietanza", QString::number(rng.below(99999)))
                .set("DescrizioneOperazione", QStringLiteral("Incasso premi")).set("ColonnaEntrata", amount / lines)
                .set("ColonnaUscita", 0.0).set("CausaleMastrino", causale).add();
        // About eight in ten registrations get a cash row holding 60% of the amount.
        if (rng.below(10) < 8)
            key(fin).set("ABICAB", QStringLiteral("000000001")).set("NumeroCC", QStringLiteral("00000000000000000000"))
                .set("Riga", ++riga).set("Ragioneria", 1).set("DataValuta", day).set("CausaleMastrino", causale)
                .set("ContanteLire", 0.0).set("ContanteEuro", amount * 0.6).set("AssegnoLire", 0.0).set("AssegnoEuro", 0.0).add();
        // Zero to two bank rows, each holding 20% in cash and 20% in cheques; the lire fields are
        // left blank here.
        const int banks = rng.below(3);
        for (int k = 0; k < banks; ++k)
            key(fin).set("ABICAB", QStringLiteral("03069%1").arg(1000 + rng.below(8999)))
                .set("NumeroCC", QString::number(100000000 + rng.below(800000000))).set("Riga", ++riga)
                .set("Ragioneria", 1).set("DataValuta", day).set("CausaleMastrino", causale)
                .set("ContanteEuro", amount * 0.2).set("AssegnoEuro", amount * 0.2).add();
        // About three in ten registrations get a cheque row, five in ten a Titoli row and five in
        // ten a Coge row.
        if (rng.below(10) < 3)
            key(ass).set("ABI", QStringLiteral("3069")).set("CAB", QStringLiteral("01600"))
                .set("NumeroAssegno", QString::number(rng.next() % 1000000000)).set("Riga", ++riga)
                .set("DataAssegno", day).set("Banca", QStringLiteral("Banca Popolare")).set("ImportoEuro", amount * 0.4).add();
        if (rng.below(10) < 5)
            key(tit).set("Premio", amount).set("Polizza", QString::number(100000 + rng.below(900000)))
                .set("Quietanza", QString::number(rng.below(99999))).set("Ramo", QStringLiteral("03")).set("Scadenza", day)
                .set("Cognome", QStringLiteral("Rossi")).add();
        if (rng.below(10) < 5)
            key(coge).set("Riga", 1).set("Conto", QStringLiteral("20010001")).set("Causale", QStringLiteral("101"))
                .set("DaAvConto", QStringLiteral("d")).set("DaAvContropartita", QStringLiteral("a"))
                .set("ImportoEntrata", amount).set("ImportoUscita", 0.0).set("Contropartita", QStringLiteral("10020001"))
                .set("Flag", day < QDate(2025, 6, 1) ? 1 : 0).add();
    }
    // Includes the Movimenti rows, which is why prepareFolder subtracts the registrations to print
    // the detail rows alone.
    const long long rows = mov.rows + col.rows + fin.rows + ass.rows + tit.rows + coge.rows;
    for (Writer *w : {&mov, &col, &fin, &ass, &tit, &coge})
        w->close();
    // Uses the same day formula as the loop with registrations in place of the last index, so it
    // is the last registration's day or the day after. For 1428 registrations at perDay 1, it is
    // day 1428 against day 1427.
    const QDate last = start.addDays(registrations / perDay);
    Writer head(folder, "IntestazioneAgenzia");
    // The header carries the last number used on each desk, taken from the counters above.
    head.set("CassaOperativa", 1).set("DescrizioneAG", QStringLiteral("Agenzia di prova")).set("NumRegCassa1", int(numbers[1]))
        .set("NumRegCassa2", int(numbers[2])).set("NumRegCassa3", int(numbers[3])).set("NumRegCassa4", int(numbers[4]))
        .set("NumRegCassa9", int(numbers[9])).set("DataDiLavoro", last).set("DataCassa4", last).set("DataCassa9", last)
        .set("ValoreEuro", 1936.27).set("FlagCoge", QStringLiteral("SI")).add();
    head.close();
    Writer causaliTable(folder, "CausaliMastrino");
    for (const char *c : causali)
        causaliTable.set("Causale", QString::fromLatin1(c)).set("Descrizione", QStringLiteral("Causale %1").arg(QLatin1String(c))).add();
    causaliTable.close();
    // 20 zones and 40 producers match the ranges drawn for Zona and Agente, and DsColonne lists
    // the same five column codes.
    Writer zone(folder, "Zone"), produttori(folder, "Produttori"), ds(folder, "DsColonne");
    for (int z = 1; z <= 20; ++z)
        zone.set("CodiceZona", z).set("Descrizione", QStringLiteral("Zona %1").arg(z)).add();
    for (int p = 1; p <= 40; ++p)
        produttori.set("Codice", p).set("Nominativo", QStringLiteral("Produttore %1").arg(p)).add();
    for (const char *c : colonne)
        ds.set("Colonna", QString::fromLatin1(c)).set("Descrizione", QString::fromLatin1(c)).add();
    zone.close();
    produttori.close();
    ds.close();
    return rows;
}

// The stamp holds the registration count of the tables already written. They are reused only when
// no regeneration is asked and the stamp reads back the same count. A missing stamp, or one that
// cannot be read, leads to generation.
void prepareFolder(const QString &folder, int registrations, bool regenerate)
{
    QFile stamp(QDir(folder).filePath(QStringLiteral("rows.stamp")));
    if (!regenerate && stamp.open(QIODevice::ReadOnly) && stamp.readAll().trimmed().toInt() == registrations) {
        std::printf("reusing the Paradox tables in %s (%d registrations)\n", qPrintable(folder), registrations);
        return;
    }
    // The stamp may be open for reading here, so it is closed before it is reopened for writing.
    stamp.close();
    const double s = bench::seconds([&] {
        const long long rows = generate(folder, registrations);
        // No newline here, since the elapsed time is printed on the same line once the timing
        // ends.
        std::printf("wrote %d registrations and %lld detail rows as Paradox tables with pxlib", registrations,
                    rows - registrations);
    });
    std::printf(" in %.1f s\n", s);
    // Written only after generation finishes, so an interrupted run generates again next time.
    if (stamp.open(QIODevice::WriteOnly))
        stamp.write(QByteArray::number(registrations));
}

// An empty live archive at `path`, as lombrivo init makes it.
void emptyArchive(const QString &path)
{
    // Removes any earlier archive so that create starts from nothing.
    QFile::remove(path);
    {
        // The inner scope closes this connection before the archive is filled by either path.
        store::Connection c(QStringLiteral("sqlite:") + path, {}, store::OpenMode::Create);
        store::createSchema(c, false);
    }
}

// The reference: the files read with the same pxlib reader, every value bound with
// SQLite's C API to one prepared INSERT per table, one transaction.
void reference(const QString &folder, const QString &path)
{
    sqlite3 *db = nullptr;
    bench::check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    bench::check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    // Tables of the schema with no .db file in the folder are skipped.
    for (const store::TableSchema &s : store::agencySchema()) {
        const QString file = QDir(folder).filePath(s.name + QStringLiteral(".db"));
        if (!QFile::exists(file))
            continue;
        store::ParadoxTable t(file);
        QStringList names, marks;
        QList<int> source;
        for (const store::FieldDef &f : s.fields) {
            names << f.name;
            marks << QStringLiteral("?");
            // Maps each schema position to the file's column for that field name, because the
            // file's column order is not assumed to match.
            source << t.indexOf(f.name);
        }
        // One placeholder per field. A table with fields A and B gives "INSERT INTO T (A,B) VALUES
        // (?,?)".
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(s.name, names.join(u','), marks.join(u','))
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        bench::check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db, sql.constData());
        // Shared by the date and time cases. SQLITE_TRANSIENT makes SQLite copy the text, so
        // reusing the buffer on the next bind is fine.
        char text[32];
        while (t.next()) {
            for (int i = 0; i < s.fields.size(); ++i) {
                const int k = source.at(i);
                // Blank cells become NULL. SQLite's bind positions start at 1, hence i + 1.
                if (t.isBlank(k)) {
                    sqlite3_bind_null(st, i + 1);
                    continue;
                }
                switch (s.fields.at(i).kind) {
                case store::FieldKind::String: {
                    const QString v = t.text(k);
                    // The length is in bytes, two per UTF-16 code unit.
                    sqlite3_bind_text16(st, i + 1, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
                    break;
                }
                case store::FieldKind::Float: sqlite3_bind_double(st, i + 1, t.number(k)); break;
                case store::FieldKind::Date: {
                    // Adds a fixed offset to the stored integer to get a Julian day, then binds it
                    // as the 10-character yyyy-mm-dd text.
                    const QDate d = QDate::fromJulianDay(1721425 + t.integer(k));
                    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year(), d.month(), d.day());
                    sqlite3_bind_text(st, i + 1, text, 10, SQLITE_TRANSIENT);
                    break;
                }
                case store::FieldKind::Time: {
                    const int ms = t.integer(k);
                    // Reads the integer as milliseconds since midnight: 36900000 gives 10:15:00,
                    // the time the generator writes.
                    std::snprintf(text, sizeof text, "%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
                    sqlite3_bind_text(st, i + 1, text, 8, SQLITE_TRANSIENT);
                    break;
                }
                case store::FieldKind::Boolean: sqlite3_bind_int(st, i + 1, t.logical(k) ? 1 : 0); break;
                // Every other kind is bound as an integer.
                default: sqlite3_bind_int(st, i + 1, t.integer(k));
                }
            }
            bench::check(sqlite3_step(st), db, "insert");
            // Reset lets the one prepared statement serve every row. All parameters are bound
            // again on the next row, so old bindings never leak through.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    // One commit for all tables, matching the single transaction opened above.
    bench::check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int registrations = 1000000, repeat = 3;
    bool regenerate = false;
    QString folder = QDir::temp().absoluteFilePath(QStringLiteral("moravista-bench-paradox"));
    const QStringList args = app.arguments();
    // A valued option takes the next argument only if one exists, and unknown arguments are
    // ignored. The repeat count is kept at one or more.
    for (int i = 1; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (args.at(i) == u"--registrations" && valued)
            registrations = args.at(++i).toInt();
        else if (args.at(i) == u"--repeat" && valued)
            repeat = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == u"--folder" && valued)
            folder = args.at(++i);
        else if (args.at(i) == u"--regenerate")
            regenerate = true;
    }
    QTemporaryDir home;
    // Points the program's home at a temporary folder before setUpProcess. The folder is removed
    // when home goes out of scope.
    qputenv("MORAVISTA_HOME", home.path().toUtf8());
    store::setUpProcess();
    prepareFolder(folder, registrations, regenerate);

    const QString archive = QDir(home.path()).filePath(QStringLiteral("importa.sqlite"));
    std::vector<double> ours, theirs;
    // The heap once the first rows are in, and at its highest after: flat when the second
    // does not grow with the rows streamed between them.
    size_t heapStart = 0, heapGrowth = 0, heapLater = 0;
    long long rows = 0;
    // Each run fills a fresh empty archive twice, first by the reference and then by the import,
    // and both timings are kept for the medians.
    for (int run = 0; run < repeat; ++run) {
        emptyArchive(archive);
        theirs.push_back(bench::seconds([&] { reference(folder, archive); }));

        emptyArchive(archive);
        // Drops any connection held from an earlier run before one is made for the new archive.
        store::Session::instance().reset();
        store::Connection &c = store::Session::instance().connectionForUrl(QStringLiteral("sqlite:") + archive, QString());
        const size_t before = bench::heapInUse();
        size_t first = 0, peak = before;
        store::ImportOptions options;
        // Samples the heap on each progress report. first is the first sample, and peak is the
        // highest seen, never below the starting value.
        options.progress = [&](const QString &, qint64, qint64) {
            const size_t now = bench::heapInUse();
            if (first == 0)
                first = now;
            peak = std::max(peak, now);
        };
        store::ImportReport report;
        ours.push_back(bench::seconds([&] { report = store::importParadoxFolder(folder, c, options); }));
        // Kept to zero when the first sample is not above the start, since the sizes are unsigned.
        // Each figure is the highest over all runs.
        heapStart = std::max(heapStart, first > before ? first - before : 0);
        heapGrowth = std::max(heapGrowth, peak - before);
        // If progress never reported, first stays 0 and no later growth is counted.
        heapLater = std::max(heapLater, first ? peak - first : 0);
        // Recounted on each run, so the printed total comes from the last run's report.
        rows = 0;
        for (const store::ImportedTable &t : report.tables)
            rows += t.writtenRows;
        // Releases the connection so that the next run's emptyArchive can remove and recreate the
        // file.
        store::Session::instance().reset();
    }
    // A ratio above 1 means the import took longer than the reference.
    const double a = bench::median(ours), b = bench::median(theirs);
    std::printf("importa: %lld rows of %d registrations in %.2f s; pxlib read + SQLite C API inserts %.2f s; "
                "ratio %.2fx (goal <= 1.5x)\n",
                rows, registrations, a, b, a / b);
    // Bytes per row is the later growth divided by the rows beyond the first 4096, and reads 0
    // when there are no more rows than that.
    std::printf("importa: heap held %.1f MB after the first 4096 rows, at most %.1f MB in all; %.1f MB more over "
                "the other %lld rows (%.2f bytes a row)\n",
                double(heapStart) / 1048576.0, double(heapGrowth) / 1048576.0, double(heapLater) / 1048576.0,
                rows - 4096, rows > 4096 ? double(heapLater) / double(rows - 4096) : 0.0);
    // Only the archive is removed here; the Paradox folder is kept for reuse by later runs.
    QFile::remove(archive);
    return 0;
}
