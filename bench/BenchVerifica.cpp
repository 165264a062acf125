// The integrity check (lombrivo verifica) on the large archive: the whole check, as the
// command runs it and with a sink that only counts, each as a ratio against the same
// statements run through SQLite's C API in the same run (every row stepped, every column
// read); and the heap it takes while it runs, on the large archive and on one a tenth of
// its size: the findings are streamed, so it must not grow with the registrations.
#include "BenchSupport.h"
#include "LargeArchive.h"
#include "Timing.h"

#include "store/Connection.h"
#include "store/Session.h"
#include "store/agency/Process.h"
#include "store/agency/Verify.h"
#include "tools/lombrivo/Commands.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using bench::check;
using bench::heapInUse;
using bench::median;
using bench::seconds;

struct Statement {
    QString sql;
    QVariantList binds;
};

class Counting : public store::VerificationSink {
public:
    void finding(const store::Finding &f) override { ++(f.severity == store::Severity::Fault ? faults : notices); }
    qint64 faults = 0, notices = 0;
};

// The statements the check runs, recorded once.
std::vector<Statement> record(store::Connection &c)
{
    std::vector<Statement> out;
    store::VerificationOptions o;
    o.beforeStatement = [&](const QString &sql, const QVariantList &binds) { out.push_back({sql, binds}); };
    Counting none;
    store::verifyArchive(c, none, o);
    return out;
}

// The same statements on SQLite's own handle, in one read transaction, every row stepped
// and every column read as its type.
void reference(const QString &path, const std::vector<Statement> &statements)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    volatile double sink = 0;
    for (const Statement &s : statements) {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = s.sql.toUtf8();
        check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr), db, sql.constData());
        for (int i = 0; i < s.binds.size(); ++i) {
            const QVariant &v = s.binds.at(i);
            if (v.isNull())
                sqlite3_bind_null(st, i + 1);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else if (v.typeId() == QMetaType::QString) {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: sink = sink + double(sqlite3_column_int64(st, i)); break;
                case SQLITE_FLOAT: sink = sink + sqlite3_column_double(st, i); break;
                case SQLITE_TEXT: sink = sink + sqlite3_column_bytes(st, i); break;
                default: break;
                }
            }
        }
        check(rc, db, sql.constData());
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The heap's peak above what it was at the start, while `work` runs (sampled from another
// thread: the check itself is left alone).
size_t heapGrowth(const std::function<void()> &work)
{
    malloc_trim(0);
    const size_t base = heapInUse();
    std::atomic<size_t> peak{base};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), heapInUse());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    work();
    done = true;
    sampler.join();
    peak = std::max(peak.load(), heapInUse());
    return peak > base ? peak - base : 0;
}

// `lombrivo verifica` with its arguments, its output thrown away.
int command(const QStringList &args)
{
    QFile null(QStringLiteral("/dev/null"));
    null.open(QIODevice::WriteOnly);
    QTextStream out(&null), err(&null);
    lombrivo::Io io{out, err};
    const int code = lombrivo::run(QStringList{QStringLiteral("verifica")} + args, io);
    out.flush();
    return code;
}

double mb(size_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

struct Figures {
    qint64 faults = 0, notices = 0;
    size_t statements = 0;
    double reference = 0, counting = 0, text = 0, json = 0;
    size_t heapCounting = 0, heapJson = 0;
};

Figures measure(const QString &path, int repeat, bool timed)
{
    store::Session &session = store::Session::instance();
    session.closeConnections();
    for (const QString &alias : session.persistentAliases().keys())
        session.removePersistentAlias(alias);
    session.addPersistentAlias(QStringLiteral("Lombrivo"), QStringLiteral("sqlite:") + path);
    store::Connection &c = session.connectionFor(QStringLiteral("Lombrivo"));

    Figures f;
    const std::vector<Statement> statements = record(c);
    f.statements = statements.size();
    Counting counted;
    store::verifyArchive(c, counted);
    f.faults = counted.faults;
    f.notices = counted.notices;
    f.heapCounting = heapGrowth([&] {
        Counting again;
        store::verifyArchive(c, again);
    });
    f.heapJson = heapGrowth([&] { command({QStringLiteral("--tutti"), QStringLiteral("--json")}); });
    if (!timed)
        return f;

    std::vector<double> ref, counting, text, json;
    for (int i = 0; i < repeat; ++i) {
        ref.push_back(seconds([&] { reference(path, statements); }));
        counting.push_back(seconds([&] {
            Counting again;
            store::verifyArchive(c, again);
        }));
        text.push_back(seconds([&] { command({}); }));
        json.push_back(seconds([&] { command({QStringLiteral("--tutti"), QStringLiteral("--json")}); }));
    }
    f.reference = median(ref);
    f.counting = median(counting);
    f.text = median(text);
    f.json = median(json);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A configuration of the benchmark's own: the archive's alias goes into it.
    QTemporaryDir home;
    qputenv("MORAVISTA_HOME", home.path().toUtf8());
    store::setUpProcess();
    const bench::Options o = bench::parseOptions(app.arguments(), 3, {});
    const int small = std::max(1000, o.registrations / 10);
    const QString smallPath = o.archive + QStringLiteral(".decimo.sqlite");
    bench::prepareLargeArchive(o.archive, o.registrations, o.regenerate);
    bench::prepareLargeArchive(smallPath, small, o.regenerate);

    const Figures large = measure(o.archive, std::max(1, o.repeat), true);
    const Figures tenth = measure(smallPath, 1, false);
    store::Session::instance().reset();

    std::printf("verifica on %d registrations: %lld faults, %lld notices, %zu statements\n", o.registrations,
                large.faults, large.notices, large.statements);
    std::printf("  same statements through SQLite's C API  %8.2f s\n", large.reference);
    std::printf("  check, findings counted                  %8.2f s   ratio %.2fx\n", large.counting,
                large.counting / large.reference);
    std::printf("  lombrivo verifica (text, 20 per check)   %8.2f s   ratio %.2fx (goal <= 1.5x)\n", large.text,
                large.text / large.reference);
    std::printf("  lombrivo verifica --tutti --json         %8.2f s   ratio %.2fx (every finding written)\n", large.json,
                large.json / large.reference);
    std::printf("  heap peak above start, findings counted: %.1f MB at %d registrations, %.1f MB at %d\n",
                mb(large.heapCounting), o.registrations, mb(tenth.heapCounting), small);
    std::printf("  heap peak above start, --tutti --json:   %.1f MB at %d registrations (%lld findings), %.1f MB at %d "
                "(%lld findings)\n",
                mb(large.heapJson), o.registrations, large.faults + large.notices, mb(tenth.heapJson), small,
                tenth.faults + tenth.notices);
    return 0;
}
