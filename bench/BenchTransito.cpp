// The general-ledger transit on a large period: the trial file and the definitive run
// (file plus marking) through LedgerFeed's data module, each as a ratio against a reference
// doing the same work through SQLite's C API in the same run: for the trial file the same
// SELECT plus writing the same bytes with fwrite, made durable with fsync; for the definitive
// run that, then one UPDATE marking the same lines in a write transaction. It also reports
// the writer's heap growth while it writes (flat: no list of the lines is held) and how long
// another desk waits on the archive's write lock while a definitive run marks.
#include "BenchSupport.h"
#include "Timing.h"

#include "ledgerfeed/UDMTransitoCoge.h"
#include "store/Session.h"
#include "store/agency/Process.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bench::check;
using bench::heapInUse;
using bench::median;
using bench::seconds;

const char *kSelect = "Select * from Coge where DataRegistrazione between ? and ? and Flag = 0 "
                      "order by Cassa, DataRegistrazione, NumeroRegistrazione";
const char *kDal = "2026-03-01";
const char *kAl = "2026-03-31";

// A month of a busy agency: every line unmarked, registrations of one to four lines
// spread over five desks, booked day by day.
void generate(const QString &path, int lines)
{
    bench::BulkLoad load(path);
    sqlite3 *db = load.db();
    sqlite3_stmt *ins;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Coge (Cassa, NumeroRegistrazione, DataRegistrazione, Riga, Conto, NumeroDocumento, "
                             "DataDocumento, Riferimento, Anno, Causale, DescrizioneCausale, DescrizioneAggiuntiva, DaAvConto, "
                             "DaAvContropartita, ImportoEntrata, ImportoUscita, Contropartita, Abbuono, Varie, Flag) "
                             "VALUES (?,?,?,?,?,?,?,?,'2026',?,?,?,?,?,?,?,?,'',?,0)",
                             -1, &ins, nullptr),
          db, "insert");
    static const int desks[] = {1, 2, 3, 4, 9};
    static const char *causali[] = {"INC", "SPE", "VER", "ANT", "PRV"};
    static const char *descrizioni[] = {"INCASSO PREMI POLIZZA", "BOLLETTA ENERGIA ELETTRICA", "VERSAMENTO SU BPP C/C",
                                        "REGOLAZIONE ANTICIPI AG. 40", "PROVVIGIONI MESE"};
    int numbers[10] = {0};
    int written = 0;
    for (int reg = 0; written < lines; ++reg) {
        const int day = 1 + int(31LL * written / lines);
        char date[24];
        std::snprintf(date, sizeof date, "2026-03-%02d", day);
        const int desk = desks[reg % 5];
        const int number = ++numbers[desk];
        const int count = std::min(1 + reg % 4, lines - written);
        for (int riga = 1; riga <= count; ++riga, ++written) {
            const int k = (reg + riga) % 5;
            const long long cents = 1 + (reg * 7919LL + riga * 104729LL) % 900000;
            int b = 1;
            sqlite3_bind_int(ins, b++, desk);
            sqlite3_bind_int(ins, b++, number);
            sqlite3_bind_text(ins, b++, date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, b++, riga);
            sqlite3_bind_text(ins, b++, riga == 1 ? "10100001" : "20100001", -1, SQLITE_STATIC);
            const std::string doc = std::to_string(number);
            sqlite3_bind_text(ins, b++, doc.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, b++, date, -1, SQLITE_TRANSIENT);
            const std::string rif = "CASSA " + std::to_string(desk);
            sqlite3_bind_text(ins, b++, rif.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, b++, causali[k], -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, b++, descrizioni[k], -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, b++, riga % 2 ? "CASSA CONTANTI" : "", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, b++, riga % 2 ? "d" : "a", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, b++, riga % 2 ? "a" : "d", -1, SQLITE_STATIC);
            sqlite3_bind_double(ins, b++, riga % 2 ? double(cents) / 100.0 : 0.0);
            sqlite3_bind_double(ins, b++, riga % 2 ? 0.0 : double(cents) / 100.0);
            sqlite3_bind_text(ins, b++, "60100004", -1, SQLITE_STATIC);
            sqlite3_bind_double(ins, b++, riga == 3 ? -1.5 : 0.0);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
    }
    sqlite3_finalize(ins);
    // The agency's one header row: the transit refuses an archive without it.
    check(sqlite3_exec(db, "INSERT INTO IntestazioneAgenzia (CassaOperativa, DescrizioneAG, FlagCoge) "
                           "VALUES (1, 'Agenzia di prova', 'SI')",
                       nullptr, nullptr, nullptr),
          db, "header");
    load.finish();
}

// --- the reference: the same SELECT through the C API, the same bytes through fwrite --------

void text(char *&out, const unsigned char *value, int width)
{
    const size_t n = value ? std::strlen(reinterpret_cast<const char *>(value)) : 0;
    std::memcpy(out, value, n);
    std::memset(out + n, ' ', size_t(width) - n);
    out += width;
}

void amount(char *&out, double v)
{
    if (v == 0) {
        std::memcpy(out, "+00000000,00", 12);
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%c%011.2f", v > 0 ? '+' : '-', std::fabs(v));
        buf[9] = ',';
        std::memcpy(out, buf, 12);
    }
    out += 12;
}

void isoToDay(char *&out, const unsigned char *iso) // yyyy-mm-dd -> dd-mm-yyyy
{
    const char *s = reinterpret_cast<const char *>(iso);
    std::memcpy(out, s + 8, 2);
    out[2] = '-';
    std::memcpy(out + 3, s + 5, 2);
    out[5] = '-';
    std::memcpy(out + 6, s, 4);
    out += 10;
}

void isoToCompact(char *&out, const unsigned char *iso) // yyyy-mm-dd -> yyyymmdd
{
    const char *s = reinterpret_cast<const char *>(iso);
    std::memcpy(out, s, 4);
    std::memcpy(out + 4, s + 5, 2);
    std::memcpy(out + 6, s + 8, 2);
    out += 8;
}

// The reference: the file, and with `mark` the UPDATE of the same lines after it.
long long reference(const QString &path, const QString &file, bool mark)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    // As the engine's own connections are set.
    check(sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db, "pragma");
    sqlite3_stmt *st;
    check(sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr), db, "select");
    sqlite3_bind_text(st, 1, kDal, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, kAl, -1, SQLITE_STATIC);
    // Columns: RecId, then the table's fields in their order.
    FILE *f = std::fopen(file.toLocal8Bit().constData(), "wb");
    long long n = 0;
    char rec[160];
    while (sqlite3_step(st) == SQLITE_ROW) {
        char *o = rec;
        o += std::snprintf(o, 8, "%d", sqlite3_column_int(st, 1));
        o += std::snprintf(o, 8, "%05d", sqlite3_column_int(st, 2));
        isoToDay(o, sqlite3_column_text(st, 3));
        text(o, sqlite3_column_text(st, 5), 8);
        text(o, sqlite3_column_text(st, 6), 10);
        isoToCompact(o, sqlite3_column_text(st, 7));
        text(o, sqlite3_column_text(st, 8), 10);
        text(o, sqlite3_column_text(st, 9), 4);
        text(o, sqlite3_column_text(st, 10), 3);
        text(o, sqlite3_column_text(st, 13), 1);
        amount(o, sqlite3_column_double(st, 15));
        amount(o, sqlite3_column_double(st, 16));
        text(o, sqlite3_column_text(st, 11), 30);
        text(o, sqlite3_column_text(st, 12), 15);
        text(o, sqlite3_column_text(st, 17), 8);
        text(o, sqlite3_column_text(st, 18), 1);
        o += std::snprintf(o, 4, "%d", sqlite3_column_int(st, 20));
        amount(o, sqlite3_column_double(st, 19));
        *o++ = '\r';
        *o++ = '\n';
        std::fwrite(rec, 1, size_t(o - rec), f);
        ++n;
    }
    sqlite3_finalize(st);
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
    if (mark) {
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt *up;
        check(sqlite3_prepare_v2(db, "UPDATE Coge SET Flag = 1 WHERE DataRegistrazione BETWEEN ? AND ? AND Flag = 0", -1,
                                 &up, nullptr),
              db, "update");
        sqlite3_bind_text(up, 1, kDal, -1, SQLITE_STATIC);
        sqlite3_bind_text(up, 2, kAl, -1, SQLITE_STATIC);
        check(sqlite3_step(up), db, "update");
        if (sqlite3_changes(db) != n)
            throw std::runtime_error("the reference marked another number of lines");
        sqlite3_finalize(up);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    }
    sqlite3_close(db);
    return n;
}

// The processor time the process has used so far.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Another desk while a definitive run works: it writes a small transaction every few
// milliseconds, as a reversal would, and notes the longest wait for the write lock.
class LockProbe {
public:
    explicit LockProbe(const QString &path)
    {
        check(sqlite3_open(path.toUtf8().constData(), &m_db), m_db, "open");
        sqlite3_busy_timeout(m_db, 600000);
        m_thread = std::thread([this] {
            while (!m_stop) {
                const auto t0 = std::chrono::steady_clock::now();
                if (sqlite3_exec(m_db, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                    m_failed = true;
                const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                m_longest = std::max(m_longest.load(), w);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~LockProbe()
    {
        m_stop = true;
        m_thread.join();
        sqlite3_close(m_db);
    }
    double longest() const { return m_longest; }
    bool failed() const { return m_failed; }

private:
    sqlite3 *m_db = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<double> m_longest{0};
    std::thread m_thread;
};

void unmarkAll(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "UPDATE Coge SET Flag = 0; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db,
          "unmark");
    sqlite3_close(db);
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    store::setUpProcess();
    int lines = 1000000;
    int repeat = 3;
    QString path = QDir::temp().absoluteFilePath(QStringLiteral("moravista-bench-transito.sqlite"));
    bool regenerate = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--lines" && i + 1 < args.size())
            lines = args[++i].toInt();
        else if (args[i] == u"--repeat" && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == u"--archive" && i + 1 < args.size())
            path = args[++i];
        else if (args[i] == u"--regenerate")
            regenerate = true;
    }

    const QString stamp = path + QStringLiteral(".lines");
    QFile sf(stamp);
    const bool fresh = !regenerate && QFileInfo::exists(path) && sf.open(QIODevice::ReadOnly)
                       && sf.readAll().trimmed().toInt() == lines;
    sf.close();
    if (!fresh) {
        const double s = seconds([&] { generate(path, lines); });
        std::printf("generated %d unmarked ledger lines of one month in %.1f s\n", lines, s);
        if (sf.open(QIODevice::WriteOnly))
            sf.write(QByteArray::number(lines));
        sf.close();
    } else {
        std::printf("reusing %s (%d lines)\n", qPrintable(path), lines);
        unmarkAll(path);
    }

    const QString dir = QFileInfo(path).absolutePath() + QStringLiteral("/moravista-bench-transito");
    QDir().mkpath(dir);
    const QString refFile = dir + QStringLiteral("/Coge.rif");
    const QString cogeFile = dir + QStringLiteral("/Coge");
    store::Session::instance().addAlias(QStringLiteral("Lombrivo"), QStringLiteral("sqlite:") + path);

    // The writer's heap while it writes, above what it had when it started (the selection
    // is open by then, and is the data module's, not the writer's). Sampling the heap is
    // slow on a large heap, so the timed runs go without it.
    auto engineRun = [&](bool marca, double &open, double &write, size_t *growth) {
        TDmTransitoCoge dm;
        open = seconds([&] { dm.ApriSelezione(QDate(2026, 3, 1), QDate(2026, 3, 31)); });
        size_t base = 0, peak = 0;
        TDmTransitoCoge::Avanzamento sample;
        if (growth) {
            malloc_trim(0);
            base = peak = heapInUse();
            sample = [&](qint64) { peak = std::max(peak, heapInUse()); };
        }
        write = seconds([&] { dm.GeneraFileCoge(dir, marca, sample); });
        if (growth)
            *growth = peak > base ? peak - base : 0;
        dm.ChiudiSelezione();
    };

    // Warm the file cache and check that both sides write the same bytes.
    long long refLines = reference(path, refFile, false);
    double o = 0, w = 0;
    size_t trialGrowth = 0, definitiveGrowth = 0;
    engineRun(false, o, w, &trialGrowth);
    const bool same = readAll(refFile) == readAll(cogeFile);
    std::printf("%lld lines, %lld bytes; the engine's file and the reference's are %s\n", refLines,
                (long long)QFileInfo(cogeFile).size(), same ? "identical" : "DIFFERENT");

    engineRun(true, o, w, &definitiveGrowth);
    unmarkAll(path);

    // Wall-clock time is what the user waits; the processor time of each side is given too,
    // since on a machine shared with other work the clock counts their work as well.
    std::vector<double> refFileOnly, refMarked, trial, trialOpen, definitive, definitiveOpen, definitiveWrite;
    std::vector<double> cpuRefFile, cpuRefMarked, cpuTrial, cpuDefinitive;
    for (int r = 0; r < repeat; ++r) {
        double c0 = cpuSeconds();
        refFileOnly.push_back(seconds([&] { refLines = reference(path, refFile, false); }));
        double c1 = cpuSeconds();
        cpuRefFile.push_back(c1 - c0);
        refMarked.push_back(seconds([&] { refLines = reference(path, refFile, true); }));
        c0 = cpuSeconds();
        cpuRefMarked.push_back(c0 - c1);
        unmarkAll(path);
        double open = 0, write = 0;
        c0 = cpuSeconds();
        engineRun(false, open, write, nullptr);
        c1 = cpuSeconds();
        cpuTrial.push_back(c1 - c0);
        trialOpen.push_back(open);
        trial.push_back(open + write);
        engineRun(true, open, write, nullptr);
        cpuDefinitive.push_back(cpuSeconds() - c1);
        definitiveOpen.push_back(open);
        definitiveWrite.push_back(write);
        definitive.push_back(open + write);
        unmarkAll(path); // the next round finds the lines unmarked again
    }

    // Another desk writing while a definitive run works: how long it waits for the lock.
    double longestWait = 0;
    bool probeFailed = false;
    {
        LockProbe probe(path);
        engineRun(true, o, w, nullptr);
        longestWait = probe.longest();
        probeFailed = probe.failed();
    }
    unmarkAll(path);

    const double rf = median(refFileOnly), rm = median(refMarked), tr = median(trial), df = median(definitive);
    std::printf("reference, file (C API select + fwrite + fsync):   %8.0f ms\n", rf * 1e3);
    std::printf("reference, definitive (the same + one UPDATE):     %8.0f ms\n", rm * 1e3);
    std::printf("trial file:                               %8.0f ms (selection %.0f ms), ratio %.2f (goal 1.5)\n", tr * 1e3,
                median(trialOpen) * 1e3, tr / rf);
    std::printf("definitive run (file and marking):        %8.0f ms (selection %.0f ms, file and marking %.0f ms), "
                "ratio %.2f (goal 2)\n",
                df * 1e3, median(definitiveOpen) * 1e3, median(definitiveWrite) * 1e3, df / rm);
    std::printf("processor time: trial %.2fx its reference, definitive %.2fx its reference\n",
                median(cpuTrial) / median(cpuRefFile), median(cpuDefinitive) / median(cpuRefMarked));
    std::printf("writer's heap growth while writing: trial %.2f MB; definitive %.2f MB\n", trialGrowth / 1048576.0,
                definitiveGrowth / 1048576.0);
    std::printf("another desk waits on the write lock during a definitive run: at most %.0f ms%s\n", longestWait * 1e3,
                probeFailed ? " (and some of its transactions FAILED)" : "");
    const bool flat = trialGrowth < 4 * 1048576 && definitiveGrowth < 4 * 1048576;
    const bool ok = same && tr / rf <= 1.5 && df / rm <= 2.0 && flat && !probeFailed;
    std::printf("goals (trial at most 1.5x, definitive at most 2x, the writer's memory independent of the lines): %s\n",
                ok ? "met" : "NOT met");
    QFile::remove(refFile);
    QFile::remove(cogeFile);
    return 0;
}
