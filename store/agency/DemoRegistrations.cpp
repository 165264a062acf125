// The demo agency's registrations: every kind a desk makes (premiums collected in cash, in
// lire or by bank, deposits, withdrawals, claims, expenses, transfers, remittances, advance
// settlements, commissions, sundries), the carry-forward of each desk, and the reversals.
#include "store/agency/DemoData.h"

#include <algorithm>
#include <array>

namespace store::demo {

namespace {

// Draws every registration of one period from the period's seed. Each kind method fills the
// registration that start has just appended to m_regs, so a Reg reference stays valid only until
// the next push onto m_regs. Registration, title and pool positions are kept as indexes for that
// reason.
class Builder {
public:
    // The generator is seeded from the period, so the same period always yields the same
    // registrations. m_days maps a working-day index to its date.
    explicit Builder(const Period &p)
        : m_p(p), m_rng(p.seed), m_days(workingDays(p.year, p.days))
    {
    }

    // Carry-forwards first, then for each day and each desk the fixed registrations, the drawn
    // ones and the reversals due that day.
    std::vector<Reg> build();

private:
    // A title collected by a premium registration for a producer other than 1, waiting to be
    // settled by anticipi. reg and title index into m_regs and that registration's titles. fromDay
    // is the first working day it may be settled. used is set once it is settled or its
    // registration is reversed.
    struct PoolEntry {
        int reg, title, agent, fromDay;
        bool used = false;
    };

    // Appends a new registration numbered on its desk's counter and timed on its desk's clock, and
    // returns a reference to it inside m_regs.
    Reg &start(int cassa, int day, Kind kind, const QString &causale);
    // A title collected by a registration: its premium becomes a line of the premium column.
    void collectTitle(Reg &r, const Title &t, const QString &descr);
    int pickAgent(const DeskPlan &plan);
    QString holder();
    Title makeTitle(int agent, const QDate &date);
    Cheque makeCheque(const QDate &date, Cents euro, qint64 lire = 0);
    FinLine drawer(const Reg &r, Cents cont, Cents ass);
    // ass defaults to zero, so a bank row with no cheque part is cash only.
    FinLine bank(const Reg &r, const Account &a, Cents cont, Cents ass = 0);
    void payIntoDrawer(Reg &r, Cents total);

    void riporto(int cassa);
    void generate(const DeskPlan &plan, int day, Kind kind, Twist twist, bool target);
    void premi(const DeskPlan &plan, Reg &r, Twist twist);
    void premiLire(const DeskPlan &plan, Reg &r);
    void premiBanca(const DeskPlan &plan, Reg &r);
    void versamento(Reg &r);
    void prelievo(Reg &r);
    void sinistri(Reg &r);
    void spese(Reg &r, Twist twist);
    void giroconto(Reg &r, Twist twist);
    void rimessa(Reg &r);
    bool anticipi(Reg &r);
    void provvigioni(const DeskPlan &plan, Reg &r);
    void diversi(Reg &r, bool coded);
    void storno(int target, int day);

    // Held by reference: the period must outlive the builder.
    const Period &m_p;
    Rng m_rng;
    QList<QDate> m_days;
    std::vector<Reg> m_regs;
    std::vector<PoolEntry> m_pool;
    // Indexed by desk number, so desks must be numbered below 10. Counts the registrations of each
    // desk, carry-forward excluded.
    std::array<int, 10> m_counter{};
    // Minute of the day reached by each desk's clock; reset at the start of every working day.
    std::array<int, 10> m_minute{};
    // Filled by generate for registrations named as the origin of a pair; build reverses each one
    // on its reversal day.
    std::vector<std::pair<int, int>> m_targets; // (reg, reversal day)
    // These three sequences run across the whole period, not per desk or per day.
    int m_policySeq = 0;
    int m_receiptSeq = 0;
    int m_claimSeq = 0;
};

Reg &Builder::start(int cassa, int day, Kind kind, const QString &causale)
{
    Reg r;
    r.kind = kind;
    r.cassa = cassa;
    r.day = day;
    // Pre-increment: a desk's first drawn registration is number 1; the carry-forward keeps number
    // 0 and never touches the counter.
    r.numero = ++m_counter[size_t(cassa)];
    r.date = m_days.at(day);
    // Each registration moves the desk's clock on by 7 to 61 minutes. Seconds are drawn apart:
    // minute 500 gives 08:20 plus 0–59 seconds.
    m_minute[size_t(cassa)] += 7 + m_rng.below(55);
    r.ora = QTime(0, 0).addSecs(m_minute[size_t(cassa)] * 60 + m_rng.below(60));
    r.causale = causale;
    // The returned reference points into m_regs, not into the local r.
    m_regs.push_back(r);
    return m_regs.back();
}

int Builder::pickAgent(const DeskPlan &plan)
{
    return m_rng.pick(plan.agents);
}

// The column line that carries a title's premium.
ColLine titleLine(const char *colonna, const Title &t, const QString &descr, const QString &causale)
{
    ColLine c;
    c.colonna = QString::fromLatin1(colonna);
    c.polizza = t.polizza;
    c.quietanza = t.quietanza;
    c.descr = descr;
    c.entrata = t.premio;
    c.causale = causale;
    return c;
}

void Builder::collectTitle(Reg &r, const Title &t, const QString &descr)
{
    r.cols << titleLine("PREM", t, descr, r.causale);
    r.titles << t;
}

QString Builder::holder()
{
    // About one holder in twelve is a company; the others are a surname followed by a first name.
    if (m_rng.chance(8))
        return QString::fromLatin1(kCompanies[m_rng.below(int(std::size(kCompanies)))]);
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(kSurnames[m_rng.below(int(std::size(kSurnames)))]),
                                       QString::fromLatin1(kNames[m_rng.below(int(std::size(kNames)))]));
}

Title Builder::makeTitle(int agent, const QDate &date)
{
    // The weights follow kRami's order, so branch "31" comes up about 35 times in 100.
    const Branch &b = kRami[m_rng.weighted({35, 15, 15, 12, 13, 10})];
    Title t;
    t.ramo = QString::fromLatin1(b.ramo);
    t.premio = m_rng.cents(b.lo, b.hi);
    // Multiplication and modulo run left to right before the addition, giving 100000 to 999998:
    // six digits that never need padding. The first policy of ramo 31 is "31101193".
    t.polizza = t.ramo + num(100000 + ++m_policySeq * 1193 % 899999, 6);
    // The receipt is the year followed by the run-wide receipt sequence padded to six digits, so
    // it is unique within a period.
    t.quietanza = QString::number(date.year()) + num(++m_receiptSeq, 6);
    // The due date lies 0 to 40 days back; more than 30 days makes the payment late.
    t.scadenza = date.addDays(-m_rng.between(0, 40));
    t.incasso = date;
    if (t.scadenza.daysTo(date) > 30) {
        // Late payment: the charge is part of the amount collected.
        t.mora = std::max<Cents>(100, t.premio * 2 / 100);
        t.premio += t.mora;
    }
    t.zona = QString::number(producerZone(agent));
    // Seven or eight digits, padded to eight.
    t.numeroIP = num(m_rng.between(1000000, 99999999), 8);
    t.cognome = holder();
    return t;
}

Cheque Builder::makeCheque(const QDate &date, Cents euro, qint64 lire)
{
    // Bank and branch are drawn independently, so any ABI may pair with any CAB.
    const Code &bank = kChequeBanks[m_rng.below(int(std::size(kChequeBanks)))];
    const Code &branch = kBranches[m_rng.below(int(std::size(kBranches)))];
    Cheque c;
    c.abi = QString::fromLatin1(bank.code);
    c.cab = QString::fromLatin1(branch.code);
    // A nine-digit number padded to ten, so it always starts with a zero.
    c.numero = num(m_rng.between(100000000, 999999999), 10);
    c.flagDistinta = QStringLiteral("S");
    c.tipo = m_rng.chance(80) ? QStringLiteral("B") : QStringLiteral("C"); // bank or cashier's cheque
    // The cheque is dated up to three days before the registration.
    c.data = date.addDays(-m_rng.below(4));
    c.banca = QString::fromLatin1(bank.text);
    c.filiale = QString::fromLatin1(branch.text);
    c.euro = euro;
    c.lire = lire;
    return c;
}

FinLine Builder::drawer(const Reg &r, Cents cont, Cents ass)
{
    FinLine f;
    // Drawer rows carry no statement date; only bank rows get ec.
    f.account = &kDrawer;
    f.valuta = r.date;
    f.causale = r.causale;
    f.contEuro = cont;
    f.assEuro = ass;
    return f;
}

FinLine Builder::bank(const Reg &r, const Account &a, Cents cont, Cents ass)
{
    FinLine f;
    f.account = &a;
    // The bank's value date falls 0 to 2 days after the registration, and its statement date is
    // the end of that month.
    f.valuta = r.date.addDays(m_rng.between(0, 2));
    f.ec = endOfMonth(r.date);
    f.causale = r.causale;
    f.contEuro = cont;
    f.assEuro = ass;
    return f;
}

// Cash, cheques or both into the drawer; the cheques go on the cheque list.
void Builder::payIntoDrawer(Reg &r, Cents total)
{
    // 0–54 all cash, 55–79 all cheques, 80–99 half in cheques when the total exceeds 100 euro. In
    // that last case, 253.70 euro splits into 120.00 in cheques, half rounded down to ten euro,
    // and 133.70 in cash; at 100 euro or less it is all cash.
    const int how = m_rng.below(100);
    Cents ass = 0;
    if (how >= 55 && how < 80)
        ass = total;
    else if (how >= 80 && total > 10000)
        ass = (total / 2) / 1000 * 1000;
    r.fins << drawer(r, total - ass, ass);
    if (ass > 0) {
        // Above 400 euro of cheques, three times in ten they come as two. The first is a third
        // rounded down to the euro: 600.00 splits into 200.00 and 400.00.
        if (ass > 40000 && m_rng.chance(30)) {
            const Cents first = ass / 3 / 100 * 100;
            r.cheques << makeCheque(r.date, first) << makeCheque(r.date, ass - first);
        } else {
            r.cheques << makeCheque(r.date, ass);
        }
    }
}

// Built outside start: number 0, day -1, dated 1 January, with no effect on the desk's counter or
// clock. Desk 9 carries the three bank balances; every other desk carries its drawer.
void Builder::riporto(int cassa)
{
    Reg r;
    r.kind = Kind::Riporto;
    r.cassa = cassa;
    r.numero = 0;
    r.day = -1;
    r.date = QDate(m_p.year, 1, 1);
    r.ora = QTime(8, 0);
    r.causale = QStringLiteral("MO00");
    r.causaleC = QStringLiteral("RS");
    r.descr = QStringLiteral("RIPORTO SALDI");
    const QString closing = QStringLiteral(" AL 31/12/%1").arg(m_p.year - 1);
    auto col = [&](const char *colonna, const QString &text, Cents amount) {
        ColLine c;
        c.colonna = QString::fromLatin1(colonna);
        c.descr = text + closing;
        c.entrata = amount;
        c.causale = r.causale;
        r.cols << c;
    };
    Cents total = 0;
    if (cassa == 9) {
        for (const Account &a : kBanks) {
            FinLine f;
            f.account = &a;
            f.valuta = r.date;
            f.ec = QDate(m_p.year - 1, 12, 31);
            f.causale = r.causale;
            f.contEuro = m_rng.cents(2500, 24000);
            total += f.contEuro;
            r.fins << f;
        }
        col("DIRE", QStringLiteral("SALDO BANCHE"), total);
    } else {
        // Desk 1 opens with 250–2400 euro cash plus 300–900 in cheques; other desks open with
        // 250–800 cash and no cheques.
        FinLine f = drawer(r, m_rng.cents(250, cassa == 1 ? 2400 : 800), cassa == 1 ? m_rng.cents(300, 900) : 0);
        total = f.total();
        r.fins << f;
        if (cassa == 1) {
            // A 2000.00 euro drawer on desk 1 shows 800.00 as agents' advances and 1200.00 as the
            // cash fund.
            const Cents anticipi = total * 40 / 100;
            col("AGEN", QStringLiteral("ANTICIPI AGENTI"), anticipi);
            col("DIRE", QStringLiteral("FONDO CASSA"), total - anticipi);
        } else {
            col("DIRE", QStringLiteral("FONDO CASSA"), total);
        }
    }
    r.totale = total;
    m_regs.push_back(r);
}

void Builder::premi(const DeskPlan &plan, Reg &r, Twist twist)
{
    const int agent = pickAgent(plan);
    // One to four titles, all for the same producer, weighted 55/25/15/5.
    const int n = 1 + m_rng.weighted({55, 25, 15, 5});
    Cents total = 0;
    for (int i = 0; i < n; ++i) {
        const Title t = makeTitle(agent, r.date);
        total += t.premio;
        collectTitle(r, t, QStringLiteral("POL. %1 %2").arg(t.polizza, t.cognome));
    }
    r.agente = QString::number(agent);
    r.zona = QString::number(producerZone(agent));
    r.causaleC = QStringLiteral("IP");
    r.descr = n == 1 ? QStringLiteral("INCASSO PREMI ") + r.titles.first().cognome
                     : QStringLiteral("INCASSO %1 TITOLI AG. %2").arg(n).arg(agent);
    r.totale = total;
    r.counterAccount = QString::fromLatin1(kContoPremi);
    switch (twist) {
    case Twist::CashShort:
        // The operator found ten euro less in the drawer than the titles collected.
        r.fins << drawer(r, total - 1000, 0);
        break;
    case Twist::NoFinancial:
        break; // booked on the columns, money never recorded
    default:
        payIntoDrawer(r, total);
        break;
    }
    // The registration is m_regs' last element, hence the index. Its titles become settleable ten
    // working days later; producer 1's never enter the pool.
    if (agent != 1)
        for (int i = 0; i < r.titles.size(); ++i)
            m_pool.push_back({int(m_regs.size()) - 1, i, agent, r.day + 10});
}

void Builder::premiLire(const DeskPlan &plan, Reg &r)
{
    const int agent = pickAgent(plan);
    Title t = makeTitle(agent, r.date);
    // Cash of 150,000 to 2,500,000 lire in steps of 10,000, and half the time a cheque of 100,000
    // to 1,500,000. The drawn premium and any late charge are replaced by the euro value of the
    // lire total.
    const qint64 cash = qint64(m_rng.between(15, 250)) * 10000;
    const qint64 cheque = m_rng.chance(50) ? qint64(m_rng.between(10, 150)) * 10000 : 0;
    t.premio = lireToCents(cash + cheque);
    t.mora = 0;
    collectTitle(r, t, QStringLiteral("POL. %1 %2").arg(t.polizza, t.cognome));
    // The euro fields stay zero; FinLine::total converts the lire fields.
    FinLine f = drawer(r, 0, 0);
    f.contLire = cash;
    f.assLire = cheque;
    r.fins << f;
    if (cheque > 0)
        r.cheques << makeCheque(r.date, lireToCents(cheque), cheque);
    r.agente = QString::number(agent);
    r.zona = t.zona;
    r.causaleC = QStringLiteral("IP");
    r.descr = QStringLiteral("INCASSO IN LIRE ") + t.cognome;
    r.totale = t.premio;
    r.counterAccount = QString::fromLatin1(kContoPremi);
}

void Builder::premiBanca(const DeskPlan &plan, Reg &r)
{
    const int agent = pickAgent(plan);
    // One title three times in four, otherwise two.
    const int n = 1 + m_rng.weighted({75, 25});
    Cents total = 0;
    for (int i = 0; i < n; ++i) {
        const Title t = makeTitle(agent, r.date);
        total += t.premio;
        collectTitle(r, t, QStringLiteral("BONIFICO POL. %1").arg(t.polizza));
    }
    // Only the first two banks receive premium transfers.
    r.fins << bank(r, kBanks[m_rng.below(2)], total);
    r.agente = QString::number(agent);
    r.zona = QString::number(producerZone(agent));
    r.causaleC = QStringLiteral("IP");
    r.descr = QStringLiteral("BONIFICO PREMI ") + r.titles.first().cognome;
    r.totale = total;
    r.counterAccount = QString::fromLatin1(kContoPremi);
}

void Builder::versamento(Reg &r)
{
    // Desk 4 deposits only into the third bank. Cash runs from 300 to 4000 euro in steps of 10
    // euro. The drawer row is negative and the bank row positive, and addLedgerLines relies on
    // those signs to find the paying account.
    const Account &a = r.cassa == 4 ? kBanks[2] : kBanks[m_rng.below(2)];
    const Cents cash = Cents(m_rng.between(30, 400)) * 1000;
    const Cents cheques = m_rng.chance(60) ? m_rng.cents(200, 3000) : 0;
    r.fins << drawer(r, -cash, -cheques) << bank(r, a, cash, cheques);
    r.causaleC = QStringLiteral("VB");
    r.descr = QStringLiteral("VERSAMENTO SU ") + QString::fromLatin1(a.shortName);
    r.totale = cash + cheques;
}

void Builder::prelievo(Reg &r)
{
    const Account &a = kBanks[m_rng.below(2)];
    // From 200 to 1500 euro in steps of 50.
    const Cents amount = Cents(m_rng.between(4, 30)) * 5000;
    r.fins << bank(r, a, -amount) << drawer(r, amount, 0);
    r.causaleC = QStringLiteral("PB");
    r.descr = QStringLiteral("PRELEVAMENTO DA ") + QString::fromLatin1(a.shortName);
    r.totale = amount;
}

void Builder::sinistri(Reg &r)
{
    const Cents amount = m_rng.cents(150, 4500);
    const QString who = holder();
    ColLine c;
    c.colonna = QStringLiteral("SINI");
    // The claim number is seven times the sequence plus 140, padded to four digits: the first
    // claim is "0147".
    c.descr = QStringLiteral("SINISTRO %1/%2 %3").arg(r.date.year()).arg(num(++m_claimSeq * 7 + 140, 4), who);
    c.uscita = amount;
    c.causale = r.causale;
    r.cols << c;
    // Below 1000 euro the claim is paid from drawer cash; from 1000 euro up, by a cheque row on
    // the first bank.
    if (amount < 100000)
        r.fins << drawer(r, -amount, 0);
    else
        r.fins << bank(r, kBanks[0], 0, -amount); // a cheque drawn on the agency's account
    r.causaleC = QStringLiteral("PS");
    r.descr = QStringLiteral("LIQ. SINISTRO ") + who;
    r.totale = -amount;
    r.counterAccount = QString::fromLatin1(kContoSinistri);
}

void Builder::spese(Reg &r, Twist twist)
{
    const Expense &e = kExpenses[m_rng.below(int(std::size(kExpenses)))];
    const Cents amount = m_rng.cents(e.lo, e.hi);
    ColLine c;
    c.colonna = QStringLiteral("SPES");
    c.descr = QString::fromLatin1(e.text);
    c.uscita = amount;
    c.spef = QStringLiteral("S");
    c.causale = r.causale;
    r.cols << c;
    // PaidLess: fifty cents of the bill were never taken out of the drawer.
    r.fins << drawer(r, -(twist == Twist::PaidLess ? amount - 50 : amount), 0);
    r.causaleC = QStringLiteral("SP");
    r.descr = QString::fromLatin1(e.text);
    r.totale = -amount;
    r.counterAccount = QString::fromLatin1(e.conto);
}

void Builder::giroconto(Reg &r, Twist twist)
{
    // to is from plus 1 or 2 modulo 3, so it never equals from.
    const int from = m_rng.below(3);
    const int to = (from + 1 + m_rng.below(2)) % 3;
    const Cents amount = Cents(m_rng.between(10, 200)) * 10000;
    r.fins << bank(r, kBanks[from], -amount);
    if (twist == Twist::SplitTransfer || m_rng.chance(25)) {
        // The three indexes sum to 3, so this is the bank that is neither source nor destination.
        const int other = 3 - from - to;
        // Three fifths rounded down to the euro: 1000.00 euro sends 600.00 to one bank and 400.00
        // to the other.
        const Cents part = amount * 3 / 5 / 100 * 100;
        r.fins << bank(r, kBanks[to], part) << bank(r, kBanks[other], amount - part);
        r.descr = QStringLiteral("GIROCONTO DA ") + QString::fromLatin1(kBanks[from].shortName);
    } else {
        r.fins << bank(r, kBanks[to], amount);
        r.descr = QStringLiteral("GIROCONTO SU ") + QString::fromLatin1(kBanks[to].shortName);
    }
    r.causaleC = QStringLiteral("GC");
    r.totale = amount;
}

void Builder::rimessa(Reg &r)
{
    const Cents amount = m_rng.cents(5000, 30000);
    // The previous month's name: month 1 gives index 11, DICEMBRE; month 3 gives index 1,
    // FEBBRAIO.
    const QString month = QString::fromLatin1(kMonths[(r.date.month() + 10) % 12]);
    ColLine c;
    c.colonna = QStringLiteral("DIRE");
    c.descr = QStringLiteral("RIMESSA PREMI ") + month;
    c.uscita = amount;
    c.causale = r.causale;
    r.cols << c;
    r.fins << bank(r, kBanks[0], -amount);
    r.causaleC = QStringLiteral("RD");
    r.descr = QStringLiteral("RIMESSA IN DIREZIONE ") + month;
    r.totale = -amount;
    r.counterAccount = QString::fromLatin1(kContoPremi);
}

// An agent pays back the titles the agency advanced for him, less his commission.
bool Builder::anticipi(Reg &r)
{
    // Producers with at least one unused entry whose waiting period has run out. They are sorted
    // before one is drawn.
    QList<int> agents;
    for (const PoolEntry &e : m_pool)
        if (!e.used && e.fromDay <= r.day && !agents.contains(e.agent))
            agents << e.agent;
    if (agents.isEmpty())
        return false;
    std::sort(agents.begin(), agents.end());
    // Returns false before any draw when nothing is settleable; generate then books an ordinary
    // collection on the same registration.
    const int agent = agents.at(m_rng.below(int(agents.size())));
    // Wants one to three titles, but takes fewer if the producer has fewer ready.
    const int wanted = 1 + m_rng.weighted({50, 35, 15});
    Cents total = 0;
    int taken = 0;
    for (PoolEntry &e : m_pool) {
        if (taken == wanted)
            break;
        if (e.used || e.agent != agent || e.fromDay > r.day)
            continue;
        e.used = true;
        ++taken;
        const Title &t = m_regs.at(size_t(e.reg)).titles.at(e.title);
        r.cols << titleLine("AGEN", t, QStringLiteral("ANTICIPO POL. %1 %2").arg(t.polizza, t.cognome),
                            QStringLiteral("MO34"));
        total += t.premio;
    }
    // The commission line carries the same reason on another column.
    const Cents commission = total * m_rng.between(8, 15) / 100;
    ColLine p;
    p.colonna = QStringLiteral("PROV");
    p.descr = QStringLiteral("PROVVIGIONI TRATTENUTE AG. %1").arg(agent);
    p.uscita = commission;
    p.causale = QStringLiteral("MO34");
    r.cols << p;
    payIntoDrawer(r, total - commission);
    r.agente = QString::number(agent);
    r.zona = QString::number(producerZone(agent));
    r.causaleC = QStringLiteral("RA");
    r.descr = QStringLiteral("REGOLAZIONE ANTICIPI AG. %1").arg(agent);
    r.totale = total - commission;
    // The ledger account is the agents' master followed by the four-digit producer code: producer
    // 12 gives "20300012".
    r.counterAccount = kMastroAgenti + num(agent, 4);
    return true;
}

void Builder::provvigioni(const DeskPlan &plan, Reg &r)
{
    // Commission is never paid to producer 1; that draw goes to producer 12.
    int agent = pickAgent(plan);
    if (agent == 1)
        agent = 12;
    const Cents amount = m_rng.cents(300, 2500);
    const QString month = QString::fromLatin1(kMonths[(r.date.month() + 10) % 12]);
    ColLine c;
    c.colonna = QStringLiteral("PROV");
    c.descr = QStringLiteral("PROVVIGIONI %1 AG. %2").arg(month).arg(agent);
    c.uscita = amount;
    c.causale = r.causale;
    r.cols << c;
    // Seven times in ten paid from the first bank, otherwise from the drawer.
    if (m_rng.chance(70))
        r.fins << bank(r, kBanks[0], -amount);
    else
        r.fins << drawer(r, -amount, 0);
    r.agente = QString::number(agent);
    r.zona = QString::number(producerZone(agent));
    r.causaleC = QStringLiteral("PP");
    r.impR = QStringLiteral("SI");
    r.aliR = QStringLiteral("23");
    r.descr = c.descr;
    r.totale = -amount;
    r.counterAccount = kMastroAgenti + num(agent, 4);
}

void Builder::diversi(Reg &r, bool coded)
{
    // Uncoded sundries are always incoming; coded ones are incoming six times in ten.
    const bool in = !coded || m_rng.chance(60);
    const Cents amount = m_rng.cents(5, 200);
    ColLine c;
    c.colonna = QStringLiteral("VARI");
    c.descr = coded ? QString::fromLatin1(kSundries[m_rng.below(int(std::size(kSundries)))])
                    : QStringLiteral("REGOLARIZZAZIONE SOSPESI");
    (in ? c.entrata : c.uscita) = amount;
    c.causale = r.causale;
    r.cols << c;
    r.fins << drawer(r, in ? amount : -amount, 0);
    r.causaleC = QStringLiteral("VA");
    r.descr = c.descr;
    r.totale = in ? amount : -amount;
    // With no counter account, addLedgerLines writes no ledger line for an uncoded sundry.
    r.counterAccount = coded ? QString::fromLatin1(kContoVarie) : QString();
}

// For Storno, and any kind not listed, the reason is an empty string; storno takes its reason from
// the reversed registration instead.
const char *causaleOf(Kind kind)
{
    switch (kind) {
    case Kind::Riporto: return "MO00";
    case Kind::Premi:
    case Kind::PremiLire: return "MO01";
    case Kind::PremiBanca: return "MO02";
    case Kind::Versamento: return "MO05";
    case Kind::Prelievo: return "MO06";
    case Kind::Sinistri: return "MO10";
    case Kind::Spese: return "MO12";
    case Kind::Giroconto: return "MO15";
    case Kind::Rimessa: return "MO20";
    case Kind::Anticipi: return "MO34";
    case Kind::Provvigioni: return "MO40";
    case Kind::Diversi: return "MO50";
    case Kind::NonCodificato: return "MO77"; // a reason the code table does not know
    case Kind::Storno: break;
    }
    return "";
}

void Builder::generate(const DeskPlan &plan, int day, Kind kind, Twist twist, bool target)
{
    // The registration is numbered and timed before its kind's content is drawn, so its number
    // follows desk order whatever the kind adds.
    Reg &r = start(plan.cassa, day, kind, QString::fromLatin1(causaleOf(kind)));
    switch (kind) {
    case Kind::Premi: premi(plan, r, twist); break;
    case Kind::PremiLire: premiLire(plan, r); break;
    case Kind::PremiBanca: premiBanca(plan, r); break;
    case Kind::Versamento: versamento(r); break;
    case Kind::Prelievo: prelievo(r); break;
    case Kind::Sinistri: sinistri(r); break;
    case Kind::Spese: spese(r, twist); break;
    case Kind::Giroconto: giroconto(r, twist); break;
    case Kind::Rimessa: rimessa(r); break;
    case Kind::Anticipi:
        if (!anticipi(r)) {
            // No advance to settle yet: an ordinary collection instead.
            r.kind = Kind::Premi;
            r.causale = QStringLiteral("MO01");
            premi(plan, r, twist);
        }
        break;
    case Kind::Provvigioni: provvigioni(plan, r); break;
    case Kind::Diversi: diversi(r, true); break;
    case Kind::NonCodificato: diversi(r, false); break;
    case Kind::Riporto:
    case Kind::Storno: break;
    }
    // Only fixed registrations that come from a pair are recorded: the index of this registration
    // with the reversal day of each pair matching this desk and day.
    if (target)
        for (const Pair &p : m_p.pairs)
            if (p.cassa == plan.cassa && p.originDay == day)
                m_targets.push_back({int(m_regs.size()) - 1, p.reversalDay});
}

// The state a reversal leaves: the mirror registration with negated lines, the cross
// links, the cheques and titles of the reversed registration gone, the settled advances
// marked "A".
void Builder::storno(int target, int day)
{
    const int cassa = m_regs.at(size_t(target)).cassa;
    const QString causale = m_regs.at(size_t(target)).causale;
    // Numbered and timed on the reversed registration's desk, with the same reason.
    Reg &r = start(cassa, day, Kind::Storno, causale);
    const Reg &t = m_regs.at(size_t(target)); // taken after `start`, which may move the rows
    r.reverses = target;
    r.agente = t.agente;
    r.zona = t.zona;
    r.causaleC = t.causaleC;
    r.impR = t.impR;
    r.aliR = t.aliR;
    // Columns and money rows are copied with every amount negated, so each reversal sums to zero
    // with its origin.
    r.totale = -t.totale;
    r.descr = QStringLiteral("Storno Op.N. %1-%2").arg(t.numero).arg(t.date.toString(QStringLiteral("dd/MM/yyyy")));
    r.storno = true;
    r.movStornato = t.numero;
    r.counterAccount = t.counterAccount;
    for (const ColLine &c : t.cols) {
        ColLine m = c;
        m.descr = r.descr;
        m.entrata = -c.entrata;
        m.uscita = -c.uscita;
        r.cols << m;
    }
    // Drawer row first, then the bank rows, as the viewer copies them.
    for (int pass = 0; pass < 2; ++pass)
        for (const FinLine &f : t.fins)
            if ((f.account == &kDrawer) == (pass == 0)) {
                FinLine m = f;
                m.contLire = -f.contLire;
                m.assLire = -f.assLire;
                m.contEuro = -f.contEuro;
                m.assEuro = -f.assEuro;
                r.fins << m;
            }
    const int newNumber = r.numero;
    Reg &orig = m_regs.at(size_t(target));
    orig.stornato = true;
    orig.movCheStorna = newNumber;
    // Each settled advance in the reversed registration marks, with esito "A", the title with the
    // same policy and receipt in whichever registration holds it.
    for (const ColLine &c : orig.cols)
        if (c.causale == u"MO34" && c.colonna == u"AGEN")
            for (Reg &x : m_regs)
                for (Title &ti : x.titles)
                    if (ti.polizza == c.polizza && ti.quietanza == c.quietanza)
                        ti.esito = QStringLiteral("A");
    // The origin's cheques and titles are removed.
    orig.cheques.clear();
    orig.titles.clear();
    // Without this, anticipi could settle an entry whose title index now points into an emptied
    // list.
    for (PoolEntry &e : m_pool)
        if (e.reg == target)
            e.used = true; // its titles are gone: nothing left to settle
}

std::vector<Reg> Builder::build()
{
    for (const DeskPlan &d : m_p.desks) {
        // One carry-forward per desk before any day.
        riporto(d.cassa);
        m_minute[size_t(d.cassa)] = 0;
    }
    for (int day = 0; day < m_p.days; ++day) {
        for (const DeskPlan &plan : m_p.desks) {
            // Each desk's day starts between 8:15 and 8:44. It is drawn before the lastDay check,
            // so desks that have stopped still consume the same draws.
            m_minute[size_t(plan.cassa)] = 8 * 60 + 15 + m_rng.below(30);
            if (day > plan.lastDay)
                continue;
            // What the layout fixes for this desk and day comes first.
            std::vector<std::pair<Special, bool>> fixed;
            for (const Special &s : m_p.specials)
                if (s.cassa == plan.cassa && s.day == day)
                    fixed.push_back({s, false});
            for (const Pair &p : m_p.pairs)
                if (p.cassa == plan.cassa && p.originDay == day)
                    fixed.push_back({Special{p.cassa, day, p.kind, Twist::None}, true});
            // The drawn index is the day's count. On the desk's last day it is raised to at least
            // one, and it is never below the number of fixed registrations.
            int count = m_rng.weighted(plan.perDay);
            if (day == plan.lastDay)
                count = std::max(count, 1);
            count = std::max(count, int(fixed.size()));
            for (int i = 0; i < count; ++i) {
                // Fixed registrations come first: specials before pair origins, then drawn kinds.
                if (i < int(fixed.size())) {
                    generate(plan, day, fixed[size_t(i)].first.kind, fixed[size_t(i)].first.twist,
                             fixed[size_t(i)].second);
                } else {
                    generate(plan, day, m_rng.pick(plan.kinds), Twist::None, false);
                }
            }
            // Reversals due today follow the desk's other registrations, so one reversed on its
            // origin day is numbered after it.
            for (const auto &[target, reversalDay] : m_targets)
                if (reversalDay == day && m_regs.at(size_t(target)).cassa == plan.cassa)
                    storno(target, day);
        }
    }
    // The builder is discarded afterwards, so the registrations are moved out.
    return std::move(m_regs);
}

} // namespace

std::vector<Reg> buildRegistrations(const Period &p)
{
    // A fresh builder per call, so the same period yields identical registrations on every call.
    return Builder(p).build();
}

} // namespace store::demo
