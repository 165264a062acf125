// lombrivo verifica: the demo archives are sound; each damage made with SQL on a copy of
// the demo gives exactly its finding, on both backends; a check that runs while another
// process reverses registrations reads one consistent state.
#include "common/StoreFixture.h"
#include "LombrivoProcess.h"

#include "store/Connection.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/agency/Copy.h"
#include "store/agency/Demo.h"
#include "store/agency/Schema.h"
#include "store/agency/Verify.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace testsupport;
using namespace lombrivotest;

namespace {

// `L` is the alias `init` gives by default, as the tests that omit `--alias` show. `S` is the
// alias given to the second, historical demo.
const QString L = QStringLiteral("Lombrivo");
const QString S = QStringLiteral("LombrivoStorico");
constexpr int kYear = 2026;

// A finding as the cases name it: check, level, table and, for a registration,
// desk/number ("STORNI rilievo Movimenti 1/48").
QString signature(const QString &check, bool fault, const QString &table, const QString &registration = QString())
{
    // The level word is "rilievo" for a fault and "segnalazione" otherwise, and the registration
    // is appended only when given. For example, ("CONTATORI", false, "IntestazioneAgenzia") gives
    // "CONTATORI segnalazione IntestazioneAgenzia".
    QString s = QStringLiteral("%1 %2 %3").arg(check, fault ? QStringLiteral("rilievo") : QStringLiteral("segnalazione"), table);
    return registration.isEmpty() ? s : s + u' ' + registration;
}

// Builds the same signature from a store finding. The registration is "cassa/numero" only when the
// finding carries one.
QString signature(const store::Finding &f)
{
    return signature(f.check, f.severity == store::Severity::Fault, f.table,
                     f.hasRegistration ? QStringLiteral("%1/%2").arg(f.cassa.toString(), f.numero.toString()) : QString());
}

// A verification sink that records each finding twice: as a signature in `found` and whole in
// `findings`. It also lists in `skipped` the code of each check that did not run.
class Collect : public store::VerificationSink {
public:
    void finding(const store::Finding &f) override { found << signature(f); findings << f; }
    void checkFinished(const store::CheckResult &r) override
    {
        if (!r.ran)
            skipped << r.check->code;
    }
    QStringList found;
    QList<store::Finding> findings;
    QStringList skipped;
};

// Runs every archive check on `c` with the given options and returns what the sink gathered.
Collect verify(store::Connection &c, const store::VerificationOptions &options = {})
{
    Collect out;
    store::verifyArchive(c, out, options);
    return out;
}

// What `after` has that `before` has not, one for one.
QStringList added(QStringList after, const QStringList &before)
{
    // `removeOne` drops one match per entry in `before`, so duplicates count. For example, after
    // {A, A, B} and before {A} give {A, B}. Sorting makes the result independent of report order.
    for (const QString &s : before)
        after.removeOne(s);
    after.sort();
    return after;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The registration key of desk/number in an archive: its date.
QDate dateOf(store::Connection &c, int cassa, int numero)
{
    // Looks a registration up by desk and number and returns the date of the first row returned.
    // It returns a null date when there is no such registration.
    const auto rows = selectRows(c.aliasName(), QStringLiteral("SELECT DataRegistrazione FROM Movimenti WHERE Cassa = ? AND "
                                                               "NumeroRegistrazione = ?"),
                                 {cassa, numero});
    return rows.isEmpty() ? QDate() : rows.first().value(QStringLiteral("DataRegistrazione")).toDate();
}

// Converts through the connection's dialect, so the same bound value works on every backend.
QVariant logical(store::Connection &c, bool v)
{
    return c.dialect().toDb(store::FieldKind::Boolean, v);
}

QVariant day(store::Connection &c, const QDate &d)
{
    return c.dialect().toDb(store::FieldKind::Date, d);
}

// --- the demo is sound ----------------------------------------------------------------------

class Verifica : public BackendTest {};

// A JSON error is reported as a test failure. The object returned may then be empty, so the checks
// that follow fail instead of crashing.
QJsonObject parse(const QString &json)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8(), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString() << "\n" << json.toStdString();
    return d.object();
}

// The findings of a JSON report's archive, as signatures.
QStringList jsonFindings(const QJsonObject &archive)
{
    // Walks `controlli[].elenco[]` and builds the same signatures the sink builds, so JSON results
    // compare with the library's. A finding has a registration only when it carries a "cassa" key.
    QStringList out;
    for (const QJsonValue &c : archive.value(QStringLiteral("controlli")).toArray())
        for (const QJsonValue &v : c.toObject().value(QStringLiteral("elenco")).toArray()) {
            const QJsonObject f = v.toObject();
            const QString reg = f.contains(QStringLiteral("cassa"))
                ? QStringLiteral("%1/%2").arg(f.value(QStringLiteral("cassa")).toInt()).arg(f.value(QStringLiteral("numero")).toInt())
                : QString();
            out << signature(f.value(QStringLiteral("controllo")).toString(),
                             f.value(QStringLiteral("livello")).toString() == u"rilievo",
                             f.value(QStringLiteral("tabella")).toString(), reg);
        }
    out.sort();
    return out;
}

TEST_P(Verifica, TheDemoArchivesAreSound)
{
    const Backend &b = GetParam();
    // Two demo archives: one under the default alias and one as `S` with the historical demo.
    Outcome r = lombrivo({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--url"), b.freshUrl(QStringLiteral("demo"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), S, QStringLiteral("--demo"), QStringLiteral("--url"),
                  b.freshUrl(QStringLiteral("storico"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // With no alias, `verifica` checks both archives. The JSON lists the live one first and the
    // historical one second.
    r = lombrivo({QStringLiteral("verifica"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QJsonObject doc = parse(r.out);
    EXPECT_EQ(doc.value(QStringLiteral("esito")).toInt(-1), 0);
    const QJsonArray archives = doc.value(QStringLiteral("archivi")).toArray();
    ASSERT_EQ(archives.size(), 2);
    const QJsonObject live = archives.at(0).toObject(), historical = archives.at(1).toObject();
    EXPECT_EQ(live.value(QStringLiteral("alias")).toString(), L);
    EXPECT_EQ(live.value(QStringLiteral("tipo")).toString(), QStringLiteral("corrente"));
    EXPECT_EQ(historical.value(QStringLiteral("tipo")).toString(), QStringLiteral("storico"));
    // In both archives, every check ran and found no fault, so each archive is "integro".
    for (const QJsonObject &a : {live, historical}) {
        EXPECT_EQ(a.value(QStringLiteral("rilievi")).toInt(-1), 0);
        EXPECT_EQ(a.value(QStringLiteral("esito")).toString(), QStringLiteral("integro"));
        for (const QJsonValue &c : a.value(QStringLiteral("controlli")).toArray())
            EXPECT_TRUE(c.toObject().value(QStringLiteral("eseguito")).toBool())
                << c.toObject().value(QStringLiteral("codice")).toString().toStdString();
    }
    // What the demo shows on purpose, and only that: three mismatches (one a registration
    // with column lines only), a reason missing from its table; the historical archive's
    // two mismatches, without IdxRilevo until the viewer opens it.
    EXPECT_EQ(jsonFindings(live), sorted({signature("SQUADRATURE", false, "Movimenti", "1/55"),
                                          signature("SQUADRATURE", false, "Movimenti", "2/43"),
                                          signature("SQUADRATURE", false, "Movimenti", "3/39"),
                                          signature("CASSETTO", false, "Movimenti", "3/39"),
                                          signature("CODICI", false, "Movimenti", "1/81")}));
    EXPECT_EQ(jsonFindings(historical), sorted({signature("SQUADRATURE", false, "Movimenti", "1/86"),
                                                signature("SQUADRATURE", false, "Movimenti", "1/78"),
                                                signature("STRUTTURA", false, "Movimenti")}));

    // The same as text: a line per finding, a summary per check, the outcome.
    r = lombrivo({QStringLiteral("verifica"), L});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Archivio 'Lombrivo' ("))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("): archivio corrente, struttura versione "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nCODICI segnalazione Movimenti 1/81 del "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("la causale \"MO77\" non è in CausaliMastrino"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n  Controllo STORNI (Collegamenti di storno): nessun rilievo\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n  Controllo SQUADRATURE (Squadrature): 3 segnalazioni\n"))) << r.out.toStdString();
    // The five findings are all signalings, so the outcome stays "integro".
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Esito di 'Lombrivo': integro, con 5 segnalazioni\n"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Archivio 'LombrivoStorico'")));
}

// --- a table of damages, each on a fresh copy of the demo ---------------------------------

struct Damage {
    const char *name;
    std::function<void(store::Connection &)> make;
    // Only the findings the damage adds beyond the demo's own five.
    QStringList expected; // the findings it adds
};

QList<Damage> damages()
{
    using C = store::Connection;
    const auto exec = [](C &c, const QString &sql, const QVariantList &binds = {}) { c.execute(sql, binds); };
    // The full key of a registration (desk, number and date) with the date looked up in this
    // archive. These are bound in the order `whereKey` expects.
    const auto keyOf = [](C &c, int cassa, int numero) {
        return QVariantList{cassa, numero, day(c, dateOf(c, cassa, numero))};
    };
    const QString whereKey = QStringLiteral(" WHERE Cassa = ? AND NumeroRegistrazione = ? AND DataRegistrazione = ?");
    // A row whose registration does not exist: desk 1, number 9999, in the demo's year.
    const auto orphan = [](C &c, const QString &table, const QString &columns, QVariantList values) {
        values = QVariantList{1, 9999, day(c, QDate(kYear, 2, 2))} + values;
        c.execute(QStringLiteral("INSERT INTO %1 (Cassa, NumeroRegistrazione, DataRegistrazione, %2) VALUES (%3)")
                      .arg(table, columns, QStringList(values.size(), QStringLiteral("?")).join(u',')),
                  values);
    };
    // Narrows a Finanziario statement to the drawer line of a registration, identified by these
    // two account columns.
    const QString drawer = QStringLiteral(" AND ABICAB = '000000001' AND NumeroCC = '00000000000000000000'");
    // For the link damages, the finding names the registration the check reports rather than the
    // one changed. For example, changing 1/43 is expected to report 1/48.
    return {
        {"the reversed registration no longer points at its reversal",
         [=](C &c) { exec(c, "UPDATE Movimenti SET Stornato = ?, MovimentoCheStorna = NULL" + whereKey, QVariantList{logical(c, false)} + keyOf(c, 1, 43)); },
         {signature("STORNI", true, "Movimenti", "1/48")}},
        {"the reversal no longer points at the registration it reverses",
         [=](C &c) { exec(c, "UPDATE Movimenti SET Storno = ?, MovimentoStornato = NULL" + whereKey, QVariantList{logical(c, false)} + keyOf(c, 2, 37)); },
         {signature("STORNI", true, "Movimenti", "2/36")}},
        {"the transferred ledger line of a reversed registration deleted",
         [=](C &c) { exec(c, "DELETE FROM Coge" + whereKey, keyOf(c, 3, 46)); },
         {signature("STORNI", true, "Movimenti", "3/52")}},
        {"a link number without its mark",
         [=](C &c) { exec(c, "UPDATE Movimenti SET MovimentoCheStorna = 12" + whereKey, keyOf(c, 1, 10)); },
         {signature("STORNI", true, "Movimenti", "1/10")}},
        {"the reversal's total is not the opposite of the original's",
         [=](C &c) { exec(c, "UPDATE Movimenti SET TotaleOperazione = TotaleOperazione + 1" + whereKey, keyOf(c, 1, 176)); },
         {signature("STORNI", true, "Movimenti", "1/176")}},
        {"a column line of a reversal changed",
         [=](C &c) { exec(c, "UPDATE Colonne SET ColonnaEntrata = ColonnaEntrata + 5" + whereKey, keyOf(c, 3, 52)); },
         {signature("STORNI", true, "Movimenti", "3/52"), signature("SQUADRATURE", false, "Movimenti", "3/52")}},
        {"a column line changed",
         [=](C &c) {
             // Changes only the line with the lowest `Riga` of 1/2, so a single amount shifts by
             // 10 and the registration no longer balances.
             exec(c, "UPDATE Colonne SET ColonnaEntrata = ColonnaEntrata + 10 WHERE Riga = (SELECT MIN(Riga) FROM Colonne" + whereKey + ")",
                  keyOf(c, 1, 2));
         },
         {signature("SQUADRATURE", false, "Movimenti", "1/2")}},
        {"the drawer line is missing",
         [=](C &c) { exec(c, "DELETE FROM Finanziario" + whereKey + drawer, keyOf(c, 1, 6)); },
         {signature("CASSETTO", false, "Movimenti", "1/6"), signature("SQUADRATURE", false, "Movimenti", "1/6")}},
        {"the drawer line names another account",
         [=](C &c) { exec(c, "UPDATE Finanziario SET NumeroCC = '00000000000000000007'" + whereKey + drawer, keyOf(c, 1, 6)); },
         {signature("CASSETTO", true, "Finanziario", "1/6")}},
        {"the drawer line is doubled",
         [=](C &c) {
             // A second drawer line for 1/6 with zero cash, so the totals are unchanged and only
             // the doubled line is reported.
             exec(c, "INSERT INTO Finanziario (Cassa, NumeroRegistrazione, DataRegistrazione, ABICAB, NumeroCC, ContanteEuro) "
                     "VALUES (?, ?, ?, '000000001', '00000000000000000000', 0)",
                  keyOf(c, 1, 6));
         },
         {signature("CASSETTO", true, "Finanziario", "1/6")}},
        {"an orphan column line", [=](C &c) { orphan(c, "Colonne", "Colonna, ColonnaEntrata", {"PREM", 10.0}); },
         {signature("ORFANI", true, "Colonne", "1/9999")}},
        {"an orphan financial line",
         [=](C &c) { orphan(c, "Finanziario", "ABICAB, NumeroCC, ContanteEuro", {"000000001", "00000000000000000000", 10.0}); },
         {signature("ORFANI", true, "Finanziario", "1/9999")}},
        {"an orphan cheque", [=](C &c) { orphan(c, "Assegni", "ABI, NumeroAssegno, ImportoEuro", {"3069", "123456", 10.0}); },
         {signature("ORFANI", true, "Assegni", "1/9999")}},
        {"an orphan title", [=](C &c) { orphan(c, "Titoli", "Polizza, Quietanza, Premio", {"9999999", "1", 10.0}); },
         {signature("ORFANI", true, "Titoli", "1/9999")}},
        {"an orphan ledger line", [=](C &c) { orphan(c, "Coge", "Riga, ImportoEntrata, Flag", {1, 10.0, 1}); },
         {signature("ORFANI", true, "Coge", "1/9999")}},
        {"a desk counter behind its last registration",
         [=](C &c) { exec(c, "UPDATE IntestazioneAgenzia SET NumRegCassa2 = NumRegCassa2 - 1"); },
         {signature("CONTATORI", true, "IntestazioneAgenzia")}},
        {"a desk counter left empty", [=](C &c) { exec(c, "UPDATE IntestazioneAgenzia SET NumRegCassa9 = NULL"); },
         {signature("CONTATORI", true, "IntestazioneAgenzia")}},
        {"a working date left empty", [=](C &c) { exec(c, "UPDATE IntestazioneAgenzia SET DataCassa4 = NULL"); },
         {signature("CONTATORI", true, "IntestazioneAgenzia")}},
        {"a second header row", [=](C &c) { exec(c, "INSERT INTO IntestazioneAgenzia (CassaOperativa) VALUES (1)"); },
         {signature("CONTATORI", true, "IntestazioneAgenzia")}},
        {"no conversion rate",
         [=](C &c) { exec(c, "UPDATE IntestazioneAgenzia SET ValoreEuro = 0"); },
         {signature("CONTATORI", false, "IntestazioneAgenzia"), signature("SQUADRATURE", false, "Movimenti", "1/6"),
          signature("SQUADRATURE", false, "Movimenti", "1/20"), signature("SQUADRATURE", false, "Movimenti", "2/9")}},
        {"a registration of desk 7",
         [=](C &c) {
             // The key is read once, before any update. The registration then moves to desk 7
             // together with all its lines, so no orphan appears and only the desk check reports
             // it.
             const QVariantList key = keyOf(c, 2, 5);
             for (const char *t : {"Colonne", "Finanziario", "Assegni", "Titoli", "Coge", "Movimenti"})
                 exec(c, QStringLiteral("UPDATE %1 SET Cassa = 7").arg(QString::fromLatin1(t)) + whereKey, key);
         },
         {signature("CASSE", true, "Movimenti", "7/5")}},
        {"an operating desk that does not exist", [=](C &c) { exec(c, "UPDATE IntestazioneAgenzia SET CassaOperativa = 5"); },
         {signature("CASSE", true, "IntestazioneAgenzia")}},
        {"an unknown reason code",
         [=](C &c) { exec(c, "UPDATE Movimenti SET CausaleMastrino = 'MO99'" + whereKey, keyOf(c, 1, 3)); },
         {signature("CODICI", false, "Movimenti", "1/3")}},
        {"an unknown zone and producer",
         [=](C &c) { exec(c, "UPDATE Movimenti SET Zona = '77', Agente = 'X1'" + whereKey, keyOf(c, 1, 4)); },
         {signature("CODICI", false, "Movimenti", "1/4"), signature("CODICI", false, "Movimenti", "1/4")}},
        {"a historical mark waiting",
         [=](C &c) {
             // A pending outcome tied to registration 1/124. The test later requires its remedy to
             // name `lombrivo anticipi`.
             exec(c, "INSERT INTO EsitiInSospeso (Polizza, Quietanza, Esito, Cassa, NumeroRegistrazione, DataRegistrazione) "
                     "VALUES ('1234567', '0001', 'A', ?, ?, ?)",
                  keyOf(c, 1, 124));
         },
         {signature("SOSPESI", true, "EsitiInSospeso", "1/124")}},
        {"IdxRilevo dropped", [=](C &c) { exec(c, "DROP INDEX IdxRilevo"); }, {signature("STRUTTURA", true, "Movimenti")}},
        {"an older layout", [=](C &c) { exec(c, "UPDATE SchemaInfo SET Valore = '1' WHERE Chiave = 'Versione'"); },
         {signature("STRUTTURA", true, "SchemaInfo")}},
    };
}

// The demo is built and checked once. Each damage then gets a fresh copy under its own alias, so
// no damage sees another's.
TEST_P(Verifica, EachDamageGivesExactlyItsFinding)
{
    const Backend &b = GetParam();
    store::Connection &demo = store::createArchive(QStringLiteral("Demo"), b.freshUrl(QStringLiteral("demo")), false);
    store::fillDemo(demo, false, kYear);
    const Collect sound = verify(demo);
    // 5 = the demo's own intended findings, which every damaged copy must still show.
    ASSERT_EQ(sound.findings.size(), 5) << sound.found.join(u'\n').toStdString();

    int n = 0;
    for (const Damage &d : damages()) {
        SCOPED_TRACE(d.name);
        const QString alias = QStringLiteral("Caso%1").arg(++n);
        store::Connection &c = store::createArchive(alias, b.freshUrl(alias.toLower()), false);
        store::copyArchive(demo, c, true);
        // A damage whose SQL fails on this backend is reported as a failure and its check is
        // skipped.
        try {
            d.make(c);
        } catch (const store::DatabaseError &e) {
            ADD_FAILURE() << "damage: " << e.message().toStdString();
            continue;
        }
        const Collect found = verify(c);
        // The copy must gain exactly the expected findings and lose none of the demo's.
        EXPECT_EQ(added(found.found, sound.found), sorted(d.expected));
        EXPECT_EQ(added(sound.found, found.found), QStringList()) << "findings of the demo went missing";
        // Every check must have run on every damaged copy.
        EXPECT_TRUE(found.skipped.isEmpty()) << found.skipped.join(u' ').toStdString();
        for (const store::Finding &f : found.findings) {
            EXPECT_FALSE(f.problem.isEmpty());
            if (f.check == u"SOSPESI") {
                EXPECT_EQ(f.remedy, QStringLiteral("lombrivo anticipi"));
            }
        }
        // Closes each copy's connection before the next case opens another archive.
        store::Session::instance().closeConnection(c.url());
    }
}

TEST_P(Verifica, ALayoutNewerThanTheProgramStopsTheChecks)
{
    const Backend &b = GetParam();
    store::Connection &c = createLiveArchive(b);
    store::fillDemo(c, false, kYear);
    c.execute(QStringLiteral("UPDATE SchemaInfo SET Valore = '99' WHERE Chiave = 'Versione'"));
    const Collect found = verify(c);
    EXPECT_EQ(found.found, QStringList{signature("STRUTTURA", true, "SchemaInfo")});
    // A layout newer than the program gives only the STRUCTURE fault. All other checks are
    // reported as not run, one fewer than the full list.
    EXPECT_EQ(found.skipped.size(), store::archiveChecks().size() - 1) << found.skipped.join(u' ').toStdString();
}

// --- one snapshot while another process reverses ------------------------------------------

TEST_P(Verifica, ReadsOneStateWhileAnotherProcessReverses)
{
    const Backend &b = GetParam();
    store::Connection &c = createLiveArchive(b);
    store::fillDemo(c, false, kYear);
    const Collect before = verify(c);
    // The desk 1 counter before the reversals, used to show that each one took a new number.
    const int counter = deskCounter(L, 1);
    // Ordinary registrations of desk 1 (no reversed pair, no advance settlement).
    QList<QVariantMap> todo = selectRows(L, QStringLiteral("SELECT NumeroRegistrazione, DataRegistrazione FROM Movimenti "
                                                           "WHERE Cassa = 1 AND NumeroRegistrazione BETWEEN 1 AND 40 AND "
                                                           "CausaleMastrino = 'MO01' AND Storno = ? AND Stornato = ? "
                                                           "ORDER BY NumeroRegistrazione"),
                                         {logical(c, false), logical(c, false)});
    // At least 8 candidates are required, and only the first 8 are reversed.
    ASSERT_GE(todo.size(), 8);
    todo = todo.mid(0, 8);
    // Closes connections so each `storno` child process can open and change the archive.
    store::Session::instance().closeConnections();

    // Before each statement of the check another process reverses one more registration:
    // every statement after the first would see more than the one before it.
    int reversed = 0;
    store::VerificationOptions options;
    // Called before each statement of the check. It runs one `storno` process on the next
    // registration, dated dd/MM/yyyy and confirmed with `--si`, until all 8 are reversed. Any
    // further statements run without interference.
    options.beforeStatement = [&](const QString &, const QVariantList &) {
        if (reversed >= todo.size())
            return;
        const QVariantMap &r = todo.at(reversed++);
        const Outcome o = lombrivo({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("1"), QStringLiteral("--numero"),
                                    r.value(QStringLiteral("NumeroRegistrazione")).toString(), QStringLiteral("--data"),
                                    r.value(QStringLiteral("DataRegistrazione")).toDate().toString(QStringLiteral("dd/MM/yyyy")),
                                    QStringLiteral("--si")});
        EXPECT_EQ(o.code, 0) << o.out.toStdString() << o.err.toStdString();
    };
    store::Connection &again = store::Session::instance().connectionFor(L);
    const Collect during = verify(again, options);
    // The check ran at least 8 statements, so all 8 reversals happened while it was running.
    EXPECT_EQ(reversed, todo.size());
    // The findings during the reversals match those from before, so the check read the archive as
    // it stood when it started.
    EXPECT_EQ(during.found, before.found);

    // The reversals were made (and are sound): a new check sees them.
    EXPECT_EQ(deskCounter(L, 1), counter + reversed);
    const Collect after = verify(again);
    EXPECT_EQ(after.found, before.found);
    // The demo already has 7 reversals, so 8 more give 15.
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Storno = ?"), {logical(again, true)}), 7 + reversed);
}

// --- the command ------------------------------------------------------------------------------

class VerificaCommand : public EngineTest {};

TEST_F(VerificaCommand, CapsTheFindingsOfACheckAndChangesNothing)
{
    // Every registration gets an unknown zone. Deleting the header of 4/3 leaves its column lines
    // as orphans.
    ASSERT_EQ(lombrivo({QStringLiteral("init"), QStringLiteral("--demo")}).code, 0);
    const int registrations = countRows(L, QStringLiteral("Movimenti"));
    store::Session::instance().connectionFor(L).execute(QStringLiteral("UPDATE Movimenti SET Zona = '99'"));
    store::Session::instance().connectionFor(L).execute(QStringLiteral("DELETE FROM Movimenti WHERE Cassa = 4 AND NumeroRegistrazione = 3"));
    // A text snapshot of the archive, compared at the end to show that `verifica` wrote nothing.
    const QString archive = archiveText(L);
    store::Session::instance().closeConnections();

    Outcome r = lombrivo({QStringLiteral("verifica")});
    // Exit 1 when any fault is found.
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // The text shows 20 findings per check and says how many more `--tutti` would show.
    EXPECT_EQ(r.out.count(QStringLiteral("\nCODICI segnalazione Movimenti ")), 20) << r.out.toStdString();
    // The count is taken before 4/3 was deleted. The N−1 remaining registrations each have an
    // unknown zone, and the demo's own unknown reason on 1/81 adds one more, giving N findings and
    // N−20 hidden.
    EXPECT_TRUE(r.out.contains(QStringLiteral("  Controllo CODICI (Codici sconosciuti): %1 segnalazioni; %2 non mostrati (--tutti li mostra)\n")
                                   .arg(registrations).arg(registrations - 20)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nORFANI rilievo Colonne 4/3 del "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Esito di 'Lombrivo': "))) << r.out.toStdString();

    // With `--tutti`, nothing is hidden, and each list is as long as its fault and signaling
    // counts together.
    r = lombrivo({QStringLiteral("verifica"), QStringLiteral("--tutti"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    const QJsonObject doc = parse(r.out);
    EXPECT_EQ(doc.value(QStringLiteral("esito")).toInt(), 1);
    const QJsonObject live = doc.value(QStringLiteral("archivi")).toArray().at(0).toObject();
    EXPECT_EQ(live.value(QStringLiteral("esito")).toString(), QStringLiteral("rilievi"));
    for (const QJsonValue &c : live.value(QStringLiteral("controlli")).toArray()) {
        const QJsonObject check = c.toObject();
        EXPECT_EQ(check.value(QStringLiteral("non_mostrati")).toInt(-1), 0);
        EXPECT_EQ(check.value(QStringLiteral("elenco")).toArray().size(),
                  check.value(QStringLiteral("rilievi")).toInt() + check.value(QStringLiteral("segnalazioni")).toInt());
        if (check.value(QStringLiteral("codice")).toString() == u"CODICI") {
            // The count is the N−1 unknown zones plus the demo's reason on 1/81, which adds up to
            // `registrations`.
            EXPECT_EQ(check.value(QStringLiteral("segnalazioni")).toInt(), registrations - 1 + 1);
        }
    }

    EXPECT_EQ(archiveText(L), archive) << "the check changed the archive";
}

TEST_F(VerificaCommand, UnknownAndUnreadableArchivesExitTwo)
{
    // Before any `init`, the default alias does not exist and the command exits 2.
    Outcome r = lombrivo({QStringLiteral("verifica")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'alias Lombrivo non esiste"))) << r.err.toStdString();

    ASSERT_EQ(lombrivo({QStringLiteral("init"), QStringLiteral("--demo")}).code, 0);
    r = lombrivo({QStringLiteral("verifica"), QStringLiteral("Nessuno")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'alias 'Nessuno' non esiste"))) << r.err.toStdString();

    // An archive whose file went: the others are still checked.
    ASSERT_EQ(lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("Perso")}).code, 0);
    // The archive's file path comes from its URL, and deleting the file makes the archive
    // unreadable.
    const QString url = store::Session::instance().aliasUrl(QStringLiteral("Perso"));
    ASSERT_TRUE(QFile::remove(store::Location::parse(url).path));
    // The unreadable archive still gets its outcome line, and the live archive is checked in full.
    // Exit code 2 reflects the unreadable one.
    r = lombrivo({QStringLiteral("verifica"), QStringLiteral("Perso"), L});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'archivio 'Perso' non si può leggere"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Esito di 'Perso': illeggibile"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Esito di 'Lombrivo': integro, con 5 segnalazioni"))) << r.out.toStdString();
    r = lombrivo({QStringLiteral("verifica"), QStringLiteral("Perso"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(parse(r.out).value(QStringLiteral("archivi")).toArray().at(0).toObject().value(QStringLiteral("esito")).toString(),
              QStringLiteral("illeggibile"));
}

TEST_F(VerificaCommand, HelpDescribesEveryCheck)
{
    // The help text must start with the usage line and describe every check the library defines.
    const Outcome r = lombrivo({QStringLiteral("help"), QStringLiteral("verifica")});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Uso: lombrivo verifica [ALIAS...] [--json] [--tutti]\n"))) << r.out.toStdString();
    for (const store::CheckDescription &c : store::archiveChecks())
        EXPECT_TRUE(r.out.contains(QStringLiteral("\n  %1").arg(c.code, -13) + c.name + u':')) << c.code.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("lombrivo anticipi")));
}

// Names each instantiation after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, Verifica, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
