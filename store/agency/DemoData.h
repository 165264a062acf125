#pragma once

// The demo agency as the builder holds it before it is written: the choices it draws, the
// agency's code tables and accounts, the registrations with their lines, and the plans of
// the desks. Used by the files that build it (calendar and desks, registrations, ledger
// lines) and by the one that writes it (Demo.cpp, which also says what the demo holds).

#include "platform/Regional.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace store::demo {

using Cents = qint64;

inline constexpr double kCambioLire = 1936.27;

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
    // One of the choices, with the weight that goes with it.
    template <typename T>
    T pick(const std::vector<std::pair<T, int>> &choices)
    {
        std::vector<int> weights;
        for (const auto &c : choices)
            weights.push_back(c.second);
        return choices.at(size_t(weighted(weights))).first;
    }
    Cents cents(int loEuro, int hiEuro) { return Cents(between(loEuro * 100, hiEuro * 100)); }

private:
    std::uint64_t m_state;
};

inline double euro(Cents c) { return double(c) / 100.0; }

// The euro value of lira amounts, rounded to the cent the way the viewer rounds it.
inline Cents lireToCents(qint64 lire)
{
    return Cents(std::llround(platform::roundDecimal(double(lire) / kCambioLire, 2) * 100.0));
}

inline QString num(qint64 n, int width = 0)
{
    return QString::number(n).rightJustified(width, u'0');
}

// --- the agency's code tables ----------------------------------------------------------------

struct Code {
    const char *code;
    const char *text;
};

inline constexpr Code kCausali[] = {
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

inline constexpr Code kDescrizioniColonne[] = {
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
inline constexpr Zone kZoneAgenzia[] = {
    {1, "CREMONA CENTRO"}, {2, "CREMONA PERIFERIA"}, {3, "CASALMAGGIORE"},
    {4, "SORESINA"},       {5, "PIZZIGHETTONE"},     {6, "CREMA"},
};

struct Producer {
    int code;
    const char *name;
    int zone;
};
inline constexpr Producer kProducers[] = {
    {1, "AGENZIA - DIREZIONALE", 1}, {12, "BERTOLI ANDREA", 1}, {15, "FERRARI GIULIA", 2},
    {21, "MAGNANI PAOLO", 3},        {27, "GALLI SIMONA", 4},   {33, "ROSSETTI LUCA", 5},
    {40, "ZANONI MARCO", 6},
};

inline int producerZone(int code)
{
    for (const Producer &p : kProducers)
        if (p.code == code)
            return p.zone;
    return 1;
}

inline const QString kMastroAgenti = QStringLiteral("2030");

// A money account of the agency: the drawer or a bank current account, with its ledger
// account.
struct Account {
    const char *abicab;
    const char *cc;
    const char *conto;
    const char *shortName; // at most 15 characters: the ledger's additional description
};
inline constexpr Account kDrawer = {"000000001", "00000000000000000000", "10100001", "CASSA CONTANTI"};
inline constexpr Account kBanks[] = {
    {"306911400", "000000004521", "10200001", "BPO C/C 4521"},
    {"503411400", "000010027731", "10200002", "BPP C/C 27731"},
    {"845456840", "000000880112", "10200003", "CRC C/C 880112"},
};

inline constexpr const char *kContoPremi = "20100001";     // company, premiums collected
inline constexpr const char *kContoSinistri = "20100002";  // company, claims paid for it
inline constexpr const char *kContoProvvigioni = "70100001";
inline constexpr const char *kContoVarie = "90100001";

struct Expense {
    const char *text;
    const char *conto;
    int lo, hi;
};
inline constexpr Expense kExpenses[] = {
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

inline constexpr const char *kSundries[] = {
    "RIMBORSO SPESE DI EMISSIONE", "ARROTONDAMENTI DI CASSA", "RECUPERO BOLLI DA CLIENTI",
    "RESTITUZIONE DEPOSITO CAUZIONE",
};

// Banks of the cheques taken in: ABI, name.
inline constexpr Code kChequeBanks[] = {
    {"3069", "ISTITUTO BANCARIO DEL PO"},   {"5034", "BANCA POPOLARE DEL TORRAZZO"},
    {"8454", "CASSA RURALE DEL CREMASCO"},  {"3104", "BANCA AGRICOLA PADANA"},
    {"5696", "BANCA DI CREDITO DEL SERIO"},
};
inline constexpr Code kBranches[] = {
    {"11400", "FILIALE DI CREMONA"},      {"11401", "AGENZIA 2 CREMONA"},
    {"56840", "FILIALE DI CREMA"},        {"57190", "FILIALE DI SORESINA"},
    {"56740", "FILIALE DI CASALMAGGIORE"}, {"57050", "FILIALE DI PIZZIGHETTONE"},
};

inline constexpr const char *kSurnames[] = {
    "ROSSI",     "BIANCHI",  "FERRARI",  "ROMANO",     "COLOMBO",    "RICCI",     "MARINO",
    "GRECO",     "BRUNO",    "GALLO",    "CONTI",      "DE LUCA",    "MANCINI",   "COSTA",
    "GIORDANO",  "RIZZO",    "LOMBARDI", "MORETTI",    "BARBIERI",   "FONTANA",   "SANTORO",
    "MARIANI",   "RINALDI",  "CARUSO",   "FERRARA",    "MARTINI",    "LEONE",     "LONGO",
    "GENTILE",   "VITALE",   "SERRA",    "DE SANTIS",  "D'ANGELO",   "MARCHETTI", "PARISI",
    "VILLA",     "FABBRI",   "GRASSO",   "VALENTINI",  "SALA",       "GATTI",     "PELLEGRINI",
    "FARINA",    "RIVA",     "MONTI",    "CATTANEO",   "GUERRA",     "ZANETTI",   "BERGAMASCHI",
    "FERRONI",
};
inline constexpr const char *kNames[] = {
    "MARIO",  "GIUSEPPE", "ANNA",   "LUCA",   "GIOVANNI", "FRANCESCA", "PAOLA",  "MARCO",   "ELENA",  "ANDREA",
    "LAURA",  "STEFANO",  "CHIARA", "ROBERTO", "SILVIA",  "FRANCO",    "MARIA",  "GIORGIO", "SARA",   "ALBERTO",
};
inline constexpr const char *kCompanies[] = {
    "AUTOTRASPORTI PADANI SRL", "CASEIFICIO SAN ROCCO SNC", "EDILIZIA TORRAZZO SPA",
    "FERRAMENTA BELLINI SAS",   "STUDIO DENTISTICO ROTA",   "AGRITURISMO LE GOLENE",
};

struct Branch {
    const char *ramo;
    int lo, hi;
};
inline constexpr Branch kRami[] = {{"31", 250, 1400}, {"03", 80, 600},  {"09", 120, 900},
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

// --- calendar and desks (DemoCalendar.cpp) ----------------------------------------------------

// The first `count` working days of the year from 2 January.
QList<QDate> workingDays(int year, int count);
QDate endOfMonth(const QDate &d);
inline constexpr const char *kMonths[] = {"GENNAIO", "FEBBRAIO", "MARZO", "APRILE", "MAGGIO", "GIUGNO",
                                          "LUGLIO", "AGOSTO", "SETTEMBRE", "OTTOBRE", "NOVEMBRE", "DICEMBRE"};

// The live year and the two historical ones.
Period livePeriod(int year);
Period historicalPeriod(int year, int slot);

// --- registrations (DemoRegistrations.cpp) ----------------------------------------------------

// Every registration of a period, the reversed pairs and their reversals included, in the
// order of their desks' numbers within each day.
std::vector<Reg> buildRegistrations(const Period &p);

// --- ledger lines (DemoLedger.cpp) ------------------------------------------------------------

// The ledger lines of the live year's registrations, as the monthly transfers and the
// reversals left them.
void addLedgerLines(std::vector<Reg> &regs, int year);

} // namespace store::demo
