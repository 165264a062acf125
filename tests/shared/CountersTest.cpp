// Desk counters and working dates in the agency header, and the alias check, on every
// backend.
#include "common/StoreFixture.h"

#include "shared/AliasEd.h"
#include "shared/NordaLib.h"

#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/Table.h"

using namespace testsupport;
using store::DatabaseError;

namespace {

// Alias of the live archive. Every table the fixture adds or reads goes through it, and counter()
// and countRows() take it too.
const QString L = QStringLiteral("Lombrivo");
// The header table as the library opens it, with its extension. The raw UPDATE statements below
// name it IntestazioneAgenzia instead.
const QString Header = QStringLiteral("IntestazioneAgenzia.DB");

// Each test runs once per backend from allBackends() and works on one header row through agenzia,
// which every library call is expected to leave closed.
class DeskHeader : public LiveArchiveTest {
protected:
    void prepare() override
    {
        // The object name heads the engine's field errors, as in "TbAgenzia: Field 'NumRegCassa5'
        // not found".
        agenzia.setObjectName(QStringLiteral("TbAgenzia"));
        agenzia.setDatabaseName(L);
        agenzia.setTableName(Header);
    }

    void fillHeader()
    {
        // One header row with counters for desks 1, 2, 4 and 9 only: desk 3's counter stays empty,
        // and the layout has no NumRegCassa5 field at all. Desk 4 keeps its own date, 16 March,
        // while desk 9's DataCassa9 stays empty.
        addRow(L, Header,
               {{"CassaOperativa", 1}, {"NumRegCassa1", 120}, {"NumRegCassa2", 7},
                {"NumRegCassa4", 33}, {"NumRegCassa9", 4},
                {"DataDiLavoro", QDate(2026, 3, 15)}, {"DataCassa4", QDate(2026, 3, 16)}});
    }

    // Reads the stored counter straight from the archive, apart from agenzia, so it shows what was
    // really saved.
    static int counter(int desk) { return deskCounter(L, desk); }

    store::Table agenzia;
};

// The next number is the stored counter plus one: 120 gives 121. Asking twice gives 121 both times
// because nothing is written.
TEST_P(DeskHeader, NextNumberIsTheCounterPlusOneAndSavesNothing)
{
    fillHeader();
    EXPECT_EQ(ProssimoNumRegCassa(agenzia, 1), 121);
    EXPECT_EQ(ProssimoNumRegCassa(agenzia, 1), 121);
    EXPECT_EQ(ProssimoNumRegCassa(agenzia, 2), 8);
    EXPECT_EQ(ProssimoNumRegCassa(agenzia, 3), 1); // empty field counts as 0
    EXPECT_EQ(ProssimoNumRegCassa(agenzia, 4), 34);
    EXPECT_EQ(ProssimoNumRegCassa(agenzia, 9), 5);
    EXPECT_FALSE(agenzia.active());
    // After six reads the stored counter is still 120.
    EXPECT_EQ(counter(1), 120);
}

TEST_P(DeskHeader, IncrementMovesOnlyThatDesksCounter)
{
    fillHeader();
    agenzia.open(); // the caller may have it open: it is closed on return all the same
    // The increment closes agenzia even though the caller opened it, as the next check shows.
    IncrementaNumRegCassa(agenzia, 1);
    EXPECT_FALSE(agenzia.active());
    IncrementaNumRegCassa(agenzia, 1);
    IncrementaNumRegCassa(agenzia, 4);
    // Two increments of desk 1 take 120 to 122 and one of desk 4 takes 33 to 34, while desks 2 and
    // 9 keep 7 and 4.
    EXPECT_EQ(counter(1), 122);
    EXPECT_EQ(counter(2), 7);
    EXPECT_EQ(counter(4), 34);
    EXPECT_EQ(counter(9), 4);
    // The next number follows the saved counter: 122 + 1 = 123.
    EXPECT_EQ(ProssimoNumRegCassa(agenzia, 1), 123);
    // The increments update the one header row in place and add none.
    EXPECT_EQ(countRows(L, Header), 1);
}

TEST_P(DeskHeader, IncrementOnAnEmptyHeaderIsRefusedAndAddsNoRow)
{
    // Without its row the header has no counter to advance: a row begun here would
    // hold nothing but that counter.
    EXPECT_EQ(errorOf([&] { IncrementaNumRegCassa(agenzia, 2); }),
              QStringLiteral("Cassa 2: nell'intestazione dell'agenzia il contatore NumRegCassa2 è vuoto o illeggibile. "
                             "Nessuna registrazione è stata scritta: correggere l'intestazione prima di continuare."));
    // The refusal leaves the header as empty as it found it.
    EXPECT_EQ(countRows(L, Header), 0);
    EXPECT_FALSE(agenzia.active());
}

TEST_P(DeskHeader, IncrementInsideTheCallersTransaction)
{
    fillHeader();
    {
        store::Transaction t(L);
        IncrementaNumRegCassa(agenzia, 9);
        t.commit();
    }
    // The committed increment took desk 9 from 4 to 5.
    EXPECT_EQ(counter(9), 5);
    {
        store::Transaction t(L);
        IncrementaNumRegCassa(agenzia, 9);
        // not committed: the caller's failure takes the increment back with the rest
    }
    // The second transaction ended without a commit, so desk 9 is still 5, not 6.
    EXPECT_EQ(counter(9), 5);
}

TEST_P(DeskHeader, ADeskWithoutCounterFailsAndWritesNothing)
{
    fillHeader();
    // Both calls fail on the field lookup, with the engine's message under the table's object
    // name.
    const QString expected = QStringLiteral("TbAgenzia: Field 'NumRegCassa5' not found");
    EXPECT_EQ(errorOf([&] { ProssimoNumRegCassa(agenzia, 5); }), expected);
    EXPECT_FALSE(agenzia.active());
    EXPECT_EQ(errorOf([&] { IncrementaNumRegCassa(agenzia, 5); }), expected);
    EXPECT_FALSE(agenzia.active());
    // Every counter keeps its fillHeader value after both failures.
    EXPECT_EQ(counter(1), 120);
    EXPECT_EQ(counter(2), 7);
    EXPECT_EQ(counter(4), 33);
    EXPECT_EQ(counter(9), 4);
    // The failed increment left no lock behind: the next one goes through.
    IncrementaNumRegCassa(agenzia, 1);
    EXPECT_EQ(counter(1), 121);
}

// With neither a row nor the field, the missing field is what gets reported, not the empty-header
// message, and still no row appears.
TEST_P(DeskHeader, ADeskWithoutCounterOnAnEmptyHeaderAddsNoRow)
{
    EXPECT_EQ(errorOf([&] { IncrementaNumRegCassa(agenzia, 5); }),
              QStringLiteral("TbAgenzia: Field 'NumRegCassa5' not found"));
    EXPECT_EQ(countRows(L, Header), 0);
}

// A damaged header value, as written into the archive behind the programs' back.
struct Damage {
    // The header field the damage is written into.
    const char *field;
    // Written as it stands by a raw UPDATE. An empty QVariant stores a null.
    QVariant value;
    bool textInANumber; // only an archive that keeps any value can hold it
    const char *problem; // what the message says of the field
};

// Labels a case for SCOPED_TRACE as field=value.
void PrintTo(const Damage &d, std::ostream *os)
{
    *os << d.field << '=' << d.value.toString().toStdString();
}

// One case per refusal: a counter at the largest int, which cannot be advanced; a null; text; a
// negative; and 118, behind desk 1's last registration, 120, which the test adds.
const Damage kDamages[] = {
    {"NumRegCassa1", QVariant(2147483647), false, "il contatore NumRegCassa1 è al numero più alto possibile (2147483647)"},
    {"NumRegCassa1", QVariant(), false, "il contatore NumRegCassa1 è vuoto o illeggibile"},
    {"NumRegCassa1", QVariant(QStringLiteral("centoventi")), true, "il contatore NumRegCassa1 è vuoto o illeggibile"},
    {"NumRegCassa1", QVariant(-3), false, "il contatore NumRegCassa1 è negativo (-3)"},
    {"NumRegCassa1", QVariant(118), false,
     "il contatore NumRegCassa1 (118) è indietro rispetto all'ultima registrazione della cassa, la n. 120"},
};

TEST_P(DeskHeader, ADamagedCounterIsRefusedNamingDeskAndField)
{
    fillHeader();
    // Desk 1 has used its numbers up to 120.
    addRow(L, QStringLiteral("Movimenti.db"),
           {{"Cassa", 1}, {"NumeroRegistrazione", 120}, {"DataRegistrazione", QDate(2026, 3, 15)}});
    // The raw connection writes the damage past the library's own checks.
    store::Connection &archivio = store::Session::instance().connectionFor(L);
    for (const Damage &d : kDamages) {
        SCOPED_TRACE(::testing::PrintToString(d));
        // Text in a numeric field can be written only on SQLite, so the other backends skip that
        // case.
        if (d.textInANumber && GetParam().name != std::string("SQLite"))
            continue;
        // Each case overwrites NumRegCassa1 in the single row, so no earlier damage carries into
        // the next case.
        archivio.execute(QStringLiteral("UPDATE IntestazioneAgenzia SET %1 = ?").arg(QString::fromLatin1(d.field)), {d.value});
        // Snapshot of the whole archive, compared after both calls to show that neither wrote
        // anything.
        const QString before = archiveText(L);
        const QString expected = QStringLiteral("Cassa 1: nell'intestazione dell'agenzia %1. Nessuna registrazione è stata "
                                                "scritta: correggere l'intestazione prima di continuare.")
                                     .arg(QString::fromUtf8(d.problem));
        // The increment and the check refuse with the same message, naming desk 1 and the state of
        // its field.
        EXPECT_EQ(errorOf([&] { IncrementaNumRegCassa(agenzia, 1); }), expected);
        EXPECT_EQ(errorOf([&] { ControllaIntestazioneCassa(agenzia, 1); }), expected);
        EXPECT_FALSE(agenzia.active());
        EXPECT_EQ(archiveText(L), before);
    }
    // The counter right behind the registration it is advanced for is in order.
    archivio.execute(QStringLiteral("UPDATE IntestazioneAgenzia SET NumRegCassa1 = 119"));
    // 119 advanced by one gives 120, equal to the last registration, and that is accepted.
    IncrementaNumRegCassa(agenzia, 1);
    EXPECT_EQ(counter(1), 120);
    // The check passes with the counter, now 120, equal to the last registration number.
    ControllaIntestazioneCassa(agenzia, 1);
}

TEST_P(DeskHeader, AnEmptyOrUnreadableWorkingDateIsRefused)
{
    fillHeader();
    store::Connection &archivio = store::Session::instance().connectionFor(L);
    // Each desk with the date field it reads: desk 1 the shared DataDiLavoro, desks 4 and 9 their
    // own. textInADate marks text written into a date field.
    const struct {
        int desk;
        const char *field;
        QVariant value;
        bool textInADate;
    } cases[] = {
        {1, "DataDiLavoro", QVariant(), false},
        {4, "DataCassa4", QVariant(), false},
        {9, "DataCassa9", QVariant(QStringLiteral("domani")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        // As with the counters, text in a date field is tried only on SQLite.
        if (c.textInADate && GetParam().name != std::string("SQLite"))
            continue;
        archivio.execute(QStringLiteral("UPDATE IntestazioneAgenzia SET %1 = ?").arg(QString::fromLatin1(c.field)), {c.value});
        // Each case damages a different field, so earlier cases leave the next desk's date alone.
        // The message names both the desk and the field.
        EXPECT_EQ(errorOf([&] { ControllaIntestazioneCassa(agenzia, c.desk); }),
                  QStringLiteral("Cassa %1: nell'intestazione dell'agenzia la data di lavoro %2 è vuota o illeggibile. "
                                 "Nessuna registrazione è stata scritta: correggere l'intestazione prima di continuare.")
                      .arg(c.desk)
                      .arg(QString::fromLatin1(c.field)));
    }
}

// Having no date field of their own, desks 1, 2, 3 and 5 all read DataDiLavoro, 15 March.
TEST_P(DeskHeader, WorkingDatePerDesk)
{
    fillHeader();
    for (int desk : {1, 2, 3, 5})
        EXPECT_EQ(DataLavoroCassa(agenzia, desk), QDate(2026, 3, 15)) << desk;
    EXPECT_EQ(DataLavoroCassa(agenzia, 4), QDate(2026, 3, 16));
    // DataLavoroCassa does not refuse the empty date the way ControllaIntestazioneCassa does: it
    // returns 30 December 1899.
    EXPECT_EQ(DataLavoroCassa(agenzia, 9), QDate(1899, 12, 30)); // empty: the zero date
    EXPECT_FALSE(agenzia.active());
}

TEST_P(DeskHeader, WorkingDateOfDesk9)
{
    // A row holding only the two dates: reading them needs no counter fields.
    addRow(L, Header, {{"DataDiLavoro", QDate(2026, 3, 15)}, {"DataCassa9", QDate(2026, 4, 1)}});
    EXPECT_EQ(DataLavoroCassa(agenzia, 9), QDate(2026, 4, 1));
    EXPECT_EQ(DataLavoroCassa(agenzia, 1), QDate(2026, 3, 15));
}

// A missing table is not turned into a message. The engine's DatabaseError reaches the caller, and
// the table is still left closed.
TEST_P(DeskHeader, AMissingTableReachesTheCaller)
{
    agenzia.setTableName(QStringLiteral("Assente.DB"));
    EXPECT_THROW(ProssimoNumRegCassa(agenzia, 1), DatabaseError);
    EXPECT_THROW(DataLavoroCassa(agenzia, 1), DatabaseError);
    EXPECT_FALSE(agenzia.active());
}

// Each backend's name becomes the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, DeskHeader, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Alias check ------------------------------------------------------------------------

class AliasCheck : public EngineTest {};

// The editor looks up persistent aliases unless told otherwise, whatever mode the session is in.
// Names compare regardless of case, and the session's mode is unchanged afterwards.
TEST_F(AliasCheck, OnlyStoredAliasesCountByDefault)
{
    store::Session &s = store::Session::instance();
    s.addPersistentAlias(QStringLiteral("LombrivoStorico"),
                         QStringLiteral("sqlite:") + home() + QStringLiteral("/storico.sqlite"));
    s.addAlias(QStringLiteral("SoloSessione"), QStringLiteral("sqlite:") + home() + QStringLiteral("/s.sqlite"));
    // The session is made inactive and set to Session|Virtual so the checks below can show what
    // the editor changes and what it puts back: the session ends up active, the mode as it was.
    s.setActive(false);
    s.setConfigMode(store::ConfigModes(store::ConfigMode::Session) | store::ConfigMode::Virtual);

    TAliasEditor Lalias;
    EXPECT_EQ(Lalias.ConfigMode(), store::ConfigModes(store::ConfigMode::Persistent));
    EXPECT_TRUE(Lalias.AliasExists(QStringLiteral("LombrivoStorico")));
    EXPECT_TRUE(Lalias.AliasExists(QStringLiteral("lombrivostorico")));
    EXPECT_FALSE(Lalias.AliasExists(QStringLiteral("SoloSessione")));
    // Lombrivo, the suite's live archive, is not a persistent alias here.
    EXPECT_FALSE(Lalias.AliasExists(QStringLiteral("Lombrivo")));
    EXPECT_TRUE(s.active());
    EXPECT_EQ(s.configMode(), store::ConfigModes(store::ConfigMode::Session) | store::ConfigMode::Virtual);

    // In Session mode only the session-only alias is found, and the session's own mode is still
    // untouched.
    Lalias.setConfigMode(store::ConfigMode::Session);
    EXPECT_TRUE(Lalias.AliasExists(QStringLiteral("SoloSessione")));
    EXPECT_FALSE(Lalias.AliasExists(QStringLiteral("LombrivoStorico")));
    EXPECT_EQ(s.configMode(), store::ConfigModes(store::ConfigMode::Session) | store::ConfigMode::Virtual);
}

// The override records the session's mode during the lookup and then throws. This shows that the
// editor sets Persistent for the lookup and restores all modes even when the lookup fails.
TEST_F(AliasCheck, TheSessionModeIsPutBackWhenTheLookUpFails)
{
    class FailingEditor : public TAliasEditor {
    public:
        store::ConfigModes seen;
    protected:
        bool lookUp(store::Session &session, const QString &) override
        {
            seen = session.configMode();
            throw DatabaseError(QStringLiteral("Configurazione del motore illeggibile"));
        }
    };
    store::Session &s = store::Session::instance();
    s.setConfigMode(store::allConfigModes());
    FailingEditor editor;
    EXPECT_THROW(editor.AliasExists(QStringLiteral("LombrivoStorico")), DatabaseError);
    EXPECT_EQ(editor.seen, store::ConfigModes(store::ConfigMode::Persistent));
    EXPECT_EQ(s.configMode(), store::allConfigModes());
}

} // namespace
