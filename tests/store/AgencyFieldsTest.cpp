// The constants of the agency's names against the layout the schema builds with them.

#include "store/agency/Fields.h"
#include "store/agency/Schema.h"
#include "store/agency/Sql.h"

#include <gtest/gtest.h>

#include <QSet>

#include <span>

using namespace store::agency;

namespace {

// SchemaInfo is made beside the agency's tables, with its own two fields.
const QStringList kInfoFields{QStringLiteral("Chiave"), QStringLiteral("Valore")};

} // namespace

// A constant that no table, field or index of the layout carries is a stale name: code
// using it would compile and fail on the archive.
TEST(AgencyFields, EveryConstantNamesAPartOfTheLayout)
{
    QSet<QString> tables{store::schemaInfoTable()}, fields(kInfoFields.cbegin(), kInfoFields.cend()), indexes;
    for (const store::TableSchema &t : store::agencySchema()) {
        tables << t.name;
        for (const store::FieldDef &f : t.fields)
            fields << f.name;
        for (const store::IndexDef &i : t.indexes)
            if (!i.isPrimary())
                indexes << i.name;
    }
    const struct {
        const char *what;
        std::span<const Name> names;
        const QSet<QString> &layout;
    } groups[] = {
        {"table", kTableNames, tables},
        {"field", kFieldNames, fields},
        {"index", kIndexNames, indexes},
    };
    for (const auto &g : groups) {
        QSet<QString> constants;
        for (Name n : g.names) {
            EXPECT_TRUE(g.layout.contains(n)) << g.what << " " << n.toString().toStdString();
            EXPECT_FALSE(constants.contains(n)) << g.what << " twice: " << n.toString().toStdString();
            constants << n;
        }
        // And the other way round: the layout names nothing without a constant.
        for (const QString &name : g.layout)
            EXPECT_TRUE(constants.contains(name)) << g.what << " without a constant: " << name.toStdString();
    }
}

// A name becomes a QString over the literal itself, equal to the text it spells.
TEST(AgencyFields, NamesAreTheirTextWithoutACopy)
{
    const QString numero = kNumeroRegistrazione;
    EXPECT_EQ(numero, QStringLiteral("NumeroRegistrazione"));
    EXPECT_EQ(static_cast<const void *>(numero.constData()), static_cast<const void *>(kNumeroRegistrazione.data()));
    EXPECT_EQ(QStringLiteral("SELECT ") + kCassa + QStringLiteral(" FROM ") + kMovimenti,
              QStringLiteral("SELECT Cassa FROM Movimenti"));
    EXPECT_EQ(QStringLiteral("%1.%2").arg(kMovimenti, kDataRegistrazione), QStringLiteral("Movimenti.DataRegistrazione"));
    EXPECT_EQ(nameList({kCassa, kRiga}), (QStringList{QStringLiteral("Cassa"), QStringLiteral("Riga")}));
    EXPECT_TRUE(QStringLiteral("Coge") == kCoge);
    EXPECT_TRUE(QStringLiteral("Cogee") != kCoge);
    EXPECT_FALSE(QString() == kCoge);
    static_assert(kCassa == Name(u"Cassa") && !(kCassa == kCausale));
}

// The check of the SQL texts: what it takes for a name of the schema and what it lets by.
TEST(AgencyFields, SqlTextsNameOnlyTheSchema)
{
    const struct {
        std::string_view sql;
        std::string_view unknown; // the first name the check refuses, empty when none
    } cases[] = {
        {"SELECT Cassa, NumeroRegistrazione FROM %1 WHERE Cassa = ? ORDER BY DataRegistrazione", ""},
        {"SELECT Cassa, NumeroRegistrazion FROM %1", "NumeroRegistrazion"},
        {"SELECT Cassa FROM Movimento", "Movimento"},
        {"UPDATE %1 SET Flagg = 1 WHERE DataRegistrazione BETWEEN ? AND ?", "Flagg"},
        // Keywords in any case, parameters, strings, numbers and placeholders.
        {"Select Max(NumeroRegistrazione) as Ultimo From Movimenti where Cassa = :Qualunque", ""},
        {"SELECT Cassa FROM %1 WHERE Descrizione = 'Nome Qualunque' AND Cassa NOT IN (1, 2, 9)", ""},
        // The text's own aliases: lower-case ones, and names it gives after AS, a table or ')'.
        {"SELECT m.Cassa, c.E FROM %1 m LEFT JOIN (SELECT SUM(ColonnaEntrata) AS E FROM %2) c ON c.Cassa = m.Cassa", ""},
        {"SELECT r.Cassa FROM r JOIN o ON o.NumeroRegistrazione = r.MovimentoStornato", ""},
        {"SELECT Totale FROM Movimenti Totale", ""},
        {"SELECT c.E FROM %1 c", "E"},
        {"SELECT r.Casa FROM r", "Casa"},
        // A field is no table: what follows it is a name to check.
        {"SELECT Cassa Sbagliato FROM %1", "Sbagliato"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sqlcheck::unknownSqlName(c.sql), c.unknown) << c.sql;
    static_assert(sqlcheck::unknownSqlName("SELECT Premio FROM Titoli").empty());
    static_assert(sqlcheck::unknownSqlName("SELECT Premi FROM Titoli") == "Premi");
    EXPECT_EQ(AGENCY_SQL("SELECT Valore FROM %1 WHERE Chiave = ?"), QStringLiteral("SELECT Valore FROM %1 WHERE Chiave = ?"));
}
