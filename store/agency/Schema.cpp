#include "store/agency/Schema.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Session.h"

#include "platform/FaultPoint.h"

#include <QSqlQuery>

#include <algorithm>

namespace store {

namespace {

FieldDef S(const char *name, int size) { return {QString::fromLatin1(name), FieldKind::String, size, {}, {}}; }
FieldDef I(const char *name) { return {QString::fromLatin1(name), FieldKind::Integer, 0, {}, {}}; }
FieldDef F(const char *name, const char *format = nullptr)
{
    return {QString::fromLatin1(name), FieldKind::Float, 0, format ? QString::fromLatin1(format) : QString(), {}};
}
FieldDef D(const char *name) { return {QString::fromLatin1(name), FieldKind::Date, 0, {}, {}}; }
FieldDef DT(const char *name) { return {QString::fromLatin1(name), FieldKind::DateTime, 0, {}, {}}; }
FieldDef T(const char *name) { return {QString::fromLatin1(name), FieldKind::Time, 0, {}, {}}; }
FieldDef B(const char *name) { return {QString::fromLatin1(name), FieldKind::Boolean, 0, {}, {}}; }
FieldDef A(const char *name) { return {QString::fromLatin1(name), FieldKind::AutoInc, 0, {}, {}}; }

IndexDef primary(const char *fields)
{
    return {QString(), splitFieldList(QString::fromLatin1(fields)), IndexOption::Primary | IndexOption::Unique};
}
IndexDef secondary(const char *name, const char *fields, IndexOptions options = IndexOption::CaseInsensitive)
{
    return {QString::fromLatin1(name), splitFieldList(QString::fromLatin1(fields)), options};
}

QList<TableSchema> build()
{
    const char *key = "Cassa;NumeroRegistrazione;DataRegistrazione";
    QList<TableSchema> t;

    t << TableSchema{QStringLiteral("Movimenti"),
                     {I("Cassa"), I("NumeroRegistrazione"), D("DataRegistrazione"), S("Agente", 4), S("Zona", 4),
                      S("CausaleMastrino", 4), S("CausaleC", 2), F("TotaleOperazione", kEuroFormat), S("ImpR", 2),
                      S("AliR", 2), D("DataOperazione"), T("OraOperazione"), S("DescrizioneOperazione", 30),
                      B("Storno"), I("MovimentoStornato"), B("Stornato"), I("MovimentoCheStorna")},
                     {primary(key), secondary("IdxRilevo", "DataRegistrazione;Cassa;NumeroRegistrazione")},
                     true};

    t << TableSchema{QStringLiteral("Colonne"),
                     {I("Cassa"), I("NumeroRegistrazione"), D("DataRegistrazione"), S("Colonna", 4), A("Riga"),
                      S("Polizza", 8), S("Quietanza", 10), S("DescrizioneOperazione", 30),
                      F("ColonnaEntrata", kEuroFormat), F("ColonnaUscita", kEuroFormat), S("Spef", 1),
                      S("CausaleMastrino", 4)},
                     {primary("Cassa;NumeroRegistrazione;DataRegistrazione;Riga")},
                     true};

    t << TableSchema{QStringLiteral("Finanziario"),
                     {I("Cassa"), I("NumeroRegistrazione"), D("DataRegistrazione"), S("ABICAB", 9), S("NumeroCC", 20),
                      A("Riga"), I("Ragioneria"), D("DataValuta"), D("DataEC"), S("CausaleMastrino", 4),
                      F("ContanteLire", kLireFormat), F("ContanteEuro", kEuroFormat), F("AssegnoLire", kLireFormat),
                      F("AssegnoEuro", kEuroFormat)},
                     {primary("Cassa;NumeroRegistrazione;DataRegistrazione;Riga")},
                     true};

    t << TableSchema{QStringLiteral("Assegni"),
                     {I("Cassa"), I("NumeroRegistrazione"), D("DataRegistrazione"), S("ABI", 4), S("CAB", 5),
                      S("NumeroAssegno", 12), A("Riga"), S("FlagDistinta", 1), S("TipoPagamento", 1),
                      D("DataAssegno"), S("Banca", 40), S("Filiale", 40), F("ImportoLire", kLireFormat),
                      F("ImportoEuro", kEuroFormat)},
                     {primary("Cassa;NumeroRegistrazione;DataRegistrazione;Riga")},
                     true};

    t << TableSchema{QStringLiteral("Titoli"),
                     {F("Premio", kEuroFormat), I("Cassa"), I("NumeroRegistrazione"), D("DataRegistrazione"),
                      S("Polizza", 8), S("Quietanza", 10), S("Ramo", 2), D("Scadenza"), S("Zona", 4),
                      D("DataIncasso"), F("Mora", kEuroFormat), S("NumeroIP", 8), S("Cognome", 30), S("R23", 3),
                      S("Esito", 1)},
                     {secondary("IdxTitoliRegistrazione", key, {}),
                      secondary("IdxTitoliPolizza", "Polizza;Quietanza", {})},
                     true};

    t << TableSchema{QStringLiteral("Coge"),
                     {I("Cassa"), I("NumeroRegistrazione"), D("DataRegistrazione"), I("Riga"), S("Conto", 8),
                      S("NumeroDocumento", 10), D("DataDocumento"), S("Riferimento", 10), S("Anno", 4),
                      S("Causale", 3), S("DescrizioneCausale", 30), S("DescrizioneAggiuntiva", 15),
                      S("DaAvConto", 1), S("DaAvContropartita", 1), F("ImportoEntrata", kEuroFormat),
                      F("ImportoUscita", kEuroFormat), S("Contropartita", 8), S("Abbuono", 1),
                      F("Varie", kEuroFormat), I("Flag")},
                     {primary("Cassa;NumeroRegistrazione;DataRegistrazione;Riga"),
                      secondary("IdxCogeData", "DataRegistrazione;Flag", {})},
                     false};

    FieldDef mastro = S("MastroContoAgenti", 4);
    mastro.editMask = QStringLiteral("0000;1; ");
    t << TableSchema{QStringLiteral("IntestazioneAgenzia"),
                     {mastro, S("AnnoDiLavoro", 4), I("CassaOperativa"), S("CodiceAgente", 4),
                      S("DescrizioneAG", 30), S("Indirizzo", 50), S("Citta", 50), S("CAP", 5), S("Provincia", 2),
                      S("CodFisc", 16), S("PIva", 11), S("FlagLettore", 2), I("PortaCom"), S("FlagCoge", 2),
                      I("NumRegCassa1"), I("NumRegCassa3"), I("NumRegCassa4"), D("DataCassa4"), D("DataCassa9"),
                      I("NumRegCassa9"), D("DataDiLavoro"), I("NumRegCassa2"), F("ValoreEuro")},
                     {},
                     false};

    t << TableSchema{QStringLiteral("CausaliMastrino"), {S("Causale", 4), S("Descrizione", 40)},
                     {primary("Causale")}, false};
    t << TableSchema{QStringLiteral("Zone"), {I("CodiceZona"), S("Descrizione", 30)},
                     {primary("CodiceZona")}, false};
    t << TableSchema{QStringLiteral("Produttori"), {I("Codice"), S("Nominativo", 40)},
                     {primary("Codice")}, false};
    t << TableSchema{QStringLiteral("DsColonne"), {S("Colonna", 4), S("Descrizione", 30)}, {}, false};

    // The Esito a reversal gives a title of the historical archive, when that archive
    // could not be written at the moment: kept with the reversal, made later.
    t << TableSchema{QStringLiteral("EsitiInSospeso"),
                     {A("Riga"), S("Polizza", 8), S("Quietanza", 10), S("Esito", 1), I("Cassa"),
                      I("NumeroRegistrazione"), D("DataRegistrazione")},
                     {},
                     false};
    t << TableSchema{QStringLiteral("TransitiInCorso"),
                     {A("Riga"), S("Stato", 1), S("IdPostazione", 64), S("Postazione", 64), S("Cartella", 4096),
                      S("NomeFile", 255), S("NomeTemporaneo", 255), D("Dal"), D("Al"), DT("Avvio"), I("Righe"),
                      S("Impronta", 64)},
                     {},
                     false};
    return t;
}

const QString kInfoTable = QStringLiteral("SchemaInfo");

} // namespace

const QList<TableSchema> &agencySchema()
{
    static const QList<TableSchema> schema = build();
    return schema;
}

const TableSchema *findTableSchema(const QString &name)
{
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

void createTableOf(Connection &c, TableSchema t, bool historical)
{
    if (historical) {
        // The historical archive gets its browsing index from the viewer.
        t.indexes.erase(std::remove_if(t.indexes.begin(), t.indexes.end(),
                                       [](const IndexDef &i) { return i.name == u"IdxRilevo"; }),
                        t.indexes.end());
    }
    c.createTable(t.name, t.fields, t.indexes);
}

void setInfo(Connection &c, const QString &key, const QString &value)
{
    c.execute(QStringLiteral("DELETE FROM %1 WHERE Chiave = ?").arg(kInfoTable), {key});
    if (!value.isNull())
        c.execute(QStringLiteral("INSERT INTO %1 (Chiave, Valore) VALUES (?, ?)").arg(kInfoTable), {key, value});
}

QString info(Connection &c, const QString &key)
{
    if (!c.findTable(kInfoTable))
        return QString();
    QSqlQuery &q = c.statement(QStringLiteral("SELECT Valore FROM %1 WHERE Chiave = ?").arg(kInfoTable));
    q.bindValue(0, key);
    c.exec(q);
    const QString v = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return v;
}

} // namespace

void createSchema(Connection &c, bool historical)
{
    JoinedTransaction tx(c);
    for (const TableSchema &t : agencySchema())
        if (!historical || t.historical)
            createTableOf(c, t, historical);
    c.createTable(kInfoTable, {S("Chiave", 40), S("Valore", 200)}, {primary("Chiave")});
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
    return info(c, QStringLiteral("Archivio")) == u"storico";
}

int schemaVersion(Connection &c)
{
    return info(c, QStringLiteral("Versione")).toInt();
}

void upgradeSchema(Connection &c)
{
    if (!c.findTable(kInfoTable) || info(c, QStringLiteral("Archivio")) != u"corrente"
        || schemaVersion(c) >= kSchemaVersion)
        return;
    JoinedTransaction tx(c);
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
    if (dialect->locationExists(target))
        throw DatabaseError(QStringLiteral("L'archivio %1 esiste già").arg(dialect->describeLocation(target)));
    const Location staging = Location::parse(dialect->stagingUrl(target));
    auto reservation = dialect->reserveStaging(staging);
    try {
        {
            Connection c(staging.url, {}, OpenMode::Create);
            Transaction tx(c);
            if (c.findTable(QStringLiteral("Movimenti")))
                throw DatabaseError(QStringLiteral("L'archivio %1 contiene già le tabelle dell'agenzia").arg(Location::redacted(url)));
            createSchema(c, historical);
            // Should the process stop between putting the archive in place and storing
            // its alias, a new creation finds the archive complete and knows which alias
            // to store.
            setInfo(c, kPendingAlias, alias);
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
        Session::instance().addPersistentAlias(alias, url);
    } catch (...) {
        // No alias, no archive: the one just made goes (nobody could have opened it).
        dialect->discard(target);
        throw;
    }
    platform::FaultPoint::killHere("init-alias-stored");
    // By location: this is the creation's own end, not an interrupted one's.
    Connection &c = Session::instance().connectionForUrl(url);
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
    if (c.findTable(kInfoTable))
        setInfo(c, kPendingAlias, QString());
}

Connection &completeRegistration(const QString &alias, const QString &url)
{
    Session::instance().addPersistentAlias(alias, url);
    Connection &c = Session::instance().connectionForUrl(url);
    setInfo(c, kPendingAlias, QString());
    c.setAliasName(alias);
    return c;
}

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
    return QStringLiteral("vuoto");
}

void checkWritable(Connection &c)
{
    const QString recorded = info(c, QStringLiteral("Versione"));
    bool number = false;
    const int version = recorded.toInt(&number);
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
    const auto table = c.findTable(QStringLiteral("IntestazioneAgenzia"));
    if (!table)
        throw DatabaseError(QStringLiteral("L'archivio %1 non ha l'intestazione dell'agenzia (IntestazioneAgenzia)")
                                .arg(c.archiveLabel()));
    QSqlQuery &q = c.statement(QStringLiteral("SELECT COUNT(*) FROM %1").arg(*table));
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
