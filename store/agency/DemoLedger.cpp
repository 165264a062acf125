// The demo agency's ledger (Coge): the lines of the live year's registrations, the
// transfers that marked them, and what the reversals did to them.
#include "store/agency/DemoData.h"

namespace store::demo {

namespace {

// Definitive ledger transfers of the live year, by working-day index: each run marked every
// line dated before it. Lines from the last run on have not been transferred yet.
const int kTransferRuns[] = {21, 41, 62, 82, 103};
constexpr int kLastTransferRun = 103;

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

} // namespace

void addLedgerLines(std::vector<Reg> &regs, int year)
{
    const QString anno = QString::number(year);
    auto transferredBy = [](int from, int to) {
        for (int run : kTransferRuns)
            if (from < run && run <= to)
                return true;
        return false;
    };
    auto accountOf = [](const FinLine &f) { return QString::fromLatin1(f.account->conto); };
    for (Reg &r : regs) {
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
    for (Reg &r : regs) {
        if (r.reverses < 0)
            continue;
        Reg &o = regs.at(size_t(r.reverses));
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

} // namespace store::demo
