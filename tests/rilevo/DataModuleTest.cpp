// The viewer's data module: the archive it chooses, the browsing index of the historical
// archive, and what it writes into the window after every move.
#include "RilevoFixture.h"

#include "store/Table.h"

using namespace rilevotest;

namespace {

class DataModule : public RilevoTest {};

int indexesWithRilevoFields(const QString &alias)
{
    store::Table t;
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("Movimenti.db"));
    t.updateIndexDefs();
    int n = 0;
    for (const auto &d : t.indexDefs())
        n += d.fieldList() == u"DataRegistrazione;Cassa;NumeroRegistrazione";
    return n;
}

} // namespace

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
        TDmRilevo dm(c.args);
        EXPECT_EQ(dm.Database.aliasName(), QString::fromLatin1(c.alias));
        EXPECT_EQ(dm.storico(), QString::fromLatin1(c.alias) == S);
        EXPECT_DOUBLE_EQ(dm.ValoreEuro, 1936.27);
        EXPECT_FALSE(dm.TbMovimenti.active()); // nothing opens before the search
    }
}

TEST_P(DataModule, TheHistoricalArchiveGetsItsBrowsingIndexOnce)
{
    header();
    createHistoricalArchive(GetParam());
    reg(S, 4, 7, QDate(2019, 5, 2));
    EXPECT_EQ(indexesWithRilevoFields(S), 0);
    {
        TDmRilevo dm({QStringLiteral("S")});
    }
    EXPECT_EQ(indexesWithRilevoFields(S), 1);
    {
        TDmRilevo dm({QStringLiteral("S")}); // found by its field list, not added again
        dm.setView(&view);
        dm.ApriTabelle();
        EXPECT_EQ(dm.TbMovimenti.fieldByName("NumeroRegistrazione").asInteger(), 7);
    }
    EXPECT_EQ(indexesWithRilevoFields(S), 1);
}

TEST_P(DataModule, AnIndexWithTheFieldListUnderAnotherNameCounts)
{
    header();
    createHistoricalArchive(GetParam());
    store::Table t;
    t.setDatabaseName(S);
    t.setTableName(QStringLiteral("Movimenti.db"));
    t.addIndex(QStringLiteral("IdxSfoglia"), QStringLiteral("DataRegistrazione;Cassa;NumeroRegistrazione"));
    TDmRilevo dm({QStringLiteral("S")});
    t.updateIndexDefs();
    for (const auto &d : t.indexDefs())
        EXPECT_NE(d.name, QStringLiteral("IdxRilevo"));
    EXPECT_EQ(indexesWithRilevoFields(S), 1);
}

TEST_P(DataModule, ARegistrationWithoutDetailsHidesItsPagesAndShowsZeros)
{
    header();
    reg(L, 3, 12, QDate(2026, 3, 15));
    auto dm = module();
    EXPECT_FALSE(view.pages[P::Colonne]);
    EXPECT_FALSE(view.pages[P::Titoli]);
    EXPECT_FALSE(view.pages[P::Assegni]);
    EXPECT_EQ(view.texts[T::edDistinta], QStringLiteral("N"));
    EXPECT_EQ(view.texts[T::edCassa], QStringLiteral("3"));
    EXPECT_EQ(view.texts[T::edRag], QStringLiteral("1"));
    for (T t : {T::edEntrate, T::edUscite, T::edTotale, T::TotColonne, T::edSQColonne, T::stTotale})
        EXPECT_EQ(view.texts[t], QStringLiteral("0,00"));
    EXPECT_EQ(view.pageChanges, 1);
}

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
    EXPECT_EQ(view.texts[T::edEntrate], QStringLiteral("1.500,00"));
    EXPECT_EQ(view.texts[T::edUscite], QStringLiteral("250,50"));
    EXPECT_EQ(view.texts[T::edTotale], QStringLiteral("1.249,50"));
    EXPECT_EQ(view.texts[T::TotColonne], QStringLiteral("1.249,50"));
    EXPECT_EQ(view.texts[T::stTotale], QStringLiteral("1.249,50"));
    EXPECT_EQ(view.texts[T::edSQColonne], QStringLiteral("0,00"));
    EXPECT_EQ(view.texts[T::edCassa], QStringLiteral("1"));
    EXPECT_EQ(view.texts[T::edRag], QStringLiteral("7"));
    EXPECT_EQ(view.texts[T::edDistinta], QStringLiteral("S"));
    EXPECT_TRUE(view.pages[P::Colonne] && view.pages[P::Titoli] && view.pages[P::Assegni]);
    EXPECT_DOUBLE_EQ(dm->Squadratura, 0.0);

    dm->TbMovimenti.next();
    EXPECT_EQ(view.texts[T::edTotale], QStringLiteral("80,00"));
    EXPECT_EQ(view.texts[T::edSQColonne], QStringLiteral("80,00")); // the whole balance
    EXPECT_EQ(view.texts[T::stTotale], QStringLiteral("0,00"));
    EXPECT_TRUE(view.pages[P::Colonne]);
    EXPECT_FALSE(view.pages[P::Titoli]);
    EXPECT_FALSE(view.pages[P::Assegni]);
    EXPECT_EQ(view.texts[T::edDistinta], QStringLiteral("N"));
    EXPECT_EQ(view.pageChanges, 2);

    // The column balance of each line.
    dm->TbMovimenti.first();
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
    EXPECT_DOUBLE_EQ(dm->TotaleGCF, 1.55 + 0.004);
    EXPECT_EQ(view.texts[T::stTotale], QStringLiteral("1,55"));
}

TEST_P(DataModule, AZeroRateCountsLireAsNothingAndSaysSoOnce)
{
    header({{"ValoreEuro", 0.0}});
    const QDate d(2026, 3, 15);
    reg(L, 1, 1, d);
    drawer(1, 1, d, {{"ContanteLire", 5000.0}, {"ContanteEuro", 10.0}});
    reg(L, 1, 2, d);
    drawer(1, 2, d, {{"ContanteLire", 7000.0}});
    detail("Titoli.db", 1, 2, d, {{"Polizza", "9"}});
    platform::ScriptedResponder boxes;
    auto dm = module();
    dm->TbMovimenti.next();
    dm->TbMovimenti.prior();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Attenzione"));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("ValoreEuro")));
    EXPECT_DOUBLE_EQ(dm->TotaleGCF, 10.0);
    EXPECT_EQ(view.pageChanges, 3); // every step still runs
    dm->TbMovimenti.next();
    EXPECT_TRUE(view.pages[P::Titoli]);
}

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

INSTANTIATE_TEST_SUITE_P(Backends, DataModule, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });
