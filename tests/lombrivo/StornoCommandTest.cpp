// lombrivo storno, run as a process: the viewer's checks, question and reversal on the
// terminal, and two desks reversing at the same moment.
#include "common/StoreFixture.h"
#include "LombrivoProcess.h"

#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "store/Connection.h"
#include "store/Session.h"
#include "store/agency/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>
#include <QSqlDatabase>
#include <QSqlQuery>
#include "tools/lombrivo/Commands.h"

using namespace testsupport;
using namespace lombrivotest;

namespace {

// Alias of the main archive; every seed row, count and counter read in this file goes to it,
// except the historical archive's alias in the locked-archive test.
const QString L = QStringLiteral("Lombrivo");
// Registration date of the ten seeded desk-2 registrations, the same day the command lines type as
// "15/03/2026"; reversals carry the header's working date 14/12/2026 instead, as the "Nuova
// registrazione" lines show.
const QDate day(2026, 3, 15);

// Builds "storno --cassa C --numero N --data D", appends extra (usually --si) and feeds input on
// standard input; without --si the command asks for confirmation, so input "n\n" or "s\n" is its
// answer. Returns once the child exits, or with code -1 after finish's 120-second limit kills it.
Outcome storno(int cassa, int numero, const QString &data, const QStringList &extra = {}, const QByteArray &input = {})
{
    auto p = start(QStringList{QStringLiteral("storno"), QStringLiteral("--cassa"), QString::number(cassa),
                               QStringLiteral("--numero"), QString::number(numero), QStringLiteral("--data"), data}
                       + extra,
                   input);
    // The QProcess lives in the unique_ptr returned by start and is destroyed once finish has read
    // its output.
    return finish(*p);
}

int counter()
{
    // Desk 1 is the header's CassaOperativa, so this reads the counter that reversals draw from:
    // 100 as seeded, and equal to the last number handed out, e.g. 101 after the first reversal.
    return deskCounter(L, 1);
}

// Runs once per backend from allBackends (see the instantiation at the end); prepare seeds the
// archive that the child processes then read and write.
class StornoCommand : public LiveArchiveTest {
protected:
    void prepare() override
    {
        // CassaOperativa 1 sends every reversal to desk 1, NumRegCassa1 100 makes the first one n.
        // 101, and DataDiLavoro is the date printed after that number.
        addRow(L, QStringLiteral("IntestazioneAgenzia.DB"),
               {{"CassaOperativa", 1}, {"NumRegCassa1", 100}, {"NumRegCassa2", 10}, {"DataDiLavoro", QDate(2026, 12, 14)},
                {"ValoreEuro", 1936.27}});
        // Registrations 1 to 10 of desk 2, each with a row in Movimenti, Colonne and Finanziario
        // sharing one key; amounts are 10 times the number, so registration 5 holds 50.0 and its
        // reversal must write -50.0.
        for (int n = 1; n <= 10; ++n) {
            const QVariantMap key{{"Cassa", 2}, {"NumeroRegistrazione", n}, {"DataRegistrazione", day}};
            QVariantMap m = key;
            m.insert("TotaleOperazione", 10.0 * n);
            addRow(L, QStringLiteral("Movimenti.db"), m);
            QVariantMap c = key;
            c.insert({{"Colonna", "AGEN"}, {"ColonnaEntrata", 10.0 * n}});
            addRow(L, QStringLiteral("Colonne.db"), c);
            QVariantMap f = key;
            f.insert({{"ABICAB", "000000001"}, {"NumeroCC", "00000000000000000000"}, {"ContanteEuro", 10.0 * n}});
            addRow(L, QStringLiteral("Finanziario.Db"), f);
        }
        // Registration 3 has reached the ledger with two lines: a reversal compensates both.
        for (int riga = 1; riga <= 2; ++riga)
            addRow(L, QStringLiteral("Coge.db"),
                   {{"Cassa", 2}, {"NumeroRegistrazione", 3}, {"DataRegistrazione", day}, {"Riga", riga},
                    {"DaAvConto", riga == 1 ? "d" : "a"}, {"ImportoEntrata", 30.0}, {"Flag", 1}});
        // The processes open the archive themselves.
        store::Session::instance().closeConnections();
    }
};

} // namespace

// One registration through the whole dialogue: refused at the question, reversed, then refused
// twice, once as already reversed and once as itself a reversal; neither refusal moves the
// counter.
TEST_P(StornoCommand, AsksRefusesAndReverses)
{
    // No --si, so the question is printed and "n" declines it; exit code 1 marks a refusal, as
    // opposed to 2 for bad input or a missing registration in the tests below.
    Outcome r = storno(2, 3, QStringLiteral("15/03/2026"), {}, "n\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Confermi lo storno di questa registrazione? [s/N]"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Storno annullato."))) << r.out.toStdString();
    EXPECT_EQ(counter(), 100);

    r = storno(2, 3, QStringLiteral("15/03/2026"), {}, "s\n");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Registrazione stornata!")));
    // Desk 1 and number 101 come from the header, not from the reversed registration's desk 2.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Nuova registrazione: cassa 1 n. 101 del 14/12/2026"))) << r.out.toStdString();
    EXPECT_EQ(counter(), 101);
    // The Colonne line is negated: registration 3 had ColonnaEntrata 30.0, the reversal has -30.
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("Cassa = 1 AND NumeroRegistrazione = 101 AND ColonnaEntrata = -30")), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Coge"), QStringLiteral("Cassa = 1 AND NumeroRegistrazione = 101 AND Flag = 0")), 2);
    EXPECT_EQ(countRows(L, QStringLiteral("Coge"), QStringLiteral("Cassa = 1 AND NumeroRegistrazione = 101 AND Riga = 1 AND DaAvConto = 'a'")), 1);

    // "15/3/2026" without the leading zero names the same registration: the answer is the
    // already-reversed refusal, not a date error.
    r = storno(2, 3, QStringLiteral("15/3/2026"), {QStringLiteral("--si")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Storno impossibile!\nQuesta registrazione risulta già stornata dalla registrazione n. 101.")))
        << r.err.toStdString();
    // Registration 101 is the one just created on desk 1; reversing it is refused naming the
    // original number 3.
    r = storno(1, 101, QStringLiteral("14/12/2026"), {QStringLiteral("--si")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Questa registrazione è lo storno della registrazione n. 3."))) << r.err.toStdString();
    EXPECT_EQ(counter(), 101);
}

// Calls lombrivo::run inside the test process instead of spawning it, with its output collected in
// two strings through Io.
TEST_P(StornoCommand, RunInsideAProgramGivesTheProgramsBoxesBack)
{
    // The command answers the viewer's boxes on the terminal while it runs; afterwards
    // the caller's own responder answers them again.
    platform::ScriptedResponder boxes;
    QString out, err;
    QTextStream o(&out), e(&err);
    lombrivo::Io io{o, e};
    EXPECT_EQ(lombrivo::run({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("2"),
                             QStringLiteral("--numero"), QStringLiteral("3"), QStringLiteral("--data"),
                             QStringLiteral("15/03/2026"), QStringLiteral("--si")},
                            io),
              lombrivo::ExitOk)
        << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Registrazione stornata!"))) << out.toStdString();
    // No request reached the responder while run was going, so the confirmation and messages went
    // to the terminal streams.
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(platform::Dialogs::hasMessageResponder());
    // After run returns, a message box goes to the test's responder again: exactly one request,
    // carrying this text.
    platform::Dialogs::showMessage(QStringLiteral("Dopo lo storno"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Dopo lo storno"));
}

// Bad input and a missing registration end with code 2 and write nothing, which the final counter
// check confirms.
TEST_P(StornoCommand, AMissingRegistrationOrABadLineIsAClearError)
{
    Outcome r = storno(2, 99, QStringLiteral("15/03/2026"), {QStringLiteral("--si")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("la registrazione n. 99 del 15/03/2026 della cassa 2 non esiste nell'archivio")))
        << r.err.toStdString();
    // Each rejected form: a day that does not exist, a negative, two-digit or signed year, dashes
    // instead of slashes, day zero; all give the same message.
    for (const char *bad : {"31/02/2026", "01/01/-2026", "1/1/26", "01/01/+2026", "01-01-2026", "00/01/2026"}) {
        r = storno(2, 3, QString::fromLatin1(bad), {QStringLiteral("--si")});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_TRUE(r.err.contains(QStringLiteral("--data vuole una data GG/MM/AAAA valida"))) << r.err.toStdString();
    }
    // The same line as storno() but without --data, so the usage text follows the missing-option
    // error.
    auto p = start({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("2"), QStringLiteral("--numero"),
                    QStringLiteral("3")});
    r = finish(*p);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("manca l'opzione --data"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Uso: lombrivo storno"))) << r.err.toStdString();
    EXPECT_EQ(counter(), 100);
}

// Registrations differ per process, so all succeed; what is checked is that concurrent processes
// draw distinct, consecutive numbers from the desk-1 counter.
TEST_P(StornoCommand, DesksAtTheSameMomentNeverShareANumber)
{
    // Four processes at once, twice: every reversal takes the desk's next number.
    const int rounds = 2, together = 4;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const QString data = QStringLiteral("15/03/2026");
        // All four are started before any is waited on, so their runs overlap; finishing them in
        // start order does not serialize them.
        std::vector<std::unique_ptr<QProcess>> running;
        // Round r reverses registrations 4r+1 to 4r+4: 1 to 4, then 5 to 8, so 9 and 10 stay
        // untouched.
        for (int k = 0; k < together; ++k)
            running.push_back(start({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("2"),
                                     QStringLiteral("--numero"), QString::number(together * round + k + 1),
                                     QStringLiteral("--data"), data, QStringLiteral("--si")}));
        for (auto &p : running) {
            const Outcome r = finish(*p);
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
        }
    }
    const int reversals = rounds * together;
    // Eight reversals from 100 leave the counter at 108.
    EXPECT_EQ(counter(), 100 + reversals);
    // Unique and gapless: the numbers 101.. on desk 1, one each, and each reversed
    // registration points at its own.
    const auto numbers = selectRows(L, QStringLiteral("SELECT NumeroRegistrazione FROM Movimenti WHERE Cassa = 1 "
                                                      "ORDER BY NumeroRegistrazione"));
    // ASSERT so that at(i) below stays in range.
    ASSERT_EQ(int(numbers.size()), reversals);
    // Sorted numbers must be exactly 101, 102, ... 108: no gap and no duplicate.
    for (int i = 0; i < reversals; ++i)
        EXPECT_EQ(numbers.at(i).value(QStringLiteral("NumeroRegistrazione")).toInt(), 101 + i);
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Cassa = 1 AND Storno = ?"), {QVariant(true)}), reversals);
    // Each desk-2 row that points at a reversal points at an existing desk-1 number, and the next
    // check shows no other desk-2 row carries a pointer.
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"),
                        QStringLiteral("Cassa = 2 AND MovimentoCheStorna IN (SELECT NumeroRegistrazione FROM Movimenti WHERE Cassa = 1)")),
              reversals);
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"),
                        QStringLiteral("Cassa = 2 AND MovimentoCheStorna IS NOT NULL")),
              reversals);
    // One Colonne row per reversal, since each seeded registration has exactly one.
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("Cassa = 1")), reversals);
}

// The same registration from many processes at once: exactly one wins, the others exit 1 naming
// the winner's number.
TEST_P(StornoCommand, ManyDesksReversingOneRegistrationAtOnceReverseItOnce)
{
    // The checks of the button hold under the archive's write lock: of the desks that
    // confirmed at the same moment, one reverses and the others are told why not.
    const QString data = QStringLiteral("15/03/2026");
    // numero is raised before each batch, so 2 desks reverse registration 5 and 8 desks
    // registration 6; expectedCounter becomes 101, then 102.
    int numero = 4, expectedCounter = 100;
    for (const int desks : {2, 8}) {
        SCOPED_TRACE(desks);
        ++numero;
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < desks; ++i)
            running.push_back(start({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("2"),
                                     QStringLiteral("--numero"), QString::number(numero), QStringLiteral("--data"), data,
                                     QStringLiteral("--si")}));
        int done = 0, refused = 0;
        ++expectedCounter;
        for (auto &p : running) {
            const Outcome r = finish(*p);
            // The winner reports the number expected for this batch; a loser's refusal must name
            // that same number, so it saw the winner's committed reversal.
            if (r.code == 0) {
                ++done;
                EXPECT_TRUE(r.out.contains(QStringLiteral("Nuova registrazione: cassa 1 n. %1").arg(expectedCounter)))
                    << r.out.toStdString();
            } else {
                ++refused;
                EXPECT_EQ(r.code, 1) << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(QStringLiteral("Storno impossibile!\nQuesta registrazione risulta già stornata "
                                                          "dalla registrazione n. %1.")
                                               .arg(expectedCounter)))
                    << r.err.toStdString();
            }
        }
        EXPECT_EQ(done, 1);
        EXPECT_EQ(refused, desks - 1);
        EXPECT_EQ(counter(), expectedCounter);
        // Exactly one desk-1 row records this registration as reversed, so no loser wrote a second
        // or partial reversal.
        EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Cassa = 1 AND MovimentoStornato = ?"), {numero}), 1);
        // For registration 6 the single reversal lines are -60.0 in Colonne and in Finanziario.
        EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("Cassa = 1 AND ColonnaEntrata = ?"), {-10.0 * numero}), 1);
        EXPECT_EQ(countRows(L, QStringLiteral("Finanziario"), QStringLiteral("Cassa = 1 AND ContanteEuro = ?"), {-10.0 * numero}), 1);
        EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"),
                            QStringLiteral("Cassa = 2 AND NumeroRegistrazione = ? AND MovimentoCheStorna = ?"),
                            {numero, expectedCounter}),
                  1);
    }
}

// Each unusable Regional/ShortDate value (year only, a long month name, empty) makes the command
// stop with code 2 before printing anything on standard output.
TEST_P(StornoCommand, ADamagedShortDateSettingIsRefusedBeforeAnything)
{
    for (const char *format : {"yyyy", "d MMMM yyyy", ""}) {
        SCOPED_TRACE(format);
        // Written by the test before the child starts; the expected message quotes the exact value
        // back.
        platform::Settings::setValue(QStringLiteral("Regional/ShortDate"), QString::fromLatin1(format));
        const Outcome r = storno(2, 3, QStringLiteral("15/03/2026"), {QStringLiteral("--si")});
        EXPECT_EQ(r.code, 2);
        // startsWith, not contains: the setting is the first thing reported.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("lombrivo: Impostazione Regional/ShortDate non utilizzabile ('%1')")
                                         .arg(QString::fromLatin1(format))))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(counter(), 100);
}

// Reverses a registration whose Colonne line names a policy with an entry in the historical
// archive; that archive's update can wait and be completed later by the anticipi command.
TEST_P(StornoCommand, AReversalWhileTheHistoricalArchiveIsLockedSucceedsAndItsMarkFollows)
{
    if (GetParam().name != std::string("SQLite"))
        GTEST_SKIP() << "the historical archive is locked through its file";
    createHistoricalArchive(GetParam());
    // Esito "I" is the value before the reversal; once the waiting update is applied it reads "A".
    addRow(QStringLiteral("LombrivoStorico"), QStringLiteral("Titoli.db"),
           {{"Polizza", "P001"}, {"Quietanza", "Q001"}, {"Esito", "I"}});
    // Registration 7 of desk 2 gets a second Colonne row linking it to policy P001, receipt Q001.
    addRow(L, QStringLiteral("Colonne.db"),
           {{"Cassa", 2}, {"NumeroRegistrazione", 7}, {"DataRegistrazione", day}, {"Colonna", "AGEN"},
            {"CausaleMastrino", "MO34"}, {"Polizza", "P001"}, {"Quietanza", "Q001"}});
    // Path read before closing, for the lock connection and for the rename below.
    const QString storico = store::Session::instance().connectionFor(QStringLiteral("LombrivoStorico")).location().path;
    store::Session::instance().closeConnections();
    // Reads Esito and closes again, so the test holds no connection while the next child runs.
    const auto esito = [&] {
        const QList<QVariantMap> rows = selectRows(QStringLiteral("LombrivoStorico"),
                                                   QStringLiteral("SELECT Esito FROM Titoli WHERE Polizza = 'P001'"));
        store::Session::instance().closeConnections();
        return rows.value(0).value(QStringLiteral("Esito")).toString();
    };

    {
        // Another program holds the historical archive's write lock for the whole reversal.
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("altro-programma"));
        lock.setDatabaseName(storico);
        ASSERT_TRUE(lock.open());
        // BEGIN IMMEDIATE takes SQLite's write lock at once and keeps it until the ROLLBACK after
        // the child has exited.
        QSqlQuery(lock).exec(QStringLiteral("BEGIN IMMEDIATE"));
        const Outcome r = storno(2, 7, QStringLiteral("15/03/2026"), {QStringLiteral("--si")});
        QSqlQuery(lock).exec(QStringLiteral("ROLLBACK"));
        lock.close();
        // Drops the last handle before removeDatabase; Qt warns and treats the connection as still
        // in use while a QSqlDatabase copy is alive.
        lock = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("altro-programma"));

        // Success despite the lock: the main archive's reversal is committed, and stderr reports
        // the unrecorded Esito with the historical archive's path.
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Registrazione stornata!"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Nuova registrazione: cassa 1 n. 101 del 14/12/2026"))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Esito \"A\" non registrato nell'archivio storico per la polizza P001, "
                                                  "quietanza Q001: Archivio 'LombrivoStorico' (%1): l'archivio è bloccato "
                                                  "da un altro programma")
                                       .arg(storico)))
            << r.err.toStdString();
    }
    EXPECT_EQ(counter(), 101);
    EXPECT_EQ(esito(), QStringLiteral("I"));
    // The waiting update is kept as one row in EsitiInSospeso.
    EXPECT_EQ(countRows(L, QStringLiteral("EsitiInSospeso")), 1);
    store::Session::instance().closeConnections();

    // While the historical archive is still away the command says so, and keeps the mark.
    ASSERT_TRUE(QFile::rename(storico, storico + QStringLiteral(".via")));
    Outcome r = lombrivotest::lombrivo({QStringLiteral("anticipi")});
    // Renamed back before the checks, so a failed expectation never leaves the file missing for
    // later steps.
    ASSERT_TRUE(QFile::rename(storico + QStringLiteral(".via"), storico));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("per la polizza P001, quietanza Q001: "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("lombrivo: 1 esiti restano in sospeso per l'archivio storico"))) << r.err.toStdString();
    EXPECT_EQ(countRows(L, QStringLiteral("EsitiInSospeso")), 1);
    store::Session::instance().closeConnections();

    // The mark follows with the command that makes the waiting ones (or with the next
    // reversal, or the next start); running the reversal again is refused as for any
    // reversed registration.
    r = lombrivotest::lombrivo({QStringLiteral("anticipi")});
    // Now anticipi applies it: Esito becomes "A" and the waiting table empties.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Registrati nell'archivio storico 1 esiti rimasti in sospeso"))) << r.out.toStdString();
    EXPECT_EQ(esito(), QStringLiteral("A"));
    EXPECT_EQ(countRows(L, QStringLiteral("EsitiInSospeso")), 0);
    // Reversing 7 again is refused with code 1 and the counter stays at 101.
    r = storno(2, 7, QStringLiteral("15/03/2026"), {QStringLiteral("--si")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(counter(), 101);
    // A second anticipi finds nothing to do and says so with code 0.
    r = lombrivotest::lombrivo({QStringLiteral("anticipi")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Nessun esito in sospeso"))) << r.out.toStdString();
}

// Each bad value is tried as --numero and as --cassa with the other fields valid, then bad dates
// follow; nothing is reversed until the plain line at the end.
TEST_P(StornoCommand, TakesOnlyTheDigitsItDocuments)
{
    // What was typed is what is reversed: no sign, no blank, no other way of writing 10.
    const auto line = [](const QString &cassa, const QString &numero, const QString &data) {
        // Every line carries --si and valid other fields, so only the field under test can fail.
        return QStringList{QStringLiteral("storno"), QStringLiteral("--cassa"), cassa, QStringLiteral("--numero"),
                           numero, QStringLiteral("--data"), data, QStringLiteral("--si")};
    };
    const QString day = QStringLiteral("15/03/2026");
    // Blanks, sign, dots, negative, hex, exponent, digits in non-ASCII forms, and a value past
    // 2147483647; each fails with the same message.
    for (const char *bad : {" 10", "+10", "10 ", "1.2.3", "-1", "0x0A", "1e1", "\u0661\u0660", "\uFF11\uFF10", "9999999999"}) {
        const QString n = QString::fromUtf8(bad);
        SCOPED_TRACE(bad);
        Outcome r = finish(*start(line(QStringLiteral("2"), n, day)));
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("--numero vuole un numero intero non negativo scritto in cifre"))) << r.err.toStdString();
        r = finish(*start(line(n, QStringLiteral("3"), day)));
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("--cassa vuole un numero intero non negativo scritto in cifre"))) << r.err.toStdString();
    }
    // Blanks around the date, a sign in the month, a five-digit year.
    for (const char *bad : {" 15/03/2026", "15/03/2026 ", "+15/03/2026", "15/+3/2026", "15/03/02026"}) {
        SCOPED_TRACE(bad);
        const Outcome r = finish(*start(line(QStringLiteral("2"), QStringLiteral("3"), QString::fromLatin1(bad))));
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("--data vuole una data GG/MM/AAAA valida"))) << r.err.toStdString();
    }
    EXPECT_EQ(counter(), 100);
    // Stornato is the mark on a reversed registration; none set shows no bad line reached the
    // archive.
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Stornato = ?"), {QVariant(true)}), 0);
    // Written plainly, the same registration is reversed.
    const Outcome r = finish(*start(line(QStringLiteral("02"), QStringLiteral("010"), QStringLiteral("15/3/2026"))));
    // Leading zeros and a one-digit month are accepted: "02", "010" and "15/3/2026" reverse
    // registration 10 of desk 2.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Cassa = 2 AND NumeroRegistrazione = 10 AND Stornato = ?"),
                        {QVariant(true)}),
              1);
}

// An archive the program does not understand is refused before anything is written,
// naming it: a layout of a newer version, a header of two rows.
struct Damage {
    // Shown by SCOPED_TRACE and used by the loop to pick how to undo the damage.
    const char *name;
    // Changes the archive through the test's own connection.
    std::function<void()> apply;
    // Substring expected on the command's standard error.
    const char *message;
};

// Each damage is applied, the command must refuse with code 2, and the archive text must stay
// exactly as damaged; the damage is then undone and the archive must match its state before.
TEST_P(StornoCommand, AnArchiveOfANewerVersionOrWithTwoHeadersIsNotWritten)
{
    const std::vector<Damage> damages = {
        {"versione 99",
         [] { store::Session::instance().connectionFor(L).execute(QStringLiteral("UPDATE SchemaInfo SET Valore = '99' WHERE Chiave = 'Versione'")); },
         "archivio creato da una versione più recente: 'Lombrivo' ("},
        {"due intestazioni",
         [] { addRow(L, QStringLiteral("IntestazioneAgenzia.DB"), {{"CassaOperativa", 2}, {"NumRegCassa1", 500}}); },
         "L'intestazione dell'agenzia (IntestazioneAgenzia) dell'archivio 'Lombrivo' ("},
    };
    // Snapshot before any damage, compared with the end state after the loop.
    const QString before = archiveText(L);
    store::Session::instance().closeConnections();
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        // Per-case snapshots: intact before apply, damaged after; the child must leave damaged
        // untouched.
        const QString intact = archiveText(L);
        d.apply();
        const QString damaged = archiveText(L);
        // Closed so that no connection of the test is holding the archive while the child runs.
        store::Session::instance().closeConnections();
        const Outcome r = storno(2, 3, QStringLiteral("15/03/2026"), {QStringLiteral("--si")});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(d.message))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Registrazione stornata!"))) << r.out.toStdString();
        EXPECT_EQ(archiveText(L), damaged);
        // Put back for the next case.
        if (QString::fromUtf8(d.name).startsWith(u"versione"))
            store::Session::instance().connectionFor(L).execute(
                QStringLiteral("UPDATE SchemaInfo SET Valore = '%1' WHERE Chiave = 'Versione'").arg(store::kSchemaVersion));
        else
            store::Session::instance().connectionFor(L).execute(
                QStringLiteral("DELETE FROM IntestazioneAgenzia WHERE NumRegCassa1 = 500"));
        EXPECT_EQ(archiveText(L), intact);
        store::Session::instance().closeConnections();
    }
    EXPECT_EQ(archiveText(L), before);
    EXPECT_EQ(counter(), 100);
}

// PostgreSQL only: the child's environment carries a fault setting, and the expected lines show
// the commit kept while the list refresh after it failed.
TEST_P(StornoCommand, AReversalCommittedJustBeforeTheServerWentAwayIsASuccess)
{
    if (GetParam().name != std::string("PostgreSQL"))
        GTEST_SKIP() << "a file has no connection that could drop";
    // The connection drops right after the reversal's commit: the browser's refresh then
    // fails, and that is a warning beside the new number.
    const Outcome r = finish(*start({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("2"),
                                     QStringLiteral("--numero"), QStringLiteral("3"), QStringLiteral("--data"),
                                     QStringLiteral("15/03/2026"), QStringLiteral("--si")},
                                    {}, QString(), [](QProcess &p) {
                                        // setUp runs inside start before the process is started,
                                        // so this is the environment the child gets; the system
                                        // environment is copied so everything else stays.
                                        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                                        env.insert(QStringLiteral("MORAVISTA_FAULT"), QStringLiteral("commit-connection-lost"));
                                        p.setProcessEnvironment(env);
                                    }));
    // Exit 0 with the new number, plus a warning on stderr.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Registrazione stornata!"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Nuova registrazione: cassa 1 n. 101 del 14/12/2026"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("La registrazione è stata stornata, ma l'elenco non si è potuto aggiornare"))) << r.err.toStdString();
    // Committed indeed.
    EXPECT_EQ(counter(), 101);
    // Read from the archive afterwards: registration 3 points at 101.
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Cassa = 2 AND NumeroRegistrazione = 3 AND MovimentoCheStorna = 101")), 1);
}

// SQLite only: the archive is copied onto a 1 MiB tmpfs mounted in a private mount namespace,
// filled, and the command must fail with code 2, name the archive and leave counter and marks as
// seeded.
TEST_P(StornoCommand, AFullDiskIsSaidPlainlyWithTheArchivesName)
{
    if (GetParam().name != std::string("SQLite"))
        GTEST_SKIP() << "the server's disk is the server's: its full-disk code is read like any other message";
    // The archive on a small file system of its own (a tmpfs in a mount namespace of the
    // command's), filled to the last page before the reversal starts.
    const QString source = store::Session::instance().connectionFor(L).location().path;
    store::Session::instance().closeConnections();
    // Mount point inside home; the tmpfs is mounted only within the namespace created by unshare
    // below.
    const QString disk = QDir(home()).absoluteFilePath(QStringLiteral("disco"));
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString archive = disk + QStringLiteral("/lombrivo.sqlite");
    {
        // engine.ini points the alias Lombrivo at the copy on the small disk; the block closes the
        // file so it is written before the child runs.
        QFile ini(QDir(home()).absoluteFilePath(QStringLiteral("engine.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Aliases]\nLombrivo=sqlite:" + archive.toUtf8() + '\n');
    }
    // Full to the last page (the archive cannot even be opened for writing), and with a
    // few KiB left (it opens, the reversal's write finds no room).
    for (const int freeKiB : {0, 40}) {
        SCOPED_TRACE(freeKiB);
        // Positional arguments: $1 mount point, $2 source archive, $3 the lombrivo program, $4
        // free KiB. dd fills until no space remains and truncate frees $4 KiB; exit 97 flags a
        // failed mount, 98 a failed copy. The filler is removed after the command so sqlite3 can
        // read the counter and the count of marks, printed on one line.
        const QString script = QStringLiteral(
            "mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 97\n"
            "cp \"$2\" \"$1/lombrivo.sqlite\" || exit 98\n"
            "dd if=/dev/zero of=\"$1/riempi\" bs=4096 2>/dev/null\n"
            "[ \"$4\" -gt 0 ] && truncate -s -\"$4\"K \"$1/riempi\"\n"
            "\"$3\" storno --cassa 2 --numero 3 --data 15/03/2026 --si\n"
            "echo \"esito=$?\"\n"
            "rm -f \"$1/riempi\"\n"
            "sqlite3 \"$1/lombrivo.sqlite\" 'SELECT NumRegCassa1 FROM IntestazioneAgenzia; "
            "SELECT COUNT(*) FROM Movimenti WHERE Stornato = 1;' | tr '\\n' ' '\n");
        // Without root, -r maps the user to root in a new user namespace so the mount is allowed;
        // as root, -m alone gives the mount namespace.
        const QStringList unshare = ::geteuid() == 0 ? QStringList{QStringLiteral("-m")} : QStringList{QStringLiteral("-rm")};
        QProcess p;
        p.start(QStringLiteral("unshare"), unshare + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                                   QStringLiteral("sh"), disk, source, program(),
                                                                   QString::number(freeKiB)});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()), err = QString::fromUtf8(p.readAllStandardError());
        // A mount the system refuses, or unshare missing, skips the test instead of failing it.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() == 97 || p.error() == QProcess::FailedToStart)
            GTEST_SKIP() << "no file system of the test's own could be mounted: " << err.toStdString();
        // The script's own code is that of its last pipeline, tr; the command's code is read from
        // the "esito=" line instead.
        ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("esito=2"))) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("'Lombrivo' (%1)").arg(archive))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("disco pieno"))) << err.toStdString();
        // No success line, and the final line checked next must read "100 0": counter 100 and no
        // Stornato row.
        EXPECT_FALSE(out.contains(QStringLiteral("Registrazione stornata!"))) << out.toStdString();
        // Nothing half-written: the counter and the marks as they were.
        EXPECT_TRUE(out.trimmed().endsWith(QStringLiteral("100 0"))) << out.toStdString();
    }
}

// Test names take the backend's name, the same string the tests compare against GetParam().name.
INSTANTIATE_TEST_SUITE_P(Backends, StornoCommand, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });
