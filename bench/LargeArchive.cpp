/*
 * Builds a synthetic SQLite archive for the benchmarks, decides whether one already on disk can be
 * reused, and reads the benchmarks' command-line options. generateLargeArchive opens the file
 * through BulkLoad and prepares one Stmt per table. For each registration it writes a Movimenti
 * row and then a random mix of detail rows keyed by the same desk, number and date. It ends with
 * the agency header and finish(). prepareLargeArchive adds the stamp-file check and the timing
 * around it, and parseOptions supplies the path, count and repeat it is given.
 */
#include "LargeArchive.h"
#include "BenchSupport.h"


#include <QDate>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bench {

namespace {

// Wraps one prepared statement for repeated inserts: the one-letter setters bind an integer, a
// real or a text to 1-based placeholder k and return the statement so that binds chain, and run
// steps it and then resets it for the next row; the reset keeps bindings, but every call site
// rebinds each placeholder.
struct Stmt {
    sqlite3 *db;
    sqlite3_stmt *st = nullptr;
    Stmt(sqlite3 *d, const char *sql) : db(d) { check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql); }
    ~Stmt() { sqlite3_finalize(st); }
    Stmt &i(int k, long long v) { sqlite3_bind_int64(st, k, v); return *this; }
    Stmt &f(int k, double v) { sqlite3_bind_double(st, k, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the temporaries from std::to_string may be
    // gone before run.
    Stmt &t(int k, const std::string &v) { sqlite3_bind_text(st, k, v.c_str(), int(v.size()), SQLITE_TRANSIENT); return *this; }
    void run()
    {
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
};

std::string iso(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

} // namespace

ArchiveSize generateLargeArchive(const QString &path, int registrations)
{
    BulkLoad load(path);
    sqlite3 *db = load.db();

    Stmt mov(db, "INSERT INTO Movimenti (Cassa, NumeroRegistrazione, DataRegistrazione, Agente, Zona, CausaleMastrino, "
                 "TotaleOperazione, DataOperazione, OraOperazione, DescrizioneOperazione, Storno, Stornato) "
                 "VALUES (?,?,?,?,?,?,?,?,?,?,0,0)");
    Stmt col(db, "INSERT INTO Colonne (Cassa, NumeroRegistrazione, DataRegistrazione, Colonna, Polizza, Quietanza, "
                 "DescrizioneOperazione, ColonnaEntrata, ColonnaUscita, CausaleMastrino) VALUES (?,?,?,?,?,?,?,?,?,?)");
    Stmt fin(db, "INSERT INTO Finanziario (Cassa, NumeroRegistrazione, DataRegistrazione, ABICAB, NumeroCC, Ragioneria, "
                 "DataValuta, CausaleMastrino, ContanteLire, ContanteEuro, AssegnoLire, AssegnoEuro) VALUES (?,?,?,?,?,?,?,?,0,?,0,?)");
    Stmt ass(db, "INSERT INTO Assegni (Cassa, NumeroRegistrazione, DataRegistrazione, ABI, CAB, NumeroAssegno, DataAssegno, "
                 "Banca, ImportoEuro) VALUES (?,?,?,?,?,?,?,?,?)");
    Stmt tit(db, "INSERT INTO Titoli (Premio, Cassa, NumeroRegistrazione, DataRegistrazione, Polizza, Quietanza, Ramo, "
                 "Scadenza, Cognome, Esito) VALUES (?,?,?,?,?,?,?,?,?,'')");
    Stmt coge(db, "INSERT INTO Coge (Cassa, NumeroRegistrazione, DataRegistrazione, Riga, Conto, Causale, DaAvConto, "
                  "DaAvContropartita, ImportoEntrata, ImportoUscita, Contropartita, Flag) VALUES (?,?,?,1,?,?,'d','a',?,0,?,?)");

    static const int desks[] = {1, 2, 3, 4, 9};
    static const char *causali[] = {"IN01", "IN02", "VE10", "PR05", "MO34", "SP20"};
    static const char *colonne[] = {"AGEN", "CASS", "BANC", "PREM", "PROV"};
    // Last number issued per desk, indexed by the desk value itself (1 to 9), so each desk numbers
    // its own registrations from 1.
    long long numbers[10] = {0};
    Rng rng{20261216};
    const QDate start(2024, 1, 2);
    // Spreads registrations over about 700 days: 1,000,000 gives 1428 a day, so registration
    // 999,999 falls on day 700; with fewer than 700 registrations the floor of 1 gives one a day.
    const int perDay = std::max(1, registrations / 700);
    ArchiveSize size;
    for (int r = 0; r < registrations; ++r) {
        const QDate day = start.addDays(r / perDay);
        const std::string d = iso(day);
        const int cassa = desks[rng.below(5)];
        const long long num = ++numbers[cassa];
        const double amount = double(rng.below(500000)) / 100.0;
        const char *causale = causali[rng.below(6)];
        mov.i(1, cassa).i(2, num).t(3, d).t(4, std::to_string(1 + rng.below(40))).t(5, std::to_string(1 + rng.below(20)))
            .t(6, causale).f(7, amount).t(8, d).t(9, "10:15:00").t(10, "Incasso premi").run();
        const int lines = 1 + rng.below(3);
        for (int k = 0; k < lines; ++k) {
            col.i(1, cassa).i(2, num).t(3, d).t(4, colonne[rng.below(5)]).t(5, std::to_string(100000 + rng.below(900000)))
                .t(6, std::to_string(rng.below(99999))).t(7, "Incasso premi").f(8, amount / lines).f(9, 0).t(10, causale).run();
        }
        // detailRows counts every row except the Movimenti one; the drawer, bank, cheque, title
        // and ledger rows below each add their own.
        size.detailRows += lines;
        if (rng.below(10) < 8) {
            fin.i(1, cassa).i(2, num).t(3, d).t(4, "000000001").t(5, "00000000000000000000").i(6, 1).t(7, d).t(8, causale)
                .f(9, amount * 0.6).f(10, 0).run();
            ++size.detailRows;
        }
        const int banks = rng.below(3);
        for (int k = 0; k < banks; ++k) {
            fin.i(1, cassa).i(2, num).t(3, d).t(4, "03069" + std::to_string(1000 + rng.below(8999)))
                .t(5, std::to_string(100000000 + rng.below(800000000))).i(6, 1).t(7, d).t(8, causale)
                .f(9, amount * 0.2).f(10, amount * 0.2).run();
        }
        size.detailRows += banks;
        if (rng.below(10) < 3) {
            ass.i(1, cassa).i(2, num).t(3, d).t(4, "3069").t(5, "01600").t(6, std::to_string(rng.next() % 1000000000))
                .t(7, d).t(8, "Banca Popolare").f(9, amount * 0.4).run();
            ++size.detailRows;
        }
        if (rng.below(10) < 5) {
            tit.f(1, amount).i(2, cassa).i(3, num).t(4, d).t(5, std::to_string(100000 + rng.below(900000)))
                .t(6, std::to_string(rng.below(99999))).t(7, "03").t(8, d).t(9, "Rossi").run();
            ++size.detailRows;
        }
        if (rng.below(10) < 5) {
            // Flag is 1 for registration days before the cutoff date and 0 from it on, so the
            // archive holds both kinds of ledger line.
            coge.i(1, cassa).i(2, num).t(3, d).t(4, "20010001").t(5, "101").f(6, amount).t(7, "10020001")
                .i(8, day < QDate(2025, 6, 1) ? 1 : 0).run();
            ++size.detailRows;
        }
    }
    size.registrations = registrations;
    Stmt header(db, "INSERT INTO IntestazioneAgenzia (CassaOperativa, DescrizioneAG, NumRegCassa1, NumRegCassa2, "
                    "NumRegCassa3, NumRegCassa4, NumRegCassa9, DataDiLavoro, DataCassa4, DataCassa9, ValoreEuro, FlagCoge) "
                    "VALUES (1, 'Agenzia di prova', ?, ?, ?, ?, ?, ?, ?, ?, 1936.27, 'SI')");
    // The header's working dates are day registrations / perDay from the start, day 700 for a
    // million registrations.
    const std::string last = iso(start.addDays(registrations / perDay));
    // Each desk's counter goes into its NumRegCassa column, so the header holds the last number
    // used by desks 1, 2, 3, 4 and 9.
    header.i(1, numbers[1]).i(2, numbers[2]).i(3, numbers[3]).i(4, numbers[4]).i(5, numbers[9])
        .t(6, last).t(7, last).t(8, last).run();
    load.finish();
    return size;
}

void prepareLargeArchive(const QString &path, int registrations, bool regenerate)
{
    const QString stamp = path + QStringLiteral(".rows");
    QFile sf(stamp);
    // Reuse needs no --regenerate, the archive present and a stamp with the same count; && stops
    // early, so the stamp is opened only when the first two hold, and a non-numeric stamp reads as
    // 0 through toInt and never matches a positive count.
    const bool fresh = !regenerate && QFile::exists(path) && sf.open(QIODevice::ReadOnly)
                       && sf.readAll().trimmed().toInt() == registrations;
    // Closed so that the same QFile can be reopened for writing below.
    sf.close();
    if (fresh) {
        std::printf("reusing %s (%d registrations)\n", qPrintable(path), registrations);
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const ArchiveSize size = generateLargeArchive(path, registrations);
    std::printf("generated %lld registrations and %lld detail rows in %.1f s\n", size.registrations,
                size.detailRows, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    // The stamp is written only after generation has returned; WriteOnly truncates, so no earlier
    // count survives.
    if (sf.open(QIODevice::WriteOnly))
        sf.write(QByteArray::number(registrations));
}

Options parseOptions(const QStringList &args, int repeat, const QHash<QString, int> &counts)
{
    Options o;
    o.repeat = repeat;
    o.counts = counts;
    // Default archive in the system temporary directory, replaced by --archive.
    o.archive = QDir::temp().absoluteFilePath(QStringLiteral("moravista-bench.sqlite"));
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option given last without its value fails every branch and is ignored.
        const bool valued = i + 1 < args.size();
        // A count can be set only when its name came in with a default, e.g. --moves 50 when
        // counts holds moves; other benchmarks' options are skipped, and a value that is not a
        // number becomes 0.
        if (a == u"--registrations" && valued)
            o.registrations = args.at(++i).toInt();
        else if (a == u"--repeat" && valued)
            o.repeat = args.at(++i).toInt();
        else if (a == u"--archive" && valued)
            o.archive = args.at(++i);
        else if (a == u"--regenerate")
            o.regenerate = true;
        else if (a.startsWith(u"--") && o.counts.contains(a.mid(2)) && valued)
            o.counts[a.mid(2)] = args.at(++i).toInt();
    }
    return o;
}

} // namespace bench
