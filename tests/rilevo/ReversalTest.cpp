// The reversal of a registration: the checks of the button, the mirror registration with
// its lines, the titles, the ledger, the counter, and all-or-nothing on failure.
#include "RilevoFixture.h"

#include "rilevo/Storno.h"
#include "store/Table.h"

#include <QFile>
#include <QFileInfo>

using namespace rilevotest;
using rilevo::ReversalOutcome;

namespace {

// Registration date of every registration the fixture builds for reversal; the expected
// descriptions put it after the number and a hyphen.
const QDate d01(2001, 3, 15);
// Working date the tests expect desk 1 to give the new registration and its ledger mirror;
// BookedOnTheOperatingDesk shows that other desks take their own.
const QDate today(2026, 12, 14);

// The first row an SQL statement selects (values bound in order), column by column.
QVariantMap firstRow(const QString &sql, const QVariantList &binds, const QString &alias = L)
{
    // QList::value(0) on an empty result gives an empty QVariantMap instead of failing, so callers
    // test isEmpty() before trusting a column.
    return selectRows(alias, sql, binds).value(0);
}

// Bound as {desk, number}, in that order, by every firstRow call that uses it.
const QString kRegistration = QStringLiteral("SELECT * FROM Movimenti WHERE Cassa = ? AND NumeroRegistrazione = ?");
// Same key as kRegistration, on the ledger table; when a registration has several ledger lines,
// firstRow sees only one of them.
const QString kLedger = QStringLiteral("SELECT * FROM Coge WHERE Cassa = ? AND NumeroRegistrazione = ?");

// Each test writes its rows with reg, detail, drawer, bank and ledger before opening the module;
// boxes records every message box requested and supplies the queued answer.
class Reversal : public RilevoTest {
protected:
    void prepare() override
    {
        RilevoTest::prepare();
        header();
    }

    // Registration 12 of 15/03/2001 on desk 2: three column lines (one settling the
    // advance on title P001/Q001), a drawer row, two bank rows, two cheques, two titles
    // and a ledger line already transferred.
    void registration(int numero = 12, bool withDrawer = true)
    {
        // The total agrees with the column lines: entries 100 + 280 minus the exit of 30 give 350,
        // which the reversal turns into -350.
        reg(L, 2, numero, d01,
            {{"TotaleOperazione", 350.0}, {"Agente", "0007"}, {"Zona", "0003"}, {"CausaleMastrino", "MO34"},
             {"CausaleC", "AB"}, {"ImpR", "I1"}, {"AliR", "A1"}, {"DescrizioneOperazione", "Incasso premi"}});
        detail("Colonne.db", 2, numero, d01,
               {{"Colonna", "AGEN"}, {"CausaleMastrino", "MO34"}, {"Polizza", "P001"}, {"Quietanza", "Q001"},
                {"ColonnaEntrata", 100.0}, {"ColonnaUscita", 0.0}, {"Spef", "X"}, {"DescrizioneOperazione", "riga 1"}});
        detail("Colonne.db", 2, numero, d01,
               {{"Colonna", "CASS"}, {"CausaleMastrino", "IN01"}, {"ColonnaEntrata", 0.0}, {"ColonnaUscita", 30.0}});
        detail("Colonne.db", 2, numero, d01,
               {{"Colonna", "PREM"}, {"CausaleMastrino", "IN01"}, {"ColonnaEntrata", 280.0}, {"ColonnaUscita", 0.0}});
        // NoDrawerRowGivesNoDrawerLine passes false, to check that the reversal adds no drawer
        // line of its own.
        if (withDrawer)
            drawer(2, numero, d01,
                   {{"Ragioneria", 2}, {"DataValuta", d01}, {"CausaleMastrino", "IN01"}, {"ContanteEuro", 200.0},
                    {"AssegnoEuro", 50.0}, {"ContanteLire", 1000.0}});
        // Two bank rows keyed by their ABICAB, each holding different amounts, so the tests can
        // tell them apart after negation.
        bank(2, numero, d01, QStringLiteral("030691601"), {{"ContanteEuro", 60.0}, {"Ragioneria", 3}});
        bank(2, numero, d01, QStringLiteral("020081234"), {{"AssegnoEuro", 40.0}, {"DataEC", d01}});
        // The registration's cheques and titles: none is copied to the new registration, and the
        // first test finds none of them left afterwards.
        detail("Assegni.db", 2, numero, d01, {{"ImportoEuro", 30.0}, {"NumeroAssegno", "A1"}});
        detail("Assegni.db", 2, numero, d01, {{"ImportoEuro", 20.0}, {"NumeroAssegno", "A2"}});
        detail("Titoli.db", 2, numero, d01, {{"Polizza", "P777"}, {"Quietanza", "1"}, {"Premio", 200.0}});
        detail("Titoli.db", 2, numero, d01, {{"Polizza", "P778"}, {"Quietanza", "1"}, {"Premio", 80.0}});
        // The title whose advance the registration settles, collected by another one.
        if (!m_settledTitle) {
            m_settledTitle = true;
            reg(L, 1, 5, QDate(2001, 2, 1));
            detail("Titoli.db", 1, 5, QDate(2001, 2, 1), {{"Polizza", "P001"}, {"Quietanza", "Q001"}, {"Esito", "I"}});
        }
    }
    // Reset with each fixture object, since gtest builds a new one per test.
    bool m_settledTitle = false;
    // Writes one ledger line on desk 2 for the given number and row; Flag 1 marks it transferred
    // and 0 not, and the reversal handles the two differently.
    static void ledger(int numero, int riga, int flag, const QVariantMap &extra = {})
    {
        QVariantMap v{{"Riga", riga}, {"Flag", flag}, {"DaAvConto", "d"}, {"DaAvContropartita", "a"},
                      {"ImportoEntrata", 350.0}, {"ImportoUscita", 0.0}, {"Varie", 1.5}, {"Conto", "20010001"},
                      {"Contropartita", "10020001"}, {"NumeroDocumento", "D12"}, {"DataDocumento", d01},
                      {"Riferimento", "R12"}, {"Anno", "2001"}, {"Causale", "101"}, {"Abbuono", "N"},
                      {"DescrizioneCausale", "Incasso"}, {"DescrizioneAggiuntiva", "agg"}};
        // QVariantMap::insert(map) overwrites keys already present, so extra replaces defaults,
        // for example DaAvConto "d" becomes "a".
        v.insert(extra);
        detail("Coge.DB", 2, numero, d01, v);
    }

    static int counter(int desk) { return deskCounter(L, desk); }

    ReversalOutcome reverse(TDmRilevo &dm, QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        // Queued before the call, because the confirmation is asked inside requestReversal.
        boxes.answer(answer);
        return rilevo::requestReversal(dm);
    }

    // Records each requested box (text, title, icon, buttons) in order; tests read requests() and
    // last(), and clear() it between attempts.
    platform::ScriptedResponder boxes;
};

} // namespace

TEST_P(Reversal, MirrorsTheRegistrationOnTheOperatingDesk)
{
    // Creates the second archive for this backend, so the settlement of title P001 can be checked
    // in both archives.
    createHistoricalArchive(GetParam());
    // The same title, P001/Q001, on S and with no Esito yet: the reversal must set it to "A" there
    // as well.
    addRow(S, QStringLiteral("Titoli.db"),
           {{"Cassa", 1}, {"NumeroRegistrazione", 5}, {"DataRegistrazione", QDate(2001, 2, 1)}, {"Polizza", "P001"},
            {"Quietanza", "Q001"}});
    registration();
    // Flag 1: a transferred ledger line, which the reversal mirrors instead of deleting.
    ledger(12, 1, 1);
    auto dm = module();
    ASSERT_TRUE(locate(*dm, 2, 12));
    // Both cursors are moved off the first row: the reversal must take every line of the
    // registration, not only the current one.
    dm->TbColonne.last(); // the operator looks at the third column line
    dm->TbFinanziario.last();

    EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
    // Exactly two boxes: the Yes/No question, then the success message; a refusal or a warning
    // would add a box or replace one.
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("Confermi lo storno di questa registrazione?"));
    EXPECT_EQ(boxes.requests()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(boxes.requests()[1].text, QStringLiteral("Registrazione stornata!"));
    EXPECT_EQ(boxes.requests()[1].icon, QMessageBox::NoIcon);

    // The new registration: desk 1, its next number, its working date.
    EXPECT_EQ(counter(1), 41);
    // Desk 1 books the reversal; its counter, which the failure test finds at 40, gives the new
    // registration number 41.
    const QVariantMap m = firstRow(kRegistration, {1, 41});
    ASSERT_FALSE(m.isEmpty());
    EXPECT_EQ(m["DataRegistrazione"].toDate(), today);
    // Negated: 350 becomes -350.
    EXPECT_DOUBLE_EQ(m["TotaleOperazione"].toDouble(), -350.0);
    // Prefix, the original number, a hyphen and the original date in dd/MM/yyyy form.
    EXPECT_EQ(m["DescrizioneOperazione"].toString(), QStringLiteral("Storno Op.N. 12-15/03/2001"));
    // These classification fields are copied unchanged, compared field by field with the row on
    // desk 2.
    for (const char *f : {"Agente", "Zona", "CausaleMastrino", "CausaleC", "ImpR", "AliR"})
        EXPECT_EQ(m[f], firstRow(kRegistration, {2, 12})[f]) << f;
    // The new row is marked as a reversal pointing back at number 12, and nothing has reversed it.
    EXPECT_TRUE(m["Storno"].toBool());
    EXPECT_FALSE(m["Stornato"].toBool());
    EXPECT_EQ(m["MovimentoStornato"].toInt(), 12);
    EXPECT_TRUE(m["MovimentoCheStorna"].isNull());
    EXPECT_EQ(m["DataOperazione"].toDate(), today);
    EXPECT_EQ(m["OraOperazione"].toTime(), QTime(14, 8, 31));

    // The reversed one points at it.
    const QVariantMap old = firstRow(kRegistration, {2, 12});
    // The original is marked reversed and points forward to 41, so the link runs both ways.
    EXPECT_TRUE(old["Stornato"].toBool());
    EXPECT_EQ(old["MovimentoCheStorna"].toInt(), 41);

    // Three column lines, negated (not exchanged), with the new description.
    const QString newKey = QStringLiteral("Cassa = 1 AND NumeroRegistrazione = 41");
    // Amounts keep their column: entry 100 becomes entry -100, not exit 100, and a zero stays
    // zero.
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), newKey), 3);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), newKey + " AND ColonnaEntrata = -100 AND ColonnaUscita = 0 AND Colonna = 'AGEN' AND Spef = 'X' AND Polizza = 'P001'"), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), newKey + " AND ColonnaEntrata = 0 AND ColonnaUscita = -30"), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), newKey + " AND ColonnaEntrata = -280"), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), newKey + " AND DescrizioneOperazione = 'Storno Op.N. 12-15/03/2001'"), 3);
    // One drawer row and two bank rows, negated.
    EXPECT_EQ(countRows(L, QStringLiteral("Finanziario"), newKey), 3);
    // The drawer row comes back as a Finanziario row with the ABICAB this query names; it keeps
    // Ragioneria 2, and every amount is negated, lire included.
    EXPECT_EQ(countRows(L, QStringLiteral("Finanziario"), newKey + " AND ABICAB = '000000001' AND ContanteEuro = -200 AND AssegnoEuro = -50 AND ContanteLire = -1000 AND Ragioneria = 2"), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Finanziario"), newKey + " AND ABICAB = '030691601' AND ContanteEuro = -60 AND Ragioneria = 3"), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Finanziario"), newKey + " AND ABICAB = '020081234' AND AssegnoEuro = -40"), 1);
    // No cheque, no title for either; the reversed lines themselves unchanged.
    const QString oldKey = QStringLiteral("Cassa = 2 AND NumeroRegistrazione = 12");
    // registration() wrote two cheques for 2/12, so zero over the whole table means the original's
    // cheques are removed, not only left uncopied.
    EXPECT_EQ(countRows(L, QStringLiteral("Assegni")), 0);
    // Its two titles are gone as well; the settled title on desk 1 number 5 stays and is only
    // updated.
    EXPECT_EQ(countRows(L, QStringLiteral("Titoli"), oldKey), 0);
    // The original's column lines keep their positive amounts, and its three Finanziario rows
    // remain.
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), oldKey + " AND (ColonnaEntrata > 0 OR ColonnaUscita > 0)"), 3);
    EXPECT_EQ(countRows(L, QStringLiteral("Finanziario"), oldKey), 3);
    // The settled advance, in both archives.
    EXPECT_EQ(firstRow(QStringLiteral("SELECT * FROM Titoli WHERE Polizza = ?"), {"P001"})["Esito"].toString(), QStringLiteral("A"));
    EXPECT_EQ(firstRow(QStringLiteral("SELECT * FROM Titoli WHERE Polizza = ?"), {"P001"}, S)["Esito"].toString(), QStringLiteral("A"));
    // The ledger mirror: sides swapped, amounts unchanged, not yet transferred.
    const QVariantMap c = firstRow(kLedger, {1, 41});
    ASSERT_FALSE(c.isEmpty());
    // Sides swapped, "d" to "a" and "a" to "d"; amounts and Varie stay positive, unlike the
    // registration's total.
    EXPECT_EQ(c["DaAvConto"].toString(), QStringLiteral("a"));
    EXPECT_EQ(c["DaAvContropartita"].toString(), QStringLiteral("d"));
    EXPECT_DOUBLE_EQ(c["ImportoEntrata"].toDouble(), 350.0);
    EXPECT_DOUBLE_EQ(c["Varie"].toDouble(), 1.5);
    // Flag 0: the mirror has still to be transferred, while the original keeps its Flag 1.
    EXPECT_EQ(c["Flag"].toInt(), 0);
    EXPECT_EQ(c["DataRegistrazione"].toDate(), today);
    // The cause description takes the reversal text, and the additional description is emptied.
    EXPECT_EQ(c["DescrizioneCausale"].toString(), QStringLiteral("Storno Op.N. 12-15/03/2001"));
    EXPECT_TRUE(c["DescrizioneAggiuntiva"].toString().isEmpty());
    // Accounting references are copied from the original ledger line on desk 2.
    for (const char *f : {"Conto", "Contropartita", "NumeroDocumento", "DataDocumento", "Riferimento", "Anno", "Causale", "Abbuono"})
        EXPECT_EQ(c[f], firstRow(QStringLiteral("SELECT * FROM Coge WHERE Cassa = ?"), {2})[f]) << f;
    EXPECT_EQ(firstRow(QStringLiteral("SELECT * FROM Coge WHERE Cassa = ?"), {2})["Flag"].toInt(), 1);

    // The browser shows the new state.
    EXPECT_TRUE(dm->TbMovimenti.fieldByName("Stornato").asBoolean());
    EXPECT_EQ(dm->TbMovimenti.fieldByName("NumeroRegistrazione").asInteger(), 12);
    EXPECT_EQ(dm->TbAssegni.recordCount(), 0);
    // Its three column lines are still there.
    EXPECT_EQ(dm->TbColonne.recordCount(), 3);
    // The new registration can be reached in the same browser.
    EXPECT_TRUE(locate(*dm, 1, 41));
}

// The description is capped at 30 characters: "Storno Op.N. " is 13, seven digits make 20 and the
// hyphen 21, so only 9 of the 10 date characters fit and the last digit of the year is dropped.
TEST_P(Reversal, TheDescriptionKeepsThirtyCharacters)
{
    // A seven-digit number pushes the description past the cap.
    registration(1234567);
    auto dm = module();
    ASSERT_TRUE(locate(*dm, 2, 1234567));
    EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
    EXPECT_EQ(firstRow(kRegistration, {1, 41})["DescrizioneOperazione"],
              QStringLiteral("Storno Op.N. 1234567-15/03/200"));
}

// Three refusals, each a single warning box shown before any question, with the archive text
// unchanged afterwards.
TEST_P(Reversal, RefusalsNameTheLinkedNumberAndChangeNothing)
{
    // 2/12 was already reversed by 15, and 1/15 is the reversal of 12; the links in these rows
    // supply the numbers in the messages.
    reg(L, 2, 12, d01, {{"Stornato", true}, {"MovimentoCheStorna", 15}});
    reg(L, 1, 15, today, {{"Storno", true}, {"MovimentoStornato", 12}});
    // Number 0 on desk 3 is the registration that gets the CarryForward refusal.
    reg(L, 3, 0, d01);
    const struct {
        int cassa, numero;
        ReversalOutcome outcome;
        const char *text;
    } cases[] = {
        {2, 12, ReversalOutcome::AlreadyReversed,
         "Storno impossibile!\nQuesta registrazione risulta già stornata dalla registrazione n. 15."},
        {1, 15, ReversalOutcome::IsAReversal, "Storno impossibile!\nQuesta registrazione è lo storno della registrazione n. 12."},
        {3, 0, ReversalOutcome::CarryForward, "Non è possibile stornare la registrazione di Riporto Saldi!"},
    };
    auto dm = module();
    // Snapshot of the whole archive as text, compared once all three cases have run.
    const QString before = archiveText(L);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared per case, so requests() counts only this case's boxes.
        boxes.clear();
        ASSERT_TRUE(locate(*dm, c.cassa, c.numero));
        EXPECT_EQ(rilevo::requestReversal(*dm), c.outcome);
        // One box only: the refusal comes before the confirmation question is asked.
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Attenzione"));
        EXPECT_EQ(boxes.last().icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(archiveText(L), before);
}

TEST_P(Reversal, NoAndAnEmptyBrowserChangeNothing)
{
    registration();
    auto dm = module();
    ASSERT_TRUE(locate(*dm, 2, 12));
    const QString before = archiveText(L);
    // Answering No returns Declined after the single question and writes nothing.
    EXPECT_EQ(reverse(*dm, QMessageBox::No), ReversalOutcome::Declined);
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(archiveText(L), before);

    boxes.clear();
    // A filter that no row matches leaves the browser empty; requestReversal then only warns and
    // asks nothing.
    dm->TbMovimenti.setFiltered(true);
    dm->TbMovimenti.setFilter(QStringLiteral("Cassa ='5'"));
    EXPECT_EQ(rilevo::requestReversal(*dm), ReversalOutcome::NothingShown);
    ASSERT_EQ(boxes.requests().size(), 1u); // the warning, no question
    EXPECT_EQ(boxes.last().title, QStringLiteral("Attenzione"));
    EXPECT_EQ(archiveText(L), before);
}

TEST_P(Reversal, AdvanceSettlementsOnlyOnTheAgencyColumn)
{
    // Without the historical alias only the live title changes.
    reg(L, 2, 12, d01);
    // An AGEN line with P001/Q001: the only line whose title matches and is settled.
    detail("Colonne.db", 2, 12, d01, {{"Colonna", "AGEN"}, {"CausaleMastrino", "MO34"}, {"Polizza", "P001"}, {"Quietanza", "Q001"}});
    // The CASS line names P002/Q002, which has a title, but it is not on the agency column, so
    // that title stays untouched.
    detail("Colonne.db", 2, 12, d01, {{"Colonna", "CASS"}, {"CausaleMastrino", "MO34"}, {"Polizza", "P002"}, {"Quietanza", "Q002"}});
    // An AGEN line whose policy has no title: there is nothing to settle, and no error is raised.
    detail("Colonne.db", 2, 12, d01, {{"Colonna", "AGEN"}, {"CausaleMastrino", "MO34"}, {"Polizza", "P404"}, {"Quietanza", "Q404"}});
    reg(L, 1, 5, QDate(2001, 2, 1));
    for (const char *p : {"P001", "P002"})
        detail("Titoli.db", 1, 5, QDate(2001, 2, 1), {{"Polizza", p}, {"Quietanza", QString(p).replace('P', 'Q')}});
    // Same policy with another receipt: a match needs both values, so this row stays as it is.
    detail("Titoli.db", 1, 5, QDate(2001, 2, 1), {{"Polizza", "P001"}, {"Quietanza", "Q999"}});
    auto dm = module();
    ASSERT_TRUE(locate(*dm, 2, 12));
    EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
    // Exactly one title settled across the whole table.
    EXPECT_EQ(countRows(L, QStringLiteral("Titoli"), QStringLiteral("Esito = 'A'")), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Titoli"), QStringLiteral("Esito = 'A' AND Polizza = 'P001' AND Quietanza = 'Q001'")), 1);
}

TEST_P(Reversal, LedgerLinesMirroredWhenTransferredDeletedOtherwise)
{
    registration(12);
    // A transferred line with DaAvConto "a" and DaAvContropartita "D", to check both sides of the
    // swap.
    ledger(12, 1, 1, {{"DaAvConto", "a"}, {"DaAvContropartita", "D"}});
    // A second, untransferred line on the same registration: it is deleted, not mirrored.
    ledger(12, 2, 0);
    // 13 gets no ledger line; 14 gets only an untransferred one.
    registration(13);
    registration(14);
    ledger(14, 1, 0);
    auto dm = module();

    ASSERT_TRUE(locate(*dm, 2, 12));
    EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
    // Only row 1 (Flag 1) is left on the original; row 2 has gone.
    EXPECT_EQ(countRows(L, QStringLiteral("Coge"), QStringLiteral("Cassa = 2 AND NumeroRegistrazione = 12")), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Coge"), QStringLiteral("Cassa = 2 AND NumeroRegistrazione = 12 AND Riga = 1 AND Flag = 1")), 1);
    // "a" becomes "d"; anything but "d" (here "D") becomes "d".
    EXPECT_EQ(countRows(L, QStringLiteral("Coge"), QStringLiteral("Cassa = 1 AND NumeroRegistrazione = 41 AND DaAvConto = 'd' AND DaAvContropartita = 'd' AND Flag = 0")), 1);

    // Counted after the first reversal: row 1 of 12, its mirror on 41 and the untransferred line
    // of 14, three in all.
    const int ledgerBefore = countRows(L, QStringLiteral("Coge"));
    ASSERT_TRUE(locate(*dm, 2, 13)); // no ledger line: the ledger is untouched
    EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
    EXPECT_EQ(countRows(L, QStringLiteral("Coge")), ledgerBefore);

    ASSERT_TRUE(locate(*dm, 2, 14)); // not transferred: it goes, nothing is mirrored
    EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
    // The untransferred line of 14 is removed and no mirror is added, so the count falls by one.
    EXPECT_EQ(countRows(L, QStringLiteral("Coge")), ledgerBefore - 1);
    // The reversals of 12, 13 and 14 took 41, 42 and 43, and the one of 14 has no ledger line.
    EXPECT_EQ(countRows(L, QStringLiteral("Coge"), QStringLiteral("NumeroRegistrazione = 43")), 0);
    EXPECT_EQ(counter(1), 43); // one per reversal
}

TEST_P(Reversal, BookedOnTheOperatingDeskWithItsWorkingDate)
{
    registration();
    const struct {
        int desk;
        int number;
        QDate date;
    } cases[] = {{4, 71, QDate(2026, 12, 10)}, {9, 91, QDate(2026, 12, 11)}, {3, 6, today}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desk);
        // A fresh registration per case, since a registration can be reversed only once.
        reg(L, 2, 100 + c.desk, d01);
        // Set before module(), so the new module books on that desk.
        desk = c.desk;
        auto dm = module();
        ASSERT_TRUE(locate(*dm, 2, 100 + c.desk));
        EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
        const QVariantMap m = firstRow(kRegistration, {c.desk, c.number});
        ASSERT_FALSE(m.isEmpty());
        EXPECT_EQ(m["DataRegistrazione"].toDate(), c.date);
    }
}

TEST_P(Reversal, NoDrawerRowGivesNoDrawerLine)
{
    registration(12, false);
    auto dm = module();
    ASSERT_TRUE(locate(*dm, 2, 12));
    EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
    // Only the two bank rows are mirrored: no row carries the drawer's ABICAB, and none has an
    // empty one.
    EXPECT_EQ(countRows(L, QStringLiteral("Finanziario"), QStringLiteral("Cassa = 1 AND NumeroRegistrazione = 41")), 2);
    EXPECT_EQ(countRows(L, QStringLiteral("Finanziario"),
                        QStringLiteral("Cassa = 1 AND NumeroRegistrazione = 41 AND (ABICAB IS NULL OR ABICAB = '000000001')")), 0);
}

TEST_P(Reversal, AFailureInTheMiddleLeavesTheArchiveAsItWas)
{
    createHistoricalArchive(GetParam());
    // A title row on S for P001/Q001, so the failed attempt would also have had to touch S.
    addRow(S, QStringLiteral("Titoli.db"), {{"Polizza", "P001"}, {"Quietanza", "Q001"}});
    registration();
    ledger(12, 1, 1);
    auto dm = module();
    ASSERT_TRUE(locate(*dm, 2, 12));
    // Snapshots of both archives; a failed reversal must change neither.
    const QString before = archiveText(L);
    const QString beforeStorico = archiveText(S);
    // The ledger table goes away under the program: the ledger step fails after the
    // registration, its lines, the mark, the cheques and the titles were written.
    store::Session::instance().connectionFor(L).execute(QStringLiteral("ALTER TABLE Coge RENAME TO CogeAltrove"));
    boxes.answer(QMessageBox::Yes);
    try {
        rilevo::requestReversal(*dm);
        // Reached only if requestReversal returned instead of throwing.
        ADD_FAILURE() << "the reversal went through without its ledger";
    } catch (const store::DatabaseError &e) {
        // The failure comes out as a store::DatabaseError whose message names the ledger table.
        EXPECT_TRUE(e.message().contains(QStringLiteral("coge"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
    // The table gets its name back before the snapshots are compared, so the text matches only if
    // nothing else changed.
    store::Session::instance().connectionFor(L).execute(QStringLiteral("ALTER TABLE CogeAltrove RENAME TO Coge"));
    EXPECT_EQ(archiveText(L), before);
    EXPECT_EQ(archiveText(S), beforeStorico);
    // 40: the number taken by the failed attempt was given back along with everything else.
    EXPECT_EQ(counter(1), 40);
    EXPECT_EQ(boxes.requests().size(), 1u); // the question only, no success message
    // The browser shows the archive as it is.
    EXPECT_FALSE(dm->TbMovimenti.fieldByName("Stornato").asBoolean());
    // Two cheques and two titles again, which a finished reversal would have deleted.
    EXPECT_EQ(dm->TbAssegni.recordCount(), 2);
    EXPECT_EQ(dm->TbTitoli.recordCount(), 2);

    // Once the ledger is back, the same registration reverses with the next number.
    boxes.clear();
    // The retry takes 41, the number the failed attempt did not keep.
    EXPECT_EQ(reverse(*dm), ReversalOutcome::Done);
    EXPECT_EQ(counter(1), 41);
}

TEST_P(Reversal, ADeskWithoutACounterFailsBeforeWritingAnything)
{
    registration();
    // The header has no NumRegCassa5 field, as the expected error text shows.
    desk = 5;
    auto dm = module();
    ASSERT_TRUE(locate(*dm, 2, 12));
    const QString before = archiveText(L);
    boxes.answer(QMessageBox::Yes);
    try {
        rilevo::requestReversal(*dm);
        // FAIL() ends the test here, so the archive check below runs only when the exception was
        // thrown.
        FAIL() << "reversed on desk 5";
    } catch (const store::DatabaseError &e) {
        // The exact text: the module's name for the header table and the missing field.
        EXPECT_EQ(e.message(), QStringLiteral("TbAgenzia: Field 'NumRegCassa5' not found"));
    }
    EXPECT_EQ(archiveText(L), before);
}

TEST_P(Reversal, ADamagedHeaderIsRefusedBeforeAnythingIsWritten)
{
    registration();
    // Makes 40 the last number desk 1 has used, so a counter of 39 is behind it.
    reg(L, 1, 40, today); // the last number desk 1 has used
    // The text-in-a-number cases run only on SQLite, whose columns accept a value of any type; the
    // other backends skip them.
    const bool anyValue = GetParam().name == std::string("SQLite");
    // Each case damages one header field; 2147483647 is the largest int, so adding one for the
    // next number would overflow.
    const struct {
        const char *field;
        QVariant value;
        bool textInANumber;
        const char *problem;
    } cases[] = {
        {"NumRegCassa1", QVariant(2147483647), false, "il contatore NumRegCassa1 è al numero più alto possibile"},
        {"NumRegCassa1", QVariant(), false, "il contatore NumRegCassa1 è vuoto o illeggibile"},
        {"NumRegCassa1", QVariant(QStringLiteral("quaranta")), true, "il contatore NumRegCassa1 è vuoto o illeggibile"},
        {"NumRegCassa1", QVariant(-1), false, "il contatore NumRegCassa1 è negativo (-1)"},
        {"NumRegCassa1", QVariant(39), false, "il contatore NumRegCassa1 (39) è indietro rispetto all'ultima registrazione della cassa, la n. 40"},
        {"DataDiLavoro", QVariant(), false, "la data di lavoro DataDiLavoro è vuota o illeggibile"},
        {"DataDiLavoro", QVariant(QStringLiteral("14 dicembre")), true, "la data di lavoro DataDiLavoro è vuota o illeggibile"},
    };
    store::Connection &archivio = store::Session::instance().connectionFor(L);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.problem);
        if (c.textInANumber && !anyValue)
            continue;
        // Each case starts from a sound header, counter 40 and a valid working date, and then
        // damages one field.
        archivio.execute(QStringLiteral("UPDATE IntestazioneAgenzia SET NumRegCassa1 = 40, DataDiLavoro = ?"),
                         {QStringLiteral("2026-12-14")});
        // The field name comes from the case table and is spliced into the statement; the value is
        // bound.
        archivio.execute(QStringLiteral("UPDATE IntestazioneAgenzia SET %1 = ?").arg(QString::fromLatin1(c.field)), {c.value});
        // A new module per case, so that it reads the damaged header.
        auto dm = module();
        ASSERT_TRUE(locate(*dm, 2, 12));
        const QString before = archiveText(L);
        boxes.clear();
        boxes.answer(QMessageBox::Yes);
        try {
            rilevo::requestReversal(*dm);
            ADD_FAILURE() << "reversed on a damaged header";
        } catch (const store::DatabaseError &e) {
            // Every problem is reported after the same prefix naming desk 1 and the header.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cassa 1: nell'intestazione dell'agenzia ") + QString::fromUtf8(c.problem)))
                << e.message().toStdString();
        }
        EXPECT_EQ(archiveText(L), before);
        // The question is asked and answered Yes before the header is checked, so there is one box
        // and no success message.
        EXPECT_EQ(boxes.requests().size(), 1u); // the question, no success
        EXPECT_FALSE(dm->TbMovimenti.fieldByName("Stornato").asBoolean());
    }
}

TEST_P(Reversal, ARegistrationAnotherDeskReversedMeanwhileIsRefused)
{
    registration();
    ledger(12, 1, 1);
    // Two desks show the same registration; the other one reverses it first.
    auto here = module();
    ASSERT_TRUE(locate(*here, 2, 12));
    // A second module of its own, like another desk showing the same registration.
    TDmRilevo other({});
    other.ApriTabelle();
    // Located by the compound key, desk then number.
    ASSERT_TRUE(other.TbMovimenti.locate(QStringLiteral("Cassa;NumeroRegistrazione"), {2, 12}));
    boxes.answer(QMessageBox::Yes);
    // The other module reverses first and takes number 41.
    ASSERT_EQ(rilevo::requestReversal(other), ReversalOutcome::Done);
    const QString afterFirst = archiveText(L);

    // This desk still shows it as it was: the refusal comes under the lock, after the
    // question, with the button's own words.
    boxes.clear();
    // This module's browser still shows the stale, unreversed row.
    EXPECT_FALSE(here->TbMovimenti.fieldByName("Stornato").asBoolean());
    // The check repeated during the write finds the mark and refuses with AlreadyReversed.
    EXPECT_EQ(reverse(*here), ReversalOutcome::AlreadyReversed);
    // Question, then refusal: two boxes, and the refusal uses the same text as the check made
    // before the question.
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[1].text,
              QStringLiteral("Storno impossibile!\nQuesta registrazione risulta già stornata dalla registrazione n. 41."));
    EXPECT_EQ(boxes.requests()[1].title, QStringLiteral("Attenzione"));
    EXPECT_EQ(archiveText(L), afterFirst);
    // No second number taken.
    EXPECT_EQ(counter(1), 41);
    // And the browser now shows it reversed.
    EXPECT_TRUE(here->TbMovimenti.fieldByName("Stornato").asBoolean());
}

TEST_P(Reversal, AHistoricalArchiveThatCannotBeWrittenKeepsItsMarkForLater)
{
    // The test moves the archive file on disk, which only works with a file-based backend.
    if (GetParam().name != std::string("SQLite"))
        GTEST_SKIP() << "the historical archive is moved away as a file";
    createHistoricalArchive(GetParam());
    // Both titles start with Esito "I" on S.
    for (const char *p : {"P001", "P002"})
        addRow(S, QStringLiteral("Titoli.db"), {{"Polizza", p}, {"Quietanza", "Q001"}, {"Esito", "I"}});
    for (int numero : {12, 13, 14})
        registration(numero);
    // Exactly one AGEN line on 13, so the UPDATE below changes only that line.
    ASSERT_EQ(selectRows(L, QStringLiteral("SELECT * FROM Colonne WHERE NumeroRegistrazione = 13 AND Colonna = 'AGEN'")).size(), 1);
    // Registration 13 now settles P002, so its pending result can be told apart from the one of
    // 12.
    store::Session::instance().connectionFor(L).execute(
        QStringLiteral("UPDATE Colonne SET Polizza = 'P002' WHERE NumeroRegistrazione = 13 AND Colonna = 'AGEN'"));
    // Reads a policy's Esito from S.
    const auto esitoStorico = [](const char *polizza) {
        return firstRow(QStringLiteral("SELECT Esito FROM Titoli WHERE Polizza = ?"), {polizza}, S)["Esito"].toString();
    };

    // The historical archive goes away (another program moved it, a disk came off).
    const store::Location storico = store::Session::instance().connectionFor(S).location();
    const QString file = storico.path;
    // Closes the connection before renaming, so no open handle refers to the file; true moves it
    // to the .via name, false brings it back, and a failed rename stops the test.
    const auto away = [&](bool gone) {
        store::Session::instance().closeConnection(storico.url);
        ASSERT_TRUE(gone ? QFile::rename(file, file + ".via") : QFile::rename(file + ".via", file));
    };
    // The module is created while the file is still in place.
    auto dm = module();
    away(true);
    ASSERT_TRUE(locate(*dm, 2, 12));
    // Filled in by requestReversal with the details of the outcome, here the new number.
    TDmRilevo::EsitoStorno esito;
    boxes.answer(QMessageBox::Yes);
    // Done even though S could not be written: the reversal itself is committed.
    EXPECT_EQ(rilevo::requestReversal(*dm, &esito), ReversalOutcome::Done);
    // Committed: a success with its number, and a warning naming policy and receipt.
    EXPECT_EQ(esito.nuova.numero, 41);
    // Three boxes: the question, the success message and the warning that follows it.
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_EQ(boxes.requests()[1].text, QStringLiteral("Registrazione stornata!"));
    EXPECT_EQ(boxes.requests()[2].title, QStringLiteral("Attenzione"));
    EXPECT_TRUE(boxes.requests()[2].text.startsWith(
        QStringLiteral("Esito \"A\" non registrato nell'archivio storico per la polizza P001, quietanza Q001: ")))
        << boxes.requests()[2].text.toStdString();
    // The reason given names the missing file.
    EXPECT_TRUE(boxes.requests()[2].text.contains(QStringLiteral("il file non esiste"))) << boxes.requests()[2].text.toStdString();
    // The Esito that could not be written is kept as one pending row.
    EXPECT_EQ(countRows(L, QStringLiteral("EsitiInSospeso")), 1);
    EXPECT_EQ(firstRow(QStringLiteral("SELECT Esito FROM Titoli WHERE Polizza = ?"), {"P001"})["Esito"].toString(),
              QStringLiteral("A"));
    // Nothing was created in its place.
    EXPECT_FALSE(QFileInfo::exists(file));

    // Back in its place: the next start of the viewer gives the title its Esito.
    dm.reset();
    away(false);
    // Still "I": the file coming back does not by itself apply the pending result.
    EXPECT_EQ(esitoStorico("P001"), QStringLiteral("I"));
    dm = module();
    // Applied at start with no opening warning, and the pending row removed.
    EXPECT_TRUE(dm->AvvisiApertura.isEmpty());
    EXPECT_EQ(esitoStorico("P001"), QStringLiteral("A"));
    EXPECT_EQ(countRows(L, QStringLiteral("EsitiInSospeso")), 0);

    // Once more, completed this time by the next reversal; the first is never repeated.
    away(true);
    ASSERT_TRUE(locate(*dm, 2, 13));
    boxes.clear();
    boxes.answer(QMessageBox::Yes);
    EXPECT_EQ(rilevo::requestReversal(*dm), ReversalOutcome::Done);
    EXPECT_EQ(countRows(L, QStringLiteral("EsitiInSospeso")), 1);
    away(false);
    // Reversing 14 with S back also delivers the pending P002 of 13.
    ASSERT_TRUE(locate(*dm, 2, 14));
    boxes.clear();
    boxes.answer(QMessageBox::Yes);
    EXPECT_EQ(rilevo::requestReversal(*dm), ReversalOutcome::Done);
    // No warning this time.
    EXPECT_EQ(boxes.requests().size(), 2u); // the question and the success, no warning
    EXPECT_EQ(esitoStorico("P002"), QStringLiteral("A"));
    EXPECT_EQ(countRows(L, QStringLiteral("EsitiInSospeso")), 0);
    // Three rows marked Storno, one for each reversal of 12, 13 and 14.
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Storno = ?"), {QVariant(true)}), 3);
    // One number per reversal: 41, 42 and 43.
    EXPECT_EQ(counter(1), 43);
}

TEST_P(Reversal, NotOnTheHistoricalArchive)
{
    createHistoricalArchive(GetParam());
    reg(S, 2, 12, d01);
    // A module built with S in its list refuses to reverse there and throws DatabaseError.
    TDmRilevo dm({QStringLiteral("S")});
    dm.ApriTabelle();
    EXPECT_THROW(dm.StornaRegistrazione(), store::DatabaseError);
    // The registration on S is left unmarked.
    EXPECT_FALSE(firstRow(QStringLiteral("SELECT * FROM Movimenti WHERE Cassa = ?"), {2}, S)["Stornato"].toBool());
}

// One instance per backend, named after the backend.
INSTANTIATE_TEST_SUITE_P(Backends, Reversal, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });
