// Browsing a large archive: opening the registrations in IdxRilevo order with their five
// detail tables, and moving through a few thousand of them. Each figure is printed as a
// ratio against the same SQL run through the database's C API with prepared statements, in
// the same run, so the numbers survive a noisy machine: SQLite's on the archive file, and,
// when a PostgreSQL server is named (--pg URL, or MORAVISTA_PG_URL), libpq on the same
// archive copied into a schema of that database.
#include "BenchSupport.h"
#include "LargeArchive.h"
#include "Timing.h"

#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/agency/Copy.h"
#include "store/agency/Process.h"
#include "store/postgres/PostgresDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::heapInUse;
using bench::median;
using bench::seconds;

// The three link fields, named in the same order both as the details' index and as their master
// fields; the reference statements bind them as Cassa, NumeroRegistrazione, DataRegistrazione.
const char *kKey = "Cassa;NumeroRegistrazione;DataRegistrazione";
// Selects the detail rows whose ABICAB and NumeroCC equal both constants; detail 2 takes it, and
// the reference statements bind the same two constants with "=".
const char *kDrawer = "ABICAB = '000000001' and NumeroCC = '00000000000000000000'";
// The filter of detail 1. The reference statements write it as "IS NULL OR <>", so a row with a
// null ABICAB or NumeroCC passes there.
const char *kBank = "ABICAB <> '000000001' and NumeroCC <> '00000000000000000000'";

// The browser of the viewer with its five detail tables, through the engine.
struct EngineBrowser {
    // The master table. It is set up here but left closed, because measure opens and closes it on
    // every repetition.
    store::Table movimenti;
    // Declared after movimenti because members are initialised in declaration order, and the data
    // source takes the table's address.
    store::DataSource ds{&movimenti};
    // The five detail tables. Each follows ds, so every move of the master repositions all five.
    store::Table details[5];

    explicit EngineBrowser(const QString &alias)
    {
        movimenti.setObjectName(QStringLiteral("TbMovimenti"));
        movimenti.setDatabaseName(alias);
        movimenti.setTableName(QStringLiteral("Movimenti.db"));
        movimenti.setIndexName(QStringLiteral("IdxRilevo"));
        // Entries 1 and 2 are the same table. They become two details through the opposite filters
        // set below.
        const char *names[5] = {"Colonne.db", "Finanziario.Db", "Finanziario.Db", "Assegni.db", "Titoli.db"};
        for (int i = 0; i < 5; ++i) {
            store::Table &t = details[i];
            t.setObjectName(QStringLiteral("Detail%1").arg(i));
            t.setDatabaseName(alias);
            t.setTableName(QString::fromLatin1(names[i]));
            // Each detail is indexed on the link fields and takes its master values from the same
            // fields of the master row.
            t.setIndexFieldNames(QString::fromLatin1(kKey));
            t.setMasterFields(QString::fromLatin1(kKey));
            t.setMasterSource(&ds);
        }
        // Detail 1 gets the bank rows and detail 2 the drawer rows, which together split the
        // Finanziario table between them.
        details[1].setFilter(QString::fromLatin1(kBank));
        details[1].setFiltered(true);
        details[2].setFilter(QString::fromLatin1(kDrawer));
        details[2].setFiltered(true);
        // Only the details are opened here. Opening the master in measure is what loads their
        // first rows.
        for (auto &t : details)
            t.open();
    }
};

// The same statements through SQLite's C API.
struct SqliteReference {
    sqlite3 *db = nullptr;
    // Finalises its statement when destroyed, so each prepared statement lives exactly as long as
    // the reference that owns it.
    struct Stmt {
        sqlite3_stmt *st = nullptr;
        ~Stmt() { sqlite3_finalize(st); }
    };
    Stmt keyset, row;
    Stmt detailKeys[5], detailRow[5];
    // The number of columns the row statement selects, RecId excluded. details reads the columns
    // from index 3 up to this count.
    int masterCols = 0;
    int detailCols[5] = {0};
    // The master RecIds in browse order, rebuilt from nothing on each open.
    std::vector<sqlite3_int64> ids;

    static std::string columns(sqlite3 *db, const char *table, int *count)
    {
        sqlite3_stmt *st;
        sqlite3_prepare_v2(db, (std::string("PRAGMA table_info(") + table + ")").c_str(), -1, &st, nullptr);
        std::string out;
        *count = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            if (name == "RecId")
                continue;
            out += (out.empty() ? "" : ", ") + name;
            ++*count;
        }
        sqlite3_finalize(st);
        return out;
    }
    // Any statement that fails to prepare stops the benchmark with exit status 2, after printing
    // the SQL and SQLite's message.
    void prepare(Stmt &s, const std::string &sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::exit(2);
        }
    }

    explicit SqliteReference(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        // Waits up to 15 seconds on a locked database instead of failing at once.
        sqlite3_busy_timeout(db, 15000);
        // The same order as IdxRilevo. RecId comes last so that rows with equal keys still have
        // one fixed order.
        prepare(keyset, "SELECT RecId FROM Movimenti ORDER BY DataRegistrazione, Cassa, NumeroRegistrazione, RecId");
        // details reads columns 0, 1 and 2 of this statement as Cassa, NumeroRegistrazione and
        // DataRegistrazione, so it relies on these being the first three columns of Movimenti.
        prepare(row, "SELECT " + columns(db, "Movimenti", &masterCols) + " FROM Movimenti WHERE RecId = ?");
        const char *tables[5] = {"Colonne", "Finanziario", "Finanziario", "Assegni", "Titoli"};
        // The key column of each detail: Riga for the first four and RecId for Titoli. This local
        // array hides the member ids inside the constructor.
        const char *ids[5] = {"Riga", "Riga", "Riga", "Riga", "RecId"};
        const std::string link = " WHERE Cassa = ? AND NumeroRegistrazione = ? AND DataRegistrazione = ?";
        // Only statements 1 and 2 take parameters 4 and 5, the two constants. Statement 1 excludes
        // them and statement 2 requires them.
        const std::string filters[5] = {"", " AND (ABICAB IS NULL OR ABICAB <> ?) AND (NumeroCC IS NULL OR NumeroCC <> ?)",
                                        " AND ABICAB = ? AND NumeroCC = ?", "", ""};
        for (int i = 0; i < 5; ++i) {
            // Lists the ids of one master's detail rows, ordered by the link fields and then the
            // id, so the first id is the row a detail shows first.
            prepare(detailKeys[i], std::string("SELECT ") + ids[i] + " FROM " + tables[i] + link + filters[i]
                                       + " ORDER BY Cassa, NumeroRegistrazione, DataRegistrazione, " + ids[i]);
            prepare(detailRow[i], "SELECT " + columns(db, tables[i], &detailCols[i]) + " FROM " + tables[i]
                                      + " WHERE " + ids[i] + " = ?");
        }
    }
    ~SqliteReference() { sqlite3_close(db); }

    // Reads a row the way a cursor does: every column's value.
    static void readRow(sqlite3_stmt *st, int cols, sqlite3_int64 id)
    {
        // The binding survives sqlite3_reset, so the next call only rebinds parameter 1. Each
        // column is fetched by its type so its value is really produced; NULL and BLOB values are
        // skipped. If no row matches, nothing is read.
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < cols; ++c)
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: (void)sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: (void)sqlite3_column_double(st, c); break;
                case SQLITE_TEXT: (void)sqlite3_column_text(st, c); break;
                default: break;
                }
        sqlite3_reset(st);
    }

    // Mirrors one move of the engine's browser. It reads the master row, then for each detail
    // gathers every matching id and reads the first row only.
    void details(sqlite3_int64 masterId)
    {
        // The link values come from the master row.
        sqlite3_bind_int64(row.st, 1, masterId);
        // If the master row is missing, these defaults (0, 0 and an empty string) are still bound,
        // and the detail statements run with them.
        sqlite3_int64 cassa = 0, numero = 0;
        std::string data;
        if (sqlite3_step(row.st) == SQLITE_ROW) {
            cassa = sqlite3_column_int64(row.st, 0);
            numero = sqlite3_column_int64(row.st, 1);
            data = reinterpret_cast<const char *>(sqlite3_column_text(row.st, 2));
            // The remaining master columns are read as text. The first three were already taken
            // above as link values.
            for (int c = 3; c < masterCols; ++c)
                (void)sqlite3_column_text(row.st, c);
        }
        // Reset before the detail loop, so the row statement is ready for the next master.
        sqlite3_reset(row.st);
        for (int i = 0; i < 5; ++i) {
            sqlite3_stmt *k = detailKeys[i].st;
            sqlite3_bind_int64(k, 1, cassa);
            sqlite3_bind_int64(k, 2, numero);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the
            // local string.
            sqlite3_bind_text(k, 3, data.c_str(), int(data.size()), SQLITE_TRANSIENT);
            if (i == 1 || i == 2) {
                sqlite3_bind_text(k, 4, "000000001", -1, SQLITE_STATIC);
                sqlite3_bind_text(k, 5, "00000000000000000000", -1, SQLITE_STATIC);
            }
            std::vector<sqlite3_int64> detailIds;
            while (sqlite3_step(k) == SQLITE_ROW)
                detailIds.push_back(sqlite3_column_int64(k, 0));
            sqlite3_reset(k);
            // Only the first detail row is read, which is the one a detail table stands on after
            // the master moves.
            if (!detailIds.empty())
                readRow(detailRow[i].st, detailCols[i], detailIds.front());
        }
    }

    void open()
    {
        // Swapping with an empty vector releases the old capacity, not just the elements, so each
        // open starts with no keyset memory.
        std::vector<sqlite3_int64>().swap(ids); // a cursor opens with no keyset

        while (sqlite3_step(keyset.st) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(keyset.st, 0));
        sqlite3_reset(keyset.st);
        // Drops the spare capacity left by push_back growth, so the keyset holds only its ids, as
        // the engine's keyset is counted.
        ids.shrink_to_fit();
        if (!ids.empty())
            details(ids.front());
    }

    void moves(int n)
    {
        // Starts from position 1, since open already showed position 0. For example, with n = 5000
        // but only 3000 ids, this makes 2999 moves.
        for (int i = 1; i <= n && i < int(ids.size()); ++i)
            details(ids[size_t(i)]);
    }
};


// The same statements through libpq, on a connection of its own to the same schema: each
// statement prepared once, values sent as text, rows read back binary, as the engine's
// cursor does on a server.
struct PgReference {
    PGconn *conn = nullptr;
    int masterCols = 0;
    int detailCols[5] = {0};
    std::vector<int64_t> ids;

    // Prints libpq's last message for the connection, then exits with status 2. It is also used
    // when the connection itself failed.
    [[noreturn]] void fail(const std::string &what) const
    {
        std::fprintf(stderr, "libpq: %s: %s\n", what.c_str(), PQerrorMessage(conn));
        std::exit(2);
    }
    // Accepts a result that returned rows or a completed command. Anything else is cleared before
    // exiting; a returned result still has to be cleared by the caller.
    PGresult *check(PGresult *r, const std::string &what) const
    {
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            PQclear(r);
            fail(what);
        }
        return r;
    }
    void prepare(const char *name, const std::string &sql)
    {
        // No parameter types are given, so the server infers them from the statement.
        PQclear(check(PQprepare(conn, name, sql.c_str(), 0, nullptr), sql));
    }
    PGresult *run(const char *name, int n, const char *const *values, const int *lengths = nullptr,
                  const int *formats = nullptr) const
    {
        // The final 1 asks for every result column in binary. The parameter formats default to
        // text when formats is null.
        return check(PQexecPrepared(conn, name, n, values, lengths, formats, 1), name);
    }
    // Reads the column names of the table from the catalog, for the schema now first on the search
    // path, in column order. Dropped and system columns (attnum at most 0) are excluded, and the
    // lowercase recid is skipped.
    std::string columns(const char *table, int *count)
    {
        const char *values[1] = {table};
        PGresult *r = check(PQexecParams(conn,
                                         "SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                         "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
                                         "current_schema() AND c.relname = $1 AND a.attnum > 0 AND NOT a.attisdropped "
                                         "ORDER BY a.attnum",
                                         1, nullptr, values, nullptr, nullptr, 0),
                            table);
        std::string out;
        *count = 0;
        for (int i = 0; i < PQntuples(r); ++i) {
            const std::string name = PQgetvalue(r, i, 0);
            if (name == "recid")
                continue;
            out += (out.empty() ? "" : ", ") + name;
            ++*count;
        }
        PQclear(r);
        return out;
    }
    // Decodes the binary big-endian integer in column 0, one byte at a time. For example, the
    // bytes 0x01 0x2C give 0x012C, which is 300.
    static int64_t id(const PGresult *r, int row)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(PQgetvalue(r, row, 0));
        int64_t v = 0;
        for (int b = 0; b < PQgetlength(r, row, 0); ++b)
            v = (v << 8) | p[b];
        return v;
    }

    explicit PgReference(const store::Location &loc, const QString &schema)
    {
        // Keywords and values stay paired by index. The QByteArrays must outlive the raw pointers
        // collected below.
        std::vector<QByteArray> keys{"host", "port", "user", "dbname", "application_name"},
            vals{loc.host.toUtf8(), QByteArray::number(loc.port), loc.user.toUtf8(), loc.database.toUtf8(),
                 "bench_browse"};
        for (const auto &[key, value] : loc.options) {
            keys.push_back(key.toUtf8());
            vals.push_back(value.toUtf8());
        }
        std::vector<const char *> k, v;
        for (size_t i = 0; i < keys.size(); ++i)
            if (!vals[i].isEmpty() && vals[i] != "0") {
                k.push_back(keys[i].constData());
                v.push_back(vals[i].constData());
            }
        // PQconnectdbParams reads both arrays up to a null entry. Passing 0 as the last argument
        // means dbname is not parsed as a connection string.
        k.push_back(nullptr);
        v.push_back(nullptr);
        conn = PQconnectdbParams(k.data(), v.data(), 0);
        if (PQstatus(conn) != CONNECTION_OK)
            fail("connect");
        // Unqualified table names in every statement below resolve in the benchmark's schema. The
        // schema name is inserted unquoted.
        PQclear(check(PQexec(conn, ("SET search_path TO " + schema.toStdString()).c_str()), "search_path"));
        // NULLS FIRST gives the ascending order SQLite uses, where NULL sorts before every other
        // value, so both references walk the same keyset.
        prepare("keyset", "SELECT recid FROM movimenti ORDER BY dataregistrazione NULLS FIRST, cassa NULLS FIRST, "
                         "numeroregistrazione NULLS FIRST, recid");
        prepare("row", "SELECT " + columns("movimenti", &masterCols) + " FROM movimenti WHERE recid = $1");
        const char *tables[5] = {"colonne", "finanziario", "finanziario", "assegni", "titoli"};
        const char *idsOf[5] = {"riga", "riga", "riga", "riga", "recid"};
        const std::string link = " WHERE cassa = $1 AND numeroregistrazione = $2 AND dataregistrazione = $3";
        const std::string filters[5] = {"", " AND (abicab IS NULL OR abicab <> $4) AND (numerocc IS NULL OR numerocc <> $5)",
                                        " AND abicab = $4 AND numerocc = $5", "", ""};
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            // Prepared as keys0 to keys4 and row0 to row4. details and readRow pick them by the
            // same index.
            prepare(("keys" + n).c_str(), std::string("SELECT ") + idsOf[i] + " FROM " + tables[i] + link + filters[i]
                                              + " ORDER BY cassa NULLS FIRST, numeroregistrazione NULLS FIRST, "
                                                "dataregistrazione NULLS FIRST, "
                                              + idsOf[i]);
            prepare(("row" + n).c_str(), "SELECT " + columns(tables[i], &detailCols[i]) + " FROM " + tables[i]
                                             + " WHERE " + idsOf[i] + " = $1");
        }
    }
    ~PgReference() { PQfinish(conn); }

    // Reads a row the way a cursor does: every column's value.
    void readRow(const char *statement, int64_t rowId) const
    {
        // Every non-null value's length is added to sink, plus 1 when its first byte is non-zero.
        // Reading that byte touches each value. For example, a 4-byte value starting with 0x07
        // adds 5.
        const std::string text = std::to_string(rowId);
        const char *values[1] = {text.c_str()};
        PGresult *r = run(statement, 1, values);
        size_t bytes = 0;
        for (int row = 0; row < PQntuples(r); ++row)
            for (int c = 0; c < PQnfields(r); ++c)
                if (!PQgetisnull(r, row, c))
                    bytes += size_t(PQgetlength(r, row, c)) + size_t(*PQgetvalue(r, row, c) != 0);
        sink += bytes;
        PQclear(r);
    }

    // Unlike the SQLite reference, a missing master row ends the call here, before any detail
    // statement runs.
    void details(int64_t masterId)
    {
        const std::string text = std::to_string(masterId);
        const char *key[1] = {text.c_str()};
        PGresult *master = run("row", 1, key);
        if (PQntuples(master) == 0) {
            PQclear(master);
            return;
        }
        // Columns 0 to 2 are the link values. Only the lengths of the rest count as read.
        for (int c = 3; c < masterCols; ++c)
            if (!PQgetisnull(master, 0, c))
                sink += size_t(PQgetlength(master, 0, c));
        // The link values go back to the server as they came: binary, of the columns' types.
        const char *values[5] = {PQgetvalue(master, 0, 0), PQgetvalue(master, 0, 1), PQgetvalue(master, 0, 2),
                                 "000000001", "00000000000000000000"};
        const int lengths[5] = {PQgetlength(master, 0, 0), PQgetlength(master, 0, 1), PQgetlength(master, 0, 2), 0, 0};
        const int formats[5] = {1, 1, 1, 0, 0};
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            // Statements 1 and 2 take all five values; the others take only the first three.
            PGresult *k = run(("keys" + n).c_str(), i == 1 || i == 2 ? 5 : 3, values, lengths, formats);
            std::vector<int64_t> detailIds;
            for (int row = 0; row < PQntuples(k); ++row)
                detailIds.push_back(id(k, row));
            PQclear(k);
            if (!detailIds.empty())
                readRow(("row" + n).c_str(), detailIds.front());
        }
        // Cleared only after the loop, because values points into this result.
        PQclear(master);
    }

    void open()
    {
        std::vector<int64_t>().swap(ids); // a cursor opens with no keyset
        PGresult *r = run("keyset", 0, nullptr);
        // Reserves the exact row count, so the keyset has no spare capacity, as after
        // shrink_to_fit in the SQLite reference.
        ids.reserve(size_t(PQntuples(r)));
        for (int row = 0; row < PQntuples(r); ++row)
            ids.push_back(id(r, row));
        PQclear(r);
        if (!ids.empty())
            details(ids.front());
    }

    void moves(int n)
    {
        for (int i = 1; i <= n && i < int(ids.size()); ++i)
            details(ids[size_t(i)]);
    }

    // Shared by every instance. Accumulating into it keeps the read values from being discarded.
    static inline size_t sink = 0;
};

struct Figures {
    // The times are medians in seconds. heap and keyset are in bytes and come from the last
    // repetition only.
    double engineOpen, refOpen, engineMoves, refMoves;
    size_t heap, keyset;
};

// Opens the engine's browser and moves it, then the reference, `repeat` times; the
// figures are the medians.
template <class Reference>
Figures measure(EngineBrowser &engine, Reference &ref, int moves, int repeat)
{
    // Warm both (file cache, prepared statements).
    engine.movimenti.open();
    // Together with the open above, this warms the engine. The timed opens then find the file
    // cached and the statements prepared.
    engine.movimenti.close();
    ref.open();

    std::vector<double> eOpen, rOpen, eMove, rMove;
    Figures f{};
    for (int r = 0; r < repeat; ++r) {
        // Gives freed heap memory back before the baseline, so the difference below counts what
        // the open browser holds.
        malloc_trim(0);
        const size_t before = heapInUse();
        eOpen.push_back(seconds([&] { engine.movimenti.open(); }));
        // Overwritten on every repetition, so the last one is reported.
        f.heap = heapInUse() - before;
        // One 8-byte key per record. For example, 1,000,000 registrations give 8,000,000 bytes,
        // about 7.63 MB.
        f.keyset = size_t(engine.movimenti.recordCount()) * sizeof(qint64);
        // The moves are timed while the master stays open, so each one also moves the five
        // details.
        eMove.push_back(seconds([&] {
            for (int i = 0; i < moves; ++i)
                engine.movimenti.next();
        }));
        // Closed before the reference runs, so the two never hold their keysets at the same time.
        engine.movimenti.close();

        // ref.open rebuilds the keyset from nothing, as the engine's open does.
        rOpen.push_back(seconds([&] { ref.open(); }));
        rMove.push_back(seconds([&] { ref.moves(moves); }));
    }
    f.engineOpen = median(eOpen);
    f.refOpen = median(rOpen);
    f.engineMoves = median(eMove);
    f.refMoves = median(rMove);
    return f;
}

// Each ratio is the engine's time over the reference's time, and the memory ratio is heap over
// keyset. A ratio below 1 means the engine was faster.
void report(const char *backend, const char *reference, const Figures &f, int registrations, int moves)
{
    std::printf("%s:\n", backend);
    std::printf("  open browser (%d rows, IdxRilevo, 5 details): engine %.1f ms, %s %.1f ms, ratio %.2f\n",
                registrations, f.engineOpen * 1e3, reference, f.refOpen * 1e3, f.engineOpen / f.refOpen);
    std::printf("  %d moves with 5 detail tables following:      engine %.1f ms, %s %.1f ms, ratio %.2f\n", moves,
                f.engineMoves * 1e3, reference, f.refMoves * 1e3, f.engineMoves / f.refMoves);
    std::printf("  heap taken by the open browser: %.2f MB; keyset: %.2f MB; ratio %.2f\n", f.heap / 1048576.0,
                f.keyset / 1048576.0, double(f.heap) / double(f.keyset));
    // The memory goal allows 10% over the keyset plus 1 MB. For example, a keyset of 8,000,000
    // bytes allows up to 9,848,576 bytes of heap.
    const bool ok = f.engineOpen / f.refOpen <= 2.0 && f.engineMoves / f.refMoves <= 2.0
                    && double(f.heap) <= 1.1 * double(f.keyset) + 1048576.0;
    std::printf("  goal (ratios at most 2, no memory beyond the keyset): %s\n", ok ? "met" : "NOT met");
}

// Rows of a table on one side of the copy.
qint64 rowsIn(store::Connection &c, const QString &table)
{
    const auto q = c.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    c.exec(*q);
    // -1 when the count returns no row, which never equals a real count.
    const qint64 n = q->next() ? q->value(0).toLongLong() : -1;
    q->finish();
    return n;
}

// The large archive copied into the server's schema, unless the schema already holds the
// same number of rows in every table the benchmark reads.
void loadIntoServer(store::Connection &from, store::Connection &to)
{
    // A copy is reused only if Movimenti exists on the server and all five tables have the same
    // counts on both sides. The && stops counting at the first difference.
    bool same = to.findTable(QStringLiteral("Movimenti")).has_value();
    for (const char *t : {"Movimenti", "Colonne", "Finanziario", "Assegni", "Titoli"})
        same = same && rowsIn(from, QString::fromLatin1(t)) == rowsIn(to, QString::fromLatin1(t));
    if (same) {
        std::printf("reusing the copy on the server (%s)\n", qPrintable(to.location().schema));
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const QList<store::CopiedTable> copied = store::copyArchive(from, to, true);
    qint64 rows = 0;
    for (const store::CopiedTable &t : copied)
        rows += t.targetRows;
    // The planner's figures for the new rows, before anything is measured.
    for (const store::CopiedTable &t : copied)
        to.execute(QStringLiteral("ANALYZE %1").arg(t.name));
    std::printf("copied %lld rows to the server (%s) in %.1f s\n", rows, qPrintable(to.location().schema),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    store::setUpProcess();
    const bench::Options options = bench::parseOptions(app.arguments(), 5, {{QStringLiteral("moves"), 5000}});
    const int registrations = options.registrations;
    const int moves = options.counts.value(QStringLiteral("moves"));
    const int repeat = options.repeat;
    const QString path = options.archive;
    // The environment value is the default. A --pg argument followed by a value replaces it; index
    // 0 is the program, hence pgAt > 0.
    QString server = qEnvironmentVariable("MORAVISTA_PG_URL");
    const int pgAt = app.arguments().indexOf(QStringLiteral("--pg"));
    if (pgAt > 0 && pgAt + 1 < app.arguments().size())
        server = app.arguments().at(pgAt + 1);
    bench::prepareLargeArchive(path, registrations, options.regenerate);

    store::Session &session = store::Session::instance();
    // EngineBrowser finds the archive through this alias. SqliteReference opens the same file by
    // its path.
    session.addAlias(QStringLiteral("Bench"), QStringLiteral("sqlite:") + path);
    {
        // This block ends before the server part, so the SQLite browser and reference are
        // destroyed first.
        EngineBrowser engine(QStringLiteral("Bench"));
        SqliteReference ref(path);
        report("SQLite", "C API", measure(engine, ref, moves, repeat), registrations, moves);
    }
    if (server.isEmpty()) {
        std::printf("PostgreSQL: no server named (--pg URL or MORAVISTA_PG_URL), not measured\n");
        return 0;
    }
    // The benchmark's own schema of the named database, unless the URL names one.
    const QString url = server.contains(QStringLiteral("schema="))
                            ? server
                            : server + (server.contains(u'?') ? u'&' : u'?') + QStringLiteral("schema=bench_browse");
    session.addAlias(QStringLiteral("BenchPg"), url);
    store::Connection &target = session.connectionFor(QStringLiteral("BenchPg"));
    // The copy reads from the SQLite archive through the Bench alias's connection.
    loadIntoServer(session.connectionFor(QStringLiteral("Bench")), target);
    EngineBrowser engine(QStringLiteral("BenchPg"));
    // The reference connects on its own, with the target's location, and sets the search path to
    // the schema the dialect reads from that location.
    PgReference ref(target.location(), store::PostgresDialect::schemaOf(target.location()));
    report("PostgreSQL", "libpq", measure(engine, ref, moves, repeat), registrations, moves);
    return 0;
}
