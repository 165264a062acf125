// The viewer's data module: the archive it chooses, the browsing index of the historical
// archive, and the totals, drawer and pages it publishes after every move.
#include "RilevoFixture.h"

#include "store/Table.h"

using namespace rilevotest;

namespace {

// Each test of this suite runs once per storage backend listed by allBackends(), as instantiated
// at the end of the file.
class DataModule : public RilevoTest {};

// Counts the indexes on the archive's Movimenti table whose field list is exactly the three
// browsing fields, whatever name they carry; a list in another order or with an extra field does
// not count.
int indexesWithRilevoFields(const QString &alias)
{
    store::Table t;
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("Movimenti.db"));
    // The definitions are refreshed before reading, so an index added by a data module constructed
    // since the table object was made is seen.
    t.updateIndexDefs();
    int n = 0;
    for (const auto &d : t.indexDefs())
        n += d.fieldList() == u"DataRegistrazione;Cassa;NumeroRegistrazione";
    return n;
}

} // namespace

// Only a first argument equal to "S" selects the historical alias: lowercase, a trailing space,
// another letter or "SS" all keep the current archive, and arguments after "S" are ignored.
TEST_P(DataModule, OnlyTheExactParameterSChoosesTheHistoricalArchive)
{
    header();
    createHistoricalArchive(GetParam());
    const struct {
        QStringList args;
        const char *alias;
    } cases[] = {
        {{}, "Lombrivo"}, {{"s"}, "Lombrivo"}, {{"S "}, "Lombrivo"}, {{"R"}, "Lombrivo"},
        {{"SS"}, "Lombrivo"}, {{"S"}, "LombrivoStorico"}, {{"S", "x"}, "LombrivoStorico"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u',').toStdString());
        // The module chooses its database from the arguments alone, at construction.
        TDmRilevo dm(c.args);
        EXPECT_EQ(dm.Database.aliasName(), QString::fromLatin1(c.alias));
        // storico() must agree with the chosen alias: it is true only when the alias is S.
        EXPECT_EQ(dm.storico(), QString::fromLatin1(c.alias) == S);
        // Every case reads the same rate, whichever archive is chosen.
        EXPECT_DOUBLE_EQ(dm.ValoreEuro, 1936.27);
        EXPECT_FALSE(dm.TbMovimenti.active()); // nothing opens before the search
    }
}

// On the historical archive the module adds the browsing index when no index has its field list,
// and leaves the archive alone once one exists.
TEST_P(DataModule, TheHistoricalArchiveGetsItsBrowsingIndexOnce)
{
    header();
    createHistoricalArchive(GetParam());
    reg(S, 4, 7, QDate(2019, 5, 2));
    // A freshly created historical archive starts without the index.
    EXPECT_EQ(indexesWithRilevoFields(S), 0);
    {
        // The scope destroys the module before counting, so the index must stay in the archive
        // after the module is gone.
        TDmRilevo dm({QStringLiteral("S")});
    }
    EXPECT_EQ(indexesWithRilevoFields(S), 1);
    {
        TDmRilevo dm({QStringLiteral("S")}); // found by its field list, not added again
        // shown follows what the module publishes; ApriTabelle opens the tables, and registration
        // 7, stored only in the historical archive, is read back.
        shown.follow(dm);
        dm.ApriTabelle();
        EXPECT_EQ(dm.TbMovimenti.fieldByName("NumeroRegistrazione").asInteger(), 7);
    }
    // Still one after a second module: the index is not duplicated.
    EXPECT_EQ(indexesWithRilevoFields(S), 1);
}

// An index with the same field list under another name satisfies the module, so it adds none named
// IdxRilevo and exactly one index has the list.
TEST_P(DataModule, AnIndexWithTheFieldListUnderAnotherNameCounts)
{
    header();
    createHistoricalArchive(GetParam());
    store::Table t;
    t.setDatabaseName(S);
    t.setTableName(QStringLiteral("Movimenti.db"));
    t.addIndex(QStringLiteral("IdxSfoglia"), QStringLiteral("DataRegistrazione;Cassa;NumeroRegistrazione"));
    TDmRilevo dm({QStringLiteral("S")});
    // Refreshed after the module is built, so any index the module added would be listed.
    t.updateIndexDefs();
    for (const auto &d : t.indexDefs())
        EXPECT_NE(d.name, QStringLiteral("IdxRilevo"));
    EXPECT_EQ(indexesWithRilevoFields(S), 1);
}

// NumeroCassa gives the header's CassaOperativa unless the constructor is given a desk number,
// which then wins (9 over 4).
TEST_P(DataModule, ReversalsAreBookedOnTheHeadersOperatingDeskUnlessAnotherIsGiven)
{
    header({{"CassaOperativa", 4}});
    EXPECT_EQ(TDmRilevo({}).NumeroCassa(), 4);
    EXPECT_EQ(TDmRilevo({}, 9).NumeroCassa(), 9);
    // With the header row deleted there is nothing to read.
    store::Session::instance().connectionFor(L).execute(QStringLiteral("DELETE FROM IntestazioneAgenzia"));
    EXPECT_EQ(TDmRilevo({}).NumeroCassa(), 0); // an empty header reads as zero
}

// A registration without detail rows hides the column, title and cheque pages, reports the cheque
// list as N, takes the desk from the registration and shows every amount as 0,00.
TEST_P(DataModule, ARegistrationWithoutDetailsHidesItsPagesAndShowsZeros)
{
    header();
    reg(L, 3, 12, QDate(2026, 3, 15));
    auto dm = module();
    EXPECT_FALSE(shown.summary.colonne);
    EXPECT_FALSE(shown.summary.titoli);
    EXPECT_FALSE(shown.summary.assegni);
    EXPECT_EQ(shown.texts.distinta, QStringLiteral("N"));
    EXPECT_EQ(shown.texts.cassa, QStringLiteral("3"));
    // The drawer text is "1" although no drawer row exists for this registration.
    EXPECT_EQ(shown.texts.ragioneria, QStringLiteral("1"));
    for (const QString *t : {&shown.texts.entrate, &shown.texts.uscite, &shown.texts.saldo, &shown.texts.totaleColonne,
                             &shown.texts.squadratura, &shown.texts.totaleGCF})
        EXPECT_EQ(*t, QStringLiteral("0,00"));
    // One publication, made when the module settles on its only registration.
    EXPECT_EQ(shown.count, 1);
}

// Worked numbers for 1/1: income 1500 (AGEN), outgo 250,50 (CASS), balance 1500 − 250,50 =
// 1249,50; financial total 1000 cash + 200 cheques + 49,50 bank cash = 1249,50; mismatch 1249,50 −
// 1249,50 = 0.
TEST_P(DataModule, TotalsMismatchAndPagesFollowEveryMove)
{
    header();
    const QDate d(2026, 3, 15);
    // 1/1: balanced, with everything; 1/2: columns but no financial rows.
    reg(L, 1, 1, d);
    detail("Colonne.db", 1, 1, d, {{"Colonna", "AGEN"}, {"ColonnaEntrata", 1500.0}, {"ColonnaUscita", 0.0}});
    detail("Colonne.db", 1, 1, d, {{"Colonna", "CASS"}, {"ColonnaEntrata", 0.0}, {"ColonnaUscita", 250.5}});
    drawer(1, 1, d, {{"Ragioneria", 7}, {"ContanteEuro", 1000.0}, {"AssegnoEuro", 200.0}});
    bank(1, 1, d, QStringLiteral("030691601"), {{"ContanteEuro", 49.5}});
    detail("Assegni.db", 1, 1, d, {{"ImportoEuro", 200.0}});
    detail("Titoli.db", 1, 1, d, {{"Polizza", "123"}, {"Quietanza", "1"}, {"Premio", 1500.0}});
    reg(L, 1, 2, d);
    detail("Colonne.db", 1, 2, d, {{"Colonna", "AGEN"}, {"ColonnaEntrata", 80.0}});

    auto dm = module();
    EXPECT_EQ(shown.texts.entrate, QStringLiteral("1.500,00"));
    EXPECT_EQ(shown.texts.uscite, QStringLiteral("250,50"));
    EXPECT_EQ(shown.texts.saldo, QStringLiteral("1.249,50"));
    EXPECT_EQ(shown.texts.totaleColonne, QStringLiteral("1.249,50"));
    EXPECT_EQ(shown.texts.totaleGCF, QStringLiteral("1.249,50"));
    EXPECT_EQ(shown.texts.squadratura, QStringLiteral("0,00"));
    EXPECT_EQ(shown.texts.cassa, QStringLiteral("1"));
    EXPECT_EQ(shown.texts.ragioneria, QStringLiteral("7"));
    EXPECT_EQ(shown.texts.distinta, QStringLiteral("S"));
    EXPECT_TRUE(shown.summary.colonne && shown.summary.titoli && shown.summary.assegni);
    EXPECT_DOUBLE_EQ(shown.summary.entrate, 1500.0);
    EXPECT_DOUBLE_EQ(shown.summary.totaleGCF, 1249.5);
    EXPECT_DOUBLE_EQ(dm->Squadratura, 0.0);
    // summary() returns the same struct that was last published.
    EXPECT_EQ(dm->summary(), shown.summary);

    // Moving the browser republishes. For 1/2 the balance is 80, with no financial rows, so the
    // mismatch is 80 − 0.
    dm->TbMovimenti.next();
    EXPECT_EQ(shown.texts.saldo, QStringLiteral("80,00"));
    EXPECT_EQ(shown.texts.squadratura, QStringLiteral("80,00")); // the whole balance
    EXPECT_EQ(shown.texts.totaleGCF, QStringLiteral("0,00"));
    EXPECT_TRUE(shown.summary.colonne);
    EXPECT_FALSE(shown.summary.titoli);
    EXPECT_FALSE(shown.summary.assegni);
    EXPECT_EQ(shown.texts.distinta, QStringLiteral("N"));
    EXPECT_EQ(shown.count, 2);

    // The column balance of each line.
    dm->TbMovimenti.first();
    // The last column line of 1/1 shows its entry minus its exit: 0 − 250,50.
    dm->TbColonne.last();
    EXPECT_EQ(dm->TbColonne.fieldByName("SaldoColonna").displayText(), QStringLiteral("-250,50"));
}

TEST_P(DataModule, LireAreConvertedAndRoundedEuroAreAddedUnrounded)
{
    header();
    const QDate d(2026, 3, 15);
    reg(L, 1, 1, d);
    // 1000 + 2000 lire = 1.54937...: 1,55 euro; the euro part keeps its third decimal.
    drawer(1, 1, d, {{"ContanteLire", 1000.0}, {"AssegnoLire", 2000.0}, {"ContanteEuro", 0.004}});
    auto dm = module();
    // The stored total keeps the unrounded euro part, 1,55 + 0,004; only the text rounds it.
    EXPECT_DOUBLE_EQ(dm->TotaleGCF, 1.55 + 0.004);
    EXPECT_EQ(shown.texts.totaleGCF, QStringLiteral("1,55"));
}

// With a zero rate the lire add nothing, so 1/1 totals its 10 euro of cash alone. Lire are met at
// the start, on next and on prior, yet the warning is shown only once.
TEST_P(DataModule, AZeroRateCountsLireAsNothingAndSaysSoOnce)
{
    header({{"ValoreEuro", 0.0}});
    const QDate d(2026, 3, 15);
    reg(L, 1, 1, d);
    drawer(1, 1, d, {{"ContanteLire", 5000.0}, {"ContanteEuro", 10.0}});
    reg(L, 1, 2, d);
    drawer(1, 2, d, {{"ContanteLire", 7000.0}});
    detail("Titoli.db", 1, 2, d, {{"Polizza", "9"}});
    // Records the message boxes shown from here on.
    platform::ScriptedResponder boxes;
    auto dm = module();
    dm->TbMovimenti.next();
    dm->TbMovimenti.prior();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Attenzione"));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("ValoreEuro")));
    EXPECT_DOUBLE_EQ(dm->TotaleGCF, 10.0);
    // Three publications: the start, next and prior.
    EXPECT_EQ(shown.count, 3); // every step still runs
    dm->TbMovimenti.next();
    // Later moves still publish: 1/2 has a title row, so its titles page shows.
    EXPECT_TRUE(shown.summary.titoli);
}

// A known reason's description is cut to its first 30 characters; an unknown code shows a fixed
// text.
TEST_P(DataModule, TheReasonDescriptionOrNotCoded)
{
    header();
    addRow(L, QStringLiteral("CausaliMastrino.DB"),
           {{"Causale", "MO34"}, {"Descrizione", "Regolazione anticipo su titolo di agenzia con mora"}});
    reg(L, 1, 1, QDate(2026, 3, 15), {{"CausaleMastrino", "MO34"}});
    reg(L, 1, 2, QDate(2026, 3, 15), {{"CausaleMastrino", "XX99"}});
    auto dm = module();
    EXPECT_EQ(dm->TbMovimenti.fieldByName("DsCau").asString(), QStringLiteral("Regolazione anticipo su titolo"));
    dm->TbMovimenti.next();
    EXPECT_EQ(dm->TbMovimenti.fieldByName("DsCau").asString(), QStringLiteral("MOVIMENTO NON CODIFICATO!"));
}

// The texts the window makes of a published summary: each amount "#,##0.00" in its own
// text, the columns' total as the balance, the cheque list as S or N, the drawer as it came.
TEST(SummaryTexts, EveryTextFromItsValue)
{
    using rilevo::RegistrationSummary;
    using rilevo::SummaryTexts;
    // Each case gives a summary and the texts expected from it.
    const struct {
        const char *name;
        RegistrationSummary summary;
        SummaryTexts texts;
    } cases[] = {
        {"nothing", {}, {"0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "", "", "N"}},
        {"thousands, drawer and cheques",
         {.entrate = 1234567.891, .uscite = 250.5, .saldoColonne = 1234317.391, .totaleGCF = 1249.5,
          .squadratura = 1233067.891, .cassa = "4", .ragioneria = "7", .colonne = true, .assegni = true},
         {"1.234.567,89", "250,50", "1.234.317,39", "1.234.317,39", "1.233.067,89", "1.249,50", "4", "7", "S"}},
        {"negative, and what rounds to nothing has no sign",
         {.uscite = 1249.5, .saldoColonne = -1249.5, .totaleGCF = -0.004, .squadratura = -1249.496, .cassa = "2",
          .ragioneria = "1", .titoli = true},
         {"0,00", "1.249,50", "-1.249,50", "-1.249,50", "-1.249,50", "0,00", "2", "1", "N"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // In the third case −0,004 rounds to 0,00 without a sign, and −1249,496 rounds to
        // −1.249,50. Balance and columns' total both come from saldoColonne. The cheque list reads
        // S only when assegni is set, so titoli alone gives N.
        const SummaryTexts t = rilevo::summaryTexts(c.summary);
        EXPECT_EQ(t.entrate, c.texts.entrate);
        EXPECT_EQ(t.uscite, c.texts.uscite);
        EXPECT_EQ(t.saldo, c.texts.saldo);
        EXPECT_EQ(t.totaleColonne, c.texts.totaleColonne);
        EXPECT_EQ(t.squadratura, c.texts.squadratura);
        EXPECT_EQ(t.totaleGCF, c.texts.totaleGCF);
        EXPECT_EQ(t.cassa, c.texts.cassa);
        EXPECT_EQ(t.ragioneria, c.texts.ragioneria);
        EXPECT_EQ(t.distinta, c.texts.distinta);
    }
}

// Each instantiation is named after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, DataModule, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });
