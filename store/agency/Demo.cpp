// The demo agency: "AGENZIA GENERALE DI CREMONA" with five cash desks, for trying the
// programs, screenshots and tests. Everything comes from a fixed-seed generator: the same
// at every run and, apart from the dates, the same for every year (no number depends on
// the calendar). Desk/number below means Cassa/NumeroRegistrazione.
//
// Live archive (Lombrivo), year Y:
// - Header: operating desk 1, Corso Garibaldi 48, Cremona; ValoreEuro 1936.27, FlagCoge
//   "SI", MastroContoAgenti "2030", AnnoDiLavoro Y; NumRegCassaN = the last number of
//   desk N. DataDiLavoro = the 120th working day from 2 January (24/06/2026), the last day
//   of desks 1-3; DataCassa4 three working days earlier, DataCassa9 five days earlier: the
//   last days of desks 4 and 9.
// - Code tables: CausaliMastrino MO00 riporto, MO01 incasso premi, MO02 premi a mezzo
//   banca, MO05 versamento, MO06 prelevamento, MO10 sinistri, MO12 spese, MO15 giroconto,
//   MO20 rimessa in direzione, MO34 regolazione anticipi agenti, MO40 provvigioni, MO50
//   diversi. DsColonne AGEN DIRE PREM SINI SPES PROV VARI. Zone 1-6. Produttori 1 (the
//   agency itself), 12, 15, 21, 27, 33, 40.
// - Registrations on the working days from 2 January to June (Monday to Friday, Italian
//   holidays closed), numbered by date within each desk:
//     desk 1: 0-195   desk 2: 0-83   desk 3: 0-55   desk 4: 0-52   desk 9: 0-23
//   Number 0 of every desk is the carry-forward "RIPORTO SALDI" of 1 January (desk 9's with
//   bank rows only, the others with a drawer row).
// - Reversed pairs, reversed -> reversal, always on the same desk. The reversal mirrors
//   the lines with negated amounts and reads "Storno Op.N. <n>-<dd/mm/yyyy>"; the reversed
//   registration has lost its cheques and titles.
//     1/43  -> 1/48   MO01 with titles and cheques
//     1/117 -> 1/124  MO34: the three titles it settled have Esito "A"
//     1/164 -> 1/176  MO12: ledger line Flag 1, mirror line (sides swapped) Flag 0
//     2/36  -> 2/37   MO01
//     3/46  -> 3/52   MO10 paid from the bank: ledger line Flag 1, mirror Flag 0
//     4/12  -> 4/17   MO05: ledger line Flag 1, mirror Flag 1 (transferred since)
//     9/20  -> 9/21   MO20, no drawer row (so the reversal has none either)
//   1/43, 1/117, 2/36 and 9/20 were reversed before their ledger lines were transferred:
//   the lines were removed, and neither registration of the pair has any.
// - Advance settlements: each MO34 registration (e.g. 1/34, 1/53, 2/53, 4/20) has one to
//   three lines "MO34" on "AGEN" with Polizza/Quietanza of a title collected earlier by an
//   MO01 registration of the same agent, and a commission line "MO34" on "PROV".
// - Financial rows: the drawer row (ABICAB "000000001", NumeroCC twenty zeros) and bank
//   rows on three accounts (306911400/000000004521, 503411400/000010027731,
//   845456840/000000880112). No drawer row: MO02, MO15, MO20, MO10 and MO40 paid by bank,
//   9/0, 3/39. Several bank rows: every MO15 (9/9 over three accounts).
// - Mismatches (column balance <> financial total): 1/55 (+10,00, cash short), 2/43
//   (-0,50), 3/39 (column lines only). Every other registration is balanced.
// - Lira amounts, whole lire: 1/6 (cash), 1/20 and 2/9 (cash and a cheque in lire).
// - 1/81 has reason MO77, which CausaliMastrino lacks.
// - Ledger (Coge): one line per money row of a registration (for transfers between the
//   agency's accounts one per receiving account; MO34 adds the commission as Riga 2);
//   sides "d"/"a", 8-character accounts, 3-letter causale. Flag 1 (transferred by monthly
//   definitive runs): lines before the 104th working day (01/06/2026); Flag 0: the last 17
//   working days. Number 0 and 1/81 have no ledger line.
//
// Historical archive (LombrivoStorico): years Y-2 and Y-1, 245 working days each, in the
// five registration tables only; every desk restarts at 0 each year.
//   Y-2: desk 1 0-109, desk 2 0-28, desk 3 0-17, desk 4 0-27, desk 9 0-15; pairs
//        1/19 -> 1/20 (MO01), 2/18 -> 2/19 (MO12); mismatch 1/86; lire 1/2, 1/11.
//   Y-1: desk 1 0-92, desk 2 0-43, desk 3 0-36, desk 4 0-25, desk 9 0-22; pairs
//        1/18 -> 1/20 (MO01), 2/25 -> 2/27 (MO12); mismatch 1/78; lire 1/1, 1/11.

#include "store/agency/Demo.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"

#include "platform/Regional.h"

#include <QDate>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace store {

namespace {

using Cents = qint64;

constexpr double kValoreEuro = 1936.27;

// --- deterministic choices ----------------------------------------------------------------
// splitmix64 and our own mapping to ranges: the standard distributions differ between
// library implementations, and the demo must be the same everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 1 ? 0 : int(next() % std::uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // Index chosen with the given weights.
    int weighted(const std::vector<int> &weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = below(total);
        for (size_t i = 0; i < weights.size(); ++i) {
            if (r < weights[i])
                return int(i);
            r -= weights[i];
        }
        return int(weights.size()) - 1;
    }
    Cents cents(int loEuro, int hiEuro) { return Cents(between(loEuro * 100, hiEuro * 100)); }

private:
    std::uint64_t m_state;
};

double euro(Cents c) { return double(c) / 100.0; }

// The euro value of lira amounts, rounded to the cent the way the viewer rounds it.
Cents lireToCents(qint64 lire)
{
    return Cents(std::llround(platform::roundDecimal(double(lire) / kValoreEuro, 2) * 100.0));
}

QString num(qint64 n, int width = 0)
{
    return QString::number(n).rightJustified(width, u'0');
}

// --- calendar ------------------------------------------------------------------------------

QDate easterSunday(int y)
{
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(y, month, day);
}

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

// The first `count` working days of the year from 2 January.
QList<QDate> workingDays(int year, int count)
{
    QList<QDate> out;
    for (QDate d(year, 1, 2); out.size() < count; d = d.addDays(1))
        if (!agencyClosed(d))
            out << d;
    return out;
}

QDate endOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

const char *const kMonths[] = {"GENNAIO", "FEBBRAIO", "MARZO", "APRILE", "MAGGIO", "GIUGNO",
                               "LUGLIO", "AGOSTO", "SETTEMBRE", "OTTOBRE", "NOVEMBRE", "DICEMBRE"};

// --- the agency's code tables ----------------------------------------------------------------

struct Code {
    const char *code;
    const char *text;
};

const Code kCausali[] = {
    {"MO00", "RIPORTO SALDI"},
    {"MO01", "INCASSO PREMI"},
    {"MO02", "INCASSO PREMI A MEZZO BANCA"},
    {"MO05", "VERSAMENTO IN BANCA"},
    {"MO06", "PRELEVAMENTO DA BANCA"},
    {"MO10", "PAGAMENTO SINISTRI"},
    {"MO12", "SPESE DI AGENZIA"},
    {"MO15", "GIROCONTO TRA CONTI CORRENTI"},
    {"MO20", "RIMESSA IN DIREZIONE"},
    {"MO34", "REGOLAZIONE ANTICIPI AGENTI"},
    {"MO40", "PAGAMENTO PROVVIGIONI"},
    {"MO50", "MOVIMENTI DIVERSI"},
};

const Code kColonne[] = {
    {"AGEN", "AGENTI C/ANTICIPI"},
    {"DIRE", "DIREZIONE C/RIMESSE"},
    {"PREM", "PREMI INCASSATI"},
    {"SINI", "SINISTRI PAGATI"},
    {"SPES", "SPESE DI AGENZIA"},
    {"PROV", "PROVVIGIONI AGENTI"},
    {"VARI", "PARTITE VARIE"},
};

struct Zone {
    int code;
    const char *name;
};
const Zone kZone[] = {
    {1, "CREMONA CENTRO"}, {2, "CREMONA PERIFERIA"}, {3, "CASALMAGGIORE"},
    {4, "SORESINA"},       {5, "PIZZIGHETTONE"},     {6, "CREMA"},
};

struct Producer {
    int code;
    const char *name;
    int zone;
};
const Producer kProducers[] = {
    {1, "AGENZIA - DIREZIONALE", 1}, {12, "BERTOLI ANDREA", 1}, {15, "FERRARI GIULIA", 2},
    {21, "MAGNANI PAOLO", 3},        {27, "GALLI SIMONA", 4},   {33, "ROSSETTI LUCA", 5},
    {40, "ZANONI MARCO", 6},
};

int producerZone(int code)
{
    for (const Producer &p : kProducers)
        if (p.code == code)
            return p.zone;
    return 1;
}

const QString kMastroAgenti = QStringLiteral("2030");

// A money account of the agency: the drawer or a bank current account, with its ledger
// account.
struct Account {
    const char *abicab;
    const char *cc;
    const char *conto;
    const char *shortName; // at most 15 characters: the ledger's additional description
};
const Account kDrawer = {"000000001", "00000000000000000000", "10100001", "CASSA CONTANTI"};
const Account kBanks[] = {
    {"306911400", "000000004521", "10200001", "BPO C/C 4521"},
    {"503411400", "000010027731", "10200002", "BPP C/C 27731"},
    {"845456840", "000000880112", "10200003", "CRC C/C 880112"},
};

const char *const kContoPremi = "20100001";     // company, premiums collected
const char *const kContoSinistri = "20100002";  // company, claims paid for it
const char *const kContoProvvigioni = "70100001";
const char *const kContoVarie = "90100001";

struct Expense {
    const char *text;
    const char *conto;
    int lo, hi;
};
const Expense kExpenses[] = {
    {"SPESE POSTALI E RACCOMANDATE", "60100002", 5, 60},
    {"CANCELLERIA E STAMPATI", "60100003", 15, 180},
    {"BOLLETTA ENERGIA ELETTRICA", "60100004", 80, 320},
    {"BOLLETTA TELEFONO E INTERNET", "60100004", 40, 150},
    {"PULIZIA UFFICI", "60100001", 120, 400},
    {"MANUTENZIONE FOTOCOPIATRICE", "60100001", 60, 250},
    {"VALORI BOLLATI", "60100002", 16, 64},
    {"ACQUA E CAFFE' UFFICIO", "60100001", 10, 60},
    {"CORRIERE ESPRESSO", "60100002", 8, 40},
};

const char *const kSundries[] = {"RIMBORSO SPESE DI EMISSIONE", "ARROTONDAMENTI DI CASSA",
                                 "RECUPERO BOLLI DA CLIENTI", "RESTITUZIONE DEPOSITO CAUZIONE"};

// Banks of the cheques taken in: ABI, name.
const Code kChequeBanks[] = {
    {"3069", "ISTITUTO BANCARIO DEL PO"},   {"5034", "BANCA POPOLARE DEL TORRAZZO"},
    {"8454", "CASSA RURALE DEL CREMASCO"},  {"3104", "BANCA AGRICOLA PADANA"},
    {"5696", "BANCA DI CREDITO DEL SERIO"},
};
const Code kBranches[] = {
    {"11400", "FILIALE DI CREMONA"},      {"11401", "AGENZIA 2 CREMONA"},
    {"56840", "FILIALE DI CREMA"},        {"57190", "FILIALE DI SORESINA"},
    {"56740", "FILIALE DI CASALMAGGIORE"}, {"57050", "FILIALE DI PIZZIGHETTONE"},
};

const char *const kSurnames[] = {
    "ROSSI",     "BIANCHI",  "FERRARI",  "ROMANO",     "COLOMBO",    "RICCI",     "MARINO",
    "GRECO",     "BRUNO",    "GALLO",    "CONTI",      "DE LUCA",    "MANCINI",   "COSTA",
    "GIORDANO",  "RIZZO",    "LOMBARDI", "MORETTI",    "BARBIERI",   "FONTANA",   "SANTORO",
    "MARIANI",   "RINALDI",  "CARUSO",   "FERRARA",    "MARTINI",    "LEONE",     "LONGO",
    "GENTILE",   "VITALE",   "SERRA",    "DE SANTIS",  "D'ANGELO",   "MARCHETTI", "PARISI",
    "VILLA",     "FABBRI",   "GRASSO",   "VALENTINI",  "SALA",       "GATTI",     "PELLEGRINI",
    "FARINA",    "RIVA",     "MONTI",    "CATTANEO",   "GUERRA",     "ZANETTI",   "BERGAMASCHI",
    "FERRONI",
};
const char *const kNames[] = {"MARIO",  "GIUSEPPE", "ANNA",   "LUCA",    "GIOVANNI", "FRANCESCA",
                              "PAOLA",  "MARCO",    "ELENA",  "ANDREA",  "LAURA",    "STEFANO",
                              "CHIARA", "ROBERTO",  "SILVIA", "FRANCO",  "MARIA",    "GIORGIO",
                              "SARA",   "ALBERTO"};
const char *const kCompanies[] = {"AUTOTRASPORTI PADANI SRL", "CASEIFICIO SAN ROCCO SNC",
                                  "EDILIZIA TORRAZZO SPA",    "FERRAMENTA BELLINI SAS",
                                  "STUDIO DENTISTICO ROTA",   "AGRITURISMO LE GOLENE"};

struct Branch {
    const char *ramo;
    int lo, hi;
};
const Branch kRami[] = {{"31", 250, 1400}, {"03", 80, 600}, {"09", 120, 900},
                        {"13", 150, 1200}, {"02", 200, 1500}, {"19", 500, 3000}};

// --- registrations in memory -----------------------------------------------------------------

enum class Kind {
    Riporto, Premi, PremiLire, PremiBanca, Versamento, Prelievo, Sinistri, Spese, Giroconto,
    Rimessa, Anticipi, Provvigioni, Diversi, NonCodificato, Storno,
};

struct ColLine {
    QString colonna, polizza, quietanza, descr;
    Cents entrata = 0, uscita = 0;
    QString spef, causale;
};

struct FinLine {
    const Account *account = nullptr;
    int ragioneria = 1;
    QDate valuta, ec;
    QString causale;
    qint64 contLire = 0, assLire = 0;
    Cents contEuro = 0, assEuro = 0;
    Cents total() const { return contEuro + assEuro + lireToCents(contLire + assLire); }
};

struct Cheque {
    QString abi, cab, numero, flagDistinta, tipo;
    QDate data;
    QString banca, filiale;
    qint64 lire = 0;
    Cents euro = 0;
};

struct Title {
    Cents premio = 0, mora = 0;
    QString polizza, quietanza, ramo;
    QDate scadenza, incasso;
    QString zona, numeroIP, cognome, r23, esito;
};

struct LedgerLine {
    QString conto, contro, daAvConto, daAvContro, causale, descr, descrAgg;
    QString numDoc, riferimento, anno;
    QDate dataDoc;
    Cents entrata = 0, uscita = 0;
    int flag = 0;
};

struct Reg {
    Kind kind = Kind::Premi;
    int cassa = 1, numero = 0, day = -1;
    QDate date;
    QTime ora;
    QString agente, zona, causale, causaleC, impR, aliR, descr;
    Cents totale = 0;
    bool storno = false, stornato = false;
    int movStornato = 0, movCheStorna = 0;
    int reverses = -1;         // index of the registration this one reverses
    QString counterAccount;    // ledger account against the money accounts
    QList<ColLine> cols;
    QList<FinLine> fins;
    QList<Cheque> cheques;
    QList<Title> titles;
    QList<LedgerLine> ledger;
};

// Registrations whose content is fixed by the layout rather than drawn.
enum class Twist { None, CashShort, PaidLess, NoFinancial, SplitTransfer };

struct Special {
    int cassa, day;
    Kind kind;
    Twist twist = Twist::None;
};

struct Pair {
    int cassa, originDay, reversalDay;
    Kind kind;
};

struct DeskPlan {
    int cassa;
    std::vector<int> perDay;                    // weights of 0, 1, 2, ... registrations a day
    std::vector<std::pair<Kind, int>> kinds;    // weights of the kinds drawn
    std::vector<std::pair<int, int>> agents;    // weights of the producers served
    int lastDay;
};

struct Period {
    int year;
    int days;                       // working days covered from 2 January
    std::uint64_t seed;
    std::vector<DeskPlan> desks;
    std::vector<Special> specials;
    std::vector<Pair> pairs;
};

// --- the generator -------------------------------------------------------------------------

// Definitive ledger transfers of the live year, by working-day index: each run marked every
// line dated before it. Lines from the last run on have not been transferred yet.
const int kTransferRuns[] = {21, 41, 62, 82, 103};
constexpr int kLastTransferRun = 103;

class Builder {
public:
    Builder(const Period &p, bool ledger)
        : m_p(p), m_rng(p.seed), m_days(workingDays(p.year, p.days)), m_ledger(ledger)
    {
    }

    std::vector<Reg> build();

private:
    struct PoolEntry {
        int reg, title, agent, fromDay;
        bool used = false;
    };

    Reg &start(int cassa, int day, Kind kind, const QString &causale);
    int pickAgent(const DeskPlan &plan);
    QString holder();
    Title makeTitle(int agent, const QDate &date);
    Cheque makeCheque(const QDate &date, Cents euro, qint64 lire = 0);
    FinLine drawer(const Reg &r, Cents cont, Cents ass);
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
    void ledgerLines();

    const Period &m_p;
    Rng m_rng;
    QList<QDate> m_days;
    bool m_ledger;
    std::vector<Reg> m_regs;
    std::vector<PoolEntry> m_pool;
    std::array<int, 10> m_counter{};
    std::array<int, 10> m_minute{};
    std::vector<std::pair<int, int>> m_targets; // (reg, reversal day)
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
    r.numero = ++m_counter[size_t(cassa)];
    r.date = m_days.at(day);
    m_minute[size_t(cassa)] += 7 + m_rng.below(55);
    r.ora = QTime(0, 0).addSecs(m_minute[size_t(cassa)] * 60 + m_rng.below(60));
    r.causale = causale;
    m_regs.push_back(r);
    return m_regs.back();
}

int Builder::pickAgent(const DeskPlan &plan)
{
    std::vector<int> w;
    for (const auto &a : plan.agents)
        w.push_back(a.second);
    return plan.agents.at(size_t(m_rng.weighted(w))).first;
}

QString Builder::holder()
{
    if (m_rng.chance(8))
        return QString::fromLatin1(kCompanies[m_rng.below(int(std::size(kCompanies)))]);
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(kSurnames[m_rng.below(int(std::size(kSurnames)))]),
                                       QString::fromLatin1(kNames[m_rng.below(int(std::size(kNames)))]));
}

Title Builder::makeTitle(int agent, const QDate &date)
{
    const Branch &b = kRami[m_rng.weighted({35, 15, 15, 12, 13, 10})];
    Title t;
    t.ramo = QString::fromLatin1(b.ramo);
    t.premio = m_rng.cents(b.lo, b.hi);
    t.polizza = t.ramo + num(100000 + ++m_policySeq * 1193 % 899999, 6);
    t.quietanza = QString::number(date.year()) + num(++m_receiptSeq, 6);
    t.scadenza = date.addDays(-m_rng.between(0, 40));
    t.incasso = date;
    if (t.scadenza.daysTo(date) > 30) {
        // Late payment: the charge is part of the amount collected.
        t.mora = std::max<Cents>(100, t.premio * 2 / 100);
        t.premio += t.mora;
    }
    t.zona = QString::number(producerZone(agent));
    t.numeroIP = num(m_rng.between(1000000, 99999999), 8);
    t.cognome = holder();
    return t;
}

Cheque Builder::makeCheque(const QDate &date, Cents euro, qint64 lire)
{
    const Code &bank = kChequeBanks[m_rng.below(int(std::size(kChequeBanks)))];
    const Code &branch = kBranches[m_rng.below(int(std::size(kBranches)))];
    Cheque c;
    c.abi = QString::fromLatin1(bank.code);
    c.cab = QString::fromLatin1(branch.code);
    c.numero = num(m_rng.between(100000000, 999999999), 10);
    c.flagDistinta = QStringLiteral("S");
    c.tipo = m_rng.chance(80) ? QStringLiteral("B") : QStringLiteral("C"); // bank or cashier's cheque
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
    const int how = m_rng.below(100);
    Cents ass = 0;
    if (how >= 55 && how < 80)
        ass = total;
    else if (how >= 80 && total > 10000)
        ass = (total / 2) / 1000 * 1000;
    r.fins << drawer(r, total - ass, ass);
    if (ass > 0) {
        if (ass > 40000 && m_rng.chance(30)) {
            const Cents first = ass / 3 / 100 * 100;
            r.cheques << makeCheque(r.date, first) << makeCheque(r.date, ass - first);
        } else {
            r.cheques << makeCheque(r.date, ass);
        }
    }
}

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
        FinLine f = drawer(r, m_rng.cents(250, cassa == 1 ? 2400 : 800), cassa == 1 ? m_rng.cents(300, 900) : 0);
        total = f.total();
        r.fins << f;
        if (cassa == 1) {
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
    const int n = 1 + m_rng.weighted({55, 25, 15, 5});
    Cents total = 0;
    for (int i = 0; i < n; ++i) {
        Title t = makeTitle(agent, r.date);
        total += t.premio;
        ColLine c;
        c.colonna = QStringLiteral("PREM");
        c.polizza = t.polizza;
        c.quietanza = t.quietanza;
        c.descr = QStringLiteral("POL. %1 %2").arg(t.polizza, t.cognome);
        c.entrata = t.premio;
        c.causale = r.causale;
        r.cols << c;
        r.titles << t;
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
    if (agent != 1)
        for (int i = 0; i < r.titles.size(); ++i)
            m_pool.push_back({int(m_regs.size()) - 1, i, agent, r.day + 10});
}

void Builder::premiLire(const DeskPlan &plan, Reg &r)
{
    const int agent = pickAgent(plan);
    Title t = makeTitle(agent, r.date);
    const qint64 cash = qint64(m_rng.between(15, 250)) * 10000;
    const qint64 cheque = m_rng.chance(50) ? qint64(m_rng.between(10, 150)) * 10000 : 0;
    t.premio = lireToCents(cash + cheque);
    t.mora = 0;
    ColLine c;
    c.colonna = QStringLiteral("PREM");
    c.polizza = t.polizza;
    c.quietanza = t.quietanza;
    c.descr = QStringLiteral("POL. %1 %2").arg(t.polizza, t.cognome);
    c.entrata = t.premio;
    c.causale = r.causale;
    r.cols << c;
    FinLine f = drawer(r, 0, 0);
    f.contLire = cash;
    f.assLire = cheque;
    r.fins << f;
    if (cheque > 0)
        r.cheques << makeCheque(r.date, lireToCents(cheque), cheque);
    r.titles << t;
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
    const int n = 1 + m_rng.weighted({75, 25});
    Cents total = 0;
    for (int i = 0; i < n; ++i) {
        Title t = makeTitle(agent, r.date);
        total += t.premio;
        ColLine c;
        c.colonna = QStringLiteral("PREM");
        c.polizza = t.polizza;
        c.quietanza = t.quietanza;
        c.descr = QStringLiteral("BONIFICO POL. %1").arg(t.polizza);
        c.entrata = t.premio;
        c.causale = r.causale;
        r.cols << c;
        r.titles << t;
    }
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
    c.descr = QStringLiteral("SINISTRO %1/%2 %3").arg(r.date.year()).arg(num(++m_claimSeq * 7 + 140, 4), who);
    c.uscita = amount;
    c.causale = r.causale;
    r.cols << c;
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
    const int from = m_rng.below(3);
    const int to = (from + 1 + m_rng.below(2)) % 3;
    const Cents amount = Cents(m_rng.between(10, 200)) * 10000;
    r.fins << bank(r, kBanks[from], -amount);
    if (twist == Twist::SplitTransfer || m_rng.chance(25)) {
        const int other = 3 - from - to;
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
    QList<int> agents;
    for (const PoolEntry &e : m_pool)
        if (!e.used && e.fromDay <= r.day && !agents.contains(e.agent))
            agents << e.agent;
    if (agents.isEmpty())
        return false;
    std::sort(agents.begin(), agents.end());
    const int agent = agents.at(m_rng.below(int(agents.size())));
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
        ColLine c;
        c.colonna = QStringLiteral("AGEN");
        c.polizza = t.polizza;
        c.quietanza = t.quietanza;
        c.descr = QStringLiteral("ANTICIPO POL. %1 %2").arg(t.polizza, t.cognome);
        c.entrata = t.premio;
        c.causale = QStringLiteral("MO34");
        r.cols << c;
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
    r.counterAccount = kMastroAgenti + num(agent, 4);
    return true;
}

void Builder::provvigioni(const DeskPlan &plan, Reg &r)
{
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
    r.counterAccount = coded ? QString::fromLatin1(kContoVarie) : QString();
}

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

const char *ledgerCausaleOf(Kind kind)
{
    switch (kind) {
    case Kind::Premi:
    case Kind::PremiLire:
    case Kind::PremiBanca: return "INC";
    case Kind::Versamento: return "VER";
    case Kind::Prelievo: return "PRE";
    case Kind::Sinistri: return "SIN";
    case Kind::Spese: return "SPE";
    case Kind::Giroconto: return "GIR";
    case Kind::Rimessa: return "RIM";
    case Kind::Anticipi: return "ANT";
    case Kind::Provvigioni: return "PRV";
    default: return "VAR";
    }
}

bool isTransfer(Kind kind)
{
    return kind == Kind::Versamento || kind == Kind::Prelievo || kind == Kind::Giroconto;
}

void Builder::generate(const DeskPlan &plan, int day, Kind kind, Twist twist, bool target)
{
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
    Reg &r = start(cassa, day, Kind::Storno, causale);
    const Reg &t = m_regs.at(size_t(target)); // taken after `start`, which may move the rows
    r.reverses = target;
    r.agente = t.agente;
    r.zona = t.zona;
    r.causaleC = t.causaleC;
    r.impR = t.impR;
    r.aliR = t.aliR;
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
    for (const ColLine &c : orig.cols)
        if (c.causale == u"MO34" && c.colonna == u"AGEN")
            for (Reg &x : m_regs)
                for (Title &ti : x.titles)
                    if (ti.polizza == c.polizza && ti.quietanza == c.quietanza)
                        ti.esito = QStringLiteral("A");
    orig.cheques.clear();
    orig.titles.clear();
    for (PoolEntry &e : m_pool)
        if (e.reg == target)
            e.used = true; // its titles are gone: nothing left to settle
}

void Builder::ledgerLines()
{
    const QString anno = QString::number(m_p.year);
    auto transferredBy = [](int from, int to) {
        for (int run : kTransferRuns)
            if (from < run && run <= to)
                return true;
        return false;
    };
    auto accountOf = [](const FinLine &f) { return QString::fromLatin1(f.account->conto); };
    for (Reg &r : m_regs) {
        if (r.kind == Kind::Riporto || r.kind == Kind::Storno || (!isTransfer(r.kind) && r.counterAccount.isEmpty()))
            continue;
        auto line = [&](const QString &conto, const QString &contro, Cents signedAmount, const char *agg) {
            LedgerLine l;
            l.conto = conto;
            l.contro = contro;
            l.daAvConto = signedAmount >= 0 ? QStringLiteral("d") : QStringLiteral("a");
            l.daAvContro = signedAmount >= 0 ? QStringLiteral("a") : QStringLiteral("d");
            (signedAmount >= 0 ? l.entrata : l.uscita) = std::abs(signedAmount);
            l.causale = QString::fromLatin1(ledgerCausaleOf(r.kind));
            l.descr = r.descr;
            l.descrAgg = QString::fromLatin1(agg);
            l.numDoc = QString::number(r.numero);
            l.dataDoc = r.date;
            l.riferimento = QStringLiteral("CASSA %1").arg(r.cassa);
            l.anno = anno;
            l.flag = r.day < kLastTransferRun ? 1 : 0;
            r.ledger << l;
        };
        if (isTransfer(r.kind)) {
            // Money moved between the agency's own accounts: each receiving account
            // against the one that paid.
            QString source;
            for (const FinLine &f : r.fins)
                if (f.total() < 0)
                    source = accountOf(f);
            for (const FinLine &f : r.fins)
                if (f.total() > 0)
                    line(accountOf(f), source, f.total(), f.account->shortName);
        } else {
            for (const FinLine &f : r.fins)
                if (f.total() != 0)
                    line(accountOf(f), r.counterAccount, f.total(), f.account->shortName);
            if (r.kind == Kind::Anticipi)
                for (const ColLine &c : r.cols)
                    if (c.colonna == u"PROV")
                        line(QString::fromLatin1(kContoProvvigioni), r.counterAccount, c.uscita, "PROVVIGIONI");
        }
    }
    // Reversals: a line the ledger had already received is compensated by a mirror line
    // with the sides swapped; one it had not received yet is simply removed.
    for (Reg &r : m_regs) {
        if (r.reverses < 0)
            continue;
        Reg &o = m_regs.at(size_t(r.reverses));
        if (!transferredBy(o.day, r.day)) {
            o.ledger.clear();
            continue;
        }
        for (const LedgerLine &l : o.ledger) {
            LedgerLine m = l;
            m.daAvConto = l.daAvConto == u"d" ? QStringLiteral("a") : QStringLiteral("d");
            m.daAvContro = l.daAvContro == u"d" ? QStringLiteral("a") : QStringLiteral("d");
            m.descr = r.descr;
            m.descrAgg.clear();
            m.flag = r.day < kLastTransferRun ? 1 : 0;
            r.ledger << m;
        }
    }
}

std::vector<Reg> Builder::build()
{
    for (const DeskPlan &d : m_p.desks) {
        riporto(d.cassa);
        m_minute[size_t(d.cassa)] = 0;
    }
    for (int day = 0; day < m_p.days; ++day) {
        for (const DeskPlan &plan : m_p.desks) {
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
            int count = m_rng.weighted(plan.perDay);
            if (day == plan.lastDay)
                count = std::max(count, 1);
            count = std::max(count, int(fixed.size()));
            for (int i = 0; i < count; ++i) {
                if (i < int(fixed.size())) {
                    generate(plan, day, fixed[size_t(i)].first.kind, fixed[size_t(i)].first.twist,
                             fixed[size_t(i)].second);
                } else {
                    std::vector<int> w;
                    for (const auto &k : plan.kinds)
                        w.push_back(k.second);
                    generate(plan, day, plan.kinds.at(size_t(m_rng.weighted(w))).first, Twist::None, false);
                }
            }
            for (const auto &[target, reversalDay] : m_targets)
                if (reversalDay == day && m_regs.at(size_t(target)).cassa == plan.cassa)
                    storno(target, day);
        }
    }
    if (m_ledger)
        ledgerLines();
    return std::move(m_regs);
}

// --- what the demo holds ---------------------------------------------------------------------

constexpr int kLiveDays = 120;
constexpr int kHistoricalDays = 245;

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
    p.seed = 0x53746F7269636F00ull + std::uint64_t(slot);
    const std::vector<std::pair<int, int>> sede = {{1, 10}, {12, 30}, {15, 30}, {33, 15}, {40, 15}};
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

// --- writing ---------------------------------------------------------------------------------

// Appends rows to one table with a prepared statement; values are converted the way the
// dataset layer converts them, text cut to the field's length, empty text left blank.
class Writer {
public:
    Writer(Connection &c, const QString &table, const QStringList &columns) : m_c(c)
    {
        const QString stored = c.resolveTable(table);
        const TableInfo &info = c.tableInfo(stored);
        for (const QString &col : columns) {
            const int i = info.indexOf(col);
            if (i < 0)
                throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(table, col));
            m_defs << info.fields.at(i);
        }
        m_sql = c.dialect().insertSql(stored, columns, info.identity);
    }

    void add(const QVariantList &values)
    {
        QVariantList binds;
        for (int i = 0; i < m_defs.size(); ++i) {
            const FieldDef &f = m_defs.at(i);
            QVariant v = values.value(i);
            if (f.kind == FieldKind::String) {
                const QString s = v.toString();
                v = s.isEmpty() ? QVariant() : QVariant(f.size > 0 ? s.left(f.size) : s);
            } else if ((f.kind == FieldKind::Date && !v.toDate().isValid())
                       || (f.kind == FieldKind::Time && !v.toTime().isValid())) {
                v = QVariant();
            }
            binds << m_c.dialect().toDb(f.kind, v);
        }
        QSqlQuery &q = m_c.statement(m_sql);
        m_c.bindAll(q, binds);
        m_c.exec(q);
        q.finish();
    }

private:
    Connection &m_c;
    QList<FieldDef> m_defs;
    QString m_sql;
};

QVariant blankIfZero(int n)
{
    return n == 0 ? QVariant() : QVariant(n);
}

void writeRegistrations(Connection &c, const std::vector<Reg> &regs, bool withLedger)
{
    Writer mov(c, QStringLiteral("Movimenti"),
               {"Cassa", "NumeroRegistrazione", "DataRegistrazione", "Agente", "Zona", "CausaleMastrino",
                "CausaleC", "TotaleOperazione", "ImpR", "AliR", "DataOperazione", "OraOperazione",
                "DescrizioneOperazione", "Storno", "MovimentoStornato", "Stornato", "MovimentoCheStorna"});
    Writer col(c, QStringLiteral("Colonne"),
               {"Cassa", "NumeroRegistrazione", "DataRegistrazione", "Colonna", "Polizza", "Quietanza",
                "DescrizioneOperazione", "ColonnaEntrata", "ColonnaUscita", "Spef", "CausaleMastrino"});
    Writer fin(c, QStringLiteral("Finanziario"),
               {"Cassa", "NumeroRegistrazione", "DataRegistrazione", "ABICAB", "NumeroCC", "Ragioneria",
                "DataValuta", "DataEC", "CausaleMastrino", "ContanteLire", "ContanteEuro", "AssegnoLire",
                "AssegnoEuro"});
    Writer ass(c, QStringLiteral("Assegni"),
               {"Cassa", "NumeroRegistrazione", "DataRegistrazione", "ABI", "CAB", "NumeroAssegno",
                "FlagDistinta", "TipoPagamento", "DataAssegno", "Banca", "Filiale", "ImportoLire",
                "ImportoEuro"});
    Writer tit(c, QStringLiteral("Titoli"),
               {"Premio", "Cassa", "NumeroRegistrazione", "DataRegistrazione", "Polizza", "Quietanza", "Ramo",
                "Scadenza", "Zona", "DataIncasso", "Mora", "NumeroIP", "Cognome", "R23", "Esito"});
    std::optional<Writer> coge;
    if (withLedger)
        coge.emplace(c, QStringLiteral("Coge"),
                     QStringList{"Cassa", "NumeroRegistrazione", "DataRegistrazione", "Riga", "Conto",
                                 "NumeroDocumento", "DataDocumento", "Riferimento", "Anno", "Causale",
                                 "DescrizioneCausale", "DescrizioneAggiuntiva", "DaAvConto", "DaAvContropartita",
                                 "ImportoEntrata", "ImportoUscita", "Contropartita", "Abbuono", "Varie", "Flag"});

    for (const Reg &r : regs) {
        const QVariantList key{r.cassa, r.numero, r.date};
        mov.add(key + QVariantList{r.agente, r.zona, r.causale, r.causaleC, euro(r.totale), r.impR, r.aliR,
                                   r.date, r.ora, r.descr, r.storno, blankIfZero(r.movStornato), r.stornato,
                                   blankIfZero(r.movCheStorna)});
        for (const ColLine &l : r.cols)
            col.add(key + QVariantList{l.colonna, l.polizza, l.quietanza, l.descr, euro(l.entrata), euro(l.uscita),
                                       l.spef, l.causale});
        for (const FinLine &f : r.fins)
            fin.add(key + QVariantList{QString::fromLatin1(f.account->abicab), QString::fromLatin1(f.account->cc),
                                       f.ragioneria, f.valuta, f.ec, f.causale, double(f.contLire),
                                       euro(f.contEuro), double(f.assLire), euro(f.assEuro)});
        for (const Cheque &a : r.cheques)
            ass.add(key + QVariantList{a.abi, a.cab, a.numero, a.flagDistinta, a.tipo, a.data, a.banca, a.filiale,
                                       double(a.lire), euro(a.euro)});
        for (const Title &t : r.titles)
            tit.add(QVariantList{euro(t.premio)} + key
                    + QVariantList{t.polizza, t.quietanza, t.ramo, t.scadenza, t.zona, t.incasso, euro(t.mora),
                                   t.numeroIP, t.cognome, t.r23, t.esito});
        if (coge) {
            int riga = 0;
            for (const LedgerLine &l : r.ledger)
                coge->add(key + QVariantList{++riga, l.conto, l.numDoc, l.dataDoc, l.riferimento, l.anno,
                                             l.causale, l.descr, l.descrAgg, l.daAvConto, l.daAvContro,
                                             euro(l.entrata), euro(l.uscita), l.contro, QString(), 0.0, l.flag});
        }
    }
}

void writeAgency(Connection &c, const std::vector<Reg> &regs, const Period &p)
{
    std::array<int, 10> last{};
    std::array<QDate, 10> lastDate{};
    for (const Reg &r : regs) {
        last[size_t(r.cassa)] = std::max(last[size_t(r.cassa)], r.numero);
        if (!lastDate[size_t(r.cassa)].isValid() || lastDate[size_t(r.cassa)] < r.date)
            lastDate[size_t(r.cassa)] = r.date;
    }
    Writer head(c, QStringLiteral("IntestazioneAgenzia"),
                {"MastroContoAgenti", "AnnoDiLavoro", "CassaOperativa", "CodiceAgente", "DescrizioneAG",
                 "Indirizzo", "Citta", "CAP", "Provincia", "CodFisc", "PIva", "FlagLettore", "PortaCom",
                 "FlagCoge", "NumRegCassa1", "NumRegCassa3", "NumRegCassa4", "DataCassa4", "DataCassa9",
                 "NumRegCassa9", "DataDiLavoro", "NumRegCassa2", "ValoreEuro"});
    const QDate agencyDate = std::max({lastDate[1], lastDate[2], lastDate[3]});
    head.add({kMastroAgenti, QString::number(p.year), 1, QStringLiteral("0412"),
              QStringLiteral("AGENZIA GENERALE DI CREMONA"), QStringLiteral("CORSO GARIBALDI, 48"),
              QStringLiteral("CREMONA"), QStringLiteral("26100"), QStringLiteral("CR"),
              QStringLiteral("02847350192"), QStringLiteral("02847350192"), QStringLiteral("NO"), 1,
              QStringLiteral("SI"), last[1], last[3], last[4], lastDate[4], lastDate[9], last[9], agencyDate,
              last[2], kValoreEuro});

    Writer causali(c, QStringLiteral("CausaliMastrino"), {"Causale", "Descrizione"});
    for (const Code &k : kCausali)
        causali.add({QString::fromLatin1(k.code), QString::fromLatin1(k.text)});
    Writer colonne(c, QStringLiteral("DsColonne"), {"Colonna", "Descrizione"});
    for (const Code &k : kColonne)
        colonne.add({QString::fromLatin1(k.code), QString::fromLatin1(k.text)});
    Writer zone(c, QStringLiteral("Zone"), {"CodiceZona", "Descrizione"});
    for (const Zone &z : kZone)
        zone.add({z.code, QString::fromLatin1(z.name)});
    Writer prod(c, QStringLiteral("Produttori"), {"Codice", "Nominativo"});
    for (const Producer &pr : kProducers)
        prod.add({pr.code, QString::fromLatin1(pr.name)});
}

} // namespace

void fillDemo(Connection &c, bool historical, int year)
{
    if (year < 1901 || year > 9999)
        throw DatabaseError(QStringLiteral("Anno dei dati dimostrativi non valido: %1").arg(year));
    Transaction tx(c);
    {
        QSqlQuery &q = c.statement(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.resolveTable(QStringLiteral("Movimenti"))));
        c.exec(q);
        const int rows = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        if (rows > 0)
            throw DatabaseError(QStringLiteral("L'archivio %1 contiene già delle registrazioni: i dati dimostrativi "
                                               "vanno in un archivio vuoto").arg(c.url()));
    }
    if (historical) {
        for (int slot = 2; slot >= 1; --slot) {
            const Period p = historicalPeriod(year - slot, slot);
            writeRegistrations(c, Builder(p, false).build(), false);
        }
    } else {
        const Period p = livePeriod(year);
        const std::vector<Reg> regs = Builder(p, true).build();
        writeAgency(c, regs, p);
        writeRegistrations(c, regs, true);
    }
    tx.commit();
}

} // namespace store
