// The filter language on its own: what parses, what is refused and with which words.
#include "store/Error.h"
#include "store/Filter.h"

#include <gtest/gtest.h>

using store::FilterExpression;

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
    const auto e = FilterExpression::parse(
        QStringLiteral("  Polizza ='O''BRIEN' AND Quietanza='' and Cassa = 1 "));
    ASSERT_EQ(e.conditions().size(), 3);
    EXPECT_EQ(e.conditions()[0].literal, QStringLiteral("O'BRIEN"));
    EXPECT_EQ(e.conditions()[1].literal, QString());
    EXPECT_EQ(e.conditions()[2].literal, QStringLiteral("1"));
    EXPECT_TRUE(FilterExpression::parse(QStringLiteral("   ")).isEmpty());
}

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

TEST(FilterQuote, ReadsBackExactly)
{
    const QString nasty = QStringLiteral("A'B''C");
    const auto e = FilterExpression::parse(QStringLiteral("Polizza =") + store::quoteFilterLiteral(nasty));
    ASSERT_EQ(e.conditions().size(), 1);
    EXPECT_EQ(e.conditions()[0].literal, nasty);
}
