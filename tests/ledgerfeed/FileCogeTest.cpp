// The forms of the transfer file's fields and its code page.
#include "ledgerfeed/FileCoge.h"

#include "common/TestSupport.h"
#include "platform/Regional.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct AmountCase {
    QVariant value;
    const char *text;
};

void PrintTo(const AmountCase &c, std::ostream *os) { *os << c.value.toString().toStdString(); }

class ImportoCogeForms : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ImportoCogeForms, SignAndElevenCharacters)
{
    EXPECT_EQ(ImportoCoge(GetParam().value), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Amounts, ImportoCogeForms, ::testing::Values(
    AmountCase{0.0, "+00000000,00"},
    AmountCase{QVariant(), "+00000000,00"},          // no value counts as zero
    AmountCase{1234.5, "+00001234,50"},
    AmountCase{-12.3, "-00000012,30"},
    AmountCase{0.004, "+00000000,00"},               // rounds to zero, keeps its sign
    AmountCase{-0.004, "-00000000,00"},
    AmountCase{0.005, "+00000000,01"},               // half away from zero
    AmountCase{-2.675, "-00000002,67"},              // 2.67499999... in binary
    AmountCase{99999999.99, "+99999999,99"},         // the largest that fits
    AmountCase{100000000.0, "+100000000,00"}));      // does not fit: the writer refuses it

// The amounts are written without the regional picture's texts; what they write must stay
// what the picture "0.00" gives, rounding and separator included.
TEST(ImportoCogeRegional, SameAsTheRegionalPictureWithEitherSeparator)
{
    const double amounts[] = {0.015, -0.015, 1.005, 0.125, 2.675, 1234.565, 0.0049999999999999, 1e-12, -1e-3,
                              0.3 + 0.6, 12345678.994999, 99999999.994, 99999999.995, -99999999.995, 1e300, 123456.7,
                              5e-324, 4503599627370497.0};
    for (const char *separator : {",", "."}) {
        platform::Settings::setValue(QStringLiteral("Regional/DecimalSeparator"), QString::fromLatin1(separator));
        platform::Settings::setValue(QStringLiteral("Regional/ThousandSeparator"),
                                     QString::fromLatin1(*separator == ',' ? "." : ","));
        platform::Regional::reload();
        for (double v : amounts) {
            const QString picture = platform::Regional::current().formatFloat(QStringLiteral("0.00"), std::fabs(v));
            const QString expected = QString(v > 0 ? u'+' : u'-') + RiempiZeri(11, picture);
            EXPECT_EQ(ImportoCoge(v), expected) << v << " separator " << separator;
        }
    }
    EXPECT_EQ(ImportoCoge(0.125), QStringLiteral("+00000000.13"));
    EXPECT_EQ(ImportoCoge(99999999.995), QStringLiteral("+100000000.00")); // too long: refused by the writer
}

TEST(CogeDates, HyphenatedDayFirstAndCompactYearFirst)
{
    EXPECT_EQ(DataConTrattini(QDate(2026, 3, 5)), QStringLiteral("05-03-2026"));
    EXPECT_EQ(DataCompatta(QDate(2026, 3, 5)), QStringLiteral("20260305"));
    // An empty date is the zero date of the date arithmetic.
    for (const QDate &empty : {QDate(), QDate(1899, 12, 30)}) {
        EXPECT_EQ(DataConTrattini(empty), QStringLiteral("30-12-1899"));
        EXPECT_EQ(DataCompatta(empty), QStringLiteral("18991230"));
    }
}

TEST(CogeFill, BlanksBehindZerosInFrontLongerStaysWhole)
{
    EXPECT_EQ(RiempiSpazi(8, QString()), QStringLiteral("        "));
    EXPECT_EQ(RiempiSpazi(8, QStringLiteral("1010")), QStringLiteral("1010    "));
    EXPECT_EQ(RiempiSpazi(8, QStringLiteral("10100001")), QStringLiteral("10100001"));
    EXPECT_EQ(RiempiSpazi(3, QStringLiteral("ABCDE")), QStringLiteral("ABCDE"));
    EXPECT_EQ(RiempiZeri(5, QStringLiteral("7")), QStringLiteral("00007"));
    EXPECT_EQ(RiempiZeri(5, QStringLiteral("99999")), QStringLiteral("99999"));
    EXPECT_EQ(RiempiZeri(5, QStringLiteral("123456")), QStringLiteral("123456"));
}

TEST(CogeCodePage, OneByteForEachCharacter)
{
    using ledgerfeed::Windows1252;
    EXPECT_EQ(Windows1252(QStringLiteral("CAFÈ è à")), QByteArray("CAF\xC8 \xE8 \xE0"));
    // The characters the code page keeps in 0x80-0x9F.
    EXPECT_EQ(Windows1252(QStringLiteral("€ “x” – Š")), QByteArray("\x80 \x93x\x94 \x96 \x8A"));
    // What the code page lacks becomes one "?", also a character outside the first plane.
    EXPECT_EQ(Windows1252(QStringLiteral("a中b")), QByteArray("a?b"));
    EXPECT_EQ(Windows1252(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));
}

} // namespace
