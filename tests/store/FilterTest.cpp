// The filter language on its own: what parses, what is refused and with which words.
#include "store/Error.h"
#include "store/Filter.h"

#include "platform/Regional.h"

#include <gtest/gtest.h>

using store::FilterExpression;

// Two conditions joined by a lowercase "and". The quoted literals keep their leading zeros as
// text, and `<>` sets notEqual on the condition.
TEST(FilterParse, ComparisonsJoinedByAnd)
{
    const auto e = FilterExpression::parse(
        QStringLiteral("ABICAB <> '000000001' and NumeroCC <> '00000000000000000000'"));
    ASSERT_EQ(e.conditions().size(), 2);
    EXPECT_EQ(e.conditions()[0].field, QStringLiteral("ABICAB"));
    EXPECT_TRUE(e.conditions()[0].notEqual);
    EXPECT_EQ(e.conditions()[0].literal, QStringLiteral("000000001"));
    EXPECT_EQ(e.conditions()[1].literal, QStringLiteral("00000000000000000000"));
}

TEST(FilterParse, QuotesBlanksAndCase)
{
    // Blanks around the text and around `=`, an uppercase AND, a doubled apostrophe, an empty pair
    // of quotes and an unquoted number all parse here.
    const auto e = FilterExpression::parse(
        QStringLiteral("  Polizza ='O''BRIEN' AND Quietanza='' and Cassa = 1 "));
    ASSERT_EQ(e.conditions().size(), 3);
    EXPECT_EQ(e.conditions()[0].literal, QStringLiteral("O'BRIEN"));
    // An empty pair of quotes reads back as an empty literal, equal to a default QString.
    EXPECT_EQ(e.conditions()[1].literal, QString());
    EXPECT_EQ(e.conditions()[2].literal, QStringLiteral("1"));
    // A filter made only of blanks gives an empty expression, not an error.
    EXPECT_TRUE(FilterExpression::parse(QStringLiteral("   ")).isEmpty());
}

// One refused filter. `words` must appear somewhere in the message after the common "Filtro non
// valido" opening.
struct BadFilter {
    const char *text;
    const char *words; // part of the message the user reads
};

class FilterRefused : public ::testing::TestWithParam<BadFilter> {};

TEST_P(FilterRefused, WithAClearMessage)
{
    try {
        FilterExpression::parse(QString::fromUtf8(GetParam().text));
        FAIL() << "accepted: " << GetParam().text;
    } catch (const store::DatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Filtro non valido"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().words))) << e.message().toStdString();
    }
}

// In the first case the lone apostrophe closes the literal after O, so BRIEN is met where "and" is
// due. In the last case, text after a semicolon is refused in the same way.
INSTANTIATE_TEST_SUITE_P(Cases, FilterRefused, ::testing::Values(
    BadFilter{"Polizza ='O'BRIEN' and Quietanza ='1'", "atteso «and»"},
    BadFilter{"Polizza ='ABC", "apice non chiuso"},
    BadFilter{"Cassa '1'", "atteso «=» o «<>»"},
    BadFilter{"Cassa = ", "manca il valore"},
    BadFilter{"Cassa = '1' and", "manca una condizione"},
    BadFilter{"Cassa = '1' or Cassa = '2'", "atteso «and»"},
    BadFilter{"= '1'", "atteso il nome di un campo"},
    BadFilter{"Zona = abc", "tra apici"},
    BadFilter{"Cassa = '1'; DROP TABLE Movimenti", "atteso «and»"}));

// A literal quoted by quoteFilterLiteral parses back to exactly the original string, including
// single and doubled apostrophes.
TEST(FilterQuote, ReadsBackExactly)
{
    const QString nasty = QStringLiteral("A'B''C");
    const auto e = FilterExpression::parse(QStringLiteral("Polizza =") + store::quoteFilterLiteral(nasty));
    ASSERT_EQ(e.conditions().size(), 1);
    EXPECT_EQ(e.conditions()[0].literal, nasty);
}

// Number literals: digits with one decimal separator at most (the regional comma or the
// point) and a sign; nothing else reads as a number.
TEST(FilterNumbers, OnlyWellFormedNumbers)
{
    const store::FieldDef amount{QStringLiteral("TotaleOperazione"), store::FieldKind::Float, 0, {}, {}};
    // The literal goes through the filter parser, then filterValue converts the one condition for
    // the Float field under the current regional settings. A refused value surfaces as a
    // DatabaseError.
    const auto value = [&](const char *literal) {
        const auto e = FilterExpression::parse(QStringLiteral("TotaleOperazione =") + store::quoteFilterLiteral(QString::fromLatin1(literal)));
        return store::filterValue(e.text(), amount, e.conditions().first(), platform::Regional::current());
    };
    const struct {
        const char *literal;
        double value;
    } read[] = {{"12", 12.0}, {"-12,5", -12.5}, {"+0.25", 0.25}, {"1.234", 1.234}, {" 7 ", 7.0}};
    for (const auto &c : read)
        EXPECT_DOUBLE_EQ(value(c.literal).toDouble(), c.value) << c.literal;
    // Two separators, mixed separators, non-finite words, an exponent, a separator with no digit
    // on one side, trailing text and a doubled sign are all refused.
    for (const char *bad : {"1.2.3", "1,2,3", "1.234,5", "nan", "inf", "-inf", "1e3", ",5", "5,", "12 euro", "--1"}) {
        SCOPED_TRACE(bad);
        try {
            value(bad);
            ADD_FAILURE() << "read as a number";
        } catch (const store::DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("non è un numero per il campo TotaleOperazione"))) << e.message().toStdString();
        }
    }
}
