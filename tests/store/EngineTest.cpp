// The data engine, case by case, on every backend: the same table of cases runs on the
// embedded archive and on the server.
#include "common/StoreFixture.h"

#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Session.h"
#include "store/Table.h"

#include "platform/Regional.h"

#include <QSignalSpy>

using namespace testsupport;
using store::DatabaseError;
using store::Table;

namespace {

// Two consecutive registration dates shared by every case; several expected orders depend on d15
// sorting before d16.
const QDate d15(2026, 3, 15);
const QDate d16(2026, 3, 16);
// The database name that the helpers, the tables and the fixture's addRow and countRows all use,
// unless a case names another archive.
const QString L = QStringLiteral("Lombrivo");

// Runs once per backend through GetParam. The helpers are static so that the capture-free lambdas
// below, such as the one in the display-format case, can call them.
class Engine : public LiveArchiveTest {
protected:
    // Writes one Movimenti row keyed by cassa, number and date. QVariantMap::insert overwrites on
    // a clash, so an extra entry with one of the three key names replaces the key value given
    // here.
    static void reg(int cassa, int num, const QDate &d, const QVariantMap &extra = {})
    {
        QVariantMap v{{"Cassa", cassa}, {"NumeroRegistrazione", num}, {"DataRegistrazione", d}};
        v.insert(extra);
        addRow(L, QStringLiteral("Movimenti.db"), v);
    }
    // Writes one Colonne row for a registration. It joins a Movimenti row only when all three key
    // values match, so a different date makes it an orphan, as the master/detail case relies on.
    static void col(int cassa, int num, const QDate &d, const QString &colonna, double in, double out)
    {
        addRow(L, QStringLiteral("Colonne.db"),
               {{"Cassa", cassa}, {"NumeroRegistrazione", num}, {"DataRegistrazione", d},
                {"Colonna", colonna}, {"ColonnaEntrata", in}, {"ColonnaUscita", out}});
    }
    // Writes one Finanziario row. The ABICAB and account number are the two values that the drawer
    // and bank filters compare.
    static void fin(int cassa, int num, const QDate &d, const QString &abicab, const QString &cc, double euro)
    {
        addRow(L, QStringLiteral("Finanziario.Db"),
               {{"Cassa", cassa}, {"NumeroRegistrazione", num}, {"DataRegistrazione", d},
                {"ABICAB", abicab}, {"NumeroCC", cc}, {"ContanteEuro", euro}});
    }

    // Sets the name before opening because errors are prefixed with it, for example "TbAgenzia:
    // Field ...". Database and table must be set before open() is called.
    static void openTable(Table &t, const QString &name, const QString &file, const QString &db = L)
    {
        t.setObjectName(name);
        t.setDatabaseName(db);
        t.setTableName(file);
        t.open();
    }

    // Walks the table from first() to eof() and returns "cassa/number" for each row in the current
    // order. For a row with Cassa 1 and number 3 this gives "1/3". It leaves the cursor at eof.
    static QStringList keys(Table &t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << QStringLiteral("%1/%2").arg(t.fieldByName("Cassa").asInteger())
                       .arg(t.fieldByName("NumeroRegistrazione").asInteger());
        return out;
    }
};

// The drawer code. drawerFilter needs this code together with twenty zeros as the account number.
const QString drawerAbi = QStringLiteral("000000001");
const QString zeros20 = QStringLiteral("00000000000000000000");
// Matches only when both fields equal the drawer values.
const QString drawerFilter = QStringLiteral("ABICAB = '000000001' and NumeroCC = '00000000000000000000'");
// Matches only when both fields differ from the drawer values. A row with the drawer code but
// another account, like registration 1/4 below, matches neither filter.
const QString bankFilter = QStringLiteral("ABICAB <> '000000001' and NumeroCC <> '00000000000000000000'");

} // namespace

// --- fields -----------------------------------------------------------------------------

TEST_P(Engine, MissingFieldNamesDatasetAndField)
{
    Table t;
    openTable(t, QStringLiteral("TbAgenzia"), QStringLiteral("IntestazioneAgenzia.DB"));
    // errorOf runs the call and returns the text of what it throws. The prefix is the object name
    // that openTable set.
    EXPECT_EQ(errorOf([&] { t.fieldByName(QStringLiteral("NumRegCassa5")); }),
              QStringLiteral("TbAgenzia: Field 'NumRegCassa5' not found"));
    // The lookup ignores case, and the returned field keeps the spelling its table declares.
    EXPECT_EQ(t.findField(QStringLiteral("numregcassa9"))->fieldName(), QStringLiteral("NumRegCassa9"));
}

TEST_P(Engine, EmptyFieldsReadAsEmptyZeroFalseAndTheZeroDate)
{
    Table h;
    openTable(h, QStringLiteral("TbAgenzia"), QStringLiteral("IntestazioneAgenzia.DB"));
    // The header table starts empty here, so every read below happens with no current row and
    // still raises no error.
    ASSERT_TRUE(h.isEmpty());
    EXPECT_EQ(h.fieldByName("NumRegCassa1").asInteger(), 0);
    EXPECT_EQ(h.fieldByName("ValoreEuro").asFloat(), 0.0);
    // An empty date reads as the zero date, 30 December 1899 at midnight, not as an invalid
    // QDateTime.
    EXPECT_EQ(h.fieldByName("DataDiLavoro").asDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(h.fieldByName("DescrizioneAG").asString(), QString());
    h.close();

    // A row with only its key filled, so every other field of it is blank.
    reg(1, 1, d15);
    Table m;
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    EXPECT_EQ(m.fieldByName("Agente").asString(), QString());
    EXPECT_EQ(m.fieldByName("TotaleOperazione").asFloat(), 0.0);
    EXPECT_EQ(m.fieldByName("MovimentoStornato").asInteger(), 0);
    EXPECT_FALSE(m.fieldByName("Storno").asBoolean());
    // The blank date reads as the zero date, yet isNull() on the next line still reports it blank,
    // so blank and a stored zero date stay distinguishable.
    EXPECT_EQ(m.fieldByName("DataOperazione").asDate(), QDate(1899, 12, 30));
    EXPECT_TRUE(m.fieldByName("DataOperazione").isNull());
    // A date read as text uses the day/month/year short format.
    EXPECT_EQ(m.fieldByName("DataRegistrazione").asString(), QStringLiteral("15/03/2026"));
}

TEST_P(Engine, HeaderWorkingDatesAndCounters)
{
    // One header row holding per-drawer counters and dates, in the shape the program reads them.
    addRow(L, QStringLiteral("IntestazioneAgenzia.DB"),
           {{"CassaOperativa", 1}, {"NumRegCassa1", 120}, {"NumRegCassa2", 7}, {"NumRegCassa3", 0},
            {"NumRegCassa4", 33}, {"NumRegCassa9", 4}, {"DataDiLavoro", d15}, {"DataCassa4", d16},
            {"DataCassa9", QDate(2026, 3, 17)}, {"ValoreEuro", 1936.27}, {"FlagCoge", "SI"}});
    Table h;
    openTable(h, QStringLiteral("TbAgenzia"), QStringLiteral("IntestazioneAgenzia.DB"));
    EXPECT_EQ(h.fieldByName("NumRegCassa1").asInteger(), 120);
    EXPECT_EQ(h.fieldByName("NumRegCassa4").asInteger(), 33);
    EXPECT_EQ(h.fieldByName("DataCassa4").asDate(), d16);
    EXPECT_EQ(h.fieldByName("DataCassa9").asDate(), QDate(2026, 3, 17));
    EXPECT_EQ(h.fieldByName("DataDiLavoro").asDate(), d15);
    EXPECT_DOUBLE_EQ(h.fieldByName("ValoreEuro").asFloat(), 1936.27);
    // Read, increment, post: the usual way a counter is taken. Closing and reopening proves the
    // 121 came from the archive, and a record count of 1 proves the post updated the row rather
    // than adding one.
    h.edit();
    h.fieldByName("NumRegCassa1").setAsInteger(h.fieldByName("NumRegCassa1").asInteger() + 1);
    h.post();
    h.close();
    h.open();
    EXPECT_EQ(h.fieldByName("NumRegCassa1").asInteger(), 121);
    EXPECT_EQ(h.recordCount(), 1);
}

TEST_P(Engine, TextIsCutToTheFieldSizeAndKindsAreChecked)
{
    Table m;
    openTable(m, QStringLiteral("TbM2"), QStringLiteral("Movimenti.db"));
    // Appending into an empty table. Only the three key fields and two text fields are set.
    m.append();
    m.fieldByName("Cassa").setAsInteger(1);
    m.fieldByName("NumeroRegistrazione").setAsInteger(1234567);
    m.fieldByName("DataRegistrazione").setAsDateTime(QDateTime(d15, QTime(0, 0)));
    // Agente holds four characters, so "ABCDEFG" is stored as "ABCD".
    m.fieldByName("Agente").setAsString(QStringLiteral("ABCDEFG"));
    // This field holds 30 characters. The text is cut after "15/03/202", which is character 30.
    m.fieldByName("DescrizioneOperazione").setAsString(QStringLiteral("Storno Op.N. 1234567-15/03/2026 e altro"));
    // Text that is not an integer is refused with the field name in the message. The pending row
    // keeps its values, so the post below still succeeds.
    EXPECT_EQ(errorOf([&] { m.fieldByName("Cassa").setAsString(QStringLiteral("uno")); }),
              QStringLiteral("'uno' non è un valore intero valido per il campo Cassa"));
    m.post();
    m.close();
    // Reopening shows the cut values as the archive stored them, not as the edit buffer held them.
    m.open();
    EXPECT_EQ(m.fieldByName("Agente").asString(), QStringLiteral("ABCD"));
    EXPECT_EQ(m.fieldByName("DescrizioneOperazione").asString(), QStringLiteral("Storno Op.N. 1234567-15/03/202"));
}

TEST_P(Engine, AutoincrementIsAssignedAndThePostedRowStaysCurrent)
{
    // The registration that the Colonne rows below belong to.
    reg(1, 10, d15);
    Table c;
    openTable(c, QStringLiteral("TbCol2"), QStringLiteral("Colonne.db"));
    int previous = 0;
    for (int i = 0; i < 3; ++i) {
        // Riga is never set: the archive assigns it on post. Reading it right after post() works
        // only because the posted row remains current.
        c.append();
        c.fieldByName("Cassa").setAsInteger(1);
        c.fieldByName("NumeroRegistrazione").setAsInteger(10);
        c.fieldByName("DataRegistrazione").setAsDate(d15);
        c.fieldByName("ColonnaEntrata").setAsFloat(100.0 * (i + 1));
        c.post();
        // Only growth is checked; the assigned numbers need not be consecutive.
        EXPECT_GT(c.fieldByName("Riga").asInteger(), previous);
        EXPECT_DOUBLE_EQ(c.fieldByName("ColonnaEntrata").asFloat(), 100.0 * (i + 1));
        previous = c.fieldByName("Riga").asInteger();
    }
    EXPECT_EQ(c.recordCount(), 3);
}

TEST_P(Engine, TablesOpenByHistoricFileNameWhateverTheCase)
{
    // Names differing in case, with or without extension, all resolve to an existing table.
    for (const char *name : {"Movimenti.db", "MOVIMENTI.DB", "movimenti", "Finanziario.Db", "Coge.DB"}) {
        Table t;
        openTable(t, QStringLiteral("T"), QString::fromLatin1(name));
        EXPECT_TRUE(t.active()) << name;
    }
    Table t;
    t.setObjectName(QStringLiteral("T"));
    t.setDatabaseName(L);
    t.setTableName(QStringLiteral("Inesistente.db"));
    // An unknown table throws at open, with a message starting as shown, and the table stays
    // inactive.
    EXPECT_TRUE(errorOf([&] { t.open(); }).startsWith(QStringLiteral("Tabella 'Inesistente.db' inesistente")));
    EXPECT_FALSE(t.active());
}

// --- indexes and order ------------------------------------------------------------------

TEST_P(Engine, IndexOrderAndIndexCatalogue)
{
    // Dates and cassas are chosen so that IdxRilevo (date, cassa, number) and the primary index
    // (cassa, number, date) give different orders. The agents mix upper and lower case for the
    // case-insensitive index further down.
    reg(2, 1, d16, {{"Agente", "b"}});
    reg(1, 2, d16, {{"Agente", "A"}});
    reg(1, 3, d15, {{"Agente", "c"}});
    reg(9, 1, d15, {{"Agente", "B"}});
    Table m;
    m.setIndexName(QStringLiteral("IdxRilevo"));
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    // IdxRilevo order. On d15: 1/3, then 9/1. On d16: 1/2, then 2/1.
    EXPECT_EQ(keys(m), (QStringList{"1/3", "9/1", "1/2", "2/1"}));
    // Changing the index fields on an open table reorders it at once, without reopening.
    m.setIndexFieldNames(QStringLiteral("Cassa;NumeroRegistrazione"));
    EXPECT_EQ(keys(m), (QStringList{"1/2", "1/3", "2/1", "9/1"}));
    // With both the index name and the index fields cleared, the table falls back to the primary
    // index.
    m.setIndexName(QString());
    m.setIndexFieldNames(QString());
    EXPECT_EQ(keys(m), (QStringList{"1/2", "1/3", "2/1", "9/1"})); // the primary index
    m.close();

    // Reads the index catalogue while the table is closed.
    m.updateIndexDefs();
    const auto defs = m.indexDefs();
    ASSERT_GE(defs.size(), 2);
    // The primary index comes first and has no name. Its fields are the key in key order.
    EXPECT_TRUE(defs[0].isPrimary());
    EXPECT_EQ(defs[0].name, QString());
    EXPECT_EQ(defs[0].fieldList(), QStringLiteral("Cassa;NumeroRegistrazione;DataRegistrazione"));
    bool idxRilevo = false;
    for (const auto &d : defs)
        idxRilevo = idxRilevo || (d.name == u"IdxRilevo" && d.fieldList() == u"DataRegistrazione;Cassa;NumeroRegistrazione");
    EXPECT_TRUE(idxRilevo);

    // A case-insensitive index added by name and field list orders text without regard to case.
    m.addIndex(QStringLiteral("IdxAgente"), QStringLiteral("Agente"));
    m.updateIndexDefs();
    bool found = false;
    for (const auto &d : m.indexDefs())
        if (d.name == u"IdxAgente") {
            found = true;
            EXPECT_EQ(d.fieldList(), QStringLiteral("Agente"));
            EXPECT_TRUE(d.options.testFlag(store::IndexOption::CaseInsensitive));
        }
    EXPECT_TRUE(found);
    // Opening on the new index orders the rows by Agente with case ignored.
    m.setIndexName(QStringLiteral("IdxAgente"));
    m.open();
    QStringList agents;
    for (m.first(); !m.eof(); m.next())
        agents << m.fieldByName("Agente").asString();
    // b and B compare equal and sort together between A and c. This expects b before B.
    EXPECT_EQ(agents.join(u','), QStringLiteral("A,b,B,c"));

    m.close();
    m.setIndexName(QStringLiteral("IdxNessuno"));
    // An unknown index name is refused when the table opens, not when the name is set.
    EXPECT_TRUE(errorOf([&] { m.open(); }).contains(QStringLiteral("indice 'IdxNessuno' inesistente")));
}

TEST_P(Engine, AnExpressionIndexHasAnEmptyFieldList)
{
    // Written the same on both backends; lower() of a field would read as a case-insensitive
    // field on a server, so the expression is arithmetic.
    store::Session::instance().connectionFor(L).execute(
        QStringLiteral("CREATE INDEX IdxEspressione ON Movimenti (abs(TotaleOperazione))"));
    Table m;
    m.setObjectName(QStringLiteral("TbMovimenti"));
    m.setDatabaseName(L);
    m.setTableName(QStringLiteral("Movimenti.db"));
    // The catalogue is read without opening the table.
    m.updateIndexDefs();
    bool seen = false;
    for (const auto &d : m.indexDefs())
        if (d.name.compare(u"IdxEspressione", Qt::CaseInsensitive) == 0) {
            seen = true;
            // The index exists but has no plain field behind it, so its field list is empty.
            EXPECT_TRUE(d.fields.isEmpty());
        }
    EXPECT_TRUE(seen);
}

TEST_P(Engine, FindKeyOnTheCurrentIndex)
{
    // Three registrations. Only 2/3 has date d16.
    reg(1, 10, d15);
    reg(1, 11, d15);
    reg(2, 3, d16);
    Table m;
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    // The values follow the fields of the current index in order. For the primary index that is
    // cassa, number, date.
    EXPECT_TRUE(m.findKey({1, 11, d15}));
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 11);
    // A failed search returns false and leaves the cursor on the row it was on.
    EXPECT_FALSE(m.findKey({1, 99, d15}));
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 11); // no move
    m.setIndexName(QStringLiteral("IdxRilevo"));
    // After the switch to IdxRilevo, a single value is matched against the index's first field,
    // the date. Only 2/3 has d16.
    EXPECT_TRUE(m.findKey({d16}));
    EXPECT_EQ(m.fieldByName("Cassa").asInteger(), 2);
}

// --- master and detail ------------------------------------------------------------------

TEST_P(Engine, DetailTablesFollowEveryMoveOfTheMaster)
{
    reg(1, 10, d15);
    reg(1, 11, d15);
    reg(2, 5, d16);
    col(1, 10, d15, QStringLiteral("AGEN"), 100, 0);
    col(1, 10, d15, QStringLiteral("CASS"), 0, 40);
    col(1, 11, d15, QStringLiteral("AGEN"), 7, 0);
    // An orphan Colonne row. It checks that the date takes part in the link.
    col(2, 5, d15, QStringLiteral("AGEN"), 1, 0); // another date: belongs to no registration

    Table m;
    // The detail table reads the master's current row through this source.
    store::DataSource ds(&m);
    Table c;
    // The detail is ordered on the same fields it links by, so the master's key selects a
    // contiguous range of its rows.
    c.setIndexFieldNames(QStringLiteral("Cassa;NumeroRegistrazione;DataRegistrazione"));
    c.setMasterFields(QStringLiteral("Cassa;NumeroRegistrazione;DataRegistrazione"));
    c.setMasterSource(&ds);
    openTable(c, QStringLiteral("TbColonne"), QStringLiteral("Colonne.db"));
    // The detail is opened before its master is active and shows nothing.
    EXPECT_EQ(c.recordCount(), 0); // master closed

    // The master's after-move event already sees the detail of the new row.
    QList<int> seen;
    // Records the detail's row count each time the master moves, including the move made by open.
    m.afterScroll = [&](store::DataSet &) { seen << c.recordCount(); };
    m.setIndexName(QStringLiteral("IdxRilevo"));
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    m.next();
    m.next();
    m.prior();
    m.first();
    m.last();
    // In IdxRilevo order the rows are 1/10, 1/11, 2/5. Open gives 2; next gives 1 and then 0 (2/5
    // has only the orphan row); prior gives 1; first gives 2; last gives 0.
    EXPECT_EQ(seen, (QList<int>{2, 1, 0, 1, 2, 0}));
    // locate on a field that is not in the index still moves the master, and the detail follows to
    // the two columns of 1/10.
    EXPECT_TRUE(m.locate(QStringLiteral("NumeroRegistrazione"), {10}));
    EXPECT_EQ(c.recordCount(), 2);
    EXPECT_DOUBLE_EQ(c.fieldByName("ColonnaEntrata").asFloat(), 100.0);
    // Filtering the master moves it onto the matching row, and the detail follows to 1/11's single
    // column.
    m.setFiltered(true);
    m.setFilter(QStringLiteral("NumeroRegistrazione = '11'"));
    EXPECT_EQ(c.recordCount(), 1);
    m.setFilter(QStringLiteral("NumeroRegistrazione = '99'"));
    EXPECT_EQ(c.recordCount(), 0); // empty master: empty detail

    // A new detail row takes the master's key.
    m.setFilter(QStringLiteral("NumeroRegistrazione = '11'"));
    // The appended detail row gets its cassa, number and date from the master's current row, 1/11
    // on d15. Only Colonna is set here.
    c.append();
    c.fieldByName("Colonna").setAsString(QStringLiteral("NUOV"));
    c.post();
    EXPECT_EQ(c.recordCount(), 2);
    // Counted in the archive: the original 1/11 column plus the new one.
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("NumeroRegistrazione = 11")), 2);
}

TEST_P(Engine, FinanziarioSubsetsSelectExactlyAsTheirFilters)
{
    // 1/1: no drawer row, two bank rows; 1/2: only a drawer row; 1/3: several bank rows;
    // 1/4: the drawer code with another account number, which belongs to neither.
    for (int n = 1; n <= 4; ++n)
        reg(1, n, d15);
    fin(1, 1, d15, QStringLiteral("030691601"), QStringLiteral("000000012345"), 10);
    fin(1, 1, d15, QStringLiteral("020081234"), QStringLiteral("000000067890"), 20);
    fin(1, 2, d15, drawerAbi, zeros20, 30);
    fin(1, 3, d15, QStringLiteral("030691601"), QStringLiteral("1"), 1);
    fin(1, 3, d15, QStringLiteral("030691602"), QStringLiteral("2"), 2);
    fin(1, 3, d15, QStringLiteral("030691603"), QStringLiteral("3"), 3);
    fin(1, 4, d15, drawerAbi, QStringLiteral("00000000000000012345"), 40);

    Table m;
    store::DataSource ds(&m);
    // Each detail links to the master and carries its own filter. Both are set before open, and
    // the detail shows only rows that pass both.
    auto detail = [&](Table &t, const QString &name, const QString &filter) {
        t.setIndexFieldNames(QStringLiteral("Cassa;NumeroRegistrazione;DataRegistrazione"));
        t.setMasterFields(QStringLiteral("Cassa;NumeroRegistrazione;DataRegistrazione"));
        t.setMasterSource(&ds);
        t.setFilter(filter);
        t.setFiltered(true);
        openTable(t, name, QStringLiteral("Finanziario.Db"));
    };
    Table cassetto, banche;
    // The details open before the master and fill as soon as it opens and moves to its first row.
    detail(cassetto, QStringLiteral("TbCassetto"), drawerFilter);
    detail(banche, QStringLiteral("TbFinanziario"), bankFilter);
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));

    struct Expect { int drawer, bank; };
    // Counts per registration in primary order. 1/1 and 1/3 differ from the drawer in both fields,
    // so they are bank rows. 1/2 is the drawer row. 1/4 fails NumeroCC for the drawer and ABICAB
    // for the bank, so it counts in neither.
    const Expect expected[] = {{0, 2}, {1, 0}, {0, 3}, {0, 0}};
    int i = 0;
    for (m.first(); !m.eof(); m.next(), ++i) {
        // Numbers the registration in any failure message.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(cassetto.recordCount(), expected[i].drawer);
        EXPECT_EQ(banche.recordCount(), expected[i].bank);
    }
    EXPECT_EQ(i, 4);
    m.first();
    // On 1/2, the only registration with a drawer row, which holds 30.
    m.next();
    EXPECT_DOUBLE_EQ(cassetto.fieldByName("ContanteEuro").asFloat(), 30.0);
}

TEST_P(Engine, BlankFieldsPassANotEqualComparison)
{
    reg(1, 1, d15);
    // ABICAB and NumeroCC are left blank.
    addRow(L, QStringLiteral("Finanziario.Db"),
           {{"Cassa", 1}, {"NumeroRegistrazione", 1}, {"DataRegistrazione", d15}, {"ContanteEuro", 0.0}});
    Table t;
    t.setFilter(bankFilter);
    t.setFiltered(true);
    openTable(t, QStringLiteral("TbFinanziario"), QStringLiteral("Finanziario.Db"));
    // A blank field passes both <> comparisons of bankFilter.
    EXPECT_EQ(t.recordCount(), 1);
    t.setFilter(QStringLiteral("ABICAB = ''"));
    // In a filter a blank field equals the empty text, so = '' keeps the row and <> '' drops it.
    EXPECT_EQ(t.recordCount(), 1);
    t.setFilter(QStringLiteral("ABICAB <> ''"));
    EXPECT_EQ(t.recordCount(), 0);
}

TEST_P(Engine, FiltersTakeDatesInTheShortFormatAndQuotesInsideValues)
{
    // An agent containing an apostrophe, used for the quoting check.
    reg(1, 10, d15, {{"Agente", "O'B"}});
    reg(1, 11, d16);
    reg(2, 12, d15);
    Table m;
    // Dates are written day/month/year and numbers are quoted like text. Only 1/10 is cassa 1 on
    // d15.
    m.setFilter(QStringLiteral("DataRegistrazione ='15/03/2026' and Cassa ='1'"));
    m.setFiltered(true);
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    EXPECT_EQ(keys(m), QStringList{"1/10"});
    // quoteFilterLiteral wraps the value so that its inner apostrophe does not end the literal.
    m.setFilter(QStringLiteral("Agente =") + store::quoteFilterLiteral(QStringLiteral("O'B")));
    EXPECT_EQ(keys(m), QStringList{"1/10"});
    // 1/11 never had Storno set. A blank logical field does not match 'False' here, even though
    // asBoolean reads it as false, so nothing is kept.
    m.setFilter(QStringLiteral("Storno = 'False' and DataRegistrazione <> '15/03/2026'"));
    EXPECT_EQ(keys(m), QStringList{});
    // Without the Storno condition, the d16 row is the only match.
    m.setFilter(QStringLiteral("DataRegistrazione <> '15/03/2026'"));
    EXPECT_EQ(keys(m), QStringList{"1/11"});
}

// A filter that must be refused, and words its message must contain.
struct Malformed {
    const char *filter;
    const char *words;
};

TEST_P(Engine, AMalformedFilterIsAClearErrorAndChangesNothing)
{
    reg(1, 10, d15);
    reg(1, 11, d15);
    reg(1, 12, d16);
    Table m;
    int moves = 0;
    m.afterScroll = [&](store::DataSet &) { ++moves; };
    const QString good = QStringLiteral("Cassa ='1'");
    m.setFilter(good);
    m.setFiltered(true);
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    // The cursor sits on the second row, 1/11, before every bad filter. The move count taken next
    // is the baseline.
    m.next();
    const int movesBefore = moves;
    // Each case is refused inside setFilter on an open table. The last one shows that only
    // comparisons joined by and are accepted.
    const Malformed cases[] = {
        {"Cassa ='1", "apice non chiuso"},
        {"Cassiere ='1'", "il campo Cassiere non esiste nella tabella Movimenti.db"},
        {"DataRegistrazione ='31/02/2026'", "'31/02/2026' non è una data"},
        {"DataRegistrazione ='ieri'", "'ieri' non è una data"},
        {"Cassa ='uno'", "'uno' non è un numero intero per il campo Cassa"},
        {"TotaleOperazione ='tanti'", "'tanti' non è un numero"},
        {"Storno ='forse'", "non è un valore logico"},
        {"Cassa ='1' or Cassa='2'", "atteso «and»"},
    };
    for (const Malformed &c : cases) {
        SCOPED_TRACE(c.filter);
        const QString msg = errorOf([&] { m.setFilter(QString::fromUtf8(c.filter)); });
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Filtro non valido"))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.words))) << msg.toStdString();
        // The refused text never replaces the old filter. The three cassa-1 rows, the one-based
        // position 2 and the move count all stay as they were.
        EXPECT_EQ(m.filter(), good);
        EXPECT_EQ(m.recordCount(), 3);
        EXPECT_EQ(m.recNo(), 2);
        EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 11);
        EXPECT_EQ(moves, movesBefore);
    }
    // A closed table refuses an unknown field when it opens, and stays closed.
    m.close();
    // A closed table accepts the text without checking it. The unknown field is reported only by
    // open().
    m.setFilter(QStringLiteral("Cassiere ='1'"));
    EXPECT_TRUE(errorOf([&] { m.open(); }).contains(QStringLiteral("Cassiere")));
    EXPECT_FALSE(m.active());
}

// --- calculated fields, events, moves ---------------------------------------------------

TEST_P(Engine, CalculatedAndLookupFieldsWithTheirEvents)
{
    // MO34 has a description. ZZZZ has none, so its lookup finds nothing.
    addRow(L, QStringLiteral("CausaliMastrino.DB"), {{"Causale", "MO34"}, {"Descrizione", "Anticipo agenzia"}});
    reg(1, 10, d15, {{"CausaleMastrino", "MO34"}});
    reg(1, 11, d15, {{"CausaleMastrino", "ZZZZ"}});
    col(1, 10, d15, QStringLiteral("AGEN"), 100, 30.5);

    // The lookup source is set up but never opened here.
    Table causali;
    causali.setObjectName(QStringLiteral("LeCausali"));
    causali.setDatabaseName(L);
    causali.setTableName(QStringLiteral("CausaliMastrino.DB"));
    Table m;
    // For each row, CausaleMastrino is matched against Causale in causali, and Descrizione is read
    // into a 30-character field.
    m.addLookupField(QStringLiteral("DescrCausale"), store::FieldKind::String, 30, &causali,
                     QStringLiteral("CausaleMastrino"), QStringLiteral("Causale"), QStringLiteral("Descrizione"));
    m.addCalculatedField(QStringLiteral("DsCau"), store::FieldKind::String, 30);
    int calcs = 0;
    store::DataSet::State stateInCalc = store::DataSet::State::Browse;
    // Runs while the table is in CalcFields state. It copies the looked-up description, or a fixed
    // warning when the lookup gave null.
    m.onCalcFields = [&](store::DataSet &ds) {
        ++calcs;
        stateInCalc = ds.state();
        const QVariant d = ds.fieldByName("DescrCausale").value();
        ds.fieldByName("DsCau").setAsString(d.isNull() ? QStringLiteral("MOVIMENTO NON CODIFICATO!") : d.toString());
    };
    int moves = 0;
    m.afterScroll = [&](store::DataSet &) { ++moves; };
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    // The table was in CalcFields state during the event and is back in Browse once open returns.
    EXPECT_EQ(stateInCalc, store::DataSet::State::CalcFields);
    EXPECT_EQ(m.state(), store::DataSet::State::Browse);
    EXPECT_EQ(m.fieldByName("DsCau").asString(), QStringLiteral("Anticipo agenzia"));
    m.next();
    EXPECT_EQ(m.fieldByName("DsCau").asString(), QStringLiteral("MOVIMENTO NON CODIFICATO!"));
    EXPECT_TRUE(m.fieldByName("DescrCausale").isNull());
    // Open and next each raise afterScroll once. The calculation may run more often than once per
    // move, hence the lower bound.
    EXPECT_EQ(moves, 2);
    EXPECT_GE(calcs, 2);
    // Calculated fields can be written only inside the calculation event.
    EXPECT_TRUE(errorOf([&] { m.fieldByName("DsCau").setAsString(QStringLiteral("x")); })
                    .contains(QStringLiteral("durante il calcolo")));

    Table c;
    // A calculated Float field with its own display format.
    c.addCalculatedField(QStringLiteral("SaldoColonna"), store::FieldKind::Float);
    c.setFieldDisplayFormat(QStringLiteral("SaldoColonna"), QStringLiteral("#,##0.00"));
    c.onCalcFields = [](store::DataSet &ds) {
        ds.fieldByName("SaldoColonna").setAsFloat(ds.fieldByName("ColonnaEntrata").asFloat()
                                                  - ds.fieldByName("ColonnaUscita").asFloat());
    };
    openTable(c, QStringLiteral("TbColonne"), QStringLiteral("Colonne.db"));
    // 100 in minus 30.5 out gives 69.5. It is shown with a comma for decimals and two decimals.
    EXPECT_DOUBLE_EQ(c.fieldByName("SaldoColonna").asFloat(), 69.5);
    EXPECT_EQ(c.fieldByName("SaldoColonna").displayText(), QStringLiteral("69,50"));
    // A stored amount shows two decimals too, without a format set on this table.
    EXPECT_EQ(c.fieldByName("ColonnaUscita").displayText(), QStringLiteral("30,50"));
}

// Amounts show as the agency writes them, in tables and in queries alike; the formats come
// from the agency through the session's hook, so without it the engine shows plain numbers.
TEST_P(Engine, AgencyDisplayFormatsReachTablesAndQueries)
{
    addRow(L, QStringLiteral("Finanziario.Db"),
           {{"Cassa", 1}, {"NumeroRegistrazione", 1}, {"DataRegistrazione", d15}, {"ContanteEuro", 1234.5},
            {"ContanteLire", 2390346.0}});
    // Reads the same values through a table and a query opened by one name. The lambda captures
    // nothing, which is why openTable is static.
    const auto shown = [](const QString &name) {
        Table t;
        openTable(t, name, QStringLiteral("Finanziario.Db"));
        store::Query q;
        q.setObjectName(name);
        q.setDatabaseName(L);
        q.setSql(QStringLiteral("select ContanteEuro, ContanteLire, ContanteEuro * 2 as Doppio from Finanziario"));
        q.open();
        return QStringList{t.fieldByName("ContanteEuro").displayText(), t.fieldByName("ContanteLire").displayText(),
                           q.fieldByName("ContanteEuro").displayText(), q.fieldByName("ContanteLire").displayText(),
                           q.fieldByName("Doppio").displayText()};
    };
    // With the agency formats, euro shows thousands separators and two decimals, and lire show no
    // decimals. The computed Doppio (1234.5 × 2) gets no agency format in either case.
    EXPECT_EQ(shown(QStringLiteral("TbFinanziario")),
              (QStringList{"1.234,50", "2.390.346", "1.234,50", "2.390.346", "2469"}));

    // Clearing the formats leaves plain numbers. The decimal separator is still a comma, as in
    // "1234,5".
    store::Session::instance().setDisplayFormats({});
    EXPECT_EQ(shown(QStringLiteral("TbFinanziario")), (QStringList{"1234,5", "2390346", "1234,5", "2390346", "2469"}));
}

TEST_P(Engine, MovesCountsAndTheEnds)
{
    Table m;
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    // An empty open table is at both ends at once. next() on it does nothing, and recNo reports 0.
    EXPECT_TRUE(m.eof());
    EXPECT_TRUE(m.bof());
    EXPECT_TRUE(m.isEmpty());
    m.next();
    EXPECT_EQ(m.recNo(), 0);
    m.close();

    // Rows added while the table is closed are read at the next open.
    for (int n = 1; n <= 5; ++n)
        reg(1, n, d15);
    m.open();
    EXPECT_EQ(m.recordCount(), 5);
    // Right after open the cursor is on the first row, so bof is true.
    EXPECT_TRUE(m.bof());
    EXPECT_FALSE(m.eof());
    int visited = 0;
    for (m.first(); !m.eof(); m.next())
        ++visited;
    EXPECT_EQ(visited, 5);
    // The loop stops with eof set while the last row is still the current one.
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 5);
    // prior from eof goes to the row before the last and clears eof.
    m.prior();
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 4);
    EXPECT_FALSE(m.eof());
    m.last();
    // last() sets eof as well as moving to the last row.
    EXPECT_TRUE(m.eof());
    // moveBy stops at the first row and returns how far it actually moved: -4 from row 5, not -10.
    EXPECT_EQ(m.moveBy(-10), -4);
    EXPECT_TRUE(m.bof());
    // Record numbers start at 1.
    m.setRecNo(3);
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 3);
}

TEST_P(Engine, RefreshKeepsThePositionWhereTheRowStillExists)
{
    for (int n = 1; n <= 4; ++n)
        reg(1, n * 10, d15);
    Table m;
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    // Rows 10, 20, 30, 40, so position 3 is 1/30.
    m.setRecNo(3); // 1/30
    store::Connection &c = store::Session::instance().connectionFor(L);
    // Changes made through the connection, behind the table's back, are seen only at refresh().
    c.execute(QStringLiteral("DELETE FROM Movimenti WHERE NumeroRegistrazione = 10"));
    reg(1, 5, d15);
    m.refresh();
    // 1/30 still exists, so refresh finds it again. In the new order 5, 20, 30, 40 it is still
    // third.
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 30);
    EXPECT_EQ(m.recNo(), 3); // 5, 20, 30, 40
    c.execute(QStringLiteral("DELETE FROM Movimenti WHERE NumeroRegistrazione = 30"));
    m.refresh();
    // 1/30 is gone, so the position number 3 is kept. In 5, 20, 40 that is 1/40.
    EXPECT_EQ(m.recNo(), 3);
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 40);
}

// --- changes ----------------------------------------------------------------------------

TEST_P(Engine, InsertEditPostCancelDelete)
{
    reg(1, 1, d15, {{"Agente", "0001"}});
    reg(1, 2, d15);
    reg(1, 3, d15);
    Table m;
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    // Writing a field outside edit or insert is refused.
    EXPECT_TRUE(errorOf([&] { m.fieldByName("Agente").setAsString(QStringLiteral("X")); })
                    .contains(QStringLiteral("non è in modifica")));

    m.edit();
    m.fieldByName("Agente").setAsString(QStringLiteral("0099"));
    // cancel() restores the old value, and nothing reaches the archive.
    m.cancel();
    EXPECT_EQ(m.fieldByName("Agente").asString(), QStringLiteral("0001"));
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Agente = '0099'")), 0);

    m.edit();
    m.fieldByName("Agente").setAsString(QStringLiteral("0099"));
    // A boolean survives the post and reads back true.
    m.fieldByName("Stornato").setAsBoolean(true);
    m.post();
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Agente = '0099'")), 1);
    EXPECT_TRUE(m.fieldByName("Stornato").asBoolean());

    m.insert();
    m.fieldByName("Cassa").setAsInteger(3);
    // Cancelling an insert adds no row and returns the cursor to 1/1, where it was.
    m.cancel();
    EXPECT_EQ(m.recordCount(), 3);
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 1);

    m.next();
    // After deleting 1/2, the following row, 1/3, becomes current.
    m.remove();
    EXPECT_EQ(m.recordCount(), 2);
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 3);
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti")), 2);

    // A move posts a pending change.
    m.first();
    m.edit();
    m.fieldByName("Zona").setAsString(QStringLiteral("12"));
    // The move itself posts the pending edit, with no post() call.
    m.next();
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Zona = '12'")), 1);

    // A key violation is the engine's error and leaves the row in insert mode.
    m.append();
    m.fieldByName("Cassa").setAsInteger(1);
    // 1/3 on d15 already exists, so this key is a duplicate.
    m.fieldByName("NumeroRegistrazione").setAsInteger(3);
    m.fieldByName("DataRegistrazione").setAsDate(d15);
    EXPECT_THROW(m.post(), DatabaseError);
    // After the failed post, the row keeps its values in Insert state, so it can be corrected or
    // cancelled.
    EXPECT_EQ(m.state(), store::DataSet::State::Insert);
    m.cancel();
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti")), 2);
}

TEST_P(Engine, DeletingEveryDetailRowFromTheFirst)
{
    reg(1, 1, d15);
    // Three Assegni rows of the same registration, differing only by amount.
    for (int i = 0; i < 3; ++i)
        addRow(L, QStringLiteral("Assegni.db"),
               {{"Cassa", 1}, {"NumeroRegistrazione", 1}, {"DataRegistrazione", d15}, {"ImportoEuro", 10.0 * i}});
    Table a;
    openTable(a, QStringLiteral("TbAssegni"), QStringLiteral("Assegni.db"));
    a.first();
    // Deleting from the front until empty. Each remove leaves a current row to delete next, and
    // the empty table ends at eof.
    while (!a.isEmpty())
        a.remove();
    EXPECT_EQ(countRows(L, QStringLiteral("Assegni")), 0);
    EXPECT_TRUE(a.eof());
}

// --- queries ----------------------------------------------------------------------------

TEST_P(Engine, AQueryReadOnceGivesTheSameRowsForwardOnly)
{
    for (int n = 1; n <= 7; ++n)
        reg(1 + n % 3, n, n % 2 ? d15 : d16, {{"TotaleOperazione", n * 10.5}, {"Agente", n == 4 ? QVariant() : QVariant("A")}});
    const QStringList text{QStringLiteral("Select Cassa, NumeroRegistrazione, DataRegistrazione, TotaleOperazione, Agente"),
                           QStringLiteral("from Movimenti where DataRegistrazione between :dal and :al"),
                           QStringLiteral("order by Cassa, NumeroRegistrazione")};
    // One text line per row: cassa/number, ISO date, total, agent, with "-" for a null agent.
    auto rows = [](store::Query &q) {
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1/%2 %3 %4 %5")
                       .arg(q.fieldByName("Cassa").asInteger())
                       .arg(q.fieldByName("NumeroRegistrazione").asInteger())
                       .arg(q.fieldByName("DataRegistrazione").asDateTime().date().toString(Qt::ISODate))
                       .arg(q.fieldByName("TotaleOperazione").asFloat())
                       .arg(q.fieldByName("Agente").isNull() ? QStringLiteral("-") : q.fieldByName("Agente").asString());
        return out;
    };
    // Builds and opens the same parameterized statement, either held or read once, for the given
    // date range.
    auto query = [&](bool forwardOnly, const QDate &dal, const QDate &al) {
        auto q = std::make_unique<store::Query>();
        q->setObjectName(QStringLiteral("QLettura"));
        q->setDatabaseName(L);
        q->setSql(text);
        q->setForwardOnly(forwardOnly);
        q->paramByName("dal").setAsDate(dal);
        q->paramByName("al").setAsDate(al);
        q->open();
        return q;
    };
    auto held = query(false, d15, d16);
    const QStringList expected = rows(*held);
    // The held query supplies the reference rows for the read-once one.
    ASSERT_EQ(expected.size(), 7);
    auto once = query(true, d15, d16);
    EXPECT_FALSE(once->isEmpty());
    // A read-once column keeps the field kind of its source.
    EXPECT_EQ(once->fieldByName("TotaleOperazione").kind(), store::FieldKind::Float);
    EXPECT_EQ(rows(*once), expected);
    EXPECT_TRUE(once->eof());
    // Checked after the walk has reached the end.
    EXPECT_EQ(once->recordCount(), 7);
    // Read again from the start: the same rows, as the archive held them when it opened;
    // a refresh reads the archive as it is now.
    reg(3, 99, d15);
    EXPECT_EQ(rows(*once), expected);
    once->refresh();
    EXPECT_EQ(rows(*once).size(), 8);

    // Writes on the same archive between two moves leave the walk whole.
    once->first();
    once->next();
    // Positional parameters bind in order: Agente becomes "Z" for every row numbered 1.
    store::Session::instance().connectionFor(L).execute(QStringLiteral("UPDATE Movimenti SET Agente = ? WHERE NumeroRegistrazione = ?"),
                                                      {QStringLiteral("Z"), 1});
    int rest = 0;
    for (; !once->eof(); once->next())
        ++rest;
    EXPECT_EQ(rest, 7); // the second of eight, and the six after it

    // Going back or jumping is refused by name; the cursor stays where it was.
    once->first();
    once->next();
    // Every move that goes back or jumps is refused with its own name in the message.
    for (const auto &[what, move] : std::vector<std::pair<const char *, std::function<void()>>>{
             {"last", [&] { once->last(); }},
             {"prior", [&] { once->prior(); }},
             {"setRecNo", [&] { once->setRecNo(5); }},
             {"locate", [&] { once->locate(QStringLiteral("Cassa"), {2}); }},
             {"lookup", [&] { once->lookupValue(QStringLiteral("Cassa"), {2}, QStringLiteral("Agente")); }}})
        EXPECT_EQ(errorOf(move), QStringLiteral("QLettura: la query si legge solo in avanti (%1 non è possibile)")
                                     .arg(QString::fromLatin1(what)));
    EXPECT_EQ(once->recNo(), 2);
    // The filter text is accepted, but switching filtering on is refused and filtering stays off.
    once->setFilter(QStringLiteral("Cassa ='2'"));
    EXPECT_EQ(errorOf([&] { once->setFiltered(true); }), QStringLiteral("QLettura: una query letta solo in avanti non si filtra"));
    EXPECT_FALSE(once->filtered());

    // An empty selection, and a computed column typed by its first value.
    auto none = query(true, QDate(2020, 1, 1), QDate(2020, 1, 2));
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(none->eof());
    EXPECT_EQ(none->recordCount(), 0);
    store::Query counts;
    counts.setDatabaseName(L);
    // count(*) has no declared type, so its kind comes from its first value. Cassa 1 holds n = 3
    // and 6, giving 2.
    counts.setSql(QStringLiteral("select Cassa, count(*) as Quante from Movimenti group by Cassa order by Cassa"));
    counts.setForwardOnly(true);
    counts.open();
    EXPECT_EQ(counts.fieldByName("Quante").kind(), store::FieldKind::Integer);
    EXPECT_EQ(counts.fieldByName("Quante").asInteger(), 2);
}

// A computed column is named as the statement writes it, whatever case the backend folds
// its name to, and only by a whole word of the text.
TEST_P(Engine, ComputedColumnsTakeTheirNameAsTheTextSpellsIt)
{
    // Each case is a statement and the field names it must give.
    const struct {
        const char *sql;
        QStringList names;
    } cases[] = {
        {"select count(*) as Quante from Movimenti", {"Quante"}},
        {"select 1 as TotQUANTE, 2 as Quante from Movimenti", {"TotQUANTE", "Quante"}},
        {"select 1 as Quante_Tutte, 2 as QUANTE from Movimenti", {"Quante_Tutte", "QUANTE"}},
        {"select Cassa as CASSA_1, Cassa from Movimenti", {"CASSA_1", "Cassa"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        store::Query q;
        q.setDatabaseName(L);
        q.setSql(QString::fromLatin1(c.sql));
        q.open();
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names << q.field(i).fieldName();
        EXPECT_EQ(names, c.names);
    }
}

// A query read once takes its values another way than a held one; both must give the
// same value of the same type, also for what an archive should not hold but may (a
// number in a text column, text in a number column, a date that is no date).
namespace {

// Rows of Coge written as the engine never writes them: every kind of field, blanks, and on
// SQLite what an archive should not hold but may (a number in a text column, text in a
// number column, a date that is no date, bytes).
void writeOddCogeRows(const Backend &backend)
{
    store::Connection &c = store::Session::instance().connectionFor(L);
    // Twelve positional parameters, bound in the order of the column list.
    const QString insert = QStringLiteral(
        "INSERT INTO Coge (Cassa, NumeroRegistrazione, DataRegistrazione, Riga, Conto, NumeroDocumento, DataDocumento, "
        "Anno, ImportoEntrata, ImportoUscita, Varie, Flag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Dates and a year written as ISO text, an accented document number, and a null Varie.
    c.execute(insert, {1, 10, QStringLiteral("2026-03-15"), 1, QStringLiteral("10100001"), QStringLiteral("DOC è"),
                       QStringLiteral("2026-03-14"), QStringLiteral("2026"), 12.5, 0.0, QVariant(), 0});
    // Nulls and an empty string in text and date columns, a large and a small amount, and a
    // fraction in Varie.
    c.execute(insert, {2, 11, QStringLiteral("2026-03-16"), 1, QVariant(), QString(), QVariant(), QVariant(),
                       -3.25, 1e9, 0.005, 0});
    // Only on SQLite, whose columns accept a value of any kind, is a third row written with kinds
    // that do not match their columns. Other backends keep two rows.
    if (QString::fromLatin1(backend.name) == u"SQLite")
        c.execute(insert, {QStringLiteral("3"), 12.0, QStringLiteral("2026-03-17"), QStringLiteral("x"), 1234, 1.5,
                           QStringLiteral("non è una data"), QByteArray::fromHex("3230003236"), QStringLiteral("7.5"), 3,
                           QStringLiteral("abc"), 2.5});
}

// Each value with its type, for a message.
std::string described(const QVariant &v)
{
    // Uses "null" when the variant has no type name.
    return std::string(v.typeName() ? v.typeName() : "null") + " " + v.toString().toStdString();
}

} // namespace

TEST_P(Engine, AQueryReadOnceReadsEveryStoredValueAsAHeldOne)
{
    // Writes the rows before either query opens, so both read the same data.
    writeOddCogeRows(GetParam());
    auto query = [&](bool forwardOnly) {
        auto q = std::make_unique<store::Query>();
        q->setDatabaseName(L);
        q->setSql(QStringLiteral("Select * from Coge order by NumeroRegistrazione"));
        q->setForwardOnly(forwardOnly);
        q->open();
        return q;
    };
    // Every column value of every row, in result order.
    auto rows = [](store::Query &q) {
        QList<QVariantList> out;
        for (q.first(); !q.eof(); q.next()) {
            QVariantList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.field(i).value();
            out << row;
        }
        return out;
    };
    auto held = query(false);
    const QList<QVariantList> expected = rows(*held);
    auto once = query(true);
    const QList<QVariantList> got = rows(*once);
    // The held query read every row in the archive: two, or three on SQLite.
    ASSERT_EQ(expected.size(), countRows(L, QStringLiteral("Coge")));
    ASSERT_GE(expected.size(), 2);
    ASSERT_EQ(got.size(), expected.size());
    for (int r = 0; r < expected.size(); ++r)
        for (int i = 0; i < expected[r].size(); ++i) {
            const QVariant &e = expected[r][i], &g = got[r][i];
            // QVariant equality can hold across different numeric types, so the stored type is
            // compared as well.
            EXPECT_TRUE(e.metaType() == g.metaType() && e == g)
                << "row " << r << " " << held->field(i).fieldName().toStdString() << ": held "
                << e.typeName() << " " << e.toString().toStdString() << ", read once " << g.typeName() << " "
                << g.toString().toStdString();
        }
    // A text column made only of digits still reads as text.
    EXPECT_EQ(got[0][held->fieldByName("Conto").index()], QVariant(QStringLiteral("10100001")));
}

// A table reads its rows one by one through the backend's own row reader, a query through
// the driver: the same stored values are the same field values, also the odd ones, and
// what does not fit its field reads blank rather than as another number.
TEST_P(Engine, ATableReadsEveryStoredValueAsAQueryDoes)
{
    writeOddCogeRows(GetParam());
    store::Query q;
    q.setDatabaseName(L);
    q.setSql(QStringLiteral("Select * from Coge order by NumeroRegistrazione"));
    q.open();
    Table t;
    openTable(t, QStringLiteral("TbCoge"), QStringLiteral("Coge.db"));
    int rows = 0;
    // Query and table advance together. The rows are numbered 10, 11, 12 with cassas 1, 2, 3, so
    // number order and primary order agree.
    for (q.first(), t.first(); !q.eof(); q.next(), t.next(), ++rows) {
        // The table must not run out of rows before the query does.
        ASSERT_FALSE(t.eof());
        EXPECT_EQ(t.fieldByName("NumeroRegistrazione").value(), q.fieldByName("NumeroRegistrazione").value());
        for (int i = 0; i < q.fieldCount(); ++i) {
            const QString name = q.field(i).fieldName();
            // Matched by name, not by position, so a difference in column order does not matter.
            const QVariant e = q.field(i).value(), g = t.fieldByName(name).value();
            EXPECT_TRUE(e.metaType() == g.metaType() && e == g)
                << "row " << rows << " " << name.toStdString() << ": query " << described(e) << ", table " << described(g);
        }
    }
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(rows, countRows(L, QStringLiteral("Coge")));
    // Only SQLite holds the third row.
    if (rows == 3) {
        // The odd row: numbers written as text and the other way round, bytes, no date, a
        // fraction in a whole number.
        t.last();
        // The text "3" reads as the integer 3, and the value 12.0 reads as the integer 12.
        EXPECT_EQ(t.fieldByName("Cassa").value(), QVariant(3));
        EXPECT_EQ(t.fieldByName("NumeroRegistrazione").value(), QVariant(12));
        // Numbers stored in text columns read as their text.
        EXPECT_EQ(t.fieldByName("Conto").value(), QVariant(QStringLiteral("1234")));
        EXPECT_EQ(t.fieldByName("NumeroDocumento").value(), QVariant(QStringLiteral("1.5")));
        // The stored bytes read as the string those same bytes make.
        EXPECT_EQ(t.fieldByName("Anno").value(), QVariant(QString::fromUtf8(QByteArray::fromHex("3230003236"))));
        // Text in an amount column reads as its number, and the integer 3 reads as 3.0.
        EXPECT_EQ(t.fieldByName("ImportoEntrata").value(), QVariant(7.5));
        EXPECT_EQ(t.fieldByName("ImportoUscita").value(), QVariant(3.0));
        // A date that is no date, text in a numeric column, and a fraction in a whole-number
        // column each read as blank.
        EXPECT_TRUE(t.fieldByName("DataDocumento").isNull());
        EXPECT_TRUE(t.fieldByName("Varie").isNull());
        EXPECT_TRUE(t.fieldByName("Flag").isNull());
    }
}

// The first query on a table in a process reads the table's layout from the catalogue;
// on a server that read must not cut short the rows the query is streaming.
TEST_P(Engine, AQueryReadsEveryRowWhenItsTablesAreNotYetKnown)
{
    // Four registrations with two columns each: 8 Colonne rows and 4 Movimenti rows.
    for (int n = 1; n <= 4; ++n) {
        reg(1, n, d15, {{"TotaleOperazione", n * 100.0}});
        col(1, n, d15, QStringLiteral("PREM"), n * 10.0, 0);
        col(1, n, d15, QStringLiteral("ACCE"), n * 1.0, 0);
    }
    // Each statement with the row count it must return for cassa 1.
    for (const auto &[sql, expected] : std::vector<std::pair<const char *, int>>{
             {"Select * from Colonne where Cassa = :cassa order by NumeroRegistrazione, Riga", 8},
             {"Select m.NumeroRegistrazione, c.ColonnaEntrata from Movimenti m join Colonne c on "
              "c.Cassa = m.Cassa and c.NumeroRegistrazione = m.NumeroRegistrazione and "
              "c.DataRegistrazione = m.DataRegistrazione where m.Cassa = :cassa order by c.Riga", 8},
             {"Select NumeroRegistrazione, TotaleOperazione from Movimenti where Cassa = :cassa", 4}}) {
        for (bool forwardOnly : {false, true}) {
            // Drops the stored layouts so that this query reads the catalogue again while it runs.
            store::Session::instance().connectionFor(L).forgetCatalogue();
            store::Query q;
            q.setDatabaseName(L);
            q.setSql(QString::fromLatin1(sql));
            q.setForwardOnly(forwardOnly);
            q.paramByName("cassa").setAsInteger(1);
            q.open();
            int rows = 0;
            for (q.first(); !q.eof(); q.next())
                ++rows;
            EXPECT_EQ(rows, expected) << sql << (forwardOnly ? " (forward only)" : "");
        }
    }

    // Fields are named as their tables declare them, and computed ones as the text writes
    // them, whatever case the backend gives the result's columns.
    for (bool forwardOnly : {false, true}) {
        store::Query q;
        q.setDatabaseName(L);
        // The names are spelled against their tables, and "order by 2" sorts on the second column.
        q.setSql(QStringLiteral("Select cassa, NUMEROREGISTRAZIONE, count(*) as Righe, max(ColonnaEntrata) as PiuAlta "
                                "from Colonne group by Cassa, NumeroRegistrazione order by 2"));
        q.setForwardOnly(forwardOnly);
        q.open();
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names << q.field(i).fieldName();
        // Plain columns take the table's declared spelling. Computed ones keep the statement's.
        EXPECT_EQ(names, (QStringList{"Cassa", "NumeroRegistrazione", "Righe", "PiuAlta"})) << forwardOnly;
        // Field lookup ignores case. Each registration has two columns.
        EXPECT_EQ(q.fieldByName("righe").asInteger(), 2);
    }
}

TEST_P(Engine, TheProgramsQueriesRunUnchanged)
{
    reg(1, 10, d15);
    col(1, 10, d15, QStringLiteral("AGEN"), 100.25, 0);
    col(1, 10, d15, QStringLiteral("CASS"), 0, 40);
    col(1, 10, d16, QStringLiteral("AGEN"), 1000, 0); // another registration
    addRow(L, QStringLiteral("Finanziario.Db"),
           {{"Cassa", 1}, {"NumeroRegistrazione", 10}, {"DataRegistrazione", d15}, {"ContanteLire", 19362.7},
            {"ContanteEuro", 5.0}, {"AssegnoLire", 0.0}, {"AssegnoEuro", 2.5}});
    addRow(L, QStringLiteral("Coge.DB"),
           {{"Cassa", 1}, {"NumeroRegistrazione", 10}, {"DataRegistrazione", d15}, {"Riga", 1}, {"Flag", 1},
            {"DaAvConto", "d"}, {"ImportoEntrata", 60.25}});
    addRow(L, QStringLiteral("Coge.DB"),
           {{"Cassa", 1}, {"NumeroRegistrazione", 11}, {"DataRegistrazione", d16}, {"Riga", 1}, {"Flag", 0}});
    addRow(L, QStringLiteral("Coge.DB"),
           {{"Cassa", 2}, {"NumeroRegistrazione", 1}, {"DataRegistrazione", QDate(2026, 3, 17)}, {"Riga", 1}, {"Flag", 0}});

    store::Query saldo;
    saldo.setObjectName(QStringLiteral("QSaldo"));
    saldo.setDatabaseName(L);
    // The lines are given as a list, and each parameter is bound by its name.
    saldo.setSql({QStringLiteral("Select Sum(ColonnaEntrata) as TotEntrate, Sum(ColonnaUscita) as TotUscite"),
                  QStringLiteral("from Colonne"),
                  QStringLiteral("where Cassa = :Cassa and NumeroRegistrazione = :Numero and DataRegistrazione = :Data")});
    saldo.paramByName("Cassa").setAsInteger(1);
    saldo.paramByName("Numero").setAsInteger(10);
    // A date parameter passed as midnight matches a stored date.
    saldo.paramByName("Data").setAsDateTime(QDateTime(d15, QTime(0, 0)));
    saldo.open();
    // The d16 row's 1000 is excluded because its date differs.
    EXPECT_DOUBLE_EQ(saldo.fieldByName("TotEntrate").asFloat(), 100.25);
    EXPECT_DOUBLE_EQ(saldo.fieldByName("TotUscite").asFloat(), 40.0);
    saldo.close();
    saldo.paramByName("Numero").setAsInteger(99);
    saldo.open();
    // With no matching rows, the sum still returns one row, and the null sum reads as 0.
    EXPECT_EQ(saldo.recordCount(), 1);
    EXPECT_DOUBLE_EQ(saldo.fieldByName("TotEntrate").asFloat(), 0.0); // empty sum
    saldo.close();
    // Opened again after many other texts, and after one the archive refuses: its own
    // values, its own rows.
    int righe = -1;
    // Twenty different texts, each offset by i, so each result must come from its own statement.
    // righe is taken from the first one.
    for (int i = 0; i < 20; ++i) {
        store::Query altra;
        altra.setDatabaseName(L);
        altra.setSql(QStringLiteral("select count(*) + %1 as N from Colonne where Cassa = :Cassa").arg(i));
        altra.paramByName("Cassa").setAsInteger(1);
        altra.open();
        if (i == 0)
            righe = altra.fieldByName("N").asInteger();
        EXPECT_EQ(altra.fieldByName("N").asInteger(), righe + i);
    }
    store::Query rifiutata;
    rifiutata.setDatabaseName(L);
    rifiutata.setSql(QStringLiteral("select Nessuna from Colonne where Cassa = :Cassa"));
    rifiutata.paramByName("Cassa").setAsInteger(1);
    // The unknown column is refused by the archive as a DatabaseError.
    EXPECT_THROW(rifiutata.open(), store::DatabaseError);
    saldo.paramByName("Numero").setAsInteger(10);
    // Opened again, saldo binds and returns its own values.
    saldo.open();
    EXPECT_DOUBLE_EQ(saldo.fieldByName("TotEntrate").asFloat(), 100.25);
    saldo.close();

    store::Query sq;
    sq.setObjectName(QStringLiteral("QSquadratura"));
    sq.setDatabaseName(L);
    sq.setSql({QStringLiteral("Select Sum(ContanteLire) as CL, Sum(ContanteEuro) as CE, Sum(AssegnoLire) as AL, Sum(AssegnoEuro) As AE"),
               QStringLiteral("From Finanziario"),
               QStringLiteral("where Cassa = :Cassa and NumeroRegistrazione = :Numero and DataRegistrazione = :Data")});
    sq.paramByName("Cassa").setAsInteger(1);
    sq.paramByName("Numero").setAsInteger(10);
    sq.paramByName("Data").setAsDateTime(QDateTime(d15, QTime(0, 0)));
    sq.open();
    EXPECT_DOUBLE_EQ(sq.fieldByName("CL").asFloat(), 19362.7);
    EXPECT_DOUBLE_EQ(sq.fieldByName("AE").asFloat(), 2.5);
    sq.close();

    store::Query qc;
    qc.setObjectName(QStringLiteral("QCoge"));
    qc.setDatabaseName(L);
    // The parameters appear in a different order than in saldo. Binding is by name.
    qc.setSql({QStringLiteral("Select * From Coge"),
               QStringLiteral("where Cassa = :Cassa and DataRegistrazione = :Data and NumeroRegistrazione = :Numero ")});
    qc.paramByName("Cassa").setAsInteger(1);
    qc.paramByName("Numero").setAsInteger(10);
    qc.paramByName("Data").setAsDateTime(QDateTime(d15, QTime(0, 0)));
    qc.open();
    ASSERT_EQ(qc.recordCount(), 1);
    EXPECT_EQ(qc.fieldByName("Flag").asInteger(), 1);
    EXPECT_EQ(qc.fieldByName("DaAvConto").asString(), QStringLiteral("d"));
    EXPECT_EQ(qc.fieldByName("DataRegistrazione").asDate(), d15);
    // The agency format applies to a query's stored column too.
    EXPECT_EQ(qc.fieldByName("ImportoEntrata").displayText(), QStringLiteral("60,25"));
    // The result exposes no RecId field.
    EXPECT_EQ(qc.findField(QStringLiteral("RecId")), nullptr);
    // A query's rows are read-only.
    EXPECT_TRUE(errorOf([&] { qc.edit(); }).contains(QStringLiteral("sola lettura")));
    qc.close();

    store::Query sel;
    sel.setObjectName(QStringLiteral("QCoge"));
    sel.setDatabaseName(L);
    sel.setSql({QStringLiteral("Select * from Coge "),
                QStringLiteral("where DataRegistrazione between :dal and :al and Flag = 0"),
                QStringLiteral("order by Cassa, DataRegistrazione, NumeroRegistrazione")});
    sel.paramByName("dal").setAsDateTime(QDateTime(d16, QTime(0, 0)));
    sel.paramByName("al").setAsDateTime(QDateTime(QDate(2026, 3, 17), QTime(0, 0)));
    sel.open();
    // The 1/11 row on d16 and the 2/1 row on the 17th both fall within the range.
    EXPECT_EQ(sel.recordCount(), 2); // both ends included
    sel.close();

    store::Query upd;
    upd.setObjectName(QStringLiteral("QAggiornaCoge"));
    upd.setDatabaseName(L);
    upd.setSql({QStringLiteral("Update Coge set flag = 1 "),
                QStringLiteral("where DataRegistrazione between :dal and :al and Flag = 0")});
    upd.paramByName("dal").setAsDateTime(QDateTime(d15, QTime(0, 0)));
    upd.paramByName("al").setAsDateTime(QDateTime(d16, QTime(0, 0)));
    // Only 1/11 falls in d15–d16 with Flag 0. The 2/1 row on the 17th keeps Flag 0.
    upd.execSql();
    EXPECT_EQ(upd.rowsAffected(), 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Coge"), QStringLiteral("Flag = 0")), 1);

    store::Query missing;
    missing.setObjectName(QStringLiteral("QSaldo"));
    missing.setDatabaseName(L);
    missing.setSql(QStringLiteral("select * from Colonne where Cassa = :Cassa"));
    EXPECT_EQ(errorOf([&] { missing.open(); }), QStringLiteral("QSaldo: il parametro 'Cassa' non ha un valore"));
    EXPECT_EQ(errorOf([&] { missing.paramByName(QStringLiteral("Data")); }),
              QStringLiteral("QSaldo: Parameter 'Data' not found"));
    missing.setSql(QStringLiteral("select * from Inesistente"));
    EXPECT_THROW(missing.open(), DatabaseError);
    EXPECT_FALSE(missing.active());
}

// --- transactions -----------------------------------------------------------------------

TEST_P(Engine, TransactionsAreAllOrNothing)
{
    store::Connection &c = store::Session::instance().connectionFor(L);
    {
        // The fixture's writes go through the same connection, so this guard covers them.
        store::Transaction tx(c);
        reg(1, 1, d15);
        reg(1, 2, d15);
        // no commit: the guard rolls back
    }
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti")), 0);
    {
        // A guard can also be opened by database name.
        store::Transaction tx(L);
        reg(1, 1, d15);
        // A second transaction on the same location throws while the first is open.
        EXPECT_THROW({ store::Transaction nested(L); }, DatabaseError); // one at a time
        tx.commit();
    }
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti")), 1);

    // A Database component named Rilevo on alias L. Its transaction covers writes made to L.
    store::Database db;
    db.setDatabaseName(QStringLiteral("Rilevo"));
    db.setAliasName(L);
    db.startTransaction();
    reg(1, 2, d15);
    EXPECT_TRUE(db.inTransaction());
    db.rollback();
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti")), 1);
}

// --- data sources, databases, aliases ---------------------------------------------------

TEST_P(Engine, TheDataSourceIsToldOfEveryChange)
{
    reg(1, 1, d15);
    reg(1, 2, d15);
    Table m;
    store::DataSource ds(&m);
    QSignalSpy active(&ds, &store::DataSource::activeChanged);
    QSignalSpy record(&ds, &store::DataSource::recordChanged);
    QSignalSpy content(&ds, &store::DataSource::dataSetChanged);
    QSignalSpy state(&ds, &store::DataSource::stateChanged);
    QSignalSpy field(&ds, &store::DataSource::fieldChanged);
    // Opening emits activeChanged once.
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"));
    EXPECT_EQ(active.count(), 1);
    m.next();
    EXPECT_EQ(record.count(), 1);
    m.edit();
    m.fieldByName("Zona").setAsString(QStringLiteral("3"));
    EXPECT_EQ(field.count(), 1);
    m.post();
    // Counted since the spies attached, across the edit and the post.
    EXPECT_EQ(state.count(), 2);
    EXPECT_GE(content.count(), 1);
    m.close();
    // Closing emits a second activeChanged, carrying false.
    EXPECT_EQ(active.count(), 2);
    EXPECT_FALSE(active.last().at(0).toBool());
}

TEST_P(Engine, ADatabaseComponentMovesItsDatasetsToAnotherArchive)
{
    // Creates the LombrivoStorico archive used below.
    createHistoricalArchive(GetParam());
    reg(1, 1, d15);
    addRow(QStringLiteral("LombrivoStorico"), QStringLiteral("Movimenti.db"),
           {{"Cassa", 4}, {"NumeroRegistrazione", 77}, {"DataRegistrazione", QDate(2019, 1, 2)}});
    store::Database db;
    db.setDatabaseName(QStringLiteral("Rilevo"));
    db.setAliasName(QStringLiteral("Lombrivo"));
    EXPECT_EQ(&store::Session::instance().connectionFor(QStringLiteral("Rilevo")),
              &store::Session::instance().connectionFor(L)); // one connection per location

    Table m;
    // The table is opened through the component's name, not the alias.
    openTable(m, QStringLiteral("TbMovimenti"), QStringLiteral("Movimenti.db"), QStringLiteral("Rilevo"));
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 1);
    // The alias cannot change while a dataset on the component is open. The old alias stays.
    EXPECT_THROW(db.setAliasName(QStringLiteral("LombrivoStorico")), DatabaseError);
    EXPECT_EQ(db.aliasName(), QStringLiteral("Lombrivo"));
    m.close();
    // After closing, the alias can change, and the reopened table reads the other archive's 4/77
    // row.
    db.setAliasName(QStringLiteral("LombrivoStorico"));
    m.open();
    EXPECT_EQ(m.fieldByName("NumeroRegistrazione").asInteger(), 77);
    // A table's database can change only while the table is closed.
    EXPECT_THROW(m.setDatabaseName(L), DatabaseError); // only while closed
}

TEST_P(Engine, AliasesByConfigurationMode)
{
    auto &s = store::Session::instance();
    // An alias that exists only for this session.
    s.addAlias(QStringLiteral("SoloSessione"), GetParam().freshUrl(QStringLiteral("sessione")));
    store::Database db;
    db.setDatabaseName(QStringLiteral("Rilevo"));

    s.setConfigMode(store::ConfigMode::Persistent);
    // The Persistent mode sees only stored aliases, and matches them without regard to case.
    EXPECT_TRUE(s.isAlias(QStringLiteral("lombrivo")));
    EXPECT_FALSE(s.isAlias(QStringLiteral("SoloSessione")));
    EXPECT_FALSE(s.isAlias(QStringLiteral("Rilevo")));
    s.setConfigMode(store::ConfigMode::Session);
    EXPECT_FALSE(s.isAlias(QStringLiteral("Lombrivo")));
    EXPECT_TRUE(s.isAlias(QStringLiteral("SoloSessione")));
    s.setConfigMode(store::ConfigMode::Virtual);
    // The Virtual mode sees the names of Database components.
    EXPECT_TRUE(s.isAlias(QStringLiteral("Rilevo")));
    s.setConfigMode(store::allConfigModes());
    EXPECT_TRUE(s.isAlias(QStringLiteral("SoloSessione")));
    // LombrivoStorico is not defined in this case, so it is unknown in every mode.
    EXPECT_FALSE(s.isAlias(QStringLiteral("LombrivoStorico")));
    EXPECT_EQ(errorOf([&] { s.aliasUrl(QStringLiteral("LombrivoStorico")); }),
              QStringLiteral("Alias 'LombrivoStorico' non definito"));

    // The stored configuration is a file any program of the suite reads.
    s.reset();
    EXPECT_TRUE(s.isAlias(QStringLiteral("Lombrivo")));
    EXPECT_FALSE(s.isAlias(QStringLiteral("SoloSessione")));
}

// One instance per backend, each named after the backend's name.
INSTANTIATE_TEST_SUITE_P(Backends, Engine, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });
