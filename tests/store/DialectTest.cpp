// What the backends declare and how every reader converts what they hold: one table of
// field kinds and one table of conversions, whichever backend and whichever reader (QtSql,
// SQLite's own statements, libpq's binary results).
#include "common/StoreFixture.h"

#include "store/Connection.h"
#include "store/FieldValues.h"
#include "store/Query.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/TableSql.h"
#include "store/postgres/PostgresDialect.h"
#include "store/sqlite/SqliteDialect.h"

using namespace testsupport;
using store::FieldKind;
using store::Table;

namespace {

const QString L = QStringLiteral("Lombrivo");

std::string shown(const QVariant &v)
{
    return (QString::fromLatin1(v.typeName() ? v.typeName() : "null") + u' ' + v.toString()).toStdString();
}

// Same type and same value: an int is not a long long, a date not a date-time.
::testing::AssertionResult sameValue(const QVariant &expected, const QVariant &got)
{
    if (expected.isNull() && got.isNull())
        return ::testing::AssertionSuccess();
    if (expected.metaType() == got.metaType() && expected == got)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << shown(expected) << ", got " << shown(got);
}

// --- the table of conversions ------------------------------------------------------------

TEST(FieldValues, EveryStoredClassReadsAsEachKindOrBlank)
{
    const QDate day(2026, 3, 15);
    const QTime hour(10, 20, 30);
    const QVariant blank;
    struct Case {
        QVariant stored;
        FieldKind kind;
        QVariant expected;
    };
    const Case cases[] = {
        // whole numbers
        {QVariant(qlonglong(7)), FieldKind::Integer, 7},
        {QVariant(qlonglong(7)), FieldKind::AutoInc, 7},
        {QVariant(qlonglong(7)), FieldKind::String, QStringLiteral("7")},
        {QVariant(qlonglong(7)), FieldKind::Float, 7.0},
        {QVariant(qlonglong(7)), FieldKind::Boolean, true},
        {QVariant(qlonglong(0)), FieldKind::Boolean, false},
        {QVariant(qlonglong(7)), FieldKind::Date, blank},
        {QVariant(qlonglong(3000000000LL)), FieldKind::Integer, blank},
        // numbers
        {12.0, FieldKind::Integer, 12},
        {2.5, FieldKind::Integer, blank},
        {2.5, FieldKind::Float, 2.5},
        {2.5, FieldKind::Boolean, true},
        {0.1, FieldKind::String, QStringLiteral("0.1")},
        // text
        {QStringLiteral(" 42 "), FieldKind::Integer, 42},
        {QStringLiteral("x"), FieldKind::Integer, blank},
        {QStringLiteral("7.5"), FieldKind::Float, 7.5},
        {QStringLiteral("abc"), FieldKind::Float, blank},
        {QStringLiteral("1"), FieldKind::Boolean, true},
        {QStringLiteral("0"), FieldKind::Boolean, false},
        {QStringLiteral("abc"), FieldKind::Boolean, blank},
        {QStringLiteral("2026-03-15"), FieldKind::Date, day},
        {QStringLiteral("2026-03-15 10:20:30"), FieldKind::Date, day},
        {QStringLiteral("non è una data"), FieldKind::Date, blank},
        {QStringLiteral("2026-02-30"), FieldKind::Date, blank},
        {QStringLiteral("10:20:30"), FieldKind::Time, hour},
        {QStringLiteral("2026-03-15 10:20:30"), FieldKind::Time, hour},
        {QStringLiteral("2026-03-15 10:20:30"), FieldKind::DateTime, QDateTime(day, hour)},
        {QStringLiteral("2026-03-15"), FieldKind::DateTime, QDateTime(day, QTime(0, 0))},
        {QStringLiteral("10:20"), FieldKind::Time, blank},
        // the server's own types
        {true, FieldKind::Boolean, true},
        {true, FieldKind::Integer, 1},
        {false, FieldKind::Float, 0.0},
        {true, FieldKind::String, QStringLiteral("True")},
        {day, FieldKind::Date, day},
        {day, FieldKind::DateTime, QDateTime(day, QTime(0, 0))},
        {day, FieldKind::Time, blank},
        {hour, FieldKind::Time, hour},
        {QDateTime(day, hour, Qt::UTC), FieldKind::DateTime, QDateTime(day, hour)},
        {QDateTime(day, hour), FieldKind::Date, day},
        {QDateTime(day, hour), FieldKind::Time, hour},
        // bytes of no type of ours
        {QByteArray("ab"), FieldKind::String, QStringLiteral("ab")},
        {QByteArray("12"), FieldKind::Integer, blank},
        // blank
        {QVariant(QMetaType::fromType<int>()), FieldKind::Integer, blank},
        {QVariant(QMetaType::fromType<QString>()), FieldKind::String, blank},
    };
    for (const Case &c : cases) {
        const QVariant got = store::Dialect::fromDb(c.kind, c.stored);
        EXPECT_TRUE(sameValue(c.expected, got)) << shown(c.stored) << " as " << store::fieldKindName(c.kind).toStdString();
        if (c.expected.isNull())
            EXPECT_TRUE(got.isNull()) << shown(c.stored) << " as " << store::fieldKindName(c.kind).toStdString();
    }
}

// --- what the backends declare ----------------------------------------------------------

const QList<store::FieldDef> kEveryKind{
    {QStringLiteral("Riga"), FieldKind::AutoInc, 0, {}, {}},
    {QStringLiteral("Nome"), FieldKind::String, 12, {}, {}},
    {QStringLiteral("Numero"), FieldKind::Integer, 0, {}, {}},
    {QStringLiteral("Importo"), FieldKind::Float, 0, {}, {}},
    {QStringLiteral("Giorno"), FieldKind::Date, 0, {}, {}},
    {QStringLiteral("Ora"), FieldKind::Time, 0, {}, {}},
    {QStringLiteral("Momento"), FieldKind::DateTime, 0, {}, {}},
    {QStringLiteral("Vero"), FieldKind::Boolean, 0, {}, {}},
};
const QList<store::IndexDef> kIndexes{
    {QString(), {QStringLiteral("Numero")}, store::IndexOption::Primary | store::IndexOption::Unique},
    {QStringLiteral("IdxNome"), {QStringLiteral("Nome"), QStringLiteral("Giorno")}, store::IndexOption::CaseInsensitive},
};

// The statements that create a table, as the archives already created hold them: a
// change here is a change of every archive's layout.
TEST(Dialects, DeclareTablesAsTheArchivesHoldThem)
{
    EXPECT_EQ(store::TableSql::create(store::SqliteDialect(), QStringLiteral("Tipi"), kEveryKind, kIndexes),
              (QStringList{
                  QStringLiteral("CREATE TABLE Tipi (Riga INTEGER PRIMARY KEY AUTOINCREMENT, Nome VARCHAR(12), "
                                 "Numero INTEGER, Importo DOUBLE, Giorno DATE, Ora TIME, Momento TIMESTAMP, Vero BOOLEAN)"),
                  QStringLiteral("CREATE UNIQUE INDEX Tipi_pk ON Tipi (Numero)"),
                  QStringLiteral("CREATE INDEX IdxNome ON Tipi (Nome COLLATE NOCASE, Giorno)"),
              }));
    EXPECT_EQ(store::TableSql::create(store::PostgresDialect(), QStringLiteral("Tipi"), kEveryKind.mid(1), kIndexes),
              (QStringList{
                  QStringLiteral("CREATE TABLE Tipi (RecId BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                 "Nome VARCHAR(12) COLLATE \"C\", Numero INTEGER, Importo DOUBLE PRECISION, Giorno DATE, "
                                 "Ora TIME, Momento TIMESTAMP, Vero BOOLEAN)"),
                  QStringLiteral("COMMENT ON TABLE Tipi IS 'Tipi'"),
                  QStringLiteral("COMMENT ON COLUMN Tipi.Nome IS 'Nome'"),
                  QStringLiteral("COMMENT ON COLUMN Tipi.Numero IS 'Numero'"),
                  QStringLiteral("COMMENT ON COLUMN Tipi.Importo IS 'Importo'"),
                  QStringLiteral("COMMENT ON COLUMN Tipi.Giorno IS 'Giorno'"),
                  QStringLiteral("COMMENT ON COLUMN Tipi.Ora IS 'Ora'"),
                  QStringLiteral("COMMENT ON COLUMN Tipi.Momento IS 'Momento'"),
                  QStringLiteral("COMMENT ON COLUMN Tipi.Vero IS 'Vero'"),
                  QStringLiteral("CREATE UNIQUE INDEX Tipi_pk ON Tipi (Numero NULLS FIRST) INCLUDE (RecId)"),
                  QStringLiteral("COMMENT ON INDEX Tipi_pk IS 'Tipi_pk'"),
                  QStringLiteral("CREATE INDEX IdxNome ON Tipi (lower(Nome) NULLS FIRST, Giorno NULLS FIRST, RecId)"),
                  QStringLiteral("COMMENT ON INDEX IdxNome IS 'IdxNome'"),
              }));
}

TEST(Dialects, CatalogueTypesOfEitherBackendReadAsTheirKind)
{
    struct Case {
        const char *type;
        int size;
        FieldKind kind;
        int expectedSize;
    };
    const Case cases[] = {
        {"VARCHAR(30)", 0, FieldKind::String, 30},  {"CHAR (5)", 0, FieldKind::String, 5},
        {"varchar", 12, FieldKind::String, 12},     {"bpchar", 0, FieldKind::String, 255},
        {"TEXT", 0, FieldKind::String, 255},        {"interval", 0, FieldKind::String, 255},
        {"INTEGER", 0, FieldKind::Integer, 0},      {"int8", 0, FieldKind::Integer, 0},
        {"SMALLINT", 0, FieldKind::Integer, 0},     {"DOUBLE", 0, FieldKind::Float, 0},
        {"DOUBLE PRECISION", 0, FieldKind::Float, 0}, {"float8", 0, FieldKind::Float, 0},
        {"NUMERIC(10,2)", 0, FieldKind::Float, 0},  {"DATE", 0, FieldKind::Date, 0},
        {"time", 0, FieldKind::Time, 0},            {"TIMESTAMP", 0, FieldKind::DateTime, 0},
        {"DATETIME", 0, FieldKind::DateTime, 0},    {"bool", 0, FieldKind::Boolean, 0},
        {"BOOLEAN", 0, FieldKind::Boolean, 0},
    };
    for (const Case &c : cases) {
        store::TableInfo info;
        store::Dialect::addCatalogueColumn(info, QStringLiteral("Campo"), QString::fromLatin1(c.type), c.size, false);
        ASSERT_EQ(info.fields.size(), 1) << c.type;
        EXPECT_EQ(info.fields[0].kind, c.kind) << c.type;
        EXPECT_EQ(info.fields[0].size, c.expectedSize) << c.type;
    }
    // The identity: a field of its own, or the hidden one, which is no field.
    store::TableInfo info;
    store::Dialect::addCatalogueColumn(info, QStringLiteral("recid"), QStringLiteral("int8"), 0, true);
    store::Dialect::addCatalogueColumn(info, QStringLiteral("Riga"), QStringLiteral("INTEGER"), 0, false);
    EXPECT_EQ(info.identity, QStringLiteral("recid"));
    EXPECT_TRUE(info.identityHidden);
    ASSERT_EQ(info.fields.size(), 1);
    EXPECT_EQ(info.fields[0].kind, FieldKind::Integer);
}

// --- every reader on every backend ---------------------------------------------------------

class EveryReader : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        createLiveArchive(GetParam());
        tipi.setObjectName(QStringLiteral("TbTipi"));
        tipi.setDatabaseName(L);
        tipi.setTableName(QStringLiteral("Tipi.db"));
        tipi.createTable(kEveryKind, kIndexes);
    }

    Table tipi;
};

// Written through the dataset (the backend's own storage of each kind), read back by the
// cursor, by a query held in memory, by a query read once and by a lookup: the same
// values of the same types, blanks included.
TEST_P(EveryReader, ReadsEveryKindAlike)
{
    const QDate day(2026, 3, 15);
    const QList<QVariantList> rows{
        {QStringLiteral("Primo è"), 1, 12.5, day, QTime(10, 20, 30), QDateTime(day, QTime(23, 59, 58)), true},
        {QStringLiteral("secondo"), -2147483647, -0.005, QDate(1999, 12, 31), QTime(0, 0), QDateTime(QDate(2000, 2, 29), QTime(0, 0)), false},
        {QVariant(), 3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    tipi.open();
    for (const QVariantList &r : rows) {
        tipi.append();
        for (int i = 0; i < r.size(); ++i)
            if (!r[i].isNull())
                tipi.fieldByName(kEveryKind[i + 1].name).setValue(r[i]);
        tipi.post();
    }

    // The catalogue gives back the layout as declared.
    store::Connection &c = store::Session::instance().connectionFor(L);
    c.forgetCatalogue();
    const store::TableInfo &info = c.tableInfo(*c.findTable(QStringLiteral("Tipi")));
    ASSERT_EQ(info.fields.size(), kEveryKind.size());
    for (int i = 0; i < kEveryKind.size(); ++i) {
        EXPECT_EQ(info.fields[i].name, kEveryKind[i].name);
        EXPECT_EQ(info.fields[i].kind, kEveryKind[i].kind) << kEveryKind[i].name.toStdString();
        EXPECT_EQ(info.fields[i].size, kEveryKind[i].size) << kEveryKind[i].name.toStdString();
    }

    // The expected values, as the fields hold them (AutoInc counted from 1).
    QList<QVariantList> expected;
    for (int r = 0; r < rows.size(); ++r)
        expected << (QVariantList{r + 1} + rows[r]);

    const auto check = [&](store::DataSet &ds, const char *reader) {
        int r = 0;
        for (ds.first(); !ds.eof(); ds.next(), ++r) {
            ASSERT_LT(r, expected.size()) << reader;
            for (int i = 0; i < kEveryKind.size(); ++i)
                EXPECT_TRUE(sameValue(expected[r][i], ds.fieldByName(kEveryKind[i].name).value()))
                    << reader << " row " << r << " " << kEveryKind[i].name.toStdString();
        }
        EXPECT_EQ(r, expected.size()) << reader;
    };
    tipi.setIndexFieldNames(QStringLiteral("Riga"));
    tipi.close();
    tipi.open();
    check(tipi, "cursor");
    for (bool once : {false, true}) {
        store::Query q;
        q.setObjectName(QStringLiteral("QTipi"));
        q.setDatabaseName(L);
        q.setSql(QStringLiteral("select * from Tipi order by Riga"));
        q.setForwardOnly(once);
        q.open();
        check(q, once ? "query read once" : "query held");
    }
    EXPECT_TRUE(sameValue(QTime(10, 20, 30), tipi.lookupValue(QStringLiteral("Numero"), {1}, QStringLiteral("Ora"))));
    EXPECT_TRUE(sameValue(QDateTime(QDate(2000, 2, 29), QTime(0, 0)),
                          tipi.lookupValue(QStringLiteral("Nome"), {QStringLiteral("secondo")}, QStringLiteral("Momento"))));
}

INSTANTIATE_TEST_SUITE_P(Backends, EveryReader, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
