/*
 * Defines the agency archive's layout as a list of TableSchema values built once, and the
 * operations that create, upgrade, classify and check archives. The operations rely on a key/value
 * info table that holds the schema version, the archive's kind ("corrente" or "storico") and a
 * pending alias. createArchive builds the schema in a staging location inside one transaction,
 * publishes it, stores the alias in the session, and only then clears the pending alias.
 * finishPendingCreation and completeRegistration finish a creation that stopped between storing
 * the alias and clearing it. A historical archive gets only the tables flagged historical.
 */
#include "store/agency/Schema.h"
#include "store/agency/Fields.h"
#include "store/agency/Sql.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Session.h"

#include "platform/FaultPoint.h"

#include <QSqlQuery>

#include <algorithm>

namespace store {

using namespace agency;

namespace {

// Shorthand FieldDef makers: S is a string of the given size, F a float with an optional display
// format, A an auto-increment; the remaining members stay empty.
FieldDef S(Name name, int size) { return {name, FieldKind::String, size, {}, {}}; }
FieldDef I(Name name) { return {name, FieldKind::Integer, 0, {}, {}}; }
FieldDef F(Name name, const char *format = nullptr)
{
    return {name, FieldKind::Float, 0, format ? QString::fromLatin1(format) : QString(), {}};
}
FieldDef D(Name name) { return {name, FieldKind::Date, 0, {}, {}}; }
FieldDef DT(Name name) { return {name, FieldKind::DateTime, 0, {}, {}}; }
FieldDef T(Name name) { return {name, FieldKind::Time, 0, {}, {}}; }
FieldDef B(Name name) { return {name, FieldKind::Boolean, 0, {}, {}}; }
FieldDef A(Name name) { return {name, FieldKind::AutoInc, 0, {}, {}}; }

// An unnamed index, primary and unique.
IndexDef primary(std::initializer_list<Name> fields)
{
    return {QString(), nameList(fields), IndexOption::Primary | IndexOption::Unique};
}
// Case-insensitive unless options are given; passing {} gives an index with no options.
IndexDef secondary(Name name, std::initializer_list<Name> fields, IndexOptions options = IndexOption::CaseInsensitive)
{
    return {name, nameList(fields), options};
}

// The list's order is the order createSchema creates the tables and archiveKind scans them. The
// final bool marks historical tables: Movimenti, Colonne, Finanziario, Assegni and Titoli.
QList<TableSchema> build()
{
    // The registration's three fields, used as Movimenti's primary key.
    const IndexDef key = primary({kCassa, kNumeroRegistrazione, kDataRegistrazione});
    QList<TableSchema> t;

    // kIdxRilevo is dropped by createTableOf when the archive is historical.
    t << TableSchema{kMovimenti,
                     {I(kCassa), I(kNumeroRegistrazione), D(kDataRegistrazione), S(kAgente, 4), S(kZona, 4),
                      S(kCausaleMastrino, 4), S(kCausaleC, 2), F(kTotaleOperazione, kEuroFormat), S(kImpR, 2),
                      S(kAliR, 2), D(kDataOperazione), T(kOraOperazione), S(kDescrizioneOperazione, 30),
                      B(kStorno), I(kMovimentoStornato), B(kStornato), I(kMovimentoCheStorna)},
                     {key, secondary(kIdxRilevo, {kDataRegistrazione, kCassa, kNumeroRegistrazione})},
                     true};

    t << TableSchema{kColonne,
                     {I(kCassa), I(kNumeroRegistrazione), D(kDataRegistrazione), S(kColonna, 4), A(kRiga),
                      S(kPolizza, 8), S(kQuietanza, 10), S(kDescrizioneOperazione, 30),
                      F(kColonnaEntrata, kEuroFormat), F(kColonnaUscita, kEuroFormat), S(kSpef, 1),
                      S(kCausaleMastrino, 4)},
                     {primary({kCassa, kNumeroRegistrazione, kDataRegistrazione, kRiga})},
                     true};

    t << TableSchema{kFinanziario,
                     {I(kCassa), I(kNumeroRegistrazione), D(kDataRegistrazione), S(kABICAB, 9), S(kNumeroCC, 20),
                      A(kRiga), I(kRagioneria), D(kDataValuta), D(kDataEC), S(kCausaleMastrino, 4),
                      F(kContanteLire, kLireFormat), F(kContanteEuro, kEuroFormat), F(kAssegnoLire, kLireFormat),
                      F(kAssegnoEuro, kEuroFormat)},
                     {primary({kCassa, kNumeroRegistrazione, kDataRegistrazione, kRiga})},
                     true};

    t << TableSchema{kAssegni,
                     {I(kCassa), I(kNumeroRegistrazione), D(kDataRegistrazione), S(kABI, 4), S(kCAB, 5),
                      S(kNumeroAssegno, 12), A(kRiga), S(kFlagDistinta, 1), S(kTipoPagamento, 1),
                      D(kDataAssegno), S(kBanca, 40), S(kFiliale, 40), F(kImportoLire, kLireFormat),
                      F(kImportoEuro, kEuroFormat)},
                     {primary({kCassa, kNumeroRegistrazione, kDataRegistrazione, kRiga})},
                     true};

    // Titoli has no primary key, only two non-unique indexes without options.
    t << TableSchema{kTitoli,
                     {F(kPremio, kEuroFormat), I(kCassa), I(kNumeroRegistrazione), D(kDataRegistrazione),
                      S(kPolizza, 8), S(kQuietanza, 10), S(kRamo, 2), D(kScadenza), S(kZona, 4),
                      D(kDataIncasso), F(kMora, kEuroFormat), S(kNumeroIP, 8), S(kCognome, 30), S(kR23, 3),
                      S(kEsito, 1)},
                     {secondary(kIdxTitoliRegistrazione, {kCassa, kNumeroRegistrazione, kDataRegistrazione}, {}),
                      secondary(kIdxTitoliPolizza, {kPolizza, kQuietanza}, {})},
                     true};

    t << TableSchema{kCoge,
                     {I(kCassa), I(kNumeroRegistrazione), D(kDataRegistrazione), I(kRiga), S(kConto, 8),
                      S(kNumeroDocumento, 10), D(kDataDocumento), S(kRiferimento, 10), S(kAnno, 4),
                      S(kCausale, 3), S(kDescrizioneCausale, 30), S(kDescrizioneAggiuntiva, 15),
                      S(kDaAvConto, 1), S(kDaAvContropartita, 1), F(kImportoEntrata, kEuroFormat),
                      F(kImportoUscita, kEuroFormat), S(kContropartita, 8), S(kAbbuono, 1),
                      F(kVarie, kEuroFormat), I(kFlag)},
                     {primary({kCassa, kNumeroRegistrazione, kDataRegistrazione, kRiga}),
                      secondary(kIdxCogeData, {kDataRegistrazione, kFlag}, {})},
                     false};

    // The only field in the layout given an edit mask.
    FieldDef mastro = S(kMastroContoAgenti, 4);
    mastro.editMask = QStringLiteral("0000;1; ");
    t << TableSchema{kIntestazioneAgenzia,
                     {mastro, S(kAnnoDiLavoro, 4), I(kCassaOperativa), S(kCodiceAgente, 4),
                      S(kDescrizioneAG, 30), S(kIndirizzo, 50), S(kCitta, 50), S(kCAP, 5), S(kProvincia, 2),
                      S(kCodFisc, 16), S(kPIva, 11), S(kFlagLettore, 2), I(kPortaCom), S(kFlagCoge, 2),
                      I(kNumRegCassa1), I(kNumRegCassa3), I(kNumRegCassa4), D(kDataCassa4), D(kDataCassa9),
                      I(kNumRegCassa9), D(kDataDiLavoro), I(kNumRegCassa2), F(kValoreEuro)},
                     {},
                     false};

    // Lookup tables keyed by their code; DsColonne has no index.
    t << TableSchema{kCausaliMastrino, {S(kCausale, 4), S(kDescrizione, 40)},
                     {primary({kCausale})}, false};
    t << TableSchema{kZone, {I(kCodiceZona), S(kDescrizione, 30)},
                     {primary({kCodiceZona})}, false};
    t << TableSchema{kProduttori, {I(kCodice), S(kNominativo, 40)},
                     {primary({kCodice})}, false};
    t << TableSchema{kDsColonne, {S(kColonna, 4), S(kDescrizione, 30)}, {}, false};

    // The Esito a reversal gives a title of the historical archive, when that archive
    // could not be written at the moment: kept with the reversal, made later.
    t << TableSchema{kEsitiInSospeso,
                     {A(kRiga), S(kPolizza, 8), S(kQuietanza, 10), S(kEsito, 1), I(kCassa),
                      I(kNumeroRegistrazione), D(kDataRegistrazione)},
                     {},
                     false};
    t << TableSchema{kTransitiInCorso,
                     {A(kRiga), S(kStato, 1), S(kIdPostazione, 64), S(kPostazione, 64), S(kCartella, 4096),
                      S(kNomeFile, 255), S(kNomeTemporaneo, 255), D(kDal), D(kAl), DT(kAvvio), I(kRighe),
                      S(kImpronta, 64)},
                     {},
                     false};
    return t;
}

// The info table's name; schemaInfoTable returns it.
const QString kInfoTable = kSchemaInfo;

} // namespace

const QList<TableSchema> &agencySchema()
{
    // Built on first use and kept for the process's life, so the pointers findTableSchema returns
    // stay valid.
    static const QList<TableSchema> schema = build();
    return schema;
}

const TableSchema *findTableSchema(const QString &name)
{
    // Matches on the name reduced by Connection::baseTableName, ignoring case; null when no table
    // matches.
    const QString base = Connection::baseTableName(name);
    for (const TableSchema &t : agencySchema())
        if (t.name.compare(base, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString schemaDisplayFormat(const QString &table, const QString &field)
{
    if (const TableSchema *t = findTableSchema(table))
        for (const FieldDef &f : t->fields)
            if (f.name.compare(field, Qt::CaseInsensitive) == 0)
                return f.displayFormat;
    return QString();
}

namespace {

const QString kPendingAlias = QStringLiteral("AliasInAttesa");

// Takes the schema by value, so dropping the index for a historical archive leaves the shared list
// untouched.
void createTableOf(Connection &c, TableSchema t, bool historical)
{
    if (historical) {
        // The historical archive gets its browsing index from the viewer.
        t.indexes.erase(std::remove_if(t.indexes.begin(), t.indexes.end(),
                                       [](const IndexDef &i) { return i.name == kIdxRilevo; }),
                        t.indexes.end());
    }
    c.createTable(t.name, t.fields, t.indexes);
}

void setInfo(Connection &c, const QString &key, const QString &value)
{
    // Delete then insert keeps at most one row per key; a null value only deletes, so setInfo(c,
    // key, QString()) clears the key, while an empty non-null string is stored.
    c.execute(AGENCY_SQL("DELETE FROM %1 WHERE Chiave = ?").arg(kInfoTable), {key});
    if (!value.isNull())
        c.execute(AGENCY_SQL("INSERT INTO %1 (Chiave, Valore) VALUES (?, ?)").arg(kInfoTable), {key, value});
}

QString info(Connection &c, const QString &key)
{
    // Null for an archive without an info table or without the key; finish() releases the
    // connection's reused statement.
    if (!c.findTable(kInfoTable))
        return QString();
    QSqlQuery &q = c.statement(AGENCY_SQL("SELECT Valore FROM %1 WHERE Chiave = ?").arg(kInfoTable));
    q.bindValue(0, key);
    c.exec(q);
    const QString v = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return v;
}

} // namespace

void createSchema(Connection &c, bool historical)
{
    // Every table, the info table and its two keys are written in one transaction; a historical
    // archive skips non-historical tables.
    JoinedTransaction tx(c);
    for (const TableSchema &t : agencySchema())
        if (!historical || t.historical)
            createTableOf(c, t, historical);
    c.createTable(kInfoTable, {S(kChiave, 40), S(kValore, 200)}, {primary({kChiave})});
    setInfo(c, QStringLiteral("Versione"), QString::number(kSchemaVersion));
    setInfo(c, QStringLiteral("Archivio"), historical ? QStringLiteral("storico") : QStringLiteral("corrente"));
    tx.commit();
    c.forgetCatalogue();
}

QString schemaInfoTable()
{
    return kInfoTable;
}

bool isHistoricalArchive(Connection &c)
{
    // False for an archive without an info table.
    return info(c, QStringLiteral("Archivio")) == u"storico";
}

int schemaVersion(Connection &c)
{
    // 0 when no version is recorded or it is not a number.
    return info(c, QStringLiteral("Versione")).toInt();
}

void upgradeSchema(Connection &c)
{
    // Only a live archive with an info table and an older version is touched. Historical archives
    // and archives without an info table are left as they are.
    if (!c.findTable(kInfoTable) || info(c, QStringLiteral("Archivio")) != u"corrente"
        || schemaVersion(c) >= kSchemaVersion)
        return;
    JoinedTransaction tx(c);
    // Missing tables are added with all their indexes; existing tables are not altered, and the
    // version is raised.
    for (const TableSchema &t : agencySchema())
        if (!c.findTable(t.name))
            createTableOf(c, t, false);
    setInfo(c, QStringLiteral("Versione"), QString::number(kSchemaVersion));
    tx.commit();
    c.forgetCatalogue();
}

Connection &createArchive(const QString &alias, const QString &url, bool historical,
                          const std::function<void(Connection &)> &fill)
{
    const Location target = Location::parse(url);
    const std::unique_ptr<Dialect> dialect = Dialect::forScheme(target.scheme);
    // An existing target is refused before anything is reserved.
    if (dialect->locationExists(target))
        throw DatabaseError(QStringLiteral("L'archivio %1 esiste già").arg(dialect->describeLocation(target)));
    const Location staging = Location::parse(dialect->stagingUrl(target));
    auto reservation = dialect->reserveStaging(staging);
    // Any failure up to publishing discards the staging copy, so the target never receives a
    // half-built archive.
    try {
        {
            Connection c(staging.url, {}, OpenMode::Create);
            Transaction tx(c);
            // A staging location already holding the agency's tables is refused.
            if (c.findTable(kMovimenti))
                throw DatabaseError(QStringLiteral("L'archivio %1 contiene già le tabelle dell'agenzia").arg(Location::redacted(url)));
            createSchema(c, historical);
            // Should the process stop between putting the archive in place and storing
            // its alias, a new creation finds the archive complete and knows which alias
            // to store.
            setInfo(c, kPendingAlias, alias);
            // fill runs in the same transaction as the schema, so an exception from it leaves
            // nothing committed.
            if (fill)
                fill(c);
            tx.commit();
        }
        platform::FaultPoint::killHere("init-built");
        dialect->publish(staging, target);
        platform::FaultPoint::killHere("init-published");
        // Let go once the archive is in place, before any connection opens it there:
        // closing its descriptor later would drop that connection's locks.
        reservation.reset();
    } catch (...) {
        dialect->discard(staging);
        throw;
    }
    try {
        // Storing the alias comes after publishing; if it fails, the published archive is removed.
        Session::instance().addPersistentAlias(alias, url);
    } catch (...) {
        // No alias, no archive: the one just made goes (nobody could have opened it).
        dialect->discard(target);
        throw;
    }
    platform::FaultPoint::killHere("init-alias-stored");
    // By location: this is the creation's own end, not an interrupted one's.
    Connection &c = Session::instance().connectionForUrl(url);
    // Clearing the mark ends the creation; if the process stops before this, the mark stays for
    // finishPendingCreation or completeRegistration.
    setInfo(c, kPendingAlias, QString());
    c.setAliasName(alias);
    return c;
}

QString pendingAlias(Connection &c)
{
    return info(c, kPendingAlias);
}

void clearPendingAlias(Connection &c)
{
    // Done only when the info table exists, because setInfo writes to it.
    if (c.findTable(kInfoTable))
        setInfo(c, kPendingAlias, QString());
}

// The same tail as createArchive, for an archive already in place whose alias was never stored.
Connection &completeRegistration(const QString &alias, const QString &url)
{
    Session::instance().addPersistentAlias(alias, url);
    Connection &c = Session::instance().connectionForUrl(url);
    setInfo(c, kPendingAlias, QString());
    c.setAliasName(alias);
    return c;
}

// Returns true only when the connection has an alias, the pending mark matches it ignoring case,
// and the session stores that alias for exactly this URL. For example, opening "Agenzia" with the
// mark "agenzia" and a stored "AGENZIA" for the same URL clears the mark.
bool finishPendingCreation(Connection &c)
{
    const QString alias = c.aliasName();
    if (alias.isEmpty())
        return false;
    const QString pending = pendingAlias(c);
    if (pending.isEmpty() || pending.compare(alias, Qt::CaseInsensitive) != 0)
        return false;
    // Only when that alias is stored for this very archive: otherwise the creation still
    // has its alias to store, which `lombrivo init` does.
    const auto stored = Session::instance().persistentAliases();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (it.key().compare(alias, Qt::CaseInsensitive) == 0 && it.value() == c.url()) {
            setInfo(c, kPendingAlias, QString());
            return true;
        }
    return false;
}

ArchiveKind archiveKind(Connection &c)
{
    // The recorded kind wins. Otherwise, an archive holding Movimenti and Coge but no info table
    // is Live as soon as Coge is met, and one with no agency tables is None.
    const QString recorded = info(c, QStringLiteral("Archivio"));
    if (recorded == u"storico")
        return ArchiveKind::Historical;
    if (recorded == u"corrente")
        return ArchiveKind::Live;
    // Recorded by no layout of ours: the tables tell. Any table the historical archive
    // lacks makes a live one.
    bool registrations = false;
    for (const TableSchema &t : agencySchema()) {
        if (!c.findTable(t.name))
            continue;
        if (!t.historical)
            return ArchiveKind::Live;
        registrations = true;
    }
    return registrations ? ArchiveKind::Historical : ArchiveKind::None;
}

QString archiveKindName(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Live: return QStringLiteral("corrente");
    case ArchiveKind::Historical: return QStringLiteral("storico");
    case ArchiveKind::None: break;
    }
    // None is named "vuoto".
    return QStringLiteral("vuoto");
}

void checkWritable(Connection &c)
{
    const QString recorded = info(c, QStringLiteral("Versione"));
    bool number = false;
    const int version = recorded.toInt(&number);
    // Passes when no version is recorded or it is a number not above kSchemaVersion; a non-number
    // and a newer version each throw their own message.
    if (recorded.isEmpty() || (number && version <= kSchemaVersion))
        return;
    if (!number)
        throw DatabaseError(QStringLiteral("L'archivio %1 registra una versione dello schema illeggibile ('%2'): "
                                           "nessuna modifica è stata fatta.")
                                .arg(c.archiveLabel(), recorded));
    throw DatabaseError(QStringLiteral("archivio creato da una versione più recente: %1 ha lo schema versione %2, "
                                       "questo programma arriva alla %3. Nessuna modifica è stata fatta: usare la "
                                       "versione del programma che ha creato l'archivio.")
                            .arg(c.archiveLabel(), recorded)
                            .arg(kSchemaVersion));
}

void checkAgencyHeader(Connection &c, bool noneAllowed)
{
    // Throws when the table is missing. The count uses the table name findTable returns, and
    // exactly one row is required; zero rows pass only when noneAllowed.
    const auto table = c.findTable(kIntestazioneAgenzia);
    if (!table)
        throw DatabaseError(QStringLiteral("L'archivio %1 non ha l'intestazione dell'agenzia (IntestazioneAgenzia)")
                                .arg(c.archiveLabel()));
    QSqlQuery &q = c.statement(AGENCY_SQL("SELECT COUNT(*) FROM %1").arg(*table));
    c.exec(q);
    const qint64 rows = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    if (rows == 1 || (rows == 0 && noneAllowed))
        return;
    throw DatabaseError(rows == 0 ? QStringLiteral("L'intestazione dell'agenzia (IntestazioneAgenzia) dell'archivio %1 "
                                                   "è vuota: serve la sua riga. Nessuna modifica è stata fatta.")
                                        .arg(c.archiveLabel())
                                  : QStringLiteral("L'intestazione dell'agenzia (IntestazioneAgenzia) dell'archivio %1 "
                                                   "ha %2 righe invece di una: correggerla prima di continuare. "
                                                   "Nessuna modifica è stata fatta.")
                                        .arg(c.archiveLabel())
                                        .arg(rows));
}

} // namespace store
