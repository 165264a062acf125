/*
 * Checks an agency archive for inconsistencies that the programs reading or writing it would trip
 * over. verifyArchive opens one read transaction and a Verifier, which tells the sink the
 * archive's facts and then runs, in the order of archiveChecks, each check that applies to the
 * archive's kind. Each check sends Findings to the sink through report, which counts Faults and
 * notices per check and over the whole run. A check is skipped, with its reason, when a table it
 * reads is absent or lacks a field of the layout, or when STRUTTURA, which comes first, found a
 * newer layout. SQUADRATURE and CODICI also need a reference (the euro rate and the known codes):
 * a live archive reads its own, and a historical one takes it from the live-reference source,
 * which readLiveReference can serve.
 */
#include "store/agency/Verify.h"
#include "store/agency/Schema.h"
#include "store/agency/Fields.h"
#include "store/agency/Sql.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"

#include "platform/Regional.h"

#include <QHash>
#include <QSqlQuery>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace store {

using namespace agency;

namespace {

// Check codes. archiveChecks gives each description one of them and runCheck dispatches on the
// same constants, so a new check needs both an entry there and a branch there; a code with no
// branch still starts and finishes with the sink but reports nothing.
const QString kStruttura = QStringLiteral("STRUTTURA");
const QString kContatori = QStringLiteral("CONTATORI");
const QString kCasse = QStringLiteral("CASSE");
const QString kStorni = QStringLiteral("STORNI");
const QString kCassetto = QStringLiteral("CASSETTO");
const QString kSquadrature = QStringLiteral("SQUADRATURE");
const QString kOrfani = QStringLiteral("ORFANI");
const QString kCodici = QStringLiteral("CODICI");
const QString kSospesi = QStringLiteral("SOSPESI");

// The ABICAB and NumeroCC values that mark a financial row as the drawer's; drawer() binds them as
// text, so a row must hold exactly these strings, leading zeros included.
const QString kDrawerAbicab = QStringLiteral("000000001");
const QString kDrawerAccount = QStringLiteral("00000000000000000000");
// The desks that exist. counters() pairs these by position with the NumRegCassa1, 2, 3, 4 and 9
// columns it selects in the same order, kDeskList is their text for messages, and desks() writes
// the same numbers into its SQL, so a change of desks has to touch all of them.
const QList<int> kDesks = {1, 2, 3, 4, 9};
const QString kDeskList = QStringLiteral("1, 2, 3, 4 e 9");
// Used both as the first three selected columns, which is why key(q, 0) reads them, and as the
// ORDER BY that groups a registration's rows together.
const QString kKeyFields = AGENCY_SQL("Cassa, NumeroRegistrazione, DataRegistrazione");

// Amounts closer than this are the same to the cent.
constexpr double kCent = 0.005;

// An index a program relies on: its table, its fields (an index whose fields begin with
// them serves, or, when `exact`, one with just those fields, as the viewer looks for
// IdxRilevo), and what relies on it.
struct RequiredIndex {
    Name table;
    // Entries past the last field are left out of each initializer; structure() keeps only the
    // Names with a non-zero size.
    std::array<Name, 4> fields; // the unused ones empty
    const char *name;
    const char *use;
    bool exact = false;
};

// structure() dereferences findTableSchema(table) for each entry, so every table named here must
// be part of agencySchema(). Only the IdxRilevo entry is exact: its fields are those of the key in
// another order, so a prefix match alone would not tell it apart.
const RequiredIndex kRequiredIndexes[] = {
    {kMovimenti, {kCassa, kNumeroRegistrazione, kDataRegistrazione}, "chiave delle registrazioni",
     "ogni programma trova le registrazioni per la loro chiave"},
    {kMovimenti, {kDataRegistrazione, kCassa, kNumeroRegistrazione}, "IdxRilevo", "Rilevo scorre le registrazioni in quest'ordine",
     true},
    {kColonne, {kCassa, kNumeroRegistrazione, kDataRegistrazione}, "chiave della registrazione",
     "Rilevo legge le righe di ogni registrazione per la sua chiave"},
    {kFinanziario, {kCassa, kNumeroRegistrazione, kDataRegistrazione}, "chiave della registrazione",
     "Rilevo legge le righe di ogni registrazione per la sua chiave"},
    {kAssegni, {kCassa, kNumeroRegistrazione, kDataRegistrazione}, "chiave della registrazione",
     "Rilevo legge le righe di ogni registrazione per la sua chiave"},
    {kTitoli, {kCassa, kNumeroRegistrazione, kDataRegistrazione}, "chiave della registrazione",
     "Rilevo legge le righe di ogni registrazione per la sua chiave"},
    {kTitoli, {kPolizza, kQuietanza}, "polizza e quietanza", "lo storno di un anticipo cerca il titolo per polizza e quietanza"},
    {kCoge, {kCassa, kNumeroRegistrazione, kDataRegistrazione, kRiga}, "chiave delle righe di contabilità",
     "lo storno trova la riga di contabilità per la sua chiave"},
    {kCoge, {kDataRegistrazione, kFlag}, "data e stato di trasferimento",
     "il transito al Coge sceglie le righe del periodo non trasferite"},
    {kCausaliMastrino, {kCausale}, "chiave delle causali", "Rilevo cerca la descrizione della causale"},
    {kZone, {kCodiceZona}, "chiave delle zone", "la ricerca di Rilevo controlla la zona"},
    {kProduttori, {kCodice}, "chiave dei produttori", "la ricerca di Rilevo controlla il produttore"},
};

QString fieldListText(const QStringList &fields)
{
    // Joined with ';', the way the check's description writes an index's fields.
    return fields.join(u';');
}

// The index serves when its first fields are the wanted ones, compared without case. Example: an
// index on Cassa, NumeroRegistrazione, DataRegistrazione, Riga serves a want of the first three,
// but not an exact want of those three, which needs equal length.
bool startsWithFields(const QStringList &have, const QStringList &want, bool exact)
{
    if (have.size() < want.size() || (exact && have.size() != want.size()))
        return false;
    for (int i = 0; i < want.size(); ++i)
        if (have.at(i).compare(want.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString yesNo(const QVariant &logical)
{
    // Null is tested first so that an empty logical field is reported as empty rather than as
    // false.
    return logical.isNull() ? QStringLiteral("vuoto") : logical.toBool() ? QStringLiteral("vero") : QStringLiteral("falso");
}

QString euroText(double v)
{
    // Same pattern as kEuroFormat, through the current regional settings, so amounts read as the
    // viewer shows them.
    return platform::Regional::current().formatFloat(QStringLiteral("#,##0.00"), v);
}

QString dateText(const QDate &d)
{
    // A null or unreadable date column gives an invalid QDate, which is shown as a placeholder
    // instead of an empty string.
    return d.isValid() ? platform::Regional::current().shortDate(d) : QStringLiteral("(data vuota)");
}

// A linked number as it reads: blank when null or 0.
bool blankLink(const QVariant &v)
{
    // A value that does not convert to a number also gives 0 from toLongLong, so it reads as blank
    // too.
    return v.isNull() || v.toLongLong() == 0;
}

// The registration key read from three columns of a row.
struct Key {
    // Desk and number stay QVariants so that a null key column remains distinct from 0; text()
    // shows such nulls as "?".
    QVariant cassa, numero;
    QDate data;
    // Used to group the consecutive rows of a query ordered by the key: a change of key ends one
    // registration's group.
    bool operator==(const Key &o) const { return cassa == o.cassa && numero == o.numero && data == o.data; }
    QString text() const
    {
        return QStringLiteral("%1/%2 del %3")
            .arg(cassa.isNull() ? QStringLiteral("?") : cassa.toString(),
                 numero.isNull() ? QStringLiteral("?") : numero.toString(), dateText(data));
    }
};

class Verifier {
public:
    // Keeps references to the connection, sink and options, which must outlive the Verifier; the
    // live-reference source is held by value. Every value read goes through the connection's
    // dialect.
    Verifier(Connection &c, VerificationSink &sink, const VerificationOptions &options, const LiveReferenceSource &live)
        : m_c(c), m_d(c.dialect()), m_sink(sink), m_options(options), m_liveSource(live)
    {
    }

    // Runs every applicable check once and returns the archive's facts with the fault and notice
    // totals.
    VerificationTotals run()
    {
        // Catalogue and layout first: the first read fixes the snapshot every check sees.
        m_facts.version = m_c.findTable(schemaInfoTable()) ? schemaVersion(m_c) : 0;
        // archiveKind can judge by the tables when the archive records no kind, so an archive
        // without its info table is still classed.
        m_facts.historical = isHistorical();
        m_sink.archiveStarted(m_facts);
        for (const CheckDescription &check : archiveChecks()) {
            // A check that does not apply to this kind is passed over without checkStarted, so the
            // sink never sees it.
            if (m_facts.historical ? !check.historical : !check.live)
                continue;
            runCheck(check);
        }
        return {m_facts, m_totalFaults, m_totalNotices};
    }

private:
    bool isHistorical() { return archiveKind(m_c) == ArchiveKind::Historical; }

    // --- running checks ------------------------------------------------------------------

    void runCheck(const CheckDescription &check)
    {
        // Each check starts from an empty result that records which check it belongs to; report
        // stamps findings from it.
        m_result = CheckResult();
        m_result.check = &check;
        m_sink.checkStarted(check);
        const QString c = check.code;
        // m_newerLayout is set by structure(); STRUTTURA comes first in archiveChecks, so every
        // later check of the run is skipped once it is set.
        if (c != kStruttura && m_newerLayout) {
            skip(QStringLiteral("l'archivio ha una struttura più recente di questo programma"));
        } else if (c == kStruttura) {
            structure();
        } else if (c == kContatori) {
            if (needs({kIntestazioneAgenzia, kMovimenti}))
                counters();
        } else if (c == kCasse) {
            if (needs({kMovimenti}))
                desks();
        } else if (c == kStorni) {
            if (needs({kMovimenti, kColonne, kFinanziario}))
                reversals();
        } else if (c == kCassetto) {
            if (needs({kMovimenti, kFinanziario}))
                drawer();
        } else if (c == kSquadrature) {
            // needs() comes first so the reference is read, or the live source called, only when
            // the check's own tables are usable.
            if (needs({kMovimenti, kColonne, kFinanziario}) && reference())
                totals();
        } else if (c == kOrfani) {
            if (needs({kMovimenti}))
                orphans();
        } else if (c == kCodici) {
            if (needs({kMovimenti}) && reference())
                codes();
        } else if (c == kSospesi) {
            if (needs({kEsitiInSospeso}))
                waitingMarks();
        }
        // Called for every check that started, skipped or not, so the sink gets a matching finish
        // for each start.
        m_sink.checkFinished(m_result);
    }

    void skip(const QString &why)
    {
        // A skipped check keeps its reason in the result; findings already reported by it stay
        // counted.
        m_result.ran = false;
        m_result.skipped = why;
    }

    // The tables a check reads, each present with every field of the layout.
    bool needs(std::initializer_list<Name> tables)
    {
        // Stops at the first unusable table; its reason becomes the check's skip reason.
        for (Name t : tables) {
            if (auto why = unusable(t)) {
                skip(*why);
                return false;
            }
        }
        return true;
    }

    // Returns the reason a table cannot be read, or nothing. Fields beyond the layout's are
    // ignored; only the layout's fields must be there. The schema entry is dereferenced, so only
    // tables of agencySchema() may be asked. Callers also test the result as a bool: a reason
    // means unusable.
    std::optional<QString> unusable(const QString &table)
    {
        const auto stored = m_c.findTable(table);
        if (!stored)
            return QStringLiteral("manca la tabella %1").arg(table);
        const TableSchema *schema = findTableSchema(table);
        const TableInfo &info = m_c.tableInfo(*stored);
        for (const FieldDef &f : schema->fields)
            if (info.indexOf(f.name) < 0)
                return QStringLiteral("la tabella %1 non ha il campo %2").arg(table, f.name);
        return std::nullopt;
    }

    // The rate and the codes the viewer takes from the live archive.
    bool reference()
    {
        // A live archive reads its own reference once; SQUADRATURE and CODICI then share the
        // cached one, including a cached unavailable reason.
        if (!m_facts.historical) {
            if (!m_ownReference) {
                m_ownReference = readReference();
            }
            if (!m_ownReference->available) {
                skip(m_ownReference->unavailable);
                return false;
            }
            return true;
        }
        // A historical archive with no live source configured cannot check rates or codes at all.
        if (!m_liveSource) {
            skip(QStringLiteral("non c'è un archivio corrente da cui prendere cambio e codici (alias Lombrivo)"));
            return false;
        }
        // The source is called at most once per run, and only the address of what it returns is
        // kept, so that object must stay alive until the run ends.
        if (!m_live)
            m_live = &m_liveSource();
        if (!m_live->available) {
            skip(m_live->unavailable);
            return false;
        }
        return true;
    }

    // Only meaningful after reference() returned true for this run: otherwise one of the two may
    // be unset.
    const LiveReference &ref() const { return m_facts.historical ? *m_live : *m_ownReference; }

public:
    // Public for readLiveReference. Reads the header's rate, the reasons, and the zone and
    // producer codes; on success available is true, and on an unusable table only unavailable is
    // set and nothing is queried.
    LiveReference readReference()
    {
        LiveReference r;
        for (Name t : {kIntestazioneAgenzia, kCausaliMastrino, kZone, kProduttori}) {
            if (auto why = unusable(t)) {
                r.unavailable = *why;
                return r;
            }
        }
        {
            // Ordered by identity so the row read is the header's first one, the same row
            // counters() treats as the one the programs read.
            auto q = query(AGENCY_SQL("SELECT ValoreEuro FROM %1 ORDER BY %2")
                               .arg(table(kIntestazioneAgenzia), identity(kIntestazioneAgenzia)));
            // An empty header reads as zero, as in the viewer.
            if (q->next())
                r.valoreEuro = m_d.fromDb(FieldKind::Float, q->value(0)).toDouble();
        }
        {
            auto q = query(AGENCY_SQL("SELECT Causale FROM %1").arg(table(kCausaliMastrino)));
            while (q->next())
                r.causali.insert(q->value(0).toString());
        }
        // Zone and producer codes are kept as numbers; codes that do not convert are dropped from
        // the sets, so codes() matches by value, for instance a registration's "007" against a
        // stored 7.
        for (const auto &[t, field, set] : {std::tuple{kZone, kCodiceZona, &r.zone},
                                            std::tuple{kProduttori, kCodice, &r.produttori}}) {
            auto q = query(AGENCY_SQL("SELECT %1 FROM %2").arg(field, table(t)));
            while (q->next()) {
                bool ok = false;
                const qint64 v = q->value(0).toLongLong(&ok);
                if (ok)
                    set->insert(v);
            }
        }
        r.available = true;
        return r;
    }

private:
    // --- reading ---------------------------------------------------------------------------

    std::unique_ptr<QSqlQuery> query(const QString &sql, const QVariantList &binds = {})
    {
        // Every statement of the verifier passes through here, so the beforeStatement hook sees
        // each text with its binds before it is prepared and executed.
        if (m_options.beforeStatement)
            m_options.beforeStatement(sql, binds);
        auto q = m_c.prepare(sql);
        m_c.bindAll(*q, binds);
        m_c.exec(*q);
        return q;
    }

    // resolveTable maps a base name to the name the archive stores it under; identity is that
    // table's identity column.
    QString table(const QString &name) { return m_c.resolveTable(name); }
    QString identity(const QString &name) { return m_c.tableInfo(table(name)).identity; }

    // Values are converted through the dialect so that both backends' stored forms read as the
    // same kinds.
    QVariant integer(QSqlQuery &q, int i) const { return m_d.fromDb(FieldKind::Integer, q.value(i)); }
    QVariant logical(QSqlQuery &q, int i) const { return m_d.fromDb(FieldKind::Boolean, q.value(i)); }
    double amount(QSqlQuery &q, int i) const { return m_d.fromDb(FieldKind::Float, q.value(i)).toDouble(); }
    QDate date(QSqlQuery &q, int i) const { return m_d.fromDb(FieldKind::Date, q.value(i)).toDate(); }
    QString text(QSqlQuery &q, int i) const { return q.value(i).toString(); }
    // A key is three consecutive columns starting at `first`: desk, number and date.
    Key key(QSqlQuery &q, int first) const { return {integer(q, first), integer(q, first + 1), date(q, first + 2)}; }

    // Logical binds take the form the dialect writes, so comparisons like Storno = ? match what is
    // stored.
    QVariant logicalParam(bool v) const { return m_d.toDb(FieldKind::Boolean, v); }

    // --- reporting -------------------------------------------------------------------------

    void report(Finding f)
    {
        // Any severity other than Fault counts as a notice, both for the check and for the run.
        f.check = m_result.check->code;
        if (f.severity == Severity::Fault) {
            ++m_result.faults;
            ++m_totalFaults;
        } else {
            ++m_result.notices;
            ++m_totalNotices;
        }
        m_sink.finding(f);
    }

    // A finding about one registration, by its key; Fault unless a severity is given.
    static Finding about(const QString &table, const Key &k, const QString &problem, Severity s = Severity::Fault)
    {
        Finding f;
        f.severity = s;
        f.table = table;
        f.hasRegistration = true;
        f.cassa = k.cassa;
        f.numero = k.numero;
        f.data = k.data;
        f.problem = problem;
        return f;
    }

    // A finding about a table as a whole, with no registration.
    static Finding aboutTable(const QString &table, const QString &problem, Severity s = Severity::Fault)
    {
        Finding f;
        f.severity = s;
        f.table = table;
        f.problem = problem;
        return f;
    }

    // --- the checks ------------------------------------------------------------------------

    void structure()
    {
        // A historical archive is judged only on the tables that belong to it. An absent table is
        // one Fault, and each absent field of a present table is one more.
        const bool historical = m_facts.historical;
        for (const TableSchema &t : agencySchema()) {
            if (historical && !t.historical)
                continue;
            const auto stored = m_c.findTable(t.name);
            if (!stored) {
                report(aboutTable(t.name, QStringLiteral("manca la tabella")));
                continue;
            }
            const TableInfo &info = m_c.tableInfo(*stored);
            for (const FieldDef &f : t.fields)
                if (info.indexOf(f.name) < 0)
                    report(aboutTable(t.name, QStringLiteral("manca il campo %1").arg(f.name)));
        }
        // The stored indexes are read once per table, as several required indexes share a table
        // (Movimenti, Titoli, Coge).
        QHash<QString, QList<IndexDef>> indexes;
        for (const RequiredIndex &r : kRequiredIndexes) {
            const QString t = r.table;
            const TableSchema *schema = findTableSchema(t);
            if (historical && !schema->historical)
                continue;
            const auto stored = m_c.findTable(t);
            // An absent table already had its Fault above; its indexes are not reported as well.
            if (!stored)
                continue; // reported above
            if (!indexes.contains(t))
                indexes.insert(t, m_c.indexes(*stored));
            QStringList want;
            for (Name n : r.fields)
                if (n.size() > 0)
                    want << n;
            bool found = false;
            // Any one stored index that serves is enough.
            for (const IndexDef &i : indexes.value(t))
                found = found || startsWithFields(i.fields, want, r.exact);
            if (found)
                continue;
            // Only the exact IdxRilevo entry can be downgraded, and only in a historical archive;
            // in a live one its absence is a Fault like the others.
            const bool added = r.exact && historical; // the viewer adds it to the historical archive
            Finding f = aboutTable(t,
                                   QStringLiteral("manca l'indice %1 (%2): %3")
                                       .arg(QString::fromLatin1(r.name), fieldListText(want), QString::fromLatin1(r.use)),
                                   added ? Severity::Notice : Severity::Fault);
            if (added)
                f.remedy = QStringLiteral("Rilevo S lo aggiunge alla prima apertura dell'archivio storico");
            report(f);
        }
        // Version 0 (no info table, or nothing recorded) and an older version are Faults; a newer
        // one is a Fault that also stops every later check; the same version reports nothing.
        const int v = m_facts.version;
        Finding f = aboutTable(schemaInfoTable(), QString());
        // The recorded version is attached as a value, or null when there is none.
        f.values = {{QStringLiteral("Versione"), v > 0 ? QVariant(v) : QVariant()}};
        if (v == 0) {
            f.problem = QStringLiteral("l'archivio non registra una versione leggibile della sua struttura (questo programma "
                                       "usa la %1)")
                            .arg(kSchemaVersion);
            report(f);
        } else if (v < kSchemaVersion) {
            f.problem = QStringLiteral("la struttura è della versione %1, precedente alla %2 di questo programma")
                            .arg(v)
                            .arg(kSchemaVersion);
            report(f);
        } else if (v > kSchemaVersion) {
            f.problem = QStringLiteral("la struttura è della versione %1, più recente della %2 di questo programma: "
                                       "gli altri controlli non si eseguono")
                            .arg(v)
                            .arg(kSchemaVersion);
            report(f);
            // Read by runCheck for each check that follows in this run.
            m_newerLayout = true;
        }
    }

    // Checks the agency header's row count, the desks' counters against the highest numbers used
    // in Movimenti, the work dates, and the euro rate.
    void counters()
    {
        const QString header = kIntestazioneAgenzia;
        struct Counter {
            int desk;
            QVariant raw;
        };
        QList<Counter> counters;
        QList<QPair<QString, QVariant>> dates;
        qint64 rows = 0;
        {
            // Columns 0 to 4 are the counters in kDesks order, 5 to 7 the work dates, 8 the rate;
            // the loops below rely on these positions.
            auto q = query(AGENCY_SQL("SELECT NumRegCassa1, NumRegCassa2, NumRegCassa3, NumRegCassa4, NumRegCassa9, "
                                          "DataDiLavoro, DataCassa4, DataCassa9, ValoreEuro FROM %1 ORDER BY %2")
                               .arg(table(kIntestazioneAgenzia), identity(kIntestazioneAgenzia)));
            while (q->next()) {
                // Only the first row is examined; later rows are counted so their number can be
                // reported.
                if (rows++ > 0)
                    continue; // the programs read the first row
                for (int i = 0; i < kDesks.size(); ++i)
                    counters << Counter{kDesks.at(i), q->value(i)};
                // Same order as columns 5 to 7 of the query.
                const QStringList dateFields = {kDataDiLavoro, kDataCassa4, kDataCassa9};
                for (int i = 0; i < 3; ++i)
                    dates << qMakePair(dateFields.at(i), q->value(5 + i));
                const QVariant rate = m_d.fromDb(FieldKind::Float, q->value(8));
                // A null, zero or negative rate is a notice only: amounts in lire drop out of the
                // viewer's totals.
                if (rate.isNull() || rate.toDouble() <= 0) {
                    Finding f = aboutTable(header, QStringLiteral("ValoreEuro è zero o vuoto: Rilevo non converte in euro gli "
                                                                  "importi in lire e li lascia fuori dai totali"),
                                           Severity::Notice);
                    f.values = {{kValoreEuro, q->value(8)}};
                    report(f);
                }
            }
        }
        // With no header row there are no counters or dates to check, so this one Fault ends the
        // check.
        if (rows == 0) {
            report(aboutTable(header, QStringLiteral("l'intestazione dell'agenzia è vuota: nessuna cassa ha contatori né date "
                                                     "di lavoro")));
            return;
        }
        if (rows > 1) {
            Finding f = aboutTable(header, QStringLiteral("l'intestazione dell'agenzia ha %1 righe invece di una: i programmi "
                                                          "leggono solo la prima")
                                               .arg(rows));
            f.values = {{QStringLiteral("righe"), rows}};
            report(f);
        }
        // Read after the header, in the same snapshot: a registration written since would
        // otherwise pass for one the counter is behind.
        QHash<int, qint64> last;
        {
            // The highest number used per desk; rows whose desk or number is null are not counted.
            auto q = query(AGENCY_SQL("SELECT Cassa, MAX(NumeroRegistrazione) FROM %1 GROUP BY Cassa").arg(table(kMovimenti)));
            while (q->next()) {
                const QVariant desk = integer(*q, 0);
                const QVariant n = integer(*q, 1);
                if (!desk.isNull() && !n.isNull())
                    last.insert(desk.toInt(), n.toLongLong());
            }
        }
        // Only the first problem that applies is reported per counter: empty, negative, at or
        // above the int maximum, then behind. A counter equal to the last number passes; for
        // example last 42 with counter 42 passes, while 41 is behind and is reported.
        for (const Counter &c : counters) {
            const QString field = QStringLiteral("NumRegCassa%1").arg(c.desk);
            const QVariant v = m_d.fromDb(FieldKind::Integer, c.raw);
            QString problem;
            if (v.isNull())
                problem = QStringLiteral("il contatore %1 della cassa %2 è vuoto o illeggibile").arg(field).arg(c.desk);
            else if (v.toLongLong() < 0)
                problem = QStringLiteral("il contatore %1 della cassa %2 è negativo").arg(field).arg(c.desk);
            else if (v.toLongLong() >= std::numeric_limits<int>::max())
                problem = QStringLiteral("il contatore %1 della cassa %2 è al numero più alto possibile").arg(field).arg(c.desk);
            else if (last.contains(c.desk) && v.toLongLong() < last.value(c.desk))
                problem = QStringLiteral("il contatore %1 è indietro rispetto all'ultima registrazione della cassa %2, la n. %3: "
                                         "la prossima registrazione della cassa ne prenderebbe il numero")
                              .arg(field)
                              .arg(c.desk)
                              .arg(last.value(c.desk));
            if (problem.isEmpty())
                continue;
            // Every counter problem ends with the note that the desks' library refuses to
            // register.
            Finding f = aboutTable(header, problem + QStringLiteral(" (la libreria delle casse rifiuta di registrare)"));
            f.values = {{field, c.raw}};
            // The last used number goes with the raw counter when the desk has registrations.
            if (last.contains(c.desk))
                f.values << qMakePair(QStringLiteral("ultima registrazione"), QVariant(last.value(c.desk)));
            report(f);
        }
        for (const auto &[field, raw] : dates) {
            if (!m_d.fromDb(FieldKind::Date, raw).isNull())
                continue;
            // DataCassa4 and DataCassa9 belong to desks 4 and 9; DataDiLavoro to desks 1, 2 and 3.
            const QString desks = field == kDataCassa4 ? QStringLiteral("della cassa 4")
                : field == kDataCassa9                 ? QStringLiteral("della cassa 9")
                                                         : QStringLiteral("delle casse 1, 2 e 3");
            Finding f = aboutTable(header, QStringLiteral("la data di lavoro %1 %2 è vuota o illeggibile (la libreria delle casse "
                                                          "rifiuta di registrare)")
                                               .arg(field, desks));
            f.values = {{field, raw}};
            report(f);
        }
    }

    // Reports registrations with a null or unknown desk, then, in a live archive, an operating
    // desk in the header that is not one of kDesks.
    void desks()
    {
        const QString movimenti = kMovimenti;
        {
            auto q = query(AGENCY_SQL("SELECT %1 FROM %2 WHERE Cassa IS NULL OR Cassa NOT IN (1, 2, 3, 4, 9) ORDER BY %1")
                               .arg(kKeyFields, table(kMovimenti)));
            while (q->next()) {
                const Key k = key(*q, 0);
                Finding f = about(movimenti, k,
                                  k.cassa.isNull() ? QStringLiteral("la registrazione non ha una cassa (le casse sono %1)").arg(kDeskList)
                                                   : QStringLiteral("la cassa %1 non esiste (le casse sono %2)")
                                                         .arg(k.cassa.toString(), kDeskList));
                // The raw stored desk is shown, not the converted one.
                f.values = {{kCassa, q->value(0)}};
                report(f);
            }
        }
        // The header part runs only for a live archive whose header is usable; anything else would
        // be reported by STRUTTURA or COUNTERS.
        if (m_facts.historical || unusable(kIntestazioneAgenzia))
            return;
        auto q = query(AGENCY_SQL("SELECT CassaOperativa FROM %1 ORDER BY %2")
                           .arg(table(kIntestazioneAgenzia), identity(kIntestazioneAgenzia)));
        if (!q->next())
            return; // an empty header is the counters' finding
        const QVariant desk = integer(*q, 0);
        // Null or unknown operating desk is a Fault: a reversal cannot be registered.
        if (!desk.isNull() && kDesks.contains(desk.toInt()))
            return;
        Finding f = aboutTable(kIntestazioneAgenzia,
                               QStringLiteral("la cassa operativa %1 non esiste (le casse sono %2): uno storno non si può "
                                              "registrare")
                                   .arg(desk.isNull() ? QStringLiteral("(vuota)") : desk.toString(), kDeskList));
        f.values = {{kCassaOperativa, q->value(0)}};
        report(f);
    }

    // What a reversal and the registration it reverses must agree on: each amount of the
    // one is the opposite of the other's.
    struct Amounts {
        // The seven amounts in amountNames() order, which is also the order of the query columns
        // that fill them.
        double v[7] = {};
    };
    // TotaleOperazione, then the two column sums and the four financial sums in the order sumsOf
    // writes them.
    static const QStringList &amountNames()
    {
        static const QStringList names = {kTotaleOperazione, kColonnaEntrata, kColonnaUscita, kContanteLire,
                                          kContanteEuro,     kAssegnoLire,    kAssegnoEuro};
        return names;
    }

    // The sums of a registration's column and financial amounts, by its key in `alias`.
    QString sumsOf(const QString &alias)
    {
        // One correlated subquery per amount, keyed by the desk, number and date of the row named
        // by `alias`; SUM over no rows gives NULL.
        QStringList out;
        const auto sum = [&](Name t, Name field) {
            out << AGENCY_SQL("(SELECT SUM(x.%1) FROM %2 x WHERE x.Cassa = %3.Cassa AND x.NumeroRegistrazione = "
                                  "%3.NumeroRegistrazione AND x.DataRegistrazione = %3.DataRegistrazione)")
                       .arg(field, table(t), alias);
        };
        sum(kColonne, kColonnaEntrata);
        sum(kColonne, kColonnaUscita);
        for (Name f : {kContanteLire, kContanteEuro, kAssegnoLire, kAssegnoEuro})
            sum(kFinanziario, f);
        return out.join(QStringLiteral(", "));
    }

    // Checks reversal links in four passes: amounts of linked pairs, links that do not point back,
    // flags and numbers that disagree, and, in a live archive, ledger lines of reversals.
    void reversals()
    {
        const QString movimenti = kMovimenti;
        const QString m = table(kMovimenti);
        // r holds the reversals (Storno true), o the reversed registrations (Stornato true). Each
        // statement built on these takes the two binds of `flags` first, and no statement here
        // adds more.
        const QString ctes =
            AGENCY_SQL("WITH r AS (SELECT Cassa, NumeroRegistrazione, DataRegistrazione, MovimentoStornato, TotaleOperazione "
                           "FROM %1 WHERE Storno = ?), "
                           "o AS (SELECT Cassa, NumeroRegistrazione, DataRegistrazione, MovimentoCheStorna, TotaleOperazione "
                           "FROM %1 WHERE Stornato = ?) ")
                .arg(m);
        // Only the numbers are linked, not desks or dates, so one reversal can match several
        // candidates.
        const QString link = AGENCY_SQL("o.NumeroRegistrazione = r.MovimentoStornato AND o.MovimentoCheStorna = r.NumeroRegistrazione");
        const QVariantList flags = {logicalParam(true), logicalParam(true)};

        // Linked pairs: the amounts of the reversal mirror those of the registration it
        // reverses. A number may link several candidates (desks number on their own):
        // one that mirrors is enough.
        {
            auto q = query(ctes
                               + AGENCY_SQL("SELECT r.Cassa, r.NumeroRegistrazione, r.DataRegistrazione, o.Cassa, "
                                                "o.NumeroRegistrazione, o.DataRegistrazione, r.TotaleOperazione, %1, "
                                                "o.TotaleOperazione, %2 FROM r JOIN o ON %3 "
                                                "ORDER BY r.Cassa, r.NumeroRegistrazione, r.DataRegistrazione")
                                     .arg(sumsOf(QStringLiteral("r")), sumsOf(QStringLiteral("o")), link),
                           flags);
            // Rows arrive ordered by the reversal's key; each group is one reversal with all its
            // candidates. `pending` keeps the first differing candidate's finding until the group
            // ends.
            std::optional<Key> current;
            bool mirrored = false;
            std::optional<Finding> pending;
            // A finding is reported only when no candidate of the group mirrored.
            const auto settle = [&] {
                if (current && !mirrored && pending)
                    report(*pending);
                pending.reset();
                mirrored = false;
            };
            while (q->next()) {
                const Key r = key(*q, 0);
                const Key o = key(*q, 3);
                if (!current || !(*current == r)) {
                    settle();
                    current = r;
                }
                // Once one candidate mirrors, the rest of the group are not compared.
                if (mirrored)
                    continue;
                Amounts a, b;
                // Columns 6 to 12 are the reversal's TotaleOperazione and six sums, 13 to 19 the
                // candidate's.
                for (int i = 0; i < 7; ++i) {
                    a.v[i] = amount(*q, 6 + i);
                    b.v[i] = amount(*q, 13 + i);
                }
                QList<QPair<QString, QVariant>> differ;
                // Two amounts are opposite when their sum is under half a cent: -100.00 against
                // 100.004 mirrors, against 100.01 it differs by 0.01.
                for (int i = 0; i < 7; ++i)
                    if (std::fabs(a.v[i] + b.v[i]) >= kCent)
                        differ << qMakePair(amountNames().at(i),
                                            QVariant(QStringLiteral("%1 nello storno, %2 nella stornata")
                                                         .arg(euroText(a.v[i]), euroText(b.v[i]))));
                if (differ.isEmpty()) {
                    mirrored = true;
                    continue;
                }
                // Only the first candidate's differences are kept for the finding.
                if (!pending) {
                    Finding f = about(movimenti, r,
                                      QStringLiteral("gli importi dello storno non sono l'opposto di quelli della registrazione "
                                                     "stornata %1")
                                          .arg(o.text()));
                    f.values = differ;
                    pending = f;
                }
            }
            // Settles the last group, which no change of key closes.
            settle();
        }

        // Reversals whose reversed registration does not point back.
        {
            // Reversals with no linked candidate; each is joined to every registration on its desk
            // with the linked number, of any date, so the finding can say what is there. Columns:
            // key 0 to 2, link 3, then that registration's date, Stornato and MovimentoCheStorna.
            auto q = query(ctes
                               + AGENCY_SQL(", bad AS (SELECT r.* FROM r LEFT JOIN o ON %1 WHERE o.Cassa IS NULL) "
                                                "SELECT bad.Cassa, bad.NumeroRegistrazione, bad.DataRegistrazione, bad.MovimentoStornato, "
                                                "x.DataRegistrazione, x.Stornato, x.MovimentoCheStorna FROM bad LEFT JOIN %2 x "
                                                "ON x.Cassa = bad.Cassa AND x.NumeroRegistrazione = bad.MovimentoStornato "
                                                "ORDER BY bad.Cassa, bad.NumeroRegistrazione, bad.DataRegistrazione, x.DataRegistrazione")
                                     .arg(link, m),
                           flags);
            brokenLinks(*q, true);
        }
        // Reversed registrations whose reversal does not point back.
        {
            // The same from the other side: reversed registrations with no reversal linked to
            // them, joined to what their MovimentoCheStorna names on their desk.
            auto q = query(ctes
                               + AGENCY_SQL(", bad AS (SELECT o.* FROM o LEFT JOIN r ON %1 WHERE r.Cassa IS NULL) "
                                                "SELECT bad.Cassa, bad.NumeroRegistrazione, bad.DataRegistrazione, bad.MovimentoCheStorna, "
                                                "x.DataRegistrazione, x.Storno, x.MovimentoStornato FROM bad LEFT JOIN %2 x "
                                                "ON x.Cassa = bad.Cassa AND x.NumeroRegistrazione = bad.MovimentoCheStorna "
                                                "ORDER BY bad.Cassa, bad.NumeroRegistrazione, bad.DataRegistrazione, x.DataRegistrazione")
                                     .arg(link, m),
                           flags);
            brokenLinks(*q, false);
        }
        // Flags and numbers that do not go together.
        {
            // A null link is not selected here, since NULL <> 0 is not true; the binds fill the
            // four placeholders in order: true, true, false, false.
            auto q = query(AGENCY_SQL("SELECT %1, Storno, MovimentoStornato, Stornato, MovimentoCheStorna FROM %2 "
                                          "WHERE (Storno = ? AND Stornato = ?) "
                                          "OR ((Storno IS NULL OR Storno = ?) AND MovimentoStornato <> 0) "
                                          "OR ((Stornato IS NULL OR Stornato = ?) AND MovimentoCheStorna <> 0) ORDER BY %1")
                               .arg(kKeyFields, m),
                           {logicalParam(true), logicalParam(true), logicalParam(false), logicalParam(false)});
            while (q->next()) {
                const Key k = key(*q, 0);
                // A null flag reads as false, so a null Storno with a link set counts as not a
                // reversal.
                const bool storno = logical(*q, 3).toBool();
                const bool stornato = logical(*q, 5).toBool();
                const QList<QPair<QString, QVariant>> values = {{kStorno, logical(*q, 3)},
                                                                {kMovimentoStornato, q->value(4)},
                                                                {kStornato, logical(*q, 5)},
                                                                {kMovimentoCheStorna, q->value(6)}};
                QStringList problems;
                if (storno && stornato)
                    problems << QStringLiteral("è insieme uno storno e una registrazione stornata");
                if (!storno && !blankLink(q->value(4)))
                    problems << QStringLiteral("indica in MovimentoStornato la registrazione n. %1 ma non è uno storno "
                                               "(Storno %2)")
                                    .arg(q->value(4).toString(), yesNo(logical(*q, 3)));
                if (!stornato && !blankLink(q->value(6)))
                    problems << QStringLiteral("indica in MovimentoCheStorna la registrazione n. %1 ma non risulta stornata "
                                               "(Stornato %2)")
                                    .arg(q->value(6).toString(), yesNo(logical(*q, 5)));
                // A row may have several problems; each becomes its own finding with the same four
                // values.
                for (const QString &p : problems) {
                    Finding f = about(movimenti, k, p);
                    f.values = values;
                    report(f);
                }
            }
        }
        // A reversal has ledger lines only when the one it reverses had lines already
        // transferred, which the reversal compensates and never deletes: those must still
        // be there. Linked candidates without any ledger line of their own give it away.
        if (!m_facts.historical && !unusable(kCoge)) {
            // Only in a live archive with a usable Coge: reversals that have ledger lines and at
            // least one linked candidate, none of which has any ledger line. Column 4 is the
            // number of the reversal's own lines.
            const QString g = table(kCoge);
            // True when the registration named by `alias` has any line in Coge, by its key.
            const auto ledgerOf = [&](const QString &alias) {
                return AGENCY_SQL("EXISTS (SELECT 1 FROM %1 g WHERE g.Cassa = %2.Cassa AND g.NumeroRegistrazione = "
                                      "%2.NumeroRegistrazione AND g.DataRegistrazione = %2.DataRegistrazione)")
                    .arg(g, alias);
            };
            auto q = query(ctes
                               + AGENCY_SQL("SELECT r.Cassa, r.NumeroRegistrazione, r.DataRegistrazione, r.MovimentoStornato, "
                                                "(SELECT COUNT(*) FROM %1 g WHERE g.Cassa = r.Cassa AND g.NumeroRegistrazione = "
                                                "r.NumeroRegistrazione AND g.DataRegistrazione = r.DataRegistrazione) FROM r "
                                                "WHERE %2 AND EXISTS (SELECT 1 FROM o WHERE %3) "
                                                "AND NOT EXISTS (SELECT 1 FROM o WHERE %3 AND %4) "
                                                "ORDER BY r.Cassa, r.NumeroRegistrazione, r.DataRegistrazione")
                                     .arg(g, ledgerOf(QStringLiteral("r")), link, ledgerOf(QStringLiteral("o"))),
                           flags);
            while (q->next()) {
                Finding f = about(movimenti, key(*q, 0),
                                  QStringLiteral("lo storno ha in Coge la copia speculare di righe già trasferite, ma la "
                                                 "registrazione stornata n. %1 non ha più righe in Coge: una riga trasferita "
                                                 "è stata cancellata")
                                      .arg(q->value(3).toString()));
                f.values = {{kMovimentoStornato, q->value(3)},
                            {QStringLiteral("righe dello storno in Coge"), integer(*q, 4)}};
                report(f);
            }
        }
    }

    // One finding per registration of a side of the link whose other side does not point
    // back; the rows give the registrations of the linked number on the same desk.
    void brokenLinks(QSqlQuery &q, bool reversal)
    {
        // Rows come ordered by key and then by the linked registration's date, so each group is
        // one registration; its link number is taken from the group's first row and each row adds
        // one description to `seen`.
        const QString linkField = reversal ? kMovimentoStornato : kMovimentoCheStorna;
        const QString flag = reversal ? kStornato : kStorno;
        const QString backField = reversal ? kMovimentoCheStorna : kMovimentoStornato;
        std::optional<Key> current;
        QVariant number;
        QStringList seen;
        const auto settle = [&] {
            if (!current)
                return;
            QString problem;
            // A blank link gets its own message; otherwise the message says either that the desk
            // has no registration with that number or what each one found there holds, joined by
            // "; ".
            if (blankLink(number)) {
                problem = reversal ? QStringLiteral("è uno storno ma non indica la registrazione che storna (%1 vuoto)").arg(linkField)
                                   : QStringLiteral("risulta stornata ma non indica il suo storno (%1 vuoto)").arg(linkField);
            } else {
                problem = reversal
                    ? QStringLiteral("è lo storno della registrazione n. %1, che non risulta stornata da questa").arg(number.toString())
                    : QStringLiteral("risulta stornata dalla registrazione n. %1, che non ne è lo storno").arg(number.toString());
                problem += seen.isEmpty()
                    ? QStringLiteral(": sulla cassa %1 non c'è una registrazione n. %2").arg(current->cassa.toString(), number.toString())
                    : QStringLiteral(": sulla cassa %1 %2").arg(current->cassa.toString(), seen.join(QStringLiteral("; ")));
            }
            Finding f = about(kMovimenti, *current, problem);
            f.values = {{linkField, number}};
            report(f);
            // Cleared so the next group starts empty; `number` is replaced when the next group
            // begins.
            seen.clear();
        };
        while (q.next()) {
            const Key k = key(q, 0);
            if (!current || !(*current == k)) {
                settle();
                current = k;
                number = q.value(3);
            }
            // The left join gives a null date when nothing on the desk carries that number.
            if (q.value(4).isNull())
                continue; // nothing of that number on the desk
            seen << QStringLiteral("la n. %1 del %2 ha %3 %4 e %5 %6")
                        .arg(number.toString(), dateText(date(q, 4)), flag, yesNo(logical(q, 5)), backField,
                             blankLink(q.value(6)) ? QStringLiteral("vuoto") : q.value(6).toString());
        }
        settle();
    }

    // Checks drawer rows in Finanziario: more than one per registration, rows that mix the
    // drawer's code with another account or the reverse, and registrations with no financial row
    // at all.
    void drawer()
    {
        const QString finanziario = kFinanziario;
        const QString f = table(kFinanziario);
        // 1 for a drawer row, else 0; a NULL ABICAB or NumeroCC falls to 0.
        const QString isDrawer = AGENCY_SQL("CASE WHEN ABICAB = ? AND NumeroCC = ? THEN 1 ELSE 0 END");
        {
            // The drawer test appears twice, in the sum and in HAVING, so its two binds are given
            // twice. Column 3 is the number of drawer rows.
            auto q = query(AGENCY_SQL("SELECT %1, SUM(%2) FROM %3 GROUP BY %1 HAVING SUM(%2) > 1 ORDER BY %1")
                               .arg(kKeyFields, isDrawer, f),
                           {kDrawerAbicab, kDrawerAccount, kDrawerAbicab, kDrawerAccount});
            while (q->next()) {
                Finding x = about(finanziario, key(*q, 0),
                                  QStringLiteral("%1 righe di cassetto invece di una: Rilevo ne mostra una sola")
                                      .arg(q->value(3).toLongLong()));
                x.values = {{QStringLiteral("righe di cassetto"), q->value(3).toLongLong()}};
                report(x);
            }
        }
        {
            // The drawer's code with another account, or the drawer's account under another
            // code: neither the drawer row nor a bank row, by the viewer's two filters.
            const QString id = identity(kFinanziario);
            // Exactly one of the two drawer values matches. Columns: key 0 to 2, identity 3,
            // ABICAB 4, NumeroCC 5.
            auto q = query(AGENCY_SQL("SELECT %1, %2, ABICAB, NumeroCC FROM %3 WHERE (CASE WHEN ABICAB = ? THEN 1 ELSE 0 END) "
                                          "+ (CASE WHEN NumeroCC = ? THEN 1 ELSE 0 END) = 1 ORDER BY %2")
                               .arg(kKeyFields, id, f),
                           {kDrawerAbicab, kDrawerAccount});
            while (q->next()) {
                Finding x = about(finanziario, key(*q, 0),
                                  QStringLiteral("riga né di cassetto né di banca: Rilevo non la mostra, ma entra nel totale "
                                                 "finanziario"));
                x.rowField = id;
                x.row = q->value(3);
                x.values = {{kABICAB, q->value(4)}, {kNumeroCC, q->value(5)}};
                report(x);
            }
        }
        {
            // Registrations with no row in Finanziario at all are notices.
            auto q = query(AGENCY_SQL("SELECT m.Cassa, m.NumeroRegistrazione, m.DataRegistrazione FROM %1 m WHERE NOT EXISTS "
                                          "(SELECT 1 FROM %2 f WHERE f.Cassa = m.Cassa AND f.NumeroRegistrazione = "
                                          "m.NumeroRegistrazione AND f.DataRegistrazione = m.DataRegistrazione) "
                                          "ORDER BY m.Cassa, m.NumeroRegistrazione, m.DataRegistrazione")
                               .arg(table(kMovimenti), f));
            while (q->next())
                report(about(kMovimenti, key(*q, 0),
                             QStringLiteral("nessuna riga finanziaria, né di cassetto né di banca"), Severity::Notice));
        }
    }

    void totals()
    {
        // Comes from the live archive's header, either this archive's own or the live source's.
        const double rate = ref().valoreEuro;
        // Only the registrations that may show a mismatch come back: the rest agree to the
        // cent whatever the rounding of the lire (their difference before it is under half
        // a cent and their columns less the euro amounts are whole cents). Those that come
        // back are computed again as the viewer computes them.
        const QString d = QStringLiteral("(COALESCE(c.E, 0) - COALESCE(c.U, 0) - COALESCE(f.AE, 0) - COALESCE(f.CE, 0))");
        QVariantList binds;
        QString lire = QStringLiteral("0");
        // With a zero rate the lire are left out both of the filter and of the recomputation, and
        // no binds are needed, so nothing is divided by zero.
        if (rate != 0) {
            lire = QStringLiteral("(COALESCE(f.CL, 0) / ? + COALESCE(f.AL, 0) / ?)");
            binds = {rate, rate};
        }
        // The filter drops a registration only when its difference d is whole cents and lies
        // within 0.0049 of the lire converted; the rest are returned for the exact computation
        // below.
        const QString sql =
            AGENCY_SQL("SELECT m.Cassa, m.NumeroRegistrazione, m.DataRegistrazione, c.E, c.U, f.CL, f.CE, f.AL, f.AE "
                           "FROM %1 m "
                           "LEFT JOIN (SELECT %4, SUM(ColonnaEntrata) AS E, SUM(ColonnaUscita) AS U FROM %2 GROUP BY %4) c "
                           "ON c.Cassa = m.Cassa AND c.NumeroRegistrazione = m.NumeroRegistrazione "
                           "AND c.DataRegistrazione = m.DataRegistrazione "
                           "LEFT JOIN (SELECT %4, SUM(ContanteLire) AS CL, SUM(ContanteEuro) AS CE, SUM(AssegnoLire) AS AL, "
                           "SUM(AssegnoEuro) AS AE FROM %3 GROUP BY %4) f "
                           "ON f.Cassa = m.Cassa AND f.NumeroRegistrazione = m.NumeroRegistrazione "
                           "AND f.DataRegistrazione = m.DataRegistrazione "
                           "WHERE NOT (ABS(%5 * 100 - ROUND(%5 * 100)) < 0.0001 AND ABS(%5 - %6) < 0.0049) "
                           "ORDER BY m.Cassa, m.NumeroRegistrazione, m.DataRegistrazione")
                .arg(table(kMovimenti), table(kColonne), table(kFinanziario), kKeyFields, d, lire);
        auto q = query(sql, binds);
        while (q->next()) {
            const double entrate = amount(*q, 3), uscite = amount(*q, 4);
            const double cl = amount(*q, 5), ce = amount(*q, 6), al = amount(*q, 7), ae = amount(*q, 8);
            const double saldo = entrate - uscite;
            // The lire are converted and rounded to the cent as one sum before the euro amounts
            // are added. Example with rate 2000: ColonnaEntrata 110.50, ContanteEuro 100,
            // ContanteLire 20000 gives saldo 110.50 and totale 100 + 10.00, a mismatch of 0.50
            // reported as a notice.
            const double totale = ae + ce + (rate != 0 ? platform::roundDecimal(cl / rate + al / rate, 2) : 0.0);
            const double squadratura = saldo - totale;
            // Mismatches under half a cent round to zero and are not reported.
            if (platform::roundDecimal(squadratura, 2) == 0)
                continue;
            Finding f = about(kMovimenti, key(*q, 0),
                              QStringLiteral("squadratura di %1 tra il saldo delle colonne e il totale finanziario")
                                  .arg(euroText(squadratura)),
                              Severity::Notice);
            f.values = {{QStringLiteral("SaldoColonne"), saldo},
                        {QStringLiteral("TotaleGCF"), totale},
                        {QStringLiteral("Squadratura"), squadratura}};
            report(f);
        }
    }

    // Lines of the detail tables whose key has no registration in Movimenti; Coge is checked only
    // in a live archive.
    void orphans()
    {
        struct Detail {
            Name table;
            QStringList shown; // fields that tell the row apart
        };
        // The fields shown for each table to tell its lines apart in the finding.
        QList<Detail> details = {{kColonne, {kColonna}},
                                 {kFinanziario, {kABICAB, kNumeroCC}},
                                 {kAssegni, {kNumeroAssegno}},
                                 {kTitoli, {kPolizza, kQuietanza}}};
        if (!m_facts.historical)
            details << Detail{kCoge, {kRiga, kFlag}};
        const QString m = table(kMovimenti);
        for (const Detail &d : details) {
            const QString name = d.table;
            // An unusable detail table is skipped without a finding of its own.
            if (unusable(name))
                continue; // the structure's finding
            const QString id = identity(d.table);
            // The shown fields are joined with ", t." after the template's "t.", so Finanziario
            // selects t.ABICAB, t.NumeroCC. Columns: key 0 to 2, identity 3, shown fields from 4.
            auto q = query(AGENCY_SQL("SELECT t.Cassa, t.NumeroRegistrazione, t.DataRegistrazione, t.%1, t.%2 FROM %3 t "
                                          "WHERE NOT EXISTS (SELECT 1 FROM %4 m WHERE m.Cassa = t.Cassa AND "
                                          "m.NumeroRegistrazione = t.NumeroRegistrazione AND m.DataRegistrazione = "
                                          "t.DataRegistrazione) ORDER BY t.%1")
                               .arg(id, d.shown.join(QStringLiteral(", t.")), table(d.table), m));
            while (q->next()) {
                const Key k = key(*q, 0);
                Finding f = about(name, k,
                                  QStringLiteral("riga senza la sua registrazione: in Movimenti non c'è la %1").arg(k.text()));
                f.rowField = id;
                f.row = q->value(3);
                for (int i = 0; i < d.shown.size(); ++i)
                    f.values << qMakePair(d.shown.at(i), q->value(4 + i));
                report(f);
            }
        }
    }

    // Reports registrations whose reason, zone or producer is not in the reference tables. A first
    // query collects the distinct unknown codes; a second reads only the registrations holding
    // them and reports one notice per unknown code.
    void codes()
    {
        const LiveReference &r = ref();
        // A zone or producer is looked up by its numeric value; a blank code is no code.
        const auto numericUnknown = [](const QString &code, const QSet<qint64> &known) {
            // A blank code is not reported; " 12 " is read as 12; a code that does not convert to
            // a number is always unknown.
            const QString t = code.trimmed();
            if (t.isEmpty())
                return false;
            bool ok = false;
            const qint64 v = t.toLongLong(&ok);
            return !ok || !known.contains(v);
        };
        // Reasons are matched as exact text, without trimming or case folding; an empty reason is
        // not reported.
        const auto reasonUnknown = [&](const QString &code) { return !code.isEmpty() && !r.causali.contains(code); };
        QSet<QString> causali, zone, produttori;
        {
            // Grouping keeps the first pass to the distinct combinations of the three codes.
            auto q = query(AGENCY_SQL("SELECT CausaleMastrino, Zona, Agente FROM %1 GROUP BY CausaleMastrino, Zona, Agente")
                               .arg(table(kMovimenti)));
            while (q->next()) {
                if (reasonUnknown(text(*q, 0)))
                    causali.insert(text(*q, 0));
                if (numericUnknown(text(*q, 1), r.zone))
                    zone.insert(text(*q, 1));
                if (numericUnknown(text(*q, 2), r.produttori))
                    produttori.insert(text(*q, 2));
            }
        }
        // With no unknown code the second query is not run.
        if (causali.isEmpty() && zone.isEmpty() && produttori.isEmpty())
            return;
        QStringList terms;
        QVariantList binds;
        // So many unknown codes that binding them all would be too much: every registration
        // comes back and is looked at here.
        const bool all = causali.size() + zone.size() + produttori.size() > 2000;
        // Above 2000 distinct unknown codes no WHERE is built and every registration is read and
        // tested here.
        if (!all) {
            for (const auto &[field, set] : {std::pair{kCausaleMastrino, &causali}, std::pair{kZona, &zone},
                                             std::pair{kAgente, &produttori}}) {
                if (set->isEmpty())
                    continue;
                // One IN list per set that has codes, joined by OR; the binds are appended in the
                // same loop, so they follow the placeholders' order. The codes are bound as the
                // text they were read as.
                terms << QStringLiteral("%1 IN (%2)").arg(field,
                                                          QStringList(set->size(), QStringLiteral("?")).join(u','));
                for (const QString &v : *set)
                    binds << v;
            }
        }
        // Columns: key 0 to 2, then CausaleMastrino, Zona and Agente.
        auto q = query(AGENCY_SQL("SELECT %1, CausaleMastrino, Zona, Agente FROM %2%3 ORDER BY %1")
                           .arg(kKeyFields, table(kMovimenti),
                                all ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" OR "))),
                       binds);
        const QString movimenti = kMovimenti;
        while (q->next()) {
            const Key k = key(*q, 0);
            const QString causale = text(*q, 3), zona = text(*q, 4), agente = text(*q, 5);
            const auto notice = [&](const QString &field, const QString &value, const QString &problem) {
                Finding f = about(movimenti, k, problem, Severity::Notice);
                f.values = {{field, value}};
                report(f);
            };
            // Each code is tested again, since a row selected for one unknown code may have the
            // others known, and with no WHERE every row comes back.
            if (reasonUnknown(causale))
                notice(kCausaleMastrino, causale,
                       QStringLiteral("la causale \"%1\" non è in CausaliMastrino: Rilevo mostra \"MOVIMENTO NON "
                                      "CODIFICATO!\"")
                           .arg(causale));
            if (numericUnknown(zona, r.zone))
                notice(kZona, zona, QStringLiteral("la zona \"%1\" non è in Zone").arg(zona));
            if (numericUnknown(agente, r.produttori))
                notice(kAgente, agente, QStringLiteral("il produttore \"%1\" non è in Produttori").arg(agente));
        }
    }

    // Each mark waiting in EsitiInSospeso is reported as a Fault, with the title's policy, receipt
    // and result and a remedy command.
    void waitingMarks()
    {
        const QString id = identity(kEsitiInSospeso);
        // Columns: key 0 to 2, identity 3, Polizza 4, Quietanza 5, Esito 6.
        auto q = query(AGENCY_SQL("SELECT %1, %2, Polizza, Quietanza, Esito FROM %3 ORDER BY %2")
                           .arg(kKeyFields, id, table(kEsitiInSospeso)));
        while (q->next()) {
            Finding f = about(kEsitiInSospeso, key(*q, 0),
                              QStringLiteral("l'esito \"%1\" del titolo (polizza %2, quietanza %3) attende di essere registrato "
                                             "nell'archivio storico")
                                  .arg(text(*q, 6), text(*q, 4), text(*q, 5)));
            f.rowField = id;
            f.row = q->value(3);
            f.values = {{kPolizza, q->value(4)},
                        {kQuietanza, q->value(5)},
                        {kEsito, q->value(6)}};
            f.remedy = QStringLiteral("lombrivo anticipi");
            report(f);
        }
    }

    Connection &m_c;
    const Dialect &m_d;
    VerificationSink &m_sink;
    const VerificationOptions &m_options;
    // Kept by value; m_live points at what it returns once it has been called.
    LiveReferenceSource m_liveSource;
    const LiveReference *m_live = nullptr;
    // Filled on first use in a live archive and reused by the checks after it.
    std::optional<LiveReference> m_ownReference;
    ArchiveFacts m_facts;
    // The current check's result; report and skip write to it.
    CheckResult m_result;
    bool m_newerLayout = false;
    qint64 m_totalFaults = 0;
    qint64 m_totalNotices = 0;
};

// readReference reports nothing, so this sink only has to exist for the Verifier it is given to.
class NoSink : public VerificationSink {
public:
    void finding(const Finding &) override {}
};

} // namespace

// Built once. The order of this list is the order checks run in; STRUTTURA is first, so the
// newer-layout stop applies to all the others. The descriptions are the texts shown to users and
// must stay in step with what each check does.
const QList<CheckDescription> &archiveChecks()
{
    static const QList<CheckDescription> checks = {
        {kStruttura, QStringLiteral("Tabelle, indici e versione"),
         QStringLiteral("le tabelle e i campi dell'archivio; gli indici su cui contano i programmi (la chiave delle "
                        "registrazioni e quella delle loro righe in Colonne, Finanziario, Assegni e Titoli, IdxRilevo su "
                        "DataRegistrazione;Cassa;NumeroRegistrazione, le chiavi di Coge e delle tabelle dei codici, Titoli "
                        "per polizza e quietanza, Coge per data e stato); la versione della struttura registrata "
                        "nell'archivio. Nell'archivio storico la mancanza di IdxRilevo è una segnalazione: Rilevo S lo "
                        "aggiunge alla prima apertura.")},
        {kContatori, QStringLiteral("Intestazione e contatori delle casse"),
         QStringLiteral("l'intestazione dell'agenzia ha una riga sola; i contatori NumRegCassa1, 2, 3, 4 e 9 non sono vuoti, "
                        "negativi o al numero più alto, né indietro rispetto all'ultima registrazione della loro cassa; le "
                        "date di lavoro DataDiLavoro, DataCassa4 e DataCassa9 non sono vuote (altrimenti la libreria delle "
                        "casse rifiuta la registrazione successiva). ValoreEuro a zero è una segnalazione."),
         true, false},
        {kCasse, QStringLiteral("Casse inesistenti"),
         QStringLiteral("ogni registrazione è di una cassa che esiste (1, 2, 3, 4 o 9), e così la cassa operativa "
                        "dell'intestazione.")},
        {kStorni, QStringLiteral("Collegamenti di storno"),
         QStringLiteral("ogni storno (Storno vero) indica in MovimentoStornato la registrazione che storna, che risulta "
                        "stornata (Stornato vero) e lo indica a sua volta in MovimentoCheStorna, e viceversa; nessuna "
                        "registrazione è insieme storno e stornata, né indica un collegamento senza il segno che ci va; gli "
                        "importi dello storno (TotaleOperazione e le somme delle colonne e del finanziario) sono l'opposto "
                        "di quelli della registrazione stornata; nell'archivio corrente, uno storno con righe in Coge (la "
                        "copia speculare di righe già trasferite) ha ancora accanto le righe della registrazione stornata, "
                        "che lo storno non cancella.")},
        {kCassetto, QStringLiteral("Righe di cassetto"),
         QStringLiteral("nessuna registrazione ha più di una riga di cassetto (ABICAB 000000001 e NumeroCC di venti zeri); "
                        "nessuna riga finanziaria ha il codice del cassetto con un altro conto o il conto del cassetto con "
                        "un altro codice (Rilevo non la mostra né tra il cassetto né tra le banche, ma la somma nel totale). "
                        "Una registrazione senza alcuna riga finanziaria è una segnalazione.")},
        {kSquadrature, QStringLiteral("Squadrature"),
         QStringLiteral("il saldo delle colonne e il totale finanziario di ogni registrazione, calcolati come li calcola "
                        "Rilevo (le lire al cambio ValoreEuro dell'archivio corrente, arrotondate al centesimo), "
                        "coincidono; una squadratura è una segnalazione.")},
        {kOrfani, QStringLiteral("Righe senza registrazione"),
         QStringLiteral("ogni riga di Colonne, Finanziario, Assegni, Titoli e Coge appartiene a una registrazione di "
                        "Movimenti (stessa cassa, numero e data).")},
        {kCodici, QStringLiteral("Codici sconosciuti"),
         QStringLiteral("la causale, la zona e il produttore di ogni registrazione sono nelle tabelle CausaliMastrino, Zone "
                        "e Produttori dell'archivio corrente (zona e produttore per valore numerico); un codice che manca è "
                        "una segnalazione (Rilevo mostra \"MOVIMENTO NON CODIFICATO!\" per una causale).")},
        {kSospesi, QStringLiteral("Esiti in sospeso"),
         QStringLiteral("nessun esito di un titolo dell'archivio storico attende in EsitiInSospeso (lo storno di un anticipo "
                        "lo lascia lì quando l'archivio storico non si può scrivere); lombrivo anticipi li registra."),
         true, false},
    };
    return checks;
}

LiveReference readLiveReference(Connection &live, const VerificationOptions &options)
{
    // The reference is read in its own read transaction, so its rate and codes come from one
    // snapshot of the live archive.
    try {
        NoSink none;
        ReadTransaction snapshot(live);
        // An empty live source: readReference never needs one.
        return Verifier(live, none, options, {}).readReference();
    } catch (const DatabaseError &e) {
        // A DatabaseError becomes an unavailable reference naming the archive, so a check that
        // needs it is skipped rather than ending the run.
        LiveReference r;
        r.unavailable = QStringLiteral("l'archivio corrente %1 non si legge: %2").arg(live.archiveLabel(), e.message());
        return r;
    }
}

VerificationTotals verifyArchive(Connection &archive, VerificationSink &sink, const VerificationOptions &options,
                                 const LiveReferenceSource &live)
{
    // Without Movimenti the location holds no agency archive to check; this refuses before any
    // transaction is opened.
    if (!archive.findTable(kMovimenti))
        throw DatabaseError(QStringLiteral("L'archivio %1 non contiene le tabelle dell'agenzia").arg(archive.archiveLabel()));
    // One read transaction for the whole run, so every check sees the same snapshot; it lasts
    // until the result has been returned.
    ReadTransaction snapshot(archive);
    Verifier v(archive, sink, options, live);
    return v.run();
}

} // namespace store
