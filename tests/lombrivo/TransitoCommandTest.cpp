// lombrivo transito, run as a process on each backend: the three print types, the PDF
// report, and the refusals with their exit codes.
#include "LombrivoProcess.h"

#include "../ledgerfeed/TransitoFixture.h"

#include "store/agency/Schema.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/stat.h>

using namespace transitotest;
using namespace lombrivotest;

namespace {

// Builds the argument list `transito --dal D --al A --tipo T` and appends `extra` after it, so
// callers add `--dest` or `--pdf`. The default period is March 2026, which holds three of the four
// fixture registrations.
Outcome transito(const QString &tipo, const QStringList &extra = {}, const QString &dal = QStringLiteral("01/03/2026"),
                 const QString &al = QStringLiteral("31/03/2026"))
{
    return lombrivo(QStringList{QStringLiteral("transito"), QStringLiteral("--dal"), dal, QStringLiteral("--al"), al,
                                QStringLiteral("--tipo"), tipo}
                    + extra);
}

// Each backend gets a live archive with its header and four ledger lines on desks 1 and 4. Three
// fall inside 01/03–31/03 and one falls on 1 April, so a run over the default period selects 3
// rows, and `unmarked()` starts at 4.
class TransitoCommand : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skipped backend returns before any archive is created, so the other steps never touch
        // it.
        if (IsSkipped())
            return;
        createLiveArchive(GetParam());
        header();
        // The bounds are inclusive. The rows of 2 March and 31 March and the one below on 1 March
        // are selected. The 1 April row never is, which is why one row stays unmarked after a
        // definitive run.
        coge(1, 10, QDate(2026, 3, 2), 1);
        coge(4, 11, QDate(2026, 3, 31), 1);
        // An accented description, so the file tests can check the byte form it takes in the
        // generated Coge.
        coge(1, 12, QDate(2026, 3, 1), 1, {{"DescrizioneCausale", QStringLiteral("CAFFÈ")}});
        coge(1, 13, QDate(2026, 4, 1), 1);
        // `dest` starts as an empty folder. Several tests require it to stay empty when a run
        // writes nothing.
        dest = folder();
        // The processes open the archive themselves.
        store::Session::instance().closeConnections();
    }
    QString dest;
};

// A print run that saves only a PDF reports 3 rows on 1 page, carries the period in its title,
// marks nothing and leaves `dest` untouched.
TEST_P(TransitoCommand, ReportOnlyToPdfChangesNothing)
{
    const QString pdf = QDir(home()).absoluteFilePath(QStringLiteral("stampa.pdf"));
    // No `--dest` is given, because the refusal cases show that `--dest` is rejected for `stampa`.
    const Outcome r = transito(QStringLiteral("stampa"), {QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Stampa di 3 righe (1 pagina) salvata in %1\n").arg(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Waits up to 60 s for pdftotext to turn the report into text on stdout.
    ASSERT_TRUE(text.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput())
                    .contains(QStringLiteral("Registrazioni di Contabilità di Agenzia Generale effettuate dal 01/03/2026 al 31/03/2026")));
    // All 4 rows are still unmarked, so printing never marks.
    EXPECT_EQ(unmarked(), 4);
    EXPECT_TRUE(filesIn(dest).isEmpty());
}

TEST_P(TransitoCommand, TrialThenDefinitiveThenNothingLeft)
{
    // A trial run answers its own confirmation prompt, as the expected "Sì" in the output shows,
    // and writes the file without marking anything.
    Outcome r = transito(QStringLiteral("prova"), {QStringLiteral("--dest"), dest});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Righe da trasferire nel periodo: 3\n"
                                    "Proseguo generando il file Coge in %1/? Sì\n"
                                    "Generazione effettuata!\n").arg(dest));
    // The trial file is expected to hold exactly three 153-byte records, one per selected row.
    EXPECT_EQ(cogeIn(dest).size(), 3 * 153);
    // The accented description from SetUp must reach the file in this byte form.
    EXPECT_TRUE(cogeIn(dest).contains("CAFF\xC8"));
    EXPECT_EQ(unmarked(), 4);

    r = transito(QStringLiteral("definitiva"), {QStringLiteral("--dest"), dest});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Generazione effettuata!\nRighe segnate come trasferite: 3\n")));
    // The definitive run marks the three March rows, leaving only the 1 April one.
    EXPECT_EQ(unmarked(), 1);

    // Once the period is transferred, each of the three types finds nothing. Each exits 1 with the
    // same message, and only `stampa` omits `--dest`.
    for (const char *tipo : {"stampa", "prova", "definitiva"}) {
        const QString t = QString::fromLatin1(tipo);
        r = transito(t, t == u"stampa" ? QStringList() : QStringList{QStringLiteral("--dest"), dest});
        EXPECT_EQ(r.code, 1) << tipo;
        EXPECT_EQ(r.err, QStringLiteral("lombrivo: Nessuna registrazione da trasferire con gli elementi indicati!\n")) << tipo;
    }
}

// Argument and data refusals. Exit code 2 covers bad usage, while an inverted period, which parses
// correctly, exits 1.
TEST_P(TransitoCommand, RefusalsAndErrors)
{
    struct Case {
        QStringList args;
        int code;
        const char *err;
    };
    const QString missing = QDir(home()).absoluteFilePath(QStringLiteral("manca"));
    // Each case gives its arguments, its exit code and a prefix of the error. 31/02 is not a real
    // date, and a leading space or a '+' sign is rejected too, so date parsing is strict. The
    // missing-folder case checks only a prefix because the message goes on with the path.
    const Case cases[] = {
        {{"--dal", "02/03/2026", "--al", "01/03/2026", "--tipo", "stampa"}, 1,
         "lombrivo: La data finale non può essere inferiore alla data iniziale!"},
        {{"--dal", "01/03/2026", "--al", "31/03/2026", "--tipo", "prova"}, 2, "lombrivo: manca l'opzione --dest"},
        {{"--dal", "01/03/2026", "--al", "31/03/2026", "--tipo", "stampa", "--dest", "/tmp"}, 2,
         "lombrivo: --dest vale solo per prova e definitiva"},
        {{"--dal", "31/02/2026", "--al", "31/03/2026", "--tipo", "stampa"}, 2, "lombrivo: --dal vuole una data GG/MM/AAAA"},
        {{"--dal", " 01/03/2026", "--al", "31/03/2026", "--tipo", "definitiva", "--dest", "/tmp"}, 2,
         "lombrivo: --dal vuole una data GG/MM/AAAA"},
        {{"--dal", "01/03/2026", "--al", "+31/03/2026", "--tipo", "definitiva", "--dest", "/tmp"}, 2,
         "lombrivo: --al vuole una data GG/MM/AAAA"},
        {{"--dal", "01/03/2026", "--al", "31/03/2026", "--tipo", "tutto"}, 2, "lombrivo: --tipo vuole stampa, prova o definitiva"},
        {{"--dal", "01/03/2026", "--al", "31/03/2026", "--tipo", "prova", "--dest", missing}, 2,
         "lombrivo: la cartella "},
    };
    for (const Case &k : cases) {
        // Calls `lombrivo` directly rather than `transito`, because each case supplies its own
        // dates and options.
        const Outcome r = lombrivo(QStringList{QStringLiteral("transito")} + k.args);
        EXPECT_EQ(r.code, k.code) << k.args.join(u' ').toStdString();
        // A prefix match, so the trailing newline and any path or detail after the message do not
        // matter.
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(k.err))) << r.err.toStdString();
    }
    // None of the refusals marked any of the 4 rows.
    EXPECT_EQ(unmarked(), 4);
}

TEST_P(TransitoCommand, LineThatDoesNotFitIsRefusedWithNothingWrittenOrMarked)
{
    // Adds registration 14 on desk 12 on 3 March. Its desk value 12 cannot be put in the record,
    // so the whole definitive run must be refused.
    coge(12, 14, QDate(2026, 3, 3), 1);
    const Outcome r = transito(QStringLiteral("definitiva"), {QStringLiteral("--dest"), dest});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nella registrazione n. 14 del 03/03/2026 della cassa 12 il campo Cassa (12)")))
        << r.err.toStdString();
    // The refusal comes before generation, so no success line is printed.
    EXPECT_FALSE(r.out.contains(QStringLiteral("Generazione effettuata!")));
    EXPECT_TRUE(filesIn(dest).isEmpty());
    // 5 = the four SetUp rows plus this one. Not even the three rows that would fit were marked.
    EXPECT_EQ(unmarked(), 5);
}

// --- a kill at any moment of a definitive run -------------------------------------------------

// The run stopped at one of its steps, as a kill -9 or a power cut would stop it
// ("<step>"), or suspended there ("<step>:stop") until the test lets it go on.
std::unique_ptr<QProcess> startStopping(const QString &tipo, const QString &dest, const QString &step)
{
    // Runs `transito` over March with `--dest`. The setup callback copies the system environment
    // and adds `MORAVISTA_FAULT=<step>` only when a step is given, so an empty step gives an
    // ordinary run.
    return start({QStringLiteral("transito"), QStringLiteral("--dal"), QStringLiteral("01/03/2026"), QStringLiteral("--al"),
                  QStringLiteral("31/03/2026"), QStringLiteral("--tipo"), tipo, QStringLiteral("--dest"), dest},
                 {}, {}, [&](QProcess &p) {
                     QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                     if (!step.isEmpty())
                         env.insert(QStringLiteral("MORAVISTA_FAULT"), step);
                     p.setProcessEnvironment(env);
                 });
}

// Polls `done` every 20 ms and returns false once more than `ms` milliseconds have passed. Because
// `done` is checked first, a condition already true returns at once without sleeping.
bool waitUntil(const std::function<bool()> &done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Reads the Linux `/proc/<pid>/stat`. The state letter comes two bytes after the last ')' that
// closes the command name, and searching from the end copes with names that contain ')'. 'T' means
// stopped. A process that is gone, or a line too short, gives false.
bool isSuspended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close > 0 && s.size() > close + 2 && s.at(close + 2) == 'T';
}

// Keeps the files in `dir` whose names begin with ".Coge-". The tests treat these as the temporary
// files a run writes before its Coge takes its final name.
QStringList leftovers(const QString &dir)
{
    QStringList out;
    for (const QString &f : filesIn(dir))
        if (f.startsWith(QStringLiteral(".Coge-")))
            out << f;
    return out;
}

// The guarantee after a kill: a line is marked if and only if it is in the "Coge" that
// stands under its final name. The run's three lines are in its file or none is marked.
void expectFileAndMarksTogether(const QString &dest, const QByteArray &old)
{
    // If nothing is marked, the Coge must be byte for byte the file that was there before.
    // Otherwise all three rows are marked, and the file holds exactly three records.
    const QByteArray now = cogeIn(dest);
    if (marked() == 0) {
        EXPECT_EQ(now, old);
        return;
    }
    EXPECT_EQ(marked(), 3);
    const QList<QByteArray> recs = records(now);
    ASSERT_EQ(recs.size(), 3) << now.toStdString();
    // Each of the three registration prefixes must begin some record, in any order.
    for (const char *reg : {"100010", "100012", "400011"})
        EXPECT_TRUE(std::any_of(recs.begin(), recs.end(), [&](const QByteArray &r) { return r.startsWith(reg); })) << reg;
}

// One moment at which the definitive run is stopped, with the state the test expects right after
// the death and at the next start.
struct KillPoint {
    const char *step;
    bool marksCommitted;   // when the process dies
    bool fileInPlace;      // when the process dies
    // A phrase the next start of the command must print about the interrupted run.
    const char *nextStart; // what the next start says it did
};

// Lets googletest show the step name instead of raw bytes when it prints a parameter.
void PrintTo(const KillPoint &k, std::ostream *os) { *os << k.step; }

class TransitoKilled : public BackendCaseTest<KillPoint> {
protected:
    // The same four rows as SetUp, without the accented one, plus a previous month's Coge already
    // in `dest`. Connections close so the child process opens the archive itself.
    void prepare() override
    {
        coge(1, 10, QDate(2026, 3, 2), 1);
        coge(4, 11, QDate(2026, 3, 31), 1);
        coge(1, 12, QDate(2026, 3, 1), 1);
        coge(1, 13, QDate(2026, 4, 1), 1);
        putFile(QDir(dest).absoluteFilePath(QStringLiteral("Coge")), old);
        store::Session::instance().closeConnections();
    }
    const QByteArray old = "file del mese prima\r\n";
};

TEST_P(TransitoKilled, NextStartCompletesOrUndoesTheRunAndSaysSo)
{
    const KillPoint &k = theCase();
    // A step without ":stop" makes the run die at that step. `finish` is then expected to give
    // code -1, so a run that exited normally fails the test.
    const Outcome killed = finish(*startStopping(QStringLiteral("definitiva"), dest, QString::fromLatin1(k.step)));
    ASSERT_EQ(killed.code, -1) << "the run was not stopped at " << k.step << ": " << killed.err.toStdString();
    EXPECT_EQ(marked(), k.marksCommitted ? 3 : 0);
    // The file counts as "in place" exactly when the Coge no longer holds the old content.
    EXPECT_EQ(cogeIn(dest) == old, !k.fileInPlace);
    // The dead run is still recorded as in progress until the next start deals with it.
    EXPECT_EQ(runsInProgress(), 1);
    store::Session::instance().closeConnections();

    // The next start of the command, whatever it is asked.
    const Outcome next = transito(QStringLiteral("stampa"));
    // The exit code depends on the kill point. If the marks were committed, the March rows are
    // marked, `stampa` finds nothing and exits 1. If the run was undone, it prints the 3 rows and
    // exits 0.
    EXPECT_TRUE(next.code == 0 || next.code == 1) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains(QString::fromUtf8(k.nextStart))) << next.out.toStdString();
    EXPECT_TRUE(next.out.contains(QStringLiteral("dal 01/03/2026 al 31/03/2026"))) << next.out.toStdString();
    expectFileAndMarksTogether(dest, old);
    // Recovery never changes the marks. Committed marks are completed by putting the file in
    // place, and uncommitted marks are left undone with the old file kept.
    EXPECT_EQ(marked(), k.marksCommitted ? 3 : 0);
    // The temporary file is gone, and only the final Coge remains.
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
    EXPECT_EQ(runsInProgress(), 0);
}

// Before the commit, the run is annulled and the old file survives. From the commit on, it is
// completed, and a file not yet renamed is put in place by the next start.
INSTANTIATE_TEST_SUITE_P(Steps, TransitoKilled, ::testing::Combine(::testing::ValuesIn(allBackends()), ::testing::Values(
    KillPoint{"transit-written", false, false, "è stata annullata"},
    KillPoint{"transit-before-commit", false, false, "è stata annullata"},
    KillPoint{"transit-after-commit", true, false, "è stata completata"},
    KillPoint{"transit-after-rename", true, true, "è stata completata"})),
    [](const auto &info) {
        // Names each case `<backend>_<step>` with '-' turned into '_', because googletest test
        // names must be identifiers.
        std::string n = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).step;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// Two definitive runs of one period into one folder at once: the second has selected and
// written its file while the first holds its marking uncommitted. The file left is the
// one whose marks committed, whether the first goes on or dies there.
TEST_P(TransitoCommand, TwoDefinitiveRunsAtOnceLeaveTheFileWhoseMarksCommitted)
{
    const QByteArray old = "file del mese prima\r\n";
    // Runs the race twice, once with the first run resumed and once with it killed, resetting
    // flags, folder and old Coge before each pass.
    for (const bool firstDies : {false, true}) {
        SCOPED_TRACE(firstDies ? "the first dies" : "the first goes on");
        sql(QStringLiteral("UPDATE Coge SET Flag = 0"));
        QDir(dest).removeRecursively();
        dest = folder();
        putFile(QDir(dest).absoluteFilePath(QStringLiteral("Coge")), old);
        store::Session::instance().closeConnections();

        // ":stop" makes the first run suspend itself just before committing its marks. The wait
        // checks the stopped state in /proc.
        auto first = startStopping(QStringLiteral("definitiva"), dest, QStringLiteral("transit-before-commit:stop"));
        ASSERT_TRUE(waitUntil([&] { return isSuspended(first->processId()); })) << first->readAllStandardError().toStdString();
        // The second run has no fault step and runs normally against the same period and folder.
        auto second = startStopping(QStringLiteral("definitiva"), dest, QString());
        // The second has its selection once its own temporary file stands beside the first's.
        ASSERT_TRUE(waitUntil([&] { return leftovers(dest).size() == 2 || second->state() == QProcess::NotRunning; }));
        QThread::msleep(300); // on to the marking, which waits for the first
        ::kill(pid_t(first->processId()), firstDies ? SIGKILL : SIGCONT);
        const Outcome a = finish(*first);
        const Outcome b = finish(*second);
        // If the first run dies, the second run's marking goes through and it exits 0. If the
        // first run goes on, it commits first, and the second run's marking is refused with exit
        // 2.
        if (firstDies) {
            EXPECT_EQ(a.code, -1);
            EXPECT_EQ(b.code, 0) << b.err.toStdString();
        } else {
            EXPECT_EQ(a.code, 0) << a.err.toStdString();
            EXPECT_EQ(b.code, 2) << b.out.toStdString();
            EXPECT_TRUE(b.err.contains(QStringLiteral("Marcatura non eseguita"))) << b.err.toStdString();
        }
        expectFileAndMarksTogether(dest, old);
        // Either way, exactly the three March rows are marked, by whichever run committed.
        EXPECT_EQ(marked(), 3);
        // What the dead one left goes at the next start.
        transito(QStringLiteral("stampa"));
        EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
        EXPECT_EQ(runsInProgress(), 0);
    }
}

// --- what stands where the report or the file goes ----------------------------------------------

TEST_P(TransitoCommand, OutputThatIsNotAFileIsRefusedAndALinkIsFollowed)
{
    const QString pdf = QDir(home()).absoluteFilePath(QStringLiteral("stampa.pdf"));
    const QString coge = QDir(dest).absoluteFilePath(QStringLiteral("Coge"));
    const QString elsewhere = QDir(home()).absoluteFilePath(QStringLiteral("altrove"));
    QDir().mkpath(elsewhere);
    struct Case {
        const char *name;
        bool onPdf;
        std::function<bool(const QString &)> make;
        const char *said; // empty: followed
    };
    // Makes a named pipe with mode 0600 at the path and reports whether `mkfifo` succeeded.
    const auto fifo = [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; };
    const auto dir = [](const QString &p) { return QDir().mkdir(p); };
    // Returns a maker that writes "vecchio" into a real file under `altrove` and puts a symbolic
    // link to it at the target path. `name` is captured by value because the maker is called after
    // `linkTo` returns.
    const auto linkTo = [&](const char *name) {
        return [&, name](const QString &p) {
            putFile(QDir(elsewhere).absoluteFilePath(QString::fromLatin1(name)), "vecchio");
            return QFile::link(QDir(elsewhere).absoluteFilePath(QString::fromLatin1(name)), p);
        };
    };
    const Case cases[] = {
        {"PdfOnAFifo", true, fifo, "una FIFO"},
        {"PdfOnAFolder", true, dir, "una cartella"},
        {"PdfThroughALink", true, linkTo("stampa.pdf"), ""},
        {"CogeOnAFifo", false, fifo, "una FIFO"},
        {"CogeOnAFolder", false, dir, "una cartella"},
        {"CogeThroughALink", false, linkTo("Coge"), ""},
    };
    // Each case starts from all rows unmarked and no Coge or PDF, then puts the obstacle at either
    // the PDF path or the Coge path.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sql(QStringLiteral("UPDATE Coge SET Flag = 0"));
        store::Session::instance().closeConnections();
        QFile::remove(coge);
        QFile::remove(pdf);
        const QString target = c.onPdf ? pdf : coge;
        ASSERT_TRUE(c.make(target));
        // `lstat` reads the entry itself, not what a link points to. Comparing the type before and
        // after shows that a link, FIFO or folder was neither replaced nor turned into a regular
        // file.
        struct stat before {};
        ::lstat(QFile::encodeName(target).constData(), &before);
        const Outcome r = transito(QStringLiteral("definitiva"), {QStringLiteral("--dest"), dest, QStringLiteral("--pdf"), pdf});
        struct stat after {};
        ::lstat(QFile::encodeName(target).constData(), &after);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT); // what stood there still does
        // Link cases: the data reaches the file behind the link. A PDF starts with "%PDF", and a
        // Coge holds three records, with the rows marked.
        if (QString::fromUtf8(c.said).isEmpty()) {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            const QByteArray reached = readFile(QDir(elsewhere).absoluteFilePath(QFileInfo(target).fileName()));
            EXPECT_TRUE(c.onPdf ? reached.startsWith("%PDF") : records(reached).size() == 3) << reached.left(40).toStdString();
            EXPECT_EQ(marked(), 3);
        } else {
            // FIFO and folder cases exit 2. The message gives the path and what stands there, and
            // no row is marked.
            EXPECT_EQ(r.code, 2);
            EXPECT_TRUE(r.err.contains(QStringLiteral("Impossibile scrivere il file %1: al suo posto c'è %2")
                                           .arg(target, QString::fromUtf8(c.said))))
                << r.err.toStdString();
            EXPECT_EQ(marked(), 0);
        }
        // In every case the run leaves no temporary file and no run recorded as in progress.
        EXPECT_TRUE(leftovers(dest).isEmpty());
        EXPECT_EQ(runsInProgress(), 0);
        // The target may be a file, a link, a FIFO or a folder, so both `remove` and `rmdir` are
        // tried.
        QFile::remove(target);
        QDir().rmdir(target);
        QFile::remove(pdf);
    }
}

// A trial run killed while writing leaves its temporary file (the whole period's lines):
// the next run in that folder removes it and says so.
TEST_P(TransitoCommand, LeftoverOfAKilledRunGoesWithTheNextRunInThatFolder)
{
    // A trial run that dies after writing leaves exactly one temporary file.
    const Outcome killed = finish(*startStopping(QStringLiteral("prova"), dest, QStringLiteral("transit-written")));
    ASSERT_EQ(killed.code, -1);
    const QStringList left = leftovers(dest);
    ASSERT_EQ(left.size(), 1);
    const Outcome r = transito(QStringLiteral("prova"), {QStringLiteral("--dest"), dest});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The next trial run in that folder names the leftover file and says the earlier run was
    // interrupted. Afterwards, only Coge remains.
    EXPECT_TRUE(r.out.contains(left.first())) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("elaborazione interrotta"))) << r.out.toStdString();
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
}

// Two archive faults each make both `stampa` and `definitiva` exit 2 before anything is marked or
// written. Undoing the damage lets the run succeed.
TEST_P(TransitoCommand, AnArchiveOfANewerVersionOrWithTwoHeadersIsNotMarked)
{
    struct Damage {
        const char *name;
        const char *apply;
        QString undo;
        const char *message;
    };
    const Damage damages[] = {
        {"versione 99", "UPDATE SchemaInfo SET Valore = '99' WHERE Chiave = 'Versione'",
         QStringLiteral("UPDATE SchemaInfo SET Valore = '%1' WHERE Chiave = 'Versione'").arg(store::kSchemaVersion),
         "lombrivo: errore dell'archivio: archivio creato da una versione più recente: 'Lombrivo' ("},
        {"due intestazioni", "INSERT INTO IntestazioneAgenzia (CassaOperativa) VALUES (7)",
         QStringLiteral("DELETE FROM IntestazioneAgenzia WHERE CassaOperativa = 7"),
         "ha 2 righe invece di una"},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        sql(QString::fromLatin1(d.apply));
        store::Session::instance().closeConnections();
        for (const char *tipo : {"stampa", "definitiva"}) {
            const QString t = QString::fromLatin1(tipo);
            const Outcome r = transito(t, t == u"stampa" ? QStringList() : QStringList{QStringLiteral("--dest"), dest});
            EXPECT_EQ(r.code, 2) << tipo;
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(d.message))) << r.err.toStdString();
        }
        // All 4 rows are still unmarked and `dest` is still empty after both refused types.
        EXPECT_EQ(unmarked(), 4);
        EXPECT_TRUE(filesIn(dest).isEmpty());
        sql(d.undo);
        store::Session::instance().closeConnections();
    }
    // Mended, the run goes through.
    EXPECT_EQ(transito(QStringLiteral("definitiva"), {QStringLiteral("--dest"), dest}).code, 0);
    // Only the 1 April row is left unmarked after the repaired run.
    EXPECT_EQ(unmarked(), 1);
}

// Names each instantiation after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, TransitoCommand, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
