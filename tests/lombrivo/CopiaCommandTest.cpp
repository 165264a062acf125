// lombrivo copia, run as a process: the demo archive goes to the backend under test and
// back to a new file, and comes back row for row, field for field.
#include "common/StoreFixture.h"
#include "LombrivoProcess.h"

#include "store/Dialect.h"
#include "store/Session.h"
#include "store/agency/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <tuple>

using namespace testsupport;
using namespace lombrivotest;

namespace {

// The alias the tests use for the archive that init makes when no --alias is given; init --demo
// fills this archive.
const QString L = QStringLiteral("Lombrivo");

// Parameterised by backend. GetParam().freshUrl gives a new archive location on the backend under
// test.
class CopiaCommand : public BackendTest {};

// Returns the first column of the first row as a double, or -1 when the query gives no rows. It is
// meant for single-value aggregate queries.
double sum(const QString &alias, const QString &sql)
{
    const auto rows = selectRows(alias, sql);
    return rows.isEmpty() ? -1 : rows.first().cbegin().value().toDouble();
}

// The per-table lines of the report: "<table>\t<n> righe\t<n> righe", and each sum line's
// two figures are equal.
void expectBalancedReport(const QString &out)
{
    // Matches a line made of the table name, the source's row count and the target's row count.
    // MultilineOption lets ^ and $ match at each line of the report.
    static const QRegularExpression rows(QStringLiteral("^(\\w+)\\t(\\d+) righe\\t(\\d+) righe$"),
                                         QRegularExpression::MultilineOption);
    // Sum lines start with two spaces and "somma". The figures may hold digits, minus signs, dots
    // and commas, so either decimal separator matches.
    static const QRegularExpression sums(QStringLiteral("^  somma (\\w+)\\t([-0-9.,]+)\\t([-0-9.,]+)$"),
                                         QRegularExpression::MultilineOption);
    int tables = 0, amounts = 0;
    for (auto it = rows.globalMatch(out); it.hasNext(); ++tables) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(2), m.captured(3)) << m.captured(1).toStdString();
    }
    for (auto it = sums.globalMatch(out); it.hasNext(); ++amounts) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(2), m.captured(3)) << m.captured(1).toStdString();
    }
    // These lower bounds make sure the report really holds such lines. Without them, a report in
    // another format would match nothing and pass.
    EXPECT_GE(tables, 8) << out.toStdString();
    EXPECT_GT(amounts, 10) << out.toStdString();
}

TEST_P(CopiaCommand, TheDemoArchiveGoesThereAndBackUnchanged)
{
    Outcome r = lombrivo({QStringLiteral("init"), QStringLiteral("--demo")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The first target is a fresh archive on the backend under test. The second is an SQLite file
    // in the test's home, so the round trip always ends on SQLite.
    const QString server = GetParam().freshUrl(QStringLiteral("copia"));
    const QString back = QStringLiteral("sqlite:") + QDir(home()).absoluteFilePath(QStringLiteral("ritorno.sqlite"));
    // The targets made empty by init, as an agency would.
    r = lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("Server"), QStringLiteral("--url"), server});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("Ritorno"), QStringLiteral("--url"), back});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    r = lombrivo({QStringLiteral("copia"), L, QStringLiteral("Server")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Copiato l'archivio 'Lombrivo' ("))) << r.out.toStdString();
    expectBalancedReport(r.out);
    const int registrations = countRows(L, QStringLiteral("Movimenti"));
    ASSERT_GT(registrations, 100);
    // The surrounding newlines stop a longer table name or a longer count from matching. For
    // example, with 350 rows the expected line is "\nMovimenti\t350 righe\t350 righe\n".
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nMovimenti\t%1 righe\t%1 righe\n").arg(registrations))) << r.out.toStdString();

    // A target with rows is refused, and left as it was, unless told to replace them.
    addRow(QStringLiteral("Server"), QStringLiteral("Zone.db"), {{"CodiceZona", 9999}, {"Descrizione", "Prova"}});
    const int zones = countRows(QStringLiteral("Server"), QStringLiteral("Zone"));
    r = lombrivo({QStringLiteral("copia"), L, QStringLiteral("Server")});
    // A refused copy exits with 1, while a malformed command line exits with 2, as the next test
    // shows.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("contiene già dei dati"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--sostituisci"))) << r.err.toStdString();
    // Resets the test's own session between the process's run and the next read of the target.
    store::Session::instance().reset();
    EXPECT_EQ(countRows(QStringLiteral("Server"), QStringLiteral("Zone")), zones);
    r = lombrivo({QStringLiteral("copia"), L, QStringLiteral("Server"), QStringLiteral("--sostituisci")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    store::Session::instance().reset();
    // With --sostituisci the target's rows give way to the source's, so the added zone 9999 is
    // gone and the count is one less than after adding it.
    EXPECT_EQ(countRows(QStringLiteral("Server"), QStringLiteral("Zone")), zones - 1);

    // The amounts and the desks' counters as the source has them.
    for (const char *sql : {"SELECT SUM(TotaleOperazione) FROM Movimenti", "SELECT SUM(ImportoEntrata) FROM Coge",
                            "SELECT SUM(ContanteEuro) FROM Finanziario", "SELECT SUM(ColonnaEntrata) FROM Colonne"})
        EXPECT_DOUBLE_EQ(sum(QStringLiteral("Server"), QString::fromLatin1(sql)), sum(L, QString::fromLatin1(sql))) << sql;
    // The desk counters are compared on desks 1 to 3 only.
    for (int desk : {1, 2, 3})
        EXPECT_EQ(deskCounter(QStringLiteral("Server"), desk), deskCounter(L, desk)) << desk;

    // And back to a new file: every row and field as it was, identities included.
    r = lombrivo({QStringLiteral("copia"), QStringLiteral("Server"), QStringLiteral("Ritorno")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    expectBalancedReport(r.out);
    store::Session::instance().reset();
    const QString original = archiveText(L);
    EXPECT_GT(original.size(), 10000);
    // Compared with EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print two texts of
    // over 10000 characters.
    EXPECT_TRUE(original == archiveText(QStringLiteral("Ritorno")));

    // The copy hands out new identities after the copied ones.
    const int before = countRows(QStringLiteral("Server"), QStringLiteral("Colonne"));
    // The check is that the count rises by exactly one: the insert goes in beside the copied rows,
    // rather than failing or taking the place of one of them.
    addRow(QStringLiteral("Server"), QStringLiteral("Colonne.db"),
           {{"Cassa", 1}, {"NumeroRegistrazione", 999999}, {"DataRegistrazione", QDate(2026, 1, 2)}});
    EXPECT_EQ(countRows(QStringLiteral("Server"), QStringLiteral("Colonne")), before + 1);
}

TEST_P(CopiaCommand, UnknownAliasesAndTheSameArchiveAreRefused)
{
    // A plain init is enough here, because each of these refusals comes before any row is read.
    ASSERT_EQ(lombrivo({QStringLiteral("init")}).code, 0);
    Outcome r = lombrivo({QStringLiteral("copia"), L, QStringLiteral("Nessuno")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'alias 'Nessuno' non esiste"))) << r.err.toStdString();
    // The default archive's own URL, registered again under a second alias, so that two names
    // point at one archive.
    const QString url = store::Session::instance().aliasUrl(L);
    ASSERT_EQ(lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Doppio"), url}).code, 0);
    r = lombrivo({QStringLiteral("copia"), L, QStringLiteral("Doppio")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("indicano lo stesso archivio"))) << r.err.toStdString();
    // With only one alias given, the command is a usage error: exit code 2 and the usage line on
    // stderr.
    r = lombrivo({QStringLiteral("copia"), L});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Uso: lombrivo copia DA A [--sostituisci]"))) << r.err.toStdString();
}

TEST_P(CopiaCommand, AnArchiveOfOneKindNeverReplacesOneOfTheOther)
{
    const QString S = QStringLiteral("LombrivoStorico");
    ASSERT_EQ(lombrivo({QStringLiteral("init"), QStringLiteral("--demo")}).code, 0);
    // Creates and fills the second archive under alias S. The checks below expect the command to
    // treat it as the historical kind.
    Outcome r = lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), S, QStringLiteral("--url"),
                          GetParam().freshUrl(QStringLiteral("storico")), QStringLiteral("--demo")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Captured before any attempt, and compared at the end to show the refused copies changed
    // neither archive.
    const QString live = archiveText(L), historical = archiveText(S);
    ASSERT_GT(live.size(), 10000);
    store::Session::instance().closeConnections();

    // Neither way, however asked: the historical archive holds no header, ledger or code
    // tables, and the live one's would have no place in it.
    for (const auto &[from, to] : {std::pair{S, L}, std::pair{L, S}}) {
        // Each direction is tried with and without --sostituisci, giving four runs that must all
        // exit with 1 and print nothing on stdout.
        for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--sostituisci")}}) {
            SCOPED_TRACE((from + u' ' + to + u' ' + extra.join(u' ')).toStdString());
            r = lombrivo(QStringList{QStringLiteral("copia"), from, to} + extra);
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("un archivio %1").arg(from == S ? QStringLiteral("storico") : QStringLiteral("corrente"))))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("--sostituisci sostituisce solo dati dello stesso tipo"))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
    EXPECT_TRUE(archiveText(L) == live);
    EXPECT_TRUE(archiveText(S) == historical);

    // Nor is an archive of a newer layout copied, from or to: what this program does not
    // know of it would be lost.
    r = lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("Nuovo"), QStringLiteral("--url"),
                  GetParam().freshUrl(QStringLiteral("nuovo"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Each tuple gives the archive to mark as newer, then the source and the target. The first
    // marks the source and the second the target, and the copy must be refused either way.
    for (const auto &[newer, from, to] : {std::tuple{L, L, QStringLiteral("Nuovo")}, std::tuple{QStringLiteral("Nuovo"), L, QStringLiteral("Nuovo")}}) {
        SCOPED_TRACE((newer + u' ' + from + u' ' + to).toStdString());
        // Writes a version the command takes as newer, as the expected message shows. The version
        // is put back to kSchemaVersion afterwards, so the next case starts from a current layout.
        store::Session::instance().connectionFor(newer).execute(
            QStringLiteral("UPDATE SchemaInfo SET Valore = '99' WHERE Chiave = 'Versione'"));
        store::Session::instance().closeConnections();
        r = lombrivo({QStringLiteral("copia"), from, to, QStringLiteral("--sostituisci")});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("archivio creato da una versione più recente: '%1'").arg(newer))) << r.err.toStdString();
        store::Session::instance().connectionFor(newer).execute(
            QStringLiteral("UPDATE SchemaInfo SET Valore = '%1' WHERE Chiave = 'Versione'").arg(store::kSchemaVersion));
        store::Session::instance().closeConnections();
    }
    // The target stayed empty: neither refused copy wrote rows into it, even with --sostituisci.
    EXPECT_EQ(countRows(QStringLiteral("Nuovo"), QStringLiteral("Movimenti")), 0);
}

TEST_P(CopiaCommand, OneArchiveUnderTwoSpellingsIsOneArchive)
{
    const QString url = GetParam().freshUrl(QStringLiteral("uno"));
    ASSERT_EQ(lombrivo({QStringLiteral("init"), QStringLiteral("--url"), url}).code, 0);
    QStringList spellings;
    // On SQLite, a symbolic link and a path with a "/./" segment both lead to the same file as the
    // plain path.
    if (url.startsWith(u"sqlite:")) {
        const QString file = store::Location::parse(url).path;
        const QString link = QDir(home()).absoluteFilePath(QStringLiteral("collegamento.sqlite"));
        ASSERT_TRUE(QFile::link(file, link));
        spellings << QStringLiteral("sqlite:") + link
                  << QStringLiteral("sqlite:") + QFileInfo(file).absolutePath() + QStringLiteral("/./") + QFileInfo(file).fileName();
    } else {
        // The server folds the schema's name: in capitals it is the same schema.
        const int at = url.indexOf(QStringLiteral("schema="));
        // Upper-cases everything from "schema=" on, then restores the key itself. For example,
        // "…schema=abc" becomes "…schema=ABC".
        spellings << url.left(at) + url.mid(at).toUpper().replace(QStringLiteral("SCHEMA="), QStringLiteral("schema="));
    }
    for (const QString &other : spellings) {
        SCOPED_TRACE(other.toStdString());
        // As written in engine.ini by hand: the command itself stores a file's plain path.
        store::Session::instance().addPersistentAlias(QStringLiteral("Doppio"), other);
        for (const auto &[from, to] : {std::pair{L, QStringLiteral("Doppio")}, std::pair{QStringLiteral("Doppio"), L}}) {
            const Outcome r = lombrivo({QStringLiteral("copia"), from, to, QStringLiteral("--sostituisci")});
            EXPECT_EQ(r.code, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("indicano lo stesso archivio"))) << r.err.toStdString();
        }
        // Removed before the next spelling is registered under the same alias.
        store::Session::instance().removePersistentAlias(QStringLiteral("Doppio"));
    }
}

// One instance of each test per backend in allBackends(). Each instance is named after its
// backend's name.
INSTANTIATE_TEST_SUITE_P(Backends, CopiaCommand, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
