// What the grids need of a dataset: reading a row other than the current one for painting,
// the controls' values handed in before a post or a move, and where a new row belongs.
#include "common/StoreFixture.h"

#include "store/DataSource.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QSignalSpy>

using namespace testsupport;
using store::DataSet;
using store::Table;

namespace {

const QDate d15(2026, 3, 15);
const QString L = QStringLiteral("Lombrivo");

// For every backend, four Colonne rows C1 to C4 are written with ColonnaEntrata 10·i and
// ColonnaUscita 1. SaldoColonna is therefore 10·i−1: 9, 19, 29 and 39.
class RecordRead : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the base fixture skips an unavailable backend, the archive is never created.
        if (IsSkipped())
            return;
        createLiveArchive(GetParam());
        for (int i = 1; i <= 4; ++i)
            addRow(L, QStringLiteral("Colonne.db"),
                   {{"Cassa", 1}, {"NumeroRegistrazione", 7}, {"DataRegistrazione", d15},
                    {"Colonna", QStringLiteral("C%1").arg(i)}, {"ColonnaEntrata", 10.0 * i}, {"ColonnaUscita", 1.0}});
        colonne.setObjectName(QStringLiteral("TbColonne"));
        colonne.setDatabaseName(L);
        colonne.setTableName(QStringLiteral("Colonne.db"));
        // The index on Colonna orders the rows C1 to C4, so recNo 1 to 4 map to them in that
        // order.
        colonne.setIndexFieldNames(QStringLiteral("Colonna"));
        colonne.addCalculatedField(QStringLiteral("SaldoColonna"), store::FieldKind::Float);
        colonne.onCalcFields = [](DataSet &ds) {
            ds.fieldByName("SaldoColonna").setAsFloat(ds.fieldByName("ColonnaEntrata").asFloat()
                                                      - ds.fieldByName("ColonnaUscita").asFloat());
        };
        colonne.afterScroll = [this](DataSet &) { ++moves; };
        colonne.open();
        // The counter is reset after open, so any scroll made while opening is not counted.
        moves = 0;
    }

    // Colonna and SaldoColonna of the row at recNo, read without moving.
    QString rowText(int recNo)
    {
        // "-" is kept when readRecord never calls the reader, that is, for a recNo outside 1 to
        // the row count.
        QString out = QStringLiteral("-");
        colonne.readRecord(recNo, [&] {
            out = colonne.fieldByName("Colonna").asString() + u'='
                + colonne.fieldByName("SaldoColonna").displayText();
        });
        return out;
    }

    Table colonne;
    int moves = 0;
};

} // namespace

// After next the current row is recNo 2 (C2, 19). Reading rows 1 and 4, and trying rows 0 and 5,
// must not move the cursor, fire afterScroll or emit recordChanged.
TEST_P(RecordRead, OtherRowsAreReadWithTheirCalculatedFieldsWithoutMoving)
{
    store::DataSource ds(&colonne);
    QSignalSpy record(&ds, &store::DataSource::recordChanged);
    colonne.next();
    record.clear();
    moves = 0;

    EXPECT_EQ(rowText(1), QStringLiteral("C1=9"));
    EXPECT_EQ(rowText(4), QStringLiteral("C4=39"));
    EXPECT_EQ(rowText(5), QStringLiteral("-"));
    EXPECT_EQ(rowText(0), QStringLiteral("-"));

    EXPECT_EQ(colonne.recNo(), 2);
    EXPECT_EQ(colonne.fieldByName("Colonna").asString(), QStringLiteral("C2"));
    EXPECT_DOUBLE_EQ(colonne.fieldByName("SaldoColonna").asFloat(), 19.0);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(record.count(), 0);
}

// A reader that shows no calculated field reads the row without them.
TEST_P(RecordRead, ARowCanBeReadWithoutItsCalculatedFields)
{
    int calculated = 0;
    const auto calc = colonne.onCalcFields;
    // The wrapper counts the calls while still running the original calculation.
    colonne.onCalcFields = [&](DataSet &ds) {
        ++calculated;
        calc(ds);
    };
    QString colonna;
    bool blank = false;
    EXPECT_TRUE(colonne.readRecord(3, [&] {
        colonna = colonne.fieldByName("Colonna").asString();
        blank = colonne.fieldByName("SaldoColonna").isNull();
    }, false));
    EXPECT_EQ(colonna, QStringLiteral("C3"));
    EXPECT_TRUE(blank);
    EXPECT_EQ(calculated, 0);
    // The current row keeps its own.
    EXPECT_DOUBLE_EQ(colonne.fieldByName("SaldoColonna").asFloat(), 9.0);
    EXPECT_EQ(rowText(3), QStringLiteral("C3=29"));
    // A default read runs the calculation exactly once, for the row being read.
    EXPECT_EQ(calculated, 1);
}

// A pending XX in edit must survive reading another row, and a set on the read row must throw
// instead of writing.
TEST_P(RecordRead, APendingChangeSurvivesAndTheReadRowCannotBeSet)
{
    colonne.edit();
    colonne.fieldByName("Colonna").setAsString(QStringLiteral("XX"));
    QString error;
    colonne.readRecord(3, [&] {
        try {
            colonne.fieldByName("Colonna").setAsString(QStringLiteral("YY"));
        } catch (const store::DatabaseError &e) {
            error = e.message();
        }
    });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(colonne.state(), DataSet::State::Edit);
    EXPECT_TRUE(colonne.modified());
    EXPECT_EQ(colonne.fieldByName("Colonna").asString(), QStringLiteral("XX"));
    colonne.post();
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("Colonna = 'YY'")), 0);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("Colonna = 'XX'")), 1);

    // The buffer comes back also when the reader throws.
    colonne.first();
    // After the post, XX sorts after C4, so first() lands on C2. The exception reaches the caller,
    // and the current buffer is put back anyway.
    EXPECT_THROW(colonne.readRecord(2, [] { throw store::DatabaseError(QStringLiteral("x")); }), store::DatabaseError);
    EXPECT_EQ(colonne.fieldByName("Colonna").asString(), QStringLiteral("C2"));
}

TEST_P(RecordRead, ControlsHandInTheirValuesBeforeAPostAndBeforeAMoveOutOfAnEdit)
{
    store::DataSource ds(&colonne);
    // A control holding a typed value writes it when asked.
    QString typed;
    int asked = 0;
    // The handler stands in for a control: each updateData is counted, and a non-empty typed value
    // is written into Colonna.
    QObject::connect(&ds, &store::DataSource::updateData, [&] {
        ++asked;
        if (!typed.isEmpty())
            colonne.fieldByName("Colonna").setAsString(typed);
    });
    colonne.next(); // browsing asks nothing
    EXPECT_EQ(asked, 0);

    colonne.edit();
    typed = QStringLiteral("ZZ"); // the dataset itself is not yet modified
    // Leaving an edit asks the controls for their values first. The move then posts ZZ even though
    // the dataset had no change of its own.
    colonne.next();                // ...but the move posts what the control held
    EXPECT_GE(asked, 1);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("Colonna = 'ZZ'")), 1);

    // A plain post asks the controls too, even when none holds a value.
    typed.clear();
    asked = 0;
    colonne.edit();
    colonne.post();
    EXPECT_GE(asked, 1);
}

TEST_P(RecordRead, AppendingTellsWhereTheNewRowBelongs)
{
    EXPECT_FALSE(colonne.appending());
    colonne.append();
    EXPECT_TRUE(colonne.appending());
    colonne.cancel();
    EXPECT_FALSE(colonne.appending());
    // Only append counts as appending. Insert also enters the Insert state but reports false.
    colonne.insert();
    EXPECT_FALSE(colonne.appending());
    EXPECT_EQ(colonne.state(), DataSet::State::Insert);
    colonne.cancel();
}

TEST_P(RecordRead, AQueryReadsItsRowsToo)
{
    store::Query q;
    q.setObjectName(QStringLiteral("Q"));
    q.setDatabaseName(L);
    // Descending order gives C4, C3, C2, C1, so record 3 is C2 while the current row stays C4.
    // Record 9 is beyond the four rows and returns false.
    q.setSql(QStringLiteral("select Colonna, ColonnaEntrata from Colonne order by Colonna desc"));
    q.open();
    QString third;
    EXPECT_TRUE(q.readRecord(3, [&] { third = q.fieldByName("Colonna").asString(); }));
    EXPECT_EQ(third, QStringLiteral("C2"));
    EXPECT_EQ(q.fieldByName("Colonna").asString(), QStringLiteral("C4"));
    EXPECT_FALSE(q.readRecord(9, [] {}));
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordRead, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });
