// Browsing a large archive: opening the registrations in IdxRilevo order with their five
// detail tables, and moving through a few thousand of them. Each figure is printed as a
// ratio against the same SQL run through SQLite's C API with prepared statements, in the
// same run, so the numbers survive a noisy machine.
#include "BenchSupport.h"
#include "LargeArchive.h"
#include "Timing.h"

#include "store/DataSource.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/agency/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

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

const char *kKey = "Cassa;NumeroRegistrazione;DataRegistrazione";
const char *kDrawer = "ABICAB = '000000001' and NumeroCC = '00000000000000000000'";
const char *kBank = "ABICAB <> '000000001' and NumeroCC <> '00000000000000000000'";

// The browser of the viewer with its five detail tables, through the engine.
struct EngineBrowser {
    store::Table movimenti;
    store::DataSource ds{&movimenti};
    store::Table details[5];

    EngineBrowser()
    {
        movimenti.setObjectName(QStringLiteral("TbMovimenti"));
        movimenti.setDatabaseName(QStringLiteral("Bench"));
        movimenti.setTableName(QStringLiteral("Movimenti.db"));
        movimenti.setIndexName(QStringLiteral("IdxRilevo"));
        const char *names[5] = {"Colonne.db", "Finanziario.Db", "Finanziario.Db", "Assegni.db", "Titoli.db"};
        for (int i = 0; i < 5; ++i) {
            store::Table &t = details[i];
            t.setObjectName(QStringLiteral("Detail%1").arg(i));
            t.setDatabaseName(QStringLiteral("Bench"));
            t.setTableName(QString::fromLatin1(names[i]));
            t.setIndexFieldNames(QString::fromLatin1(kKey));
            t.setMasterFields(QString::fromLatin1(kKey));
            t.setMasterSource(&ds);
        }
        details[1].setFilter(QString::fromLatin1(kBank));
        details[1].setFiltered(true);
        details[2].setFilter(QString::fromLatin1(kDrawer));
        details[2].setFiltered(true);
        for (auto &t : details)
            t.open();
    }
};

// The same statements through the C API.
struct Reference {
    sqlite3 *db = nullptr;
    struct Stmt {
        sqlite3_stmt *st = nullptr;
        ~Stmt() { sqlite3_finalize(st); }
    };
    Stmt keyset, row;
    Stmt detailKeys[5], detailRow[5];
    int masterCols = 0;
    int detailCols[5] = {0};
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
    void prepare(Stmt &s, const std::string &sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::exit(2);
        }
    }

    explicit Reference(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 15000);
        prepare(keyset, "SELECT RecId FROM Movimenti ORDER BY DataRegistrazione, Cassa, NumeroRegistrazione, RecId");
        prepare(row, "SELECT " + columns(db, "Movimenti", &masterCols) + " FROM Movimenti WHERE RecId = ?");
        const char *tables[5] = {"Colonne", "Finanziario", "Finanziario", "Assegni", "Titoli"};
        const char *ids[5] = {"Riga", "Riga", "Riga", "Riga", "RecId"};
        const std::string link = " WHERE Cassa = ? AND NumeroRegistrazione = ? AND DataRegistrazione = ?";
        const std::string filters[5] = {"", " AND (ABICAB IS NULL OR ABICAB <> ?) AND (NumeroCC IS NULL OR NumeroCC <> ?)",
                                        " AND ABICAB = ? AND NumeroCC = ?", "", ""};
        for (int i = 0; i < 5; ++i) {
            prepare(detailKeys[i], std::string("SELECT ") + ids[i] + " FROM " + tables[i] + link + filters[i]
                                       + " ORDER BY Cassa, NumeroRegistrazione, DataRegistrazione, " + ids[i]);
            prepare(detailRow[i], "SELECT " + columns(db, tables[i], &detailCols[i]) + " FROM " + tables[i]
                                      + " WHERE " + ids[i] + " = ?");
        }
    }
    ~Reference() { sqlite3_close(db); }

    // Reads a row the way a cursor does: every column's value.
    static void readRow(sqlite3_stmt *st, int cols, sqlite3_int64 id)
    {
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

    void details(sqlite3_int64 masterId)
    {
        // The link values come from the master row.
        sqlite3_bind_int64(row.st, 1, masterId);
        sqlite3_int64 cassa = 0, numero = 0;
        std::string data;
        if (sqlite3_step(row.st) == SQLITE_ROW) {
            cassa = sqlite3_column_int64(row.st, 0);
            numero = sqlite3_column_int64(row.st, 1);
            data = reinterpret_cast<const char *>(sqlite3_column_text(row.st, 2));
            for (int c = 3; c < masterCols; ++c)
                (void)sqlite3_column_text(row.st, c);
        }
        sqlite3_reset(row.st);
        for (int i = 0; i < 5; ++i) {
            sqlite3_stmt *k = detailKeys[i].st;
            sqlite3_bind_int64(k, 1, cassa);
            sqlite3_bind_int64(k, 2, numero);
            sqlite3_bind_text(k, 3, data.c_str(), int(data.size()), SQLITE_TRANSIENT);
            if (i == 1 || i == 2) {
                sqlite3_bind_text(k, 4, "000000001", -1, SQLITE_STATIC);
                sqlite3_bind_text(k, 5, "00000000000000000000", -1, SQLITE_STATIC);
            }
            std::vector<sqlite3_int64> detailIds;
            while (sqlite3_step(k) == SQLITE_ROW)
                detailIds.push_back(sqlite3_column_int64(k, 0));
            sqlite3_reset(k);
            if (!detailIds.empty())
                readRow(detailRow[i].st, detailCols[i], detailIds.front());
        }
    }

    void open()
    {
        std::vector<sqlite3_int64>().swap(ids); // a cursor opens with no keyset

        while (sqlite3_step(keyset.st) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(keyset.st, 0));
        sqlite3_reset(keyset.st);
        ids.shrink_to_fit();
        if (!ids.empty())
            details(ids.front());
    }

    void moves(int n)
    {
        for (int i = 1; i <= n && i < int(ids.size()); ++i)
            details(ids[size_t(i)]);
    }
};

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
    bench::prepareLargeArchive(path, registrations, options.regenerate);

    store::Session::instance().addAlias(QStringLiteral("Bench"), QStringLiteral("sqlite:") + path);
    EngineBrowser engine;
    Reference ref(path);

    // Warm both (file cache, prepared statements).
    engine.movimenti.open();
    engine.movimenti.close();
    ref.open();

    std::vector<double> eOpen, rOpen, eMove, rMove;
    size_t heapDelta = 0, keysetBytes = 0;
    for (int r = 0; r < repeat; ++r) {
        malloc_trim(0);
        const size_t before = heapInUse();
        eOpen.push_back(seconds([&] { engine.movimenti.open(); }));
        heapDelta = heapInUse() - before;
        keysetBytes = size_t(engine.movimenti.recordCount()) * sizeof(qint64);
        eMove.push_back(seconds([&] {
            for (int i = 0; i < moves; ++i)
                engine.movimenti.next();
        }));
        engine.movimenti.close();

        rOpen.push_back(seconds([&] { ref.open(); }));
        rMove.push_back(seconds([&] { ref.moves(moves); }));
    }

    const double eo = median(eOpen), ro = median(rOpen), em = median(eMove), rm = median(rMove);
    std::printf("open browser (%d rows, IdxRilevo, 5 details): engine %.1f ms, C API %.1f ms, ratio %.2f\n",
                registrations, eo * 1e3, ro * 1e3, eo / ro);
    std::printf("%d moves with 5 detail tables following:      engine %.1f ms, C API %.1f ms, ratio %.2f\n",
                moves, em * 1e3, rm * 1e3, em / rm);
    std::printf("heap taken by the open browser: %.2f MB; keyset: %.2f MB; ratio %.2f\n",
                heapDelta / 1048576.0, keysetBytes / 1048576.0, double(heapDelta) / double(keysetBytes));
    const bool ok = eo / ro <= 2.0 && em / rm <= 2.0 && double(heapDelta) <= 1.1 * double(keysetBytes) + 1048576.0;
    std::printf("goal (ratios at most 2, no memory beyond the keyset): %s\n", ok ? "met" : "NOT met");
    return 0;
}
