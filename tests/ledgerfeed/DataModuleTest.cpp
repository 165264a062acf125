// The transit's data module: the selection, the transfer file and the marking of the lines
// written, on each backend.
#include "TransitoFixture.h"

#include "ledgerfeed/FileCoge.h"
#include "platform/FaultPoint.h"
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QScopeGuard>

using namespace transitotest;

namespace {

// Most tests use this period, from 1 to 5 March 2026. The one-day selections below show that both
// ends are included.
const QDate dal(2026, 3, 1);
const QDate al(2026, 3, 5);

// Runs once per backend. Each test gets a live archive, a fixed clock at 10:00 of the fixture's
// today, a header, and an empty destination folder.
class TransitoData : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A backend unavailable here skips the test, and nothing else is set up.
        if (IsSkipped())
            return;
        platform::Clock::set(QDateTime(today, QTime(10, 0)));
        createLiveArchive(GetParam());
        header();
        dest = folder();
    }
    // The fixed clock is reset so it does not leak into later tests.
    void TearDown() override { platform::Clock::reset(); }

    // The small agency of the golden file: four lines of the period, in an order that is
    // not the selection's, and three that the selection leaves out.
    void goldenLines()
    {
        // coge() takes the desk, registration number, date, line number and field overrides. This
        // 9/1 is booked first but must come last in the selection.
        coge(9, 1, QDate(2026, 3, 1), 3,
             {{"NumeroDocumento", "1"}, {"Riferimento", "CASSA 9"}, {"Varie", 5.5}});
        // Almost every field is empty or null, the outgoing amount is negative, and Varie 0.004
        // rounds to zero but keeps its sign.
        coge(1, 8, QDate(2026, 3, 2), 1,
             {{"Conto", "60100002"}, {"NumeroDocumento", ""}, {"DataDocumento", QVariant()}, {"Riferimento", ""},
              {"Anno", ""}, {"Causale", "SPE"}, {"DescrizioneCausale", "RIMBORSO"}, {"DescrizioneAggiuntiva", ""},
              {"DaAvConto", "a"}, {"ImportoEntrata", 0.0}, {"ImportoUscita", -12.3}, {"Contropartita", "10100001"},
              {"Abbuono", "S"}, {"Varie", 0.004}});
        // Values at the limits: a five-digit number, 99999999.99 (the largest amount that fits),
        // and €, curly quotes and a dash that Windows-1252 keeps as single bytes.
        coge(4, 99999, QDate(2026, 3, 5), 1,
             {{"Conto", "10200002"}, {"NumeroDocumento", "FT-2026/99"}, {"DataDocumento", QDate(2026, 2, 27)},
              {"Riferimento", "BPP"}, {"Causale", "VER"},
              {"DescrizioneCausale", QStringLiteral("€ 5 SPESE “POSTALI”")},
              {"DescrizioneAggiuntiva", "123456789012345"}, {"ImportoEntrata", 99999999.99},
              {"Contropartita", "10100001"}, {"Varie", -0.004}});
        // An accented letter that must become one byte of the code page.
        coge(1, 7, QDate(2026, 3, 2), 1,
             {{"Riferimento", "ABCDEFGHIJ"}, {"DescrizioneCausale", QStringLiteral("QUIETANZA N. 12 DI CAFÈ ROSSI")},
              {"ImportoEntrata", 1234.5}});
        // Left out of the selection: 1/6 falls the day before the period, 1/9 the day after, and
        // 2/3 is already marked (Flag 1).
        coge(1, 6, QDate(2026, 2, 28), 1);
        coge(1, 9, QDate(2026, 3, 6), 1);
        coge(2, 3, QDate(2026, 3, 3), 1, {{"Flag", 1}});
    }

    QString cogePath() const { return QDir(dest).absoluteFilePath(QStringLiteral("Coge")); }

    // dm is the data module under test; dest is the folder the transfer file is written into.
    TDmTransitoCoge dm;
    QString dest;
};

TEST_P(TransitoData, SelectionTakesThePeriodsUnmarkedLinesByDeskDateAndNumber)
{
    goldenLines();
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    QStringList keys;
    for (dm.QCoge.first(); !dm.QCoge.eof(); dm.QCoge.next())
        keys << dm.QCoge.fieldByName(QStringLiteral("Cassa")).asString() + u'/'
                    + dm.QCoge.fieldByName(QStringLiteral("NumeroRegistrazione")).asString();
    // Ordered by desk, then date, then number. For example, 1/7 and 1/8 share desk and date and go
    // by number, and 9/1 comes last although it was booked first.
    EXPECT_EQ(keys, (QStringList{"1/7", "1/8", "4/99999", "9/1"}));
    // A one-day period at either end of the range.
    EXPECT_TRUE(dm.ApriSelezione(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    // ApriSelezione returns false when the period has no unmarked line, as the next check shows.
    EXPECT_EQ(dm.QCoge.recordCount(), 1);
    EXPECT_FALSE(dm.ApriSelezione(QDate(2026, 3, 3), QDate(2026, 3, 3))); // only a marked line
}

TEST_P(TransitoData, GoldenFileByteForByte)
{
    goldenLines();
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    // false means a trial run. The return value is the number of lines written.
    EXPECT_EQ(dm.GeneraFileCoge(dest, false), 4);
    const QByteArray golden = readFile(QStringLiteral(GOLDEN_DIR "/Coge.golden"));
    // Checks the golden file itself: four records of 153 bytes each.
    ASSERT_EQ(golden.size(), 4 * 153);
    EXPECT_EQ(cogeIn(dest), golden);
    // The selection is left open, past its last line.
    EXPECT_TRUE(dm.QCoge.active());
    EXPECT_TRUE(dm.QCoge.eof());
}

TEST_P(TransitoData, FileOfNLinesIsNTimes153BytesInWindows1252)
{
    // Lines spread over desks 1 to 3 and days 1 to 5 of March. For example, i = 5 gives desk 3 on
    // 1 March.
    const int n = 37;
    for (int i = 1; i <= n; ++i)
        coge(1 + i % 3, i, QDate(2026, 3, 1 + i % 5), 1,
             {{"DescrizioneCausale", QStringLiteral("PREMIO N. %1 PERCHÉ È COSÌ").arg(i)}});
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    EXPECT_EQ(dm.GeneraFileCoge(dest, false), n);
    const QByteArray file = cogeIn(dest);
    EXPECT_EQ(file.size(), n * 153);
    const QList<QByteArray> recs = records(file);
    ASSERT_EQ(recs.size(), n);
    for (const QByteArray &r : recs) {
        // 151 bytes of record, plus CRLF, make the 153 of each line.
        ASSERT_EQ(r.size(), 151);
        // An accented letter is one byte of the code page.
        EXPECT_TRUE(r.mid(84, 30).contains("PERCH\xC9 \xC8 COS\xCC")) << r.toStdString();
        EXPECT_EQ(r.at(138), '0'); // the transfer flag
    }
    EXPECT_TRUE(file.endsWith("\r\n"));
    // Exactly one CRLF per record, so no record contains a line break of its own.
    EXPECT_EQ(file.count("\r\n"), n);
}

TEST_P(TransitoData, TrialRunReplacesTheFileAndMarksNothing)
{
    goldenLines();
    QFile old(cogePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x')); // longer than the new file: nothing of it may stay
    old.close();
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    dm.GeneraFileCoge(dest, false);
    // The 5000-byte file is replaced whole; 612 bytes remain, none of the old ones.
    EXPECT_EQ(cogeIn(dest).size(), 4 * 153);

    // A fifth line of the period is added. The second trial run writes it, which shows the first
    // trial run marked nothing.
    coge(1, 10, QDate(2026, 3, 4), 1);
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    dm.GeneraFileCoge(dest, false);
    EXPECT_EQ(cogeIn(dest).size(), 5 * 153);
    // 7 = the 6 unmarked golden lines (2/3 is already marked) plus the new one.
    EXPECT_EQ(unmarked(), 7);
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"}); // no temporary file left behind
    // Agency data: readable by its owner only.
    EXPECT_EQ(QFileInfo(cogePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_P(TransitoData, DefinitiveRunMarksEveryLineWrittenAndNothingElse)
{
    goldenLines();
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    // true makes the run definitive, so the written lines are marked.
    EXPECT_EQ(dm.GeneraFileCoge(dest, true), 4);
    EXPECT_EQ(records(cogeIn(dest)).size(), 4);
    for (auto [cassa, numero] : {std::pair{1, 7}, {1, 8}, {4, 99999}, {9, 1}})
        EXPECT_EQ(flagOf(cassa, numero), 1) << cassa << '/' << numero;
    EXPECT_EQ(flagOf(1, 6), 0); // outside the period
    EXPECT_EQ(flagOf(1, 9), 0);
    // 5 = the four lines written plus 2/3, which was marked beforehand.
    EXPECT_EQ(marked(), 5);
    // A new selection of the same period now finds nothing.
    EXPECT_FALSE(dm.ApriSelezione(dal, al));
    // A completed run leaves no run record behind.
    EXPECT_EQ(runsInProgress(), 0);
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
}

TEST_P(TransitoData, LineAddedAfterTheSelectionStaysUnmarkedAndOutOfTheFile)
{
    goldenLines();
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    // Another desk books a line of the period while the report is on screen.
    coge(3, 50, QDate(2026, 3, 4), 1);
    dm.GeneraFileCoge(dest, true);
    EXPECT_EQ(flagOf(3, 50), 0);
    EXPECT_FALSE(cogeIn(dest).contains("350"));
    EXPECT_EQ(records(cogeIn(dest)).size(), 4);
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    // The next selection picks up that later line.
    EXPECT_EQ(dm.QCoge.recordCount(), 1);
}

TEST_P(TransitoData, LinesWithoutLineNumberAreMarkedByTheirRegistration)
{
    // Two lines with no line number, one of them sharing registration 21 with a numbered line. All
    // three must be matched for marking.
    coge(1, 20, QDate(2026, 3, 2), QVariant());
    coge(1, 21, QDate(2026, 3, 2), QVariant());
    coge(1, 21, QDate(2026, 3, 2), 2);
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    EXPECT_EQ(dm.GeneraFileCoge(dest, true), 3);
    EXPECT_EQ(unmarked(), 0);
}

TEST_P(TransitoData, MarkingOvertakenByAnotherRunMarksNothingAndKeepsTheOldFile)
{
    goldenLines();
    QFile old(cogePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecchio");
    old.close();
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    // Another desk's definitive run transfers one of the lines first.
    sql(QStringLiteral("UPDATE Coge SET Flag = 1 WHERE Cassa = 4"));
    try {
        dm.GeneraFileCoge(dest, true);
        FAIL() << "the marking went through";
    } catch (const ledgerfeed::MarcaturaNonEseguita &e) {
        // The message counts the lines written (4) against those that could still be marked (3).
        EXPECT_TRUE(e.message().contains(QStringLiteral("delle 4 righe scritte nel file solo 3"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nessuna riga è stata segnata")));
    }
    // Marking is all or nothing: no line is marked and the old file is left untouched.
    EXPECT_EQ(flagOf(1, 7), 0);
    EXPECT_EQ(flagOf(9, 1), 0);
    EXPECT_EQ(cogeIn(dest), QByteArray("vecchio"));
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
}

// name labels the test; cassa and numero identify the offending line; extra holds its overrides;
// field is the field the refusal must name.
struct Refusal {
    const char *name;
    int cassa;
    int numero;
    QVariantMap extra;
    const char *field;
};

// gtest prints the case by its name instead of dumping the struct.
void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

} // namespace

// A line that would shift the fixed positions stops the run before anything is written
// or marked, naming the registration and the field.
class CogeRecordRefusal : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override
    {
        // Not parameterised by backend: each case runs on a fresh archive.
        freshArchive();
        header();
        dest = folder();
    }
    TDmTransitoCoge dm;
    QString dest;
};

TEST_P(CogeRecordRefusal, NothingWrittenNothingMarked)
{
    const Refusal &r = GetParam();
    coge(1, 5, QDate(2026, 3, 2), 1);
    // The offending line is booked with two valid ones. The whole run is refused, and the valid
    // lines are not written either.
    coge(r.cassa, r.numero, QDate(2026, 3, 3), 1, r.extra);
    coge(9, 6, QDate(2026, 3, 4), 1);
    QFile old(QDir(dest).absoluteFilePath(QStringLiteral("Coge")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecchio");
    old.close();
    // Both a trial run and a definitive run must refuse the line, and the selection is reopened
    // before each.
    for (bool marca : {false, true}) {
        ASSERT_TRUE(dm.ApriSelezione(QDate(2026, 3, 1), QDate(2026, 3, 31)));
        try {
            dm.GeneraFileCoge(dest, marca);
            FAIL() << "the line was written";
        } catch (const ledgerfeed::RecordRifiutato &e) {
            const QString m = e.message();
            EXPECT_TRUE(m.contains(QStringLiteral("registrazione n. %1 del 03/03/2026 della cassa %2").arg(r.numero).arg(r.cassa)))
                << e.what();
            EXPECT_TRUE(m.contains(QStringLiteral("il campo ") + QString::fromLatin1(r.field))) << e.what();
            EXPECT_TRUE(m.contains(QStringLiteral("Nessun file è stato scritto"))) << e.what();
        }
        EXPECT_EQ(cogeIn(dest), QByteArray("vecchio"));
        EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
        // All three lines stay unmarked, the two valid ones included.
        EXPECT_EQ(unmarked(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, CogeRecordRefusal, ::testing::Values(
    Refusal{"TwoDigitDesk", 10, 7, {}, "Cassa"},
    Refusal{"NumberAbove99999", 1, 100000, {}, "NumeroRegistrazione"},
    Refusal{"IncomeOfAHundredMillion", 1, 7, {{"ImportoEntrata", 100000000.0}}, "ImportoEntrata"},
    Refusal{"NegativeOutgoingOfAHundredMillion", 1, 7, {{"ImportoUscita", -123456789.5}}, "ImportoUscita"},
    Refusal{"SundryRoundingUpToAHundredMillion", 1, 7, {{"Varie", 99999999.996}}, "Varie"},
    Refusal{"LineBreakInADescription", 1, 7, {{"DescrizioneCausale", "RIGA UNO\r\nRIGA DUE"}}, "DescrizioneCausale"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(TransitoData, FolderThatCannotBeWrittenMarksNothing)
{
    goldenLines();
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    const QString missing = QDir(home()).absoluteFilePath(QStringLiteral("non-esiste"));
    try {
        // The missing folder is a definitive run's destination, so marking must not happen if the
        // file cannot be created.
        dm.GeneraFileCoge(missing, true);
        FAIL() << "a file was written into a missing folder";
    } catch (const platform::FileError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Impossibile creare il file"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("la cartella non esiste"))) << e.what();
    }
    // Only 2/3, marked beforehand, is marked.
    EXPECT_EQ(marked(), 1);
}

// A line of the file removed meanwhile (a reversal deletes a line not transferred): the
// marking would not cover the file, so nothing is marked and the old file stays.
TEST_P(TransitoData, LineDeletedAfterTheSelectionStopsTheMarking)
{
    goldenLines();
    putFile(cogePath(), "vecchio");
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    sql(QStringLiteral("DELETE FROM Coge WHERE Cassa = 1 AND NumeroRegistrazione = 8"));
    EXPECT_THROW(dm.GeneraFileCoge(dest, true), ledgerfeed::MarcaturaNonEseguita);
    // Only 2/3, marked beforehand, is marked; none of the remaining three selected lines is.
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(cogeIn(dest), QByteArray("vecchio"));
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
    EXPECT_EQ(runsInProgress(), 0);
}

// The newest line of the selection deleted and a new line of the period booked after it:
// the archive may give the new line the identity the deleted one had. Neither is marked.
TEST_P(TransitoData, NewestLineReplacedByANewOneStopsTheMarking)
{
    goldenLines();
    // 3/40 is the line booked last among those of the period.
    coge(3, 40, QDate(2026, 3, 4), 1); // the newest line of the period
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    sql(QStringLiteral("DELETE FROM Coge WHERE Cassa = 3 AND NumeroRegistrazione = 40"));
    coge(3, 41, QDate(2026, 3, 4), 1);
    EXPECT_THROW(dm.GeneraFileCoge(dest, true), ledgerfeed::MarcaturaNonEseguita);
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(flagOf(3, 41), 0);
    // No Coge existed before this run, and none is created.
    EXPECT_TRUE(filesIn(dest).isEmpty());
    EXPECT_EQ(runsInProgress(), 0);
}

// The rename that follows the committed marking fails: the lines stay marked, the file
// waits under its temporary name, and the next start puts it in place and says so.
TEST_P(TransitoData, RenameFailingAfterTheMarkingIsCompletedAtTheNextStart)
{
    goldenLines();
    // The hook creates a folder named Coge at the point after the marking is committed, so the
    // rename onto that name fails.
    platform::FaultPoint::setAction([this](const char *point) {
        if (qstrcmp(point, "transit-after-commit") == 0)
            QDir().mkdir(cogePath()); // a folder takes the file's place
    });
    // The hook is cleared when the test ends, however it ends, so it cannot fire in later tests.
    const auto noAction = qScopeGuard([] { platform::FaultPoint::setAction({}); });
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    try {
        dm.GeneraFileCoge(dest, true);
        FAIL() << "the run reported success without its file";
    } catch (const ledgerfeed::FileNonConsegnato &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("segnate come trasferite"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("prossimo avvio"))) << e.what();
    }
    // The selection is closed before the archive is checked.
    dm.ChiudiSelezione();
    // The four written lines plus 2/3 stay marked, because the commit came before the failure.
    EXPECT_EQ(marked(), 5);
    // The run's record stays, so the next start can finish the run.
    EXPECT_EQ(runsInProgress(), 1);
    ASSERT_EQ(filesIn(dest).size(), 1); // the temporary, whole
    const QString temporaneo = filesIn(dest).first();
    EXPECT_TRUE(temporaneo.startsWith(QStringLiteral(".Coge-"))) << temporaneo.toStdString();
    EXPECT_EQ(readFile(QDir(dest).absoluteFilePath(temporaneo)).size(), 4 * 153);

    // The blocking folder is removed so the recovery's rename can succeed.
    ASSERT_TRUE(QDir().rmdir(cogePath()));
    const QStringList report = dm.CompletaTransitiInterrotti();
    ASSERT_EQ(report.size(), 1) << report.join(u'\n').toStdString();
    EXPECT_TRUE(report.first().contains(QStringLiteral("è stata completata"))) << report.first().toStdString();
    EXPECT_TRUE(report.first().contains(QStringLiteral("dal 01/03/2026 al 05/03/2026"))) << report.first().toStdString();
    EXPECT_EQ(records(cogeIn(dest)).size(), 4);
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
    EXPECT_EQ(runsInProgress(), 0);
    // The run record is gone, so a second recovery has nothing to report.
    EXPECT_TRUE(dm.CompletaTransitiInterrotti().isEmpty()); // said once
}

TEST_P(TransitoData, LeftoverOfAKilledRunIsRemovedByTheNextRunAndSaid)
{
    goldenLines();
    // A leftover named like a run's temporary file; the run removes it and says so.
    putFile(QDir(dest).absoluteFilePath(QStringLiteral(".Coge-Ab12Cd")), "righe di un periodo");
    // A name with a shorter suffix is not taken as a leftover and stays.
    putFile(QDir(dest).absoluteFilePath(QStringLiteral(".Coge-Ab12")), "non nostro");
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    dm.GeneraFileCoge(dest, false);
    // Avvisi holds exactly one notice, for the one file removed.
    ASSERT_EQ(dm.Avvisi().size(), 1);
    EXPECT_TRUE(dm.Avvisi().first().contains(QStringLiteral(".Coge-Ab12Cd"))) << dm.Avvisi().first().toStdString();
    EXPECT_TRUE(dm.Avvisi().first().contains(QStringLiteral("elaborazione interrotta"))) << dm.Avvisi().first().toStdString();
    EXPECT_EQ(filesIn(dest), (QStringList{".Coge-Ab12", "Coge"}));
    // Said once: the next run finds nothing to remove.
    ASSERT_TRUE(dm.ApriSelezione(dal, al));
    dm.GeneraFileCoge(dest, false);
    EXPECT_TRUE(dm.Avvisi().isEmpty());
}

// What the next start does with each kind of run left unfinished.
struct Interrupted {
    const char *name;
    // The state written into the run record, as each case gives it.
    const char *stato;
    enum { TempWhole, TempAltered, TempInUse, TempMissing } temp;
    bool cogeIsTheRunsFile;   // the rename had happened
    bool otherMachine;
    bool folderMissing;
    // said is the text the report must contain; an empty one means the report must be empty.
    const char *said;          // empty: nothing said
    bool placed;               // Coge holds the run's file afterwards
    // recordsLeft is how many run records must remain after recovery.
    int recordsLeft;
};

void PrintTo(const Interrupted &c, std::ostream *os) { *os << c.name; }

// Each case is combined with each backend. theCase() and dest come from BackendCaseTest.
class TransitoRecovery : public BackendCaseTest<Interrupted> {
protected:
    TDmTransitoCoge dm;
};

TEST_P(TransitoRecovery, CompletesOrUndoesAndSaysSo)
{
    const Interrupted &c = theCase();
    // The three lines the interrupted run wrote. Their digest goes into the run record, so a
    // temporary file cut to 40 bytes no longer matches it.
    const QByteArray runFile = QByteArray("record della stampa interrotta\r\n").repeated(3);
    // A missing folder is a subfolder that is never created, so neither Coge nor the temporary
    // file exists there.
    const QString cartella = c.folderMissing ? QDir(dest).absoluteFilePath(QStringLiteral("chiavetta")) : dest;
    const QString temp = QDir(cartella).absoluteFilePath(QStringLiteral(".Coge-Tmp001"));
    const QString cogeFile = QDir(cartella).absoluteFilePath(QStringLiteral("Coge"));
    if (!c.folderMissing) {
        putFile(cogeFile, c.cogeIsTheRunsFile ? runFile : QByteArray("vecchio"));
        if (c.temp != Interrupted::TempMissing)
            putFile(temp, c.temp == Interrupted::TempAltered ? runFile.left(40) : runFile);
    }
    int busy = -1;
    if (c.temp == Interrupted::TempInUse) {
        // An exclusive lock held on the temporary file stands for a run still alive. Recovery must
        // leave that run and its record alone.
        busy = ::open(QFile::encodeName(temp).constData(), O_RDONLY);
        ASSERT_EQ(::flock(busy, LOCK_EX), 0); // the run is alive and holds it
    }
    RunRecord r;
    r.stato = QString::fromLatin1(c.stato);
    r.cartella = cartella;
    // The three lines counted here match the three lines of runFile.
    r.righe = 3;
    r.impronta = QString::fromLatin1(platform::digestOf(runFile));
    // A run recorded by another station. For a marked run, the report names that station.
    if (c.otherMachine) {
        r.idPostazione = QStringLiteral("un-altro-pc");
        r.postazione = QStringLiteral("cassa-3");
    }
    addRun(r);

    const QStringList report = dm.CompletaTransitiInterrotti();
    // The lock is released only after the recovery call, so it is held throughout.
    if (busy >= 0)
        ::close(busy);
    if (QString::fromUtf8(c.said).isEmpty()) {
        EXPECT_TRUE(report.isEmpty()) << report.join(u'\n').toStdString();
    } else {
        ASSERT_EQ(report.size(), 1);
        EXPECT_TRUE(report.first().contains(QString::fromUtf8(c.said))) << report.first().toStdString();
        EXPECT_TRUE(report.first().contains(QStringLiteral("dal 01/03/2026 al 31/03/2026"))) << report.first().toStdString();
    }
    EXPECT_EQ(runsInProgress(), c.recordsLeft);
    if (c.folderMissing)
        return;
    EXPECT_EQ(readFile(cogeFile), c.placed ? runFile : QByteArray("vecchio"));
    // An undone run's temporary goes; a completed one's became the file.
    const bool tempStays = c.temp == Interrupted::TempInUse || c.temp == Interrupted::TempAltered
        || (c.otherMachine && c.temp != Interrupted::TempMissing);
    // The temporary file stays when it is locked, altered, or belongs to another station.
    // Otherwise recovery removes it or renames it to Coge.
    EXPECT_EQ(QFileInfo::exists(temp), tempStays);
}

// Each interrupted case runs on each backend, named backend_case.
INSTANTIATE_TEST_SUITE_P(Runs, TransitoRecovery, ::testing::Combine(::testing::ValuesIn(allBackends()), ::testing::Values(
    Interrupted{"MarkedFileWaiting", "M", Interrupted::TempWhole, false, false, false, "è stata completata", true, 0},
    Interrupted{"MarkedFileAlreadyInPlace", "M", Interrupted::TempMissing, true, false, false, "è stata completata", true, 0},
    Interrupted{"MarkedFileAltered", "M", Interrupted::TempAltered, false, false, false, "non può essere completata", false, 0},
    Interrupted{"MarkedFileLost", "M", Interrupted::TempMissing, false, false, false, "non può essere completata", false, 0},
    Interrupted{"MarkedFolderUnreachable", "M", Interrupted::TempMissing, false, false, true, "non è raggiungibile", false, 1},
    Interrupted{"MarkedOnAnotherMachine", "M", Interrupted::TempWhole, false, true, false, "cassa-3", false, 1},
    Interrupted{"StartedNothingMarked", "A", Interrupted::TempWhole, false, false, false, "è stata annullata", false, 0},
    Interrupted{"StartedWithoutItsFile", "A", Interrupted::TempMissing, false, false, false, "è stata annullata", false, 0},
    Interrupted{"StartedAndStillRunning", "A", Interrupted::TempInUse, false, false, false, "", false, 1},
    Interrupted{"StartedOnAnotherMachine", "A", Interrupted::TempWhole, false, true, false, "", false, 1})),
    [](const auto &info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

INSTANTIATE_TEST_SUITE_P(Backends, TransitoData, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });
