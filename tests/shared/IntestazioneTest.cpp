// The agency header as the desk programs read it, on every backend.
#include "common/StoreFixture.h"

#include "shared/Intestazione.h"

#include "store/Error.h"
#include "store/Session.h"

using namespace testsupport;

namespace {

const QString L = QStringLiteral("Lombrivo");
const QString Header = QStringLiteral("IntestazioneAgenzia.DB");

class Intestazione : public LiveArchiveTest {};

TEST_P(Intestazione, ReadsTheRowAndTheOperatingDesksDate)
{
    struct Caso {
        int cassa;
        QDate data;
        const char *testo;
    };
    // Desks 4 and 9 keep a working date of their own; the others share DataDiLavoro.
    const Caso casi[] = {{1, QDate(2026, 3, 15), "Cassa 1 - 15/03/2026"},
                         {3, QDate(2026, 3, 15), "Cassa 3 - 15/03/2026"},
                         {4, QDate(2026, 3, 12), "Cassa 4 - 12/03/2026"},
                         {9, QDate(2026, 3, 10), "Cassa 9 - 10/03/2026"}};
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.cassa);
        store::Session::instance().connectionFor(L).execute(QStringLiteral("DELETE FROM IntestazioneAgenzia"));
        addRow(L, Header,
               {{"DescrizioneAG", "AGENZIA DI PROVA"}, {"CassaOperativa", c.cassa}, {"ValoreEuro", 1936.27},
                {"DataDiLavoro", QDate(2026, 3, 15)}, {"DataCassa4", QDate(2026, 3, 12)},
                {"DataCassa9", QDate(2026, 3, 10)}});

        const suite::Intestazione h = suite::LeggiIntestazione(true);
        EXPECT_TRUE(h.presente);
        EXPECT_EQ(h.descrizione, QStringLiteral("AGENZIA DI PROVA"));
        EXPECT_EQ(h.cassaOperativa, c.cassa);
        EXPECT_DOUBLE_EQ(h.valoreEuro, 1936.27);
        EXPECT_EQ(h.dataLavoro, c.data);
        EXPECT_EQ(h.testoCassa(), QString::fromLatin1(c.testo));

        // Without being asked for, the date stays unread.
        const suite::Intestazione senza = suite::LeggiIntestazione();
        EXPECT_EQ(senza.cassaOperativa, c.cassa);
        EXPECT_FALSE(senza.dataLavoro.isValid());
    }
}

TEST_P(Intestazione, AnEmptyHeaderGivesNothing)
{
    const suite::Intestazione h = suite::LeggiIntestazione(true);
    EXPECT_FALSE(h.presente);
    EXPECT_EQ(h.descrizione, QString());
    EXPECT_EQ(h.cassaOperativa, 0);
    EXPECT_EQ(h.valoreEuro, 0.0);
    EXPECT_FALSE(h.dataLavoro.isValid());
}

// The read leaves the engine's errors to the caller: the windows report them and end, the
// converter falls back on the legal rate.
TEST_P(Intestazione, AnEngineErrorReachesTheCaller)
{
    addRow(L, Header, {{"CassaOperativa", 1}});
    store::Session::instance().connectionFor(L).execute(QStringLiteral("ALTER TABLE IntestazioneAgenzia DROP COLUMN ValoreEuro"));
    const QString errore = errorOf([] { suite::LeggiIntestazione(); });
    EXPECT_TRUE(errore.contains(QStringLiteral("ValoreEuro"), Qt::CaseInsensitive)) << errore.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, Intestazione, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

class IntestazioneSenzaArchivio : public EngineTest {};

TEST_F(IntestazioneSenzaArchivio, NoLiveArchiveIsAnError)
{
    EXPECT_THROW(suite::LeggiIntestazione(), store::DatabaseError);
}

} // namespace
