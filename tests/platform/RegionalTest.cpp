/*
 * Checks how Regional::current() formats and parses numbers and dates: by default with comma
 * decimals, dot thousands and day/month/year dates, and after Regional::reload() with the values
 * found in Settings. Regional::current() is shared, so each reload changes what every later call
 * sees. A short-date format that cannot be parsed back makes reload throw, and the formats already
 * in force stay.
 */
#include "platform/Regional.h"
#include "platform/Error.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

using platform::Regional;

struct PictureCase {
    const char *pattern;
    double value;
    const char *expected;
};

// Lets googletest name a failing case by its pattern and value instead of dumping the struct's
// bytes.
void PrintTo(const PictureCase &c, std::ostream *os)
{
    *os << '"' << c.pattern << "\" " << c.value;
}

class RegionalPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(RegionalPicture, FormatsLikeTheDesktop)
{
    const auto &c = GetParam();
    EXPECT_EQ(Regional::current().formatFloat(QString::fromUtf8(c.pattern), c.value),
              QString::fromUtf8(c.expected))
        << c.pattern << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionalPicture, ::testing::Values(
    PictureCase{"#,##0.00", 0.0, "0,00"},
    PictureCase{"#,##0.00", 1234567.891, "1.234.567,89"},
    PictureCase{"#,##0.00", -1234.5, "-1.234,50"},
    PictureCase{"#,##0.00", 0.125, "0,13"},
    PictureCase{"#,##0.00", -0.125, "-0,13"},
    PictureCase{"#,##0.00", 2.675, "2,67"},
    PictureCase{"#,##0.00", -0.001, "0,00"},
    PictureCase{"#,##0.00", 999.995, "1.000,00"},
    PictureCase{"#,###", 0.0, ""},
    PictureCase{"#,###", 1936270.0, "1.936.270"},
    PictureCase{"#,###", -2500.4, "-2.500"},
    PictureCase{"##0.00", 1234567.5, "1234567,50"},
    PictureCase{"0.###", 1.5, "1,5"},
    PictureCase{"0.00;(0.00);zero", -3.0, "(3,00)"},
    PictureCase{"0.00;(0.00);zero", 0.0, "zero"}));

TEST(Regional, RoundDecimalMatchesThePictures)
{
    // The 0.125 and -0.125 ties are exact in binary, so they show rounding away from zero.
    EXPECT_DOUBLE_EQ(platform::roundDecimal(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(platform::roundDecimal(-0.125, 2), -0.13);
    EXPECT_DOUBLE_EQ(platform::roundDecimal(2.675, 2), 2.67);
    EXPECT_DOUBLE_EQ(platform::roundDecimal(1.005, 2), 1.0); // 1.00499999999999989...
    EXPECT_DOUBLE_EQ(platform::roundDecimal(0.0, 2), 0.0);
}

TEST(Regional, ItalianDatesWhateverTheSystemLocale)
{
    const Regional &r = Regional::current();
    const QDate d(2026, 12, 14);
    EXPECT_EQ(r.shortDate(d), QStringLiteral("14/12/2026"));
    EXPECT_EQ(r.longDate(d), QStringLiteral("lunedì 14 dicembre 2026"));
    EXPECT_EQ(r.decimalSeparator(), QChar(u','));
    EXPECT_EQ(r.thousandSeparator(), QChar(u'.'));
}

TEST(Regional, ParsesShortDates)
{
    const Regional &r = Regional::current();
    EXPECT_EQ(r.parseShortDate(QStringLiteral("15/03/2001")), QDate(2001, 3, 15));
    EXPECT_EQ(r.parseShortDate(QStringLiteral("5/3/2001")), QDate(2001, 3, 5));
    // A two-digit year lands in the current century: run in 2026, the century is 2000 and "26"
    // gives 2026. A date that does not exist, another layout, empty text and non-digits give no
    // value.
    const int century = QDate::currentDate().year() / 100 * 100;
    EXPECT_EQ(r.parseShortDate(QStringLiteral("15/03/26")), QDate(century + 26, 3, 15));
    EXPECT_FALSE(r.parseShortDate(QStringLiteral("31/02/2026")).has_value());
    EXPECT_FALSE(r.parseShortDate(QStringLiteral("2026-03-15")).has_value());
    EXPECT_FALSE(r.parseShortDate(QStringLiteral("")).has_value());
    EXPECT_FALSE(r.parseShortDate(QStringLiteral("aa/bb/cccc")).has_value());
}

TEST(Regional, SettingsOverrideTheDefaults)
{
    // After reload these three values replace the defaults, and the ISO short format must work for
    // both writing and parsing.
    platform::Settings::setValue(QStringLiteral("Regional/ShortDate"), QStringLiteral("yyyy-MM-dd"));
    platform::Settings::setValue(QStringLiteral("Regional/DecimalSeparator"), QStringLiteral("."));
    platform::Settings::setValue(QStringLiteral("Regional/ThousandSeparator"), QStringLiteral(","));
    Regional::reload();
    const Regional &r = Regional::current();
    EXPECT_EQ(r.shortDate(QDate(2026, 3, 15)), QStringLiteral("2026-03-15"));
    EXPECT_EQ(r.parseShortDate(QStringLiteral("2026-03-15")), QDate(2026, 3, 15));
    EXPECT_EQ(r.formatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1,234.50"));
}

TEST(Regional, ParsesNumbers)
{
    const Regional &r = Regional::current();
    // A lone dot is read as the decimal point, as in "12.5", while in "1.234,5" it groups
    // thousands. floatToText writes no grouping and no zero decimals.
    EXPECT_EQ(r.parseFloat(QStringLiteral("1.234,5")), 1234.5);
    EXPECT_EQ(r.parseFloat(QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(r.parseFloat(QStringLiteral("12.5")), 12.5);
    EXPECT_FALSE(r.parseFloat(QStringLiteral("abc")).has_value());
    EXPECT_EQ(r.floatToText(1936.27), QStringLiteral("1936,27"));
    EXPECT_EQ(r.floatToText(-3.0), QStringLiteral("-3"));
}

// Dates are written in the short format and read back (filters, the reversal's search):
// a format that cannot give them back is refused when it is read, and the formats in
// force stay.
TEST(Regional, AShortDateFormatTheEngineCannotReadBackIsRefused)
{
    // A usable format gives an empty problem text.
    for (const char *usable : {"dd/MM/yyyy", "d.M.yy", "yyyy-MM-dd", "MM/dd/yyyy"})
        EXPECT_EQ(Regional::shortDateFormatProblem(QString::fromLatin1(usable)), QString()) << usable;
    // Each why is only a fragment of the problem text and is matched with contains.
    const struct {
        const char *format;
        const char *why;
    } refused[] = {
        {"", "vuoto"},
        {"yyyy", "servono giorno, mese e anno"},
        {"d MMMM yyyy", "'MMMM' non è"},
        {"dd/MM/yyyy/dd", "servono giorno, mese e anno"},
        {"dd/MM-yyyy", "uno stesso segno"},
        {"dd/dd/yyyy", "una volta ciascuno"},
        {"ddd dd/MM", "uno stesso segno"},
    };
    for (const auto &c : refused)
        EXPECT_TRUE(Regional::shortDateFormatProblem(QString::fromUtf8(c.format)).contains(QString::fromUtf8(c.why)))
            << c.format << ": " << Regional::shortDateFormatProblem(QString::fromUtf8(c.format)).toStdString();

    // Each refused format makes reload throw a platform::Error that names the setting and quotes
    // the format. The short date then still comes out as 15/03/2026.
    for (const char *format : {"yyyy", "d MMMM yyyy", ""}) {
        SCOPED_TRACE(format);
        platform::Settings::setValue(QStringLiteral("Regional/ShortDate"), QString::fromLatin1(format));
        try {
            Regional::reload();
            ADD_FAILURE() << "accepted";
        } catch (const platform::Error &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Impostazione Regional/ShortDate non utilizzabile ('%1')")
                                                   .arg(QString::fromLatin1(format))))
                << e.message().toStdString();
        }
        EXPECT_EQ(Regional::current().shortDate(QDate(2026, 3, 15)), QStringLiteral("15/03/2026"));
    }
}
