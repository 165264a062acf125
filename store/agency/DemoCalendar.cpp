// The demo agency's calendar (working days, Italian holidays closed) and its desks: how
// many registrations of which kinds each desk makes a day, for which producers, and the
// registrations the layout fixes.
#include "store/agency/DemoData.h"

namespace store::demo {

namespace {

// Gregorian Easter by integer arithmetic in which every division truncates; month and day come
// from one quotient and remainder by 31 of h + l - 7m + 114. For 2026: a=12, b=20, h=12, l=2, m=0,
// so 128 gives month 4 and day 5, Easter on 5 April.
QDate easterSunday(int y)
{
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(y, month, day);
}

// Closed on Saturday and Sunday (dayOfWeek 6 and 7), on the ten fixed holidays listed as {month,
// day}, and on the Monday after easterSunday of the same year, which for 2026 is 6 April. The
// static table is built once and shared by every call.
bool agencyClosed(const QDate &d)
{
    if (d.dayOfWeek() >= 6)
        return true;
    static const int fixed[][2] = {{1, 1}, {1, 6}, {4, 25}, {5, 1}, {6, 2}, {8, 15},
                                   {11, 1}, {12, 8}, {12, 25}, {12, 26}};
    for (const auto &f : fixed)
        if (d.month() == f[0] && d.day() == f[1])
            return true;
    return d == easterSunday(d.year()).addDays(1);
}

// The live year spans 120 working days and each historical year 245. The desk plans below end
// their spans at these counts minus one, or minus four and six for desks 4 and 9 of the live year.
constexpr int kLiveDays = 120;
constexpr int kHistoricalDays = 245;

// One plan for each of desks 1, 2, 3, 4 and 9. The closing values of desks 4 and 9 sit three and
// five below those of desks 1 to 3, so those two desks stop earlier.
std::vector<DeskPlan> livePlans()
{
    using K = Kind;
    const std::vector<std::pair<int, int>> sede = {{1, 10}, {12, 30}, {15, 30}, {33, 15}, {40, 15}};
    return {
        {1, {10, 35, 40, 15},
         {{K::Premi, 40}, {K::PremiBanca, 6}, {K::Versamento, 10}, {K::Prelievo, 3}, {K::Sinistri, 6},
          {K::Spese, 12}, {K::Giroconto, 2}, {K::Anticipi, 10}, {K::Provvigioni, 4}, {K::Diversi, 4},
          {K::Rimessa, 3}},
         sede, kLiveDays - 1},
        {2, {45, 45, 10},
         {{K::Premi, 55}, {K::Versamento, 15}, {K::Spese, 15}, {K::Anticipi, 10}, {K::Diversi, 5}},
         {{1, 15}, {12, 25}, {15, 25}, {27, 15}, {33, 20}}, kLiveDays - 1},
        {3, {60, 35, 5},
         {{K::Premi, 50}, {K::PremiBanca, 15}, {K::Sinistri, 20}, {K::Spese, 10}, {K::Diversi, 5}},
         {{40, 50}, {27, 25}, {1, 25}}, kLiveDays - 1},
        {4, {60, 35, 5},
         {{K::Premi, 55}, {K::Versamento, 20}, {K::Spese, 15}, {K::Anticipi, 10}},
         {{21, 80}, {1, 20}}, kLiveDays - 4},
        {9, {78, 22},
         {{K::Rimessa, 25}, {K::Giroconto, 20}, {K::Provvigioni, 20}, {K::Prelievo, 15}, {K::Sinistri, 20}},
         {{12, 1}, {15, 1}, {21, 1}, {27, 1}, {33, 1}, {40, 1}}, kLiveDays - 6},
    };
}

} // namespace

// Walks forward from 2 January one day at a time, keeping each day agencyClosed does not reject,
// until `count` days are collected. A count of zero or less returns an empty list, and a count
// above the year's open days runs on into the following year.
QList<QDate> workingDays(int year, int count)
{
    QList<QDate> out;
    for (QDate d(year, 1, 2); out.size() < count; d = d.addDays(1))
        if (!agencyClosed(d))
            out << d;
    return out;
}

// Keeps the year and month and takes the month's length as the day, so 14/02/2024 gives
// 29/02/2024.
QDate endOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

Period livePeriod(int year)
{
    Period p;
    p.year = year;
    p.days = kLiveDays;
    p.seed = 0x4C6F6D627269766Full; // fixed: the numbering is the same every year
    p.desks = livePlans();
    p.specials = {
        {1, 2, Kind::PremiLire},
        {1, 9, Kind::PremiLire},
        {2, 12, Kind::PremiLire},
        {1, 30, Kind::Premi, Twist::CashShort},
        {1, 45, Kind::NonCodificato},
        {9, 57, Kind::Giroconto, Twist::SplitTransfer},
        {2, 64, Kind::Spese, Twist::PaidLess},
        {3, 80, Kind::Premi, Twist::NoFinancial},
    };
    p.pairs = {
        {4, 15, 25, Kind::Versamento},
        {1, 24, 26, Kind::Premi},
        {2, 50, 51, Kind::Premi},
        {1, 70, 72, Kind::Anticipi},
        {1, 98, 106, Kind::Spese},
        {3, 100, 112, Kind::Sinistri},
        {9, 108, 110, Kind::Rimessa},
    };
    return p;
}

Period historicalPeriod(int year, int slot)
{
    using K = Kind;
    Period p;
    p.year = year;
    p.days = kHistoricalDays;
    // Adding the slot puts the two historical years on different sequences, while each stays fixed
    // across runs; fillDemo passes slot 2 for year - 2 and slot 1 for year - 1.
    p.seed = 0x53746F7269636F00ull + std::uint64_t(slot);
    const std::vector<std::pair<int, int>> sede = {{1, 10}, {12, 30}, {15, 30}, {33, 15}, {40, 15}};
    // Unlike the live plans, every historical desk, 4 and 9 included, ends at kHistoricalDays - 1.
    p.desks = {
        {1, {65, 33, 2},
         {{K::Premi, 45}, {K::PremiBanca, 5}, {K::Versamento, 12}, {K::Sinistri, 6}, {K::Spese, 12},
          {K::Anticipi, 10}, {K::Provvigioni, 4}, {K::Diversi, 3}, {K::Rimessa, 3}},
         sede, kHistoricalDays - 1},
        {2, {85, 15}, {{K::Premi, 60}, {K::Versamento, 15}, {K::Spese, 15}, {K::Anticipi, 10}},
         {{1, 15}, {12, 25}, {15, 25}, {27, 15}, {33, 20}}, kHistoricalDays - 1},
        {3, {92, 8}, {{K::Premi, 55}, {K::PremiBanca, 15}, {K::Sinistri, 20}, {K::Spese, 10}},
         {{40, 50}, {27, 25}, {1, 25}}, kHistoricalDays - 1},
        {4, {90, 10}, {{K::Premi, 60}, {K::Versamento, 25}, {K::Spese, 15}}, {{21, 80}, {1, 20}},
         kHistoricalDays - 1},
        {9, {94, 6}, {{K::Rimessa, 35}, {K::Giroconto, 25}, {K::Provvigioni, 20}, {K::Prelievo, 20}},
         {{12, 1}, {15, 1}, {21, 1}, {27, 1}, {33, 1}, {40, 1}}, kHistoricalDays - 1},
    };
    p.specials = {
        {1, 3, Kind::PremiLire},
        {1, 20, Kind::PremiLire},
        {1, 200, Kind::Premi, Twist::CashShort},
    };
    p.pairs = {
        {1, 40, 41, Kind::Premi},
        {2, 150, 152, Kind::Spese},
    };
    return p;
}

} // namespace store::demo
