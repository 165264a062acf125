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
#include "store/agency/DemoData.h"
#include "store/agency/Fields.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"

#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <optional>

namespace store {

using namespace demo;
using namespace agency;

namespace {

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
    Writer mov(c, kMovimenti,
               {kCassa, kNumeroRegistrazione, kDataRegistrazione, kAgente, kZona, kCausaleMastrino,
                kCausaleC, kTotaleOperazione, kImpR, kAliR, kDataOperazione, kOraOperazione,
                kDescrizioneOperazione, kStorno, kMovimentoStornato, kStornato, kMovimentoCheStorna});
    Writer col(c, kColonne,
               {kCassa, kNumeroRegistrazione, kDataRegistrazione, kColonna, kPolizza, kQuietanza,
                kDescrizioneOperazione, kColonnaEntrata, kColonnaUscita, kSpef, kCausaleMastrino});
    Writer fin(c, kFinanziario,
               {kCassa, kNumeroRegistrazione, kDataRegistrazione, kABICAB, kNumeroCC, kRagioneria,
                kDataValuta, kDataEC, kCausaleMastrino, kContanteLire, kContanteEuro, kAssegnoLire,
                kAssegnoEuro});
    Writer ass(c, kAssegni,
               {kCassa, kNumeroRegistrazione, kDataRegistrazione, kABI, kCAB, kNumeroAssegno,
                kFlagDistinta, kTipoPagamento, kDataAssegno, kBanca, kFiliale, kImportoLire,
                kImportoEuro});
    Writer tit(c, kTitoli,
               {kPremio, kCassa, kNumeroRegistrazione, kDataRegistrazione, kPolizza, kQuietanza, kRamo,
                kScadenza, kZona, kDataIncasso, kMora, kNumeroIP, kCognome, kR23, kEsito});
    std::optional<Writer> coge;
    if (withLedger)
        coge.emplace(c, kCoge,
                     QStringList{kCassa, kNumeroRegistrazione, kDataRegistrazione, kRiga, kConto,
                                 kNumeroDocumento, kDataDocumento, kRiferimento, kAnno, kCausale,
                                 kDescrizioneCausale, kDescrizioneAggiuntiva, kDaAvConto, kDaAvContropartita,
                                 kImportoEntrata, kImportoUscita, kContropartita, kAbbuono, kVarie, kFlag});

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
    Writer head(c, kIntestazioneAgenzia,
                {kMastroContoAgenti, kAnnoDiLavoro, kCassaOperativa, kCodiceAgente, kDescrizioneAG,
                 kIndirizzo, kCitta, kCAP, kProvincia, kCodFisc, kPIva, kFlagLettore, kPortaCom,
                 kFlagCoge, kNumRegCassa1, kNumRegCassa3, kNumRegCassa4, kDataCassa4, kDataCassa9,
                 kNumRegCassa9, kDataDiLavoro, kNumRegCassa2, kValoreEuro});
    const QDate agencyDate = std::max({lastDate[1], lastDate[2], lastDate[3]});
    head.add({kMastroAgenti, QString::number(p.year), 1, QStringLiteral("0412"),
              QStringLiteral("AGENZIA GENERALE DI CREMONA"), QStringLiteral("CORSO GARIBALDI, 48"),
              QStringLiteral("CREMONA"), QStringLiteral("26100"), QStringLiteral("CR"),
              QStringLiteral("02847350192"), QStringLiteral("02847350192"), QStringLiteral("NO"), 1,
              QStringLiteral("SI"), last[1], last[3], last[4], lastDate[4], lastDate[9], last[9], agencyDate,
              last[2], kCambioLire});

    Writer causali(c, kCausaliMastrino, {kCausale, kDescrizione});
    for (const Code &k : kCausali)
        causali.add({QString::fromLatin1(k.code), QString::fromLatin1(k.text)});
    Writer colonne(c, kDsColonne, {kColonna, kDescrizione});
    for (const Code &k : kDescrizioniColonne)
        colonne.add({QString::fromLatin1(k.code), QString::fromLatin1(k.text)});
    Writer zone(c, kZone, {kCodiceZona, kDescrizione});
    for (const Zone &z : kZoneAgenzia)
        zone.add({z.code, QString::fromLatin1(z.name)});
    Writer prod(c, kProduttori, {kCodice, kNominativo});
    for (const Producer &pr : kProducers)
        prod.add({pr.code, QString::fromLatin1(pr.name)});
}

} // namespace

void fillDemo(Connection &c, bool historical, int year)
{
    if (year < 1901 || year > 9999)
        throw DatabaseError(QStringLiteral("Anno dei dati dimostrativi non valido: %1").arg(year));
    JoinedTransaction tx(c);
    {
        QSqlQuery &q = c.statement(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.resolveTable(kMovimenti)));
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
            writeRegistrations(c, buildRegistrations(p), false);
        }
    } else {
        const Period p = livePeriod(year);
        std::vector<Reg> regs = buildRegistrations(p);
        addLedgerLines(regs, p.year);
        writeAgency(c, regs, p);
        writeRegistrations(c, regs, true);
    }
    tx.commit();
}

} // namespace store
