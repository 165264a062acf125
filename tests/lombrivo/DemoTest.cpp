// The demo archive, read back: what the programs, screenshots and other tests rely on
// (see the description at the top of store/agency/Demo.cpp).
#include "common/StoreFixture.h"

#include "store/Connection.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/agency/Demo.h"
#include "store/agency/Schema.h"

#include "platform/Regional.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <map>

using namespace testsupport;

namespace {

const QString L = QStringLiteral("Lombrivo");
const QString S = QStringLiteral("LombrivoStorico");
// The demo's desks in ascending order. One test compares this list with the sorted desk keys of a
// std::map, so the order matters.
const QList<int> kDesks = {1, 2, 3, 4, 9};

// A registration by desk and number ("1/43"); in the historical archive the year too.
QString key(int cassa, int numero, int year = 0)
{
    // A year of 0 means no year. For example, key(1, 43) is "1/43" and key(1, 43, 2025) is
    // "2025:1/43".
    return year ? QStringLiteral("%1:%2/%3").arg(year).arg(cassa).arg(numero)
                : QStringLiteral("%1/%2").arg(cassa).arg(numero);
}

QSet<QString> keySet(const QStringList &keys)
{
    // Gives order-free comparisons: duplicates and ordering drop out of the expected and actual
    // lists.
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// Short field readers. A missing field gives the QVariant default: 0, 0.0, an empty string, an
// invalid date or false.
int i(const QVariantMap &row, const char *f) { return row.value(QString::fromLatin1(f)).toInt(); }
double d(const QVariantMap &row, const char *f) { return row.value(QString::fromLatin1(f)).toDouble(); }
QString s(const QVariantMap &row, const char *f) { return row.value(QString::fromLatin1(f)).toString(); }
QDate date(const QVariantMap &row, const char *f) { return row.value(QString::fromLatin1(f)).toDate(); }
bool b(const QVariantMap &row, const char *f) { return row.value(QString::fromLatin1(f)).toBool(); }

QString rowKey(const QVariantMap &r, bool withYear = false)
{
    // The year comes from DataRegistrazione. The historical archive needs it because the same desk
    // and number recur in each of its years.
    return key(i(r, "Cassa"), i(r, "NumeroRegistrazione"), withYear ? date(r, "DataRegistrazione").year() : 0);
}

// The condition on a registration's key in a detail table, bound with `keyOf`.
const QString kWhereKey = QStringLiteral(" where Cassa = ? and NumeroRegistrazione = ? and DataRegistrazione = ?");

QVariantList keyOf(const QVariantMap &reg)
{
    return {i(reg, "Cassa"), i(reg, "NumeroRegistrazione"), date(reg, "DataRegistrazione")};
}

struct Pair {
    // The year and desk of a reversed pair, then the reversed registration's number and the
    // reversal's number.
    int year, cassa, reversed, reversal;
};

// The reversed pairs of a set of registrations, checked to point at each other: every
// reversed registration has its reversal on the same desk in the same year, and back.
QList<Pair> crossLinkedPairs(const QList<QVariantMap> &regs)
{
    // Keyed with the year, so the two years of the historical archive stay apart. Should a key
    // repeat, the last row wins.
    std::map<QString, QVariantMap> byKey;
    for (const QVariantMap &r : regs)
        byKey[rowKey(r, true)] = r;
    QList<Pair> pairs;
    int reversals = 0;
    for (const QVariantMap &r : regs) {
        const int year = date(r, "DataRegistrazione").year();
        if (b(r, "Storno")) {
            ++reversals;
            // A reversal must not itself be reversed; the check below also rules out the opposite
            // case.
            EXPECT_FALSE(b(r, "Stornato")) << rowKey(r, true).toStdString();
        }
        if (!b(r, "Stornato"))
            continue;
        EXPECT_FALSE(b(r, "Storno")) << rowKey(r, true).toStdString();
        // The reversal is looked up on the same desk and in the year of the reversed row, so a
        // reversal in another year counts as missing.
        const auto other = byKey.find(key(i(r, "Cassa"), i(r, "MovimentoCheStorna"), year));
        if (other == byKey.end()) {
            ADD_FAILURE() << rowKey(r, true).toStdString() << " names a reversal that does not exist";
            continue;
        }
        EXPECT_TRUE(b(other->second, "Storno"));
        EXPECT_EQ(i(other->second, "MovimentoStornato"), i(r, "NumeroRegistrazione"));
        pairs << Pair{year, i(r, "Cassa"), i(r, "NumeroRegistrazione"), i(other->second, "NumeroRegistrazione")};
    }
    // Every reversal met in the scan counts once. Equal counts tie the number of reversals to the
    // number of pairs found from the reversed side.
    EXPECT_EQ(reversals, pairs.size()) << "every reversal belongs to exactly one reversed registration";
    return pairs;
}

QSet<QString> pairKeys(const QList<Pair> &pairs, bool withYear)
{
    QSet<QString> out;
    // For example, Pair{2026, 1, 43, 48} gives "1/43->48", or "2026:1/43->48" when withYear is
    // set.
    for (const Pair &p : pairs)
        out << (withYear ? QString::number(p.year) + u':' : QString())
                   + QStringLiteral("%1/%2->%3").arg(p.cassa).arg(p.reversed).arg(p.reversal);
    return out;
}

// Registrations whose column balance differs from their financial total, computed the way
// the viewer computes them.
QStringList mismatched(const QString &alias, bool withYear)
{
    // Runs a query grouped by registration and indexes its rows by rowKey, so each registration
    // has at most one row of sums.
    const auto sums = [&](const QString &sql) {
        std::map<QString, QVariantMap> out;
        for (const QVariantMap &r : selectRows(alias, sql))
            out[rowKey(r, withYear)] = r;
        return out;
    };
    const auto cols = sums(QStringLiteral("select Cassa, NumeroRegistrazione, DataRegistrazione, "
                                          "sum(ColonnaEntrata) as E, sum(ColonnaUscita) as U from Colonne "
                                          "group by Cassa, NumeroRegistrazione, DataRegistrazione"));
    const auto fins = sums(QStringLiteral("select Cassa, NumeroRegistrazione, DataRegistrazione, "
                                          "sum(ContanteLire) as SommaCL, sum(ContanteEuro) as SommaCE, sum(AssegnoLire) as SommaAL, "
                                          "sum(AssegnoEuro) as SommaAE from Finanziario "
                                          "group by Cassa, NumeroRegistrazione, DataRegistrazione"));
    QStringList out;
    for (const QVariantMap &m : selectRows(alias, QStringLiteral("select Cassa, NumeroRegistrazione, DataRegistrazione from Movimenti"))) {
        const QString k = rowKey(m, withYear);
        // A registration with no rows in Colonne or in Finanziario counts as 0 on that side.
        double saldo = 0, totale = 0;
        if (auto c = cols.find(k); c != cols.end())
            saldo = d(c->second, "E") - d(c->second, "U");
        // The lire sums are divided by 1936.27 and rounded to two decimals together, then added to
        // the euro sums. For example, 193627 lire in cash with no cheques adds 100.00.
        if (auto f = fins.find(k); f != fins.end())
            totale = d(f->second, "SommaAE") + d(f->second, "SommaCE")
                     + platform::roundDecimal(d(f->second, "SommaCL") / 1936.27 + d(f->second, "SommaAL") / 1936.27, 2);
        // The tolerance is below half a cent, so it only absorbs floating-point error in the sums.
        if (std::fabs(saldo - totale) > 0.004)
            out << k;
    }
    return out;
}

void expectAdvancesNameExistingTitles(const QString &alias, int atLeast)
{
    // The advance-settlement lines are those with reason MO34 on the AGEN column.
    const auto lines = selectRows(alias, QStringLiteral("select Polizza, Quietanza from Colonne "
                                                    "where CausaleMastrino = 'MO34' and Colonna = 'AGEN'"));
    EXPECT_GE(lines.size(), atLeast);
    for (const QVariantMap &l : lines) {
        // ASSERT stops the test at the first line without a policy, before it is looked up in
        // Titoli.
        ASSERT_FALSE(s(l, "Polizza").isEmpty());
        // Each policy and receipt must match exactly one title, so a duplicated title fails just
        // as a missing one does.
        EXPECT_EQ(countRows(alias, QStringLiteral("Titoli.db"), QStringLiteral("Polizza = ? and Quietanza = ?"),
                            {s(l, "Polizza"), s(l, "Quietanza")}),
                  1)
            << s(l, "Polizza").toStdString() << " " << s(l, "Quietanza").toStdString();
    }
}

// --- the live archive, for several years: the layout must not depend on the calendar ----

class LiveDemo : public EngineTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Builds a fresh SQLite live archive, fills it with the demo for the parameter's year, and
        // indexes every registration by desk and number. No year is needed, because a live archive
        // covers a single year.
        store::fillDemo(createLiveArchive(sqliteBackend()), false, year());
        for (const QVariantMap &r : selectRows(L, QStringLiteral("select * from Movimenti order by Cassa, NumeroRegistrazione")))
            regs[rowKey(r)] = r;
    }
    int year() const { return GetParam(); }
    // std::map::at throws for an unknown key, so asking for a registration the demo lacks fails
    // the test.
    const QVariantMap &reg(int cassa, int numero) const { return regs.at(key(cassa, numero)); }
    // The latest registration date across all desks.
    QDate lastDay() const
    {
        QDate last;
        for (const auto &[k, r] : regs)
            last = std::max(last, date(r, "DataRegistrazione"));
        return last;
    }

    std::map<QString, QVariantMap> regs;
};

TEST_P(LiveDemo, HeaderHoldsTheDesksCountersAndWorkingDates)
{
    store::Table h;
    h.setObjectName(QStringLiteral("TbAgenzia"));
    h.setDatabaseName(L);
    h.setTableName(QStringLiteral("IntestazioneAgenzia.DB"));
    h.open();
    // The header must hold exactly one row.
    ASSERT_EQ(h.recordCount(), 1);
    EXPECT_EQ(h.fieldByName("CassaOperativa").asInteger(), 1);
    EXPECT_DOUBLE_EQ(h.fieldByName("ValoreEuro").asFloat(), 1936.27);
    EXPECT_EQ(h.fieldByName("FlagCoge").asString(), QStringLiteral("SI"));
    EXPECT_EQ(h.fieldByName("AnnoDiLavoro").asString(), QString::number(year()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}$")).match(h.fieldByName("MastroContoAgenti").asString()).hasMatch());
    EXPECT_FALSE(h.fieldByName("DescrizioneAG").asString().isEmpty());

    // Each desk's highest number and latest date, taken from the registrations, to compare with
    // the header's NumRegCassaN counters and working dates.
    std::map<int, int> lastNumber;
    std::map<int, QDate> lastDate;
    for (const auto &[k, r] : regs) {
        lastNumber[i(r, "Cassa")] = std::max(lastNumber[i(r, "Cassa")], i(r, "NumeroRegistrazione"));
        lastDate[i(r, "Cassa")] = std::max(lastDate[i(r, "Cassa")], date(r, "DataRegistrazione"));
    }
    for (int desk : kDesks)
        EXPECT_EQ(h.fieldByName(QStringLiteral("NumRegCassa%1").arg(desk)).asInteger(), lastNumber[desk]) << desk;

    // Each desk works on the day of its last registration; desks 4 and 9 on their own.
    const QDate agency = h.fieldByName("DataDiLavoro").asDate();
    EXPECT_EQ(agency, std::max({lastDate[1], lastDate[2], lastDate[3]}));
    EXPECT_EQ(h.fieldByName("DataCassa4").asDate(), lastDate[4]);
    EXPECT_EQ(h.fieldByName("DataCassa9").asDate(), lastDate[9]);
    // Desk 9 stops first, then desk 4, then desks 1 to 3 on the agency's working date.
    EXPECT_LT(lastDate[9], lastDate[4]);
    EXPECT_LT(lastDate[4], agency);
    EXPECT_EQ(agency.year(), year());
    EXPECT_GE(agency.month(), 6) << "registrations cover several months";
    EXPECT_EQ(lastDate[9].year(), year());
}

TEST_P(LiveDemo, EveryDeskStartsWithTheCarryForwardAndNumbersFollowTheDate)
{
    std::map<int, QList<QVariantMap>> byDesk;
    for (const auto &[k, r] : regs)
        byDesk[i(r, "Cassa")] << r;
    QList<int> desks;
    for (const auto &[desk, list] : byDesk)
        desks << desk;
    ASSERT_EQ(desks, kDesks);
    for (int desk : kDesks) {
        auto &list = byDesk[desk];
        ASSERT_FALSE(list.isEmpty()) << desk;
        std::sort(list.begin(), list.end(),
                  [](const QVariantMap &a, const QVariantMap &z) { return i(a, "NumeroRegistrazione") < i(z, "NumeroRegistrazione"); });
        EXPECT_EQ(s(list.first(), "DescrizioneOperazione"), QStringLiteral("RIPORTO SALDI")) << desk;
        EXPECT_EQ(date(list.first(), "DataRegistrazione"), QDate(year(), 1, 1)) << desk;
        for (int n = 0; n < list.size(); ++n) {
            // Numbering starts at 0 with the carry-forward and rises by one, so after sorting, the
            // n-th registration must have number n.
            ASSERT_EQ(i(list[n], "NumeroRegistrazione"), n) << "desk " << desk << " has a gap";
            EXPECT_EQ(date(list[n], "DataRegistrazione").year(), year());
            if (n > 0) {
                EXPECT_GE(date(list[n], "DataRegistrazione"), date(list[n - 1], "DataRegistrazione")) << desk << "/" << n;
            }
        }
    }
    // The demo must hold between 300 and 600 registrations.
    EXPECT_GT(regs.size(), size_t(300));
    EXPECT_LT(regs.size(), size_t(600));
}

TEST_P(LiveDemo, ReversedPairsAreTheDescribedOnesCrossLinkedAndMirrored)
{
    QList<QVariantMap> all;
    for (const auto &[k, r] : regs)
        all << r;
    const QList<Pair> pairs = crossLinkedPairs(all);
    // The live archive holds one year, so the pairs are compared without it.
    EXPECT_EQ(pairKeys(pairs, false),
              keySet({"1/43->48", "1/117->124", "1/164->176", "2/36->37", "3/46->52", "4/12->17", "9/20->21"}));

    for (const Pair &p : pairs) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(p.cassa).arg(p.reversed).toStdString());
        const QVariantMap &o = reg(p.cassa, p.reversed);
        const QVariantMap &r = reg(p.cassa, p.reversal);
        // The reversal's total is the negation of the original's.
        EXPECT_DOUBLE_EQ(d(r, "TotaleOperazione"), -d(o, "TotaleOperazione"));
        // The expected text has the form "Storno Op.N. 43-15/03/2026": the reversed registration's
        // number, then its date.
        EXPECT_EQ(s(r, "DescrizioneOperazione"),
                  QStringLiteral("Storno Op.N. %1-%2").arg(p.reversed).arg(date(o, "DataRegistrazione").toString(QStringLiteral("dd/MM/yyyy"))));
        EXPECT_GT(date(r, "DataRegistrazione"), date(o, "DataRegistrazione"));
        EXPECT_EQ(s(r, "CausaleMastrino"), s(o, "CausaleMastrino"));

        // Lines copied with negated amounts, entries staying entries.
        const auto lines = [](const QString &sql, const QVariantMap &of, bool negate) {
            QStringList out;
            for (const QVariantMap &l : selectRows(L, sql, keyOf(of))) {
                QStringList v;
                for (auto it = l.cbegin(); it != l.cend(); ++it)
                    v << (it.value().typeId() == QMetaType::Double
                              ? QString::number(negate ? 0.0 - it.value().toDouble() : it.value().toDouble(), 'f', 2)
                              : it.value().toString());
                out << v.join(u'|');
            }
            out.sort();
            return out;
        };
        const QString colSql = QStringLiteral("select Colonna, Polizza, Quietanza, ColonnaEntrata, ColonnaUscita, CausaleMastrino from Colonne") + kWhereKey;
        const QString finSql = QStringLiteral("select ABICAB, NumeroCC, ContanteLire, ContanteEuro, AssegnoLire, AssegnoEuro from Finanziario") + kWhereKey;
        // The original has lines in at least one of the two tables, so the comparisons below are
        // never between two empty lists.
        EXPECT_FALSE(lines(colSql, o, false).isEmpty() && lines(finSql, o, false).isEmpty());
        EXPECT_EQ(lines(colSql, r, false), lines(colSql, o, true));
        EXPECT_EQ(lines(finSql, r, false), lines(finSql, o, true));
        // The reversal took away the cheques and titles; it has none of its own.
        for (const QVariantMap *x : {&o, &r}) {
            EXPECT_EQ(selectRows(L, QStringLiteral("select * from Assegni") + kWhereKey, keyOf(*x)).size(), 0);
            EXPECT_EQ(selectRows(L, QStringLiteral("select * from Titoli") + kWhereKey, keyOf(*x)).size(), 0);
        }
    }
}

TEST_P(LiveDemo, AdvanceSettlementsNameExistingTitles)
{
    expectAdvancesNameExistingTitles(L, 10);
    // The reversed settlement 1/117 gave its titles back the outcome "A", and only those.
    QStringList settled, marked;
    // Settled holds the titles on the advance lines of registration 1/117; marked holds every
    // title with outcome "A". The two sets must be equal.
    for (const QVariantMap &l : selectRows(L, QStringLiteral("select Polizza, Quietanza from Colonne") + kWhereKey
                                              + QStringLiteral(" and CausaleMastrino = 'MO34' and Colonna = 'AGEN'"),
                                          keyOf(reg(1, 117))))
        settled << s(l, "Polizza") + u'/' + s(l, "Quietanza");
    for (const QVariantMap &t : selectRows(L, QStringLiteral("select Polizza, Quietanza from Titoli where Esito = 'A'")))
        marked << s(t, "Polizza") + u'/' + s(t, "Quietanza");
    EXPECT_FALSE(settled.isEmpty());
    EXPECT_EQ(keySet(marked), keySet(settled));
    // The same reason on another column: the agent's commission.
    EXPECT_GT(countRows(L, QStringLiteral("Colonne.db"), QStringLiteral("CausaleMastrino = 'MO34' and Colonna = 'PROV'")), 0);
}

TEST_P(LiveDemo, LedgerLinesAreWellFormedTransferredUpToARecentDay)
{
    // Sorted so that Riga can be checked to run 1, 2, 3… within each registration.
    const auto lines = selectRows(L, QStringLiteral("select * from Coge order by Cassa, NumeroRegistrazione, DataRegistrazione, Riga"));
    ASSERT_FALSE(lines.isEmpty());
    QDate lastTransferred, firstPending;
    std::map<QString, int> rigaByReg;
    for (const QVariantMap &l : lines) {
        const QString k = rowKey(l);
        SCOPED_TRACE(k.toStdString());
        ASSERT_TRUE(regs.count(k));
        EXPECT_EQ(date(l, "DataRegistrazione"), date(regs[k], "DataRegistrazione"));
        // Counts the lines seen per registration, so the first line's Riga must be 1, the second's
        // 2, and so on.
        EXPECT_EQ(i(l, "Riga"), ++rigaByReg[k]);
        EXPECT_EQ(s(l, "Conto").size(), 8);
        EXPECT_EQ(s(l, "Contropartita").size(), 8);
        EXPECT_EQ(s(l, "Causale").size(), 3);
        EXPECT_EQ(s(l, "Anno"), QString::number(year()));
        // One side is debit ("d") and the other credit ("a").
        EXPECT_TRUE(QSet<QString>({"d/a", "a/d"}).contains(s(l, "DaAvConto") + u'/' + s(l, "DaAvContropartita")));
        // Exactly one of the two amounts is positive.
        EXPECT_TRUE((d(l, "ImportoEntrata") > 0) != (d(l, "ImportoUscita") > 0));
        const QDate when = date(l, "DataRegistrazione");
        // Flag 1 marks a transferred line and 0 a pending one; any other value fails.
        if (i(l, "Flag") == 1)
            lastTransferred = std::max(lastTransferred, when);
        else if (i(l, "Flag") == 0)
            firstPending = firstPending.isValid() ? std::min(firstPending, when) : when;
        else
            ADD_FAILURE() << "Flag " << i(l, "Flag");
    }
    ASSERT_TRUE(lastTransferred.isValid());
    ASSERT_TRUE(firstPending.isValid());
    // Every transferred line is earlier than every pending one.
    EXPECT_LT(lastTransferred, firstPending);
    EXPECT_GE(firstPending.daysTo(lastDay()), 14) << "a few recent weeks are not transferred yet";

    // The reversal ledger as described.
    const auto ledger = [&](int cassa, int numero) {
        return selectRows(L, QStringLiteral("select * from Coge") + kWhereKey, keyOf(reg(cassa, numero)));
    };
    // Each tuple gives the desk, the original, the reversal, and the expected Flag of the
    // reversal's line. The line of 1/176 is still pending; the line of 4/17 was transferred.
    for (const auto &[cassa, o, r, mirrorFlag] : {std::tuple{1, 164, 176, 0}, std::tuple{4, 12, 17, 1}}) {
        const auto orig = ledger(cassa, o), mirror = ledger(cassa, r);
        ASSERT_EQ(orig.size(), 1);
        ASSERT_EQ(mirror.size(), 1);
        EXPECT_EQ(i(orig[0], "Flag"), 1);
        EXPECT_EQ(i(mirror[0], "Flag"), mirrorFlag);
        // The reversal's line takes the opposite side, with the same account and the same amount.
        EXPECT_NE(s(mirror[0], "DaAvConto"), s(orig[0], "DaAvConto"));
        EXPECT_EQ(s(mirror[0], "Conto"), s(orig[0], "Conto"));
        EXPECT_DOUBLE_EQ(d(mirror[0], "ImportoEntrata") + d(mirror[0], "ImportoUscita"),
                         d(orig[0], "ImportoEntrata") + d(orig[0], "ImportoUscita"));
        EXPECT_EQ(s(mirror[0], "DescrizioneCausale"), s(reg(cassa, r), "DescrizioneOperazione"));
    }
    // These two reversed pairs have no ledger lines at all.
    for (const auto &[cassa, numero] : {std::pair{1, 43}, {1, 48}, {9, 20}, {9, 21}})
        EXPECT_TRUE(ledger(cassa, numero).isEmpty()) << cassa << "/" << numero;
}

TEST_P(LiveDemo, MoneyRowsCoverTheCasesTheViewerShows)
{
    // Exactly these registrations have a column balance that differs from their financial total.
    EXPECT_EQ(keySet(mismatched(L, false)), keySet({"1/55", "2/43", "3/39"}));

    QStringList lire;
    for (const QVariantMap &f : selectRows(L, QStringLiteral("select * from Finanziario where ContanteLire <> 0 or AssegnoLire <> 0"))) {
        lire << rowKey(f);
        // Lire amounts are whole numbers.
        EXPECT_EQ(d(f, "ContanteLire"), std::round(d(f, "ContanteLire")));
        EXPECT_EQ(d(f, "AssegnoLire"), std::round(d(f, "AssegnoLire")));
    }
    EXPECT_EQ(keySet(lire), keySet({"1/6", "1/20", "2/9"}));

    // Drawer row and bank rows, by the two filters of the viewer.
    const auto count = [&](const QVariantMap &r, const char *filter) {
        store::Table t;
        t.setObjectName(QStringLiteral("TbFinanziario"));
        t.setDatabaseName(L);
        t.setTableName(QStringLiteral("Finanziario.Db"));
        t.setFilter(QString::fromLatin1(filter) + QStringLiteral(" and Cassa = '%1' and NumeroRegistrazione = '%2'")
                                                      .arg(i(r, "Cassa")).arg(i(r, "NumeroRegistrazione")));
        t.setFiltered(true);
        t.open();
        return t.recordCount();
    };
    const char *drawer = "ABICAB = '000000001' and NumeroCC = '00000000000000000000'";
    const char *banks = "ABICAB <> '000000001' and NumeroCC <> '00000000000000000000'";
    EXPECT_EQ(count(reg(1, 6), drawer), 1);
    EXPECT_EQ(count(reg(1, 6), banks), 0);
    EXPECT_EQ(count(reg(9, 9), drawer), 0);
    // Registration 9/9 is paid entirely through three bank rows, with no drawer row.
    EXPECT_EQ(count(reg(9, 9), banks), 3);
    EXPECT_EQ(count(reg(9, 20), drawer), 0);
    int noDrawer = 0, severalBanks = 0;
    // Counts the drawer rows and the bank rows of each registration with correlated subqueries on
    // its full key.
    for (const QVariantMap &r : selectRows(L, QStringLiteral(
             "select m.Cassa, m.NumeroRegistrazione, m.DataRegistrazione, "
             "(select count(*) from Finanziario f where f.Cassa = m.Cassa and f.NumeroRegistrazione = m.NumeroRegistrazione "
             "and f.DataRegistrazione = m.DataRegistrazione and f.ABICAB = '000000001') as Cassetto, "
             "(select count(*) from Finanziario f where f.Cassa = m.Cassa and f.NumeroRegistrazione = m.NumeroRegistrazione "
             "and f.DataRegistrazione = m.DataRegistrazione and f.ABICAB <> '000000001') as Banche from Movimenti m"))) {
        // No registration has more than one drawer row.
        EXPECT_LE(i(r, "Cassetto"), 1) << rowKey(r).toStdString();
        noDrawer += i(r, "Cassetto") == 0;
        severalBanks += i(r, "Banche") >= 2;
    }
    EXPECT_GE(noDrawer, 10);
    EXPECT_GE(severalBanks, 3);
    // Cheques taken in are on the cheque list of their registration.
    EXPECT_GT(countRows(L, QStringLiteral("Assegni.db")), 20);
}

TEST_P(LiveDemo, CodesOfTheRegistrationsAreInTheCodeTables)
{
    QSet<QString> causali, colonne;
    QSet<int> zone, produttori;
    for (const QVariantMap &r : selectRows(L, QStringLiteral("select * from CausaliMastrino"))) {
        causali << s(r, "Causale");
        EXPECT_FALSE(s(r, "Descrizione").isEmpty());
    }
    for (const QVariantMap &r : selectRows(L, QStringLiteral("select * from DsColonne")))
        colonne << s(r, "Colonna");
    for (const QVariantMap &r : selectRows(L, QStringLiteral("select * from Zone")))
        zone << i(r, "CodiceZona");
    for (const QVariantMap &r : selectRows(L, QStringLiteral("select * from Produttori")))
        produttori << i(r, "Codice");
    EXPECT_TRUE(causali.contains(QStringLiteral("MO34")));
    EXPECT_TRUE(colonne.contains(QStringLiteral("AGEN")));

    QStringList uncoded;
    for (const auto &[k, r] : regs) {
        if (!causali.contains(s(r, "CausaleMastrino")))
            uncoded << k;
        // Zone and producer codes are text holding the numeric code of their table.
        if (!s(r, "Zona").isEmpty()) {
            // The zone must be a code in Zone, written in canonical form. For example, "07" fails
            // because QString::number(7) is "7", and a non-numeric value reads as 0.
            EXPECT_TRUE(zone.contains(s(r, "Zona").toInt()) && QString::number(s(r, "Zona").toInt()) == s(r, "Zona")) << k.toStdString();
        }
        if (!s(r, "Agente").isEmpty()) {
            EXPECT_TRUE(produttori.contains(s(r, "Agente").toInt())) << k.toStdString();
        }
    }
    // Exactly one registration uses a reason that is missing from CausaliMastrino.
    EXPECT_EQ(uncoded, QStringList{QStringLiteral("1/81")});
    // Every column used in Colonne is listed in DsColonne.
    for (const QVariantMap &c : selectRows(L, QStringLiteral("select distinct Colonna from Colonne")))
        EXPECT_TRUE(colonne.contains(s(c, "Colonna"))) << s(c, "Colonna").toStdString();
}

// Years far apart, including the leap year 2024.
INSTANTIATE_TEST_SUITE_P(Years, LiveDemo, ::testing::Values(2001, 2024, 2026, 2031));

// --- archives as a whole -------------------------------------------------------------------

// On SQLite only: the demo's rows are made by code, the same on every backend; the copy's
// test carries them to a server and back unchanged.
class Demo : public EngineTest {
protected:
    static store::Connection &archive(const QString &alias, bool historical)
    {
        // A new SQLite archive, located at a fresh URL named after the lower-cased alias, of the
        // historical or the live kind.
        return store::createArchive(alias, sqliteBackend().freshUrl(alias.toLower()), historical);
    }
};

TEST_F(Demo, IsTheSameInEveryFreshArchiveAndNumberedAlikeEveryYear)
{
    store::Connection &a = archive(QStringLiteral("A"), false);
    store::Connection &b = archive(QStringLiteral("B"), false);
    store::Connection &c = archive(QStringLiteral("C"), false);
    store::fillDemo(a, false, 2026);
    store::fillDemo(b, false, 2026);
    store::fillDemo(c, false, 2027);
    const QString first = archiveText(a);
    EXPECT_GT(first.size(), 100000);
    // Two fills for the same year must give identical text.
    EXPECT_EQ(first, archiveText(b));

    // Another year moves the dates, not the registrations.
    const auto layout = [](const QString &alias) {
        QStringList out;
        for (const QVariantMap &r : selectRows(alias, QStringLiteral("select Cassa, NumeroRegistrazione, CausaleMastrino, "
                                                                 "TotaleOperazione from Movimenti order by Cassa, NumeroRegistrazione")))
            out << rowKey(r) + u' ' + s(r, "CausaleMastrino") + u' ' + QString::number(d(r, "TotaleOperazione"), 'f', 2);
        return out;
    };
    EXPECT_EQ(layout(QStringLiteral("A")), layout(QStringLiteral("C")));
    // The full texts still differ, because the dates move with the year.
    EXPECT_NE(first, archiveText(c));
}

class HistoricalDemo : public Demo, public ::testing::WithParamInterface<int> {};

TEST_P(HistoricalDemo, HoldsThePreviousTwoYearsInTheRegistrationTables)
{
    const int y = GetParam();
    store::Connection &h = archive(S, true);
    // The archive is expected to hold the two years before y.
    store::fillDemo(h, true, y);

    // None of these tables exists in a historical archive.
    for (const char *table : {"IntestazioneAgenzia", "Coge", "CausaliMastrino", "Zone", "Produttori", "DsColonne"})
        EXPECT_FALSE(h.findTable(QString::fromLatin1(table)).has_value()) << table;
    // No index on Movimenti may have this field list.
    for (const store::IndexDef &idx : h.indexes(*h.findTable(QStringLiteral("Movimenti"))))
        EXPECT_NE(idx.fieldList(), QStringLiteral("DataRegistrazione;Cassa;NumeroRegistrazione"));

    const auto regs = selectRows(S, QStringLiteral("select * from Movimenti"));
    std::map<int, QSet<int>> carryForwardDesks;
    for (const QVariantMap &r : regs) {
        const int year = date(r, "DataRegistrazione").year();
        // Every registration falls in one of the two years before y.
        ASSERT_TRUE(year == y - 2 || year == y - 1) << year;
        // Number 0 is each desk's carry-forward, dated 1 January of its year.
        if (i(r, "NumeroRegistrazione") == 0) {
            EXPECT_EQ(date(r, "DataRegistrazione"), QDate(year, 1, 1));
            carryForwardDesks[year] << i(r, "Cassa");
        }
    }
    const QSet<int> desks(kDesks.cbegin(), kDesks.cend());
    EXPECT_EQ(carryForwardDesks[y - 2], desks);
    EXPECT_EQ(carryForwardDesks[y - 1], desks);
    EXPECT_GT(regs.size(), 300);

    const auto inYear = [](int year, const QStringList &keys) {
        QSet<QString> out;
        for (const QString &k : keys)
            out << QString::number(year) + u':' + k;
        return out;
    };
    // Pairs are compared with their year, since desk and number recur from one year to the next.
    EXPECT_EQ(pairKeys(crossLinkedPairs(regs), true),
              inYear(y - 2, {"1/19->20", "2/18->19"}) + inYear(y - 1, {"1/18->20", "2/25->27"}));
    EXPECT_EQ(keySet(mismatched(S, true)), inYear(y - 2, {"1/86"}) + inYear(y - 1, {"1/78"}));
    expectAdvancesNameExistingTitles(S, 5);
}

// Covers the years 2001–2002 and 2024–2025.
INSTANTIATE_TEST_SUITE_P(Years, HistoricalDemo, ::testing::Values(2003, 2026));

// The demo is what screenshots and other tests are made from: a change of any byte of it
// must be a decision, not a side effect of work on the generator.
TEST_F(Demo, ContentIsPinned)
{
    store::Connection &live = archive(L, false);
    store::Connection &historical = archive(S, true);
    // A fixed year makes the texts reproducible. Each digest is the SHA-256 hex of the archive's
    // text, so any change to the demo's output means updating these strings.
    store::fillDemo(live, false, 2026);
    store::fillDemo(historical, true, 2026);
    const auto digest = [](store::Connection &c) {
        return QString::fromLatin1(
            QCryptographicHash::hash(archiveText(c).toUtf8(), QCryptographicHash::Sha256).toHex());
    };
    EXPECT_EQ(digest(live), QStringLiteral("552e2ea2f864403f24a8c4ed68d590fe34b4b064c616e251f88c05c8f07264f4"));
    EXPECT_EQ(digest(historical), QStringLiteral("75e1f80770d616320e07730329ad3c3869e42f69ad9a0d54d5dd803281ddb468"));
}

TEST_F(Demo, RefusesAnArchiveThatHoldsRegistrations)
{
    store::Connection &c = archive(L, false);
    store::fillDemo(c, false, 2026);
    const int before = countRows(L, QStringLiteral("Movimenti.db"));
    try {
        // A second fill of the same archive must throw store::DatabaseError.
        store::fillDemo(c, false, 2026);
        FAIL() << "a second fill was accepted";
    } catch (const store::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("contiene già delle registrazioni"))) << e.message().toStdString();
    }
    // The refused fill added no rows and left no transaction open.
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti.db")), before);
    EXPECT_FALSE(c.inTransaction());
}

} // namespace
