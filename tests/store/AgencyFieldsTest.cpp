// The constants of the agency's names against the layout the schema builds with them.

#include "store/agency/Fields.h"
#include "store/agency/Schema.h"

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
    static_assert(kCassa == Name(u"Cassa") && !(kCassa == kCausale));
}
