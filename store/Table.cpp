#include "store/Table.h"
#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Session.h"

#include <QSqlQuery>

#include <algorithm>

namespace store {

Table::Table(QObject *parent)
    : DataSet(parent)
{
}

Table::~Table()
{
    disconnectMaster();
    if (m_component)
        m_component->detach(this);
}

void Table::setTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    checkInactive("cambiare la tabella");
    m_tableName = name;
    m_indexDefs.clear();
}

void Table::setIndexName(const QString &name)
{
    const QString oldName = m_indexName, oldFields = m_indexFieldNames;
    m_indexName = name;
    if (!name.isEmpty())
        m_indexFieldNames.clear();
    reorder(oldName, oldFields);
}

void Table::setIndexFieldNames(const QString &fields)
{
    const QString oldName = m_indexName, oldFields = m_indexFieldNames;
    m_indexFieldNames = fields;
    if (!fields.isEmpty())
        m_indexName.clear();
    reorder(oldName, oldFields);
}

void Table::reorder(const QString &oldName, const QString &oldFields)
{
    if (!active())
        return;
    try {
        m_order = order();
    } catch (...) {
        m_indexName = oldName;
        m_indexFieldNames = oldFields;
        throw;
    }
    buildStatements();
    prepareView();
    refresh(); // same row, new order
}

void Table::setMasterSource(DataSource *source)
{
    if (source == m_masterSource)
        return;
    disconnectMaster();
    m_masterSource = source;
    connectMaster();
    if (active()) {
        prepareView();
        masterChanged();
    }
}

void Table::setMasterFields(const QString &fields)
{
    m_masterFields = fields;
    if (active()) {
        prepareView();
        masterChanged();
    }
}

void Table::connectMaster()
{
    if (!m_masterSource)
        return;
    m_masterLinks << connect(m_masterSource, &DataSource::recordChanged, this, &Table::masterChanged);
    m_masterLinks << connect(m_masterSource, &DataSource::dataSetChanged, this, &Table::masterChanged);
    m_masterLinks << connect(m_masterSource, &DataSource::activeChanged, this, &Table::masterChanged);
}

void Table::disconnectMaster()
{
    for (const auto &c : m_masterLinks)
        disconnect(c);
    m_masterLinks.clear();
}

Connection &Table::connection()
{
    if (m_conn)
        return *m_conn;
    return Session::instance().connectionFor(databaseName());
}

QString Table::resolved()
{
    if (m_tableName.isEmpty())
        throw DatabaseError(QStringLiteral("%1: nome della tabella mancante").arg(name()));
    return connection().resolveTable(m_tableName);
}

const FieldDef &Table::def(const QString &field) const
{
    const int i = m_info.indexOf(field);
    if (i < 0)
        fieldNotFound(field);
    return m_info.fields.at(i);
}

void Table::updateIndexDefs()
{
    Connection &c = connection();
    m_indexDefs = c.indexes(c.resolveTable(m_tableName));
}

void Table::addIndex(const QString &indexName, const QString &fields, IndexOptions options)
{
    if (indexName.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("%1: nome dell'indice mancante").arg(name()));
    Connection &c = connection();
    const QString table = c.resolveTable(m_tableName);
    const TableInfo &info = c.tableInfo(table);
    IndexDef idx;
    idx.name = indexName;
    idx.options = options;
    for (const QString &f : splitFieldList(fields)) {
        const int i = info.indexOf(f);
        if (i < 0)
            throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name(), f));
        idx.fields << info.fields.at(i).name;
    }
    if (idx.fields.isEmpty())
        throw DatabaseError(QStringLiteral("%1: indice %2 senza campi").arg(name(), indexName));
    c.execute(c.dialect().createIndexSql(table, idx, info.fields));
    c.forgetCatalogue();
    m_indexDefs = c.indexes(table);
}

bool Table::exists()
{
    return connection().findTable(m_tableName).has_value();
}

void Table::createTable(const QList<FieldDef> &fields, const QList<IndexDef> &indexes)
{
    checkInactive("creare la tabella");
    TableSchema schema;
    schema.name = Connection::baseTableName(m_tableName);
    schema.fields = fields;
    schema.indexes = indexes;
    Connection &c = connection();
    createTableIn(c, schema);
}

void Table::emptyTable()
{
    Connection &c = connection();
    c.execute(QStringLiteral("DELETE FROM %1").arg(c.resolveTable(m_tableName)));
    if (active())
        refresh();
}

Table::Order Table::order()
{
    Order o;
    if (!m_indexFieldNames.isEmpty()) {
        for (const QString &f : splitFieldList(m_indexFieldNames))
            o.fields << def(f).name;
        return o;
    }
    const QList<IndexDef> defs = m_conn->indexes(m_info.name);
    if (!m_indexName.isEmpty()) {
        for (const IndexDef &idx : defs)
            if (idx.name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
                o.fields = idx.fields;
                o.caseInsensitive = idx.options.testFlag(IndexOption::CaseInsensitive);
                return o;
            }
        throw DatabaseError(QStringLiteral("%1: indice '%2' inesistente nella tabella %3")
                                .arg(name(), m_indexName, m_tableName));
    }
    for (const IndexDef &idx : defs)
        if (idx.isPrimary()) {
            o.fields = idx.fields;
            return o;
        }
    return o;
}

Table::Where Table::compileFilter(const std::optional<FilterExpression> &expr) const
{
    Where w;
    if (!expr)
        return w;
    const Dialect &d = m_conn->dialect();
    for (const FilterCondition &c : expr->conditions()) {
        const int i = m_info.indexOf(c.field);
        if (i < 0)
            throw DatabaseError(QStringLiteral("Filtro non valido «%1»: il campo %2 non esiste nella tabella %3")
                                    .arg(expr->text(), c.field, m_tableName));
        const FieldDef &f = m_info.fields.at(i);
        const QVariant v = filterValue(expr->text(), f, c);
        if (v.isNull()) {
            if (f.kind == FieldKind::String)
                w.terms << (c.notEqual ? QStringLiteral("(%1 IS NOT NULL AND %1 <> '')")
                                       : QStringLiteral("(%1 IS NULL OR %1 = '')")).arg(f.name);
            else
                w.terms << (c.notEqual ? QStringLiteral("%1 IS NOT NULL") : QStringLiteral("%1 IS NULL")).arg(f.name);
            continue;
        }
        // A blank field differs from every value.
        w.terms << (c.notEqual ? QStringLiteral("(%1 IS NULL OR %1 <> ?)") : QStringLiteral("%1 = ?")).arg(f.name);
        w.binds << d.toDb(f.kind, v);
    }
    return w;
}

bool Table::linkValues(QVariantList &binds) const
{
    if (m_linkMaster.isEmpty())
        return true;
    DataSet *master = m_masterSource ? m_masterSource->dataSet() : nullptr;
    if (!master || !master->active())
        return false;
    if (master->state() != DataSet::State::Insert && master->recordCount() == 0)
        return false;
    const Dialect &d = m_conn->dialect();
    for (int i = 0; i < m_linkMaster.size(); ++i) {
        const FieldDef &f = m_linkDetail.at(i);
        const QVariant v = master->fieldByName(m_linkMaster.at(i)).value();
        if (v.isNull())
            return false; // a blank key has no detail rows
        binds << d.toDb(f.kind, f.kind == FieldKind::String ? QVariant(v.toString()) : v);
    }
    return true;
}

Table::Where Table::viewWhere() const
{
    Where w;
    if (!linkValues(w.binds)) {
        w.nothing = true;
        return w;
    }
    const Dialect &d = m_conn->dialect();
    for (const FieldDef &f : m_linkDetail)
        w.terms << d.equalsTerm(f.name, f.kind, m_order.caseInsensitive);
    w.terms += m_filterWhere.terms;
    w.binds += m_filterWhere.binds;
    return w;
}

void Table::prepareView()
{
    m_linkDetail.clear();
    m_linkMaster.clear();
    if (m_masterSource && !m_masterFields.isEmpty()) {
        const QStringList masterNames = splitFieldList(m_masterFields);
        const QStringList detailNames = splitFieldList(m_indexFieldNames.isEmpty() ? m_masterFields : m_indexFieldNames);
        if (detailNames.size() < masterNames.size())
            throw DatabaseError(QStringLiteral("%1: IndexFieldNames non copre i campi del master %2")
                                    .arg(name(), m_masterFields));
        for (int i = 0; i < masterNames.size(); ++i)
            m_linkDetail << def(detailNames.at(i));
        m_linkMaster = masterNames;
    }
    const Dialect &d = m_conn->dialect();
    QStringList terms;
    for (const FieldDef &f : m_linkDetail)
        terms << d.equalsTerm(f.name, f.kind, m_order.caseInsensitive);
    terms += m_filterWhere.terms;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_info.identity, m_info.name);
    if (!terms.isEmpty())
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + m_orderSql;
    m_keysetReader = d.idReader(*m_conn, sql);
    m_rowReader = d.rowReader(*m_conn, m_rowSql);
}

void Table::buildStatements()
{
    const Dialect &d = m_conn->dialect();
    QStringList terms;
    for (const QString &f : m_order.fields) {
        const FieldDef &fd = def(f);
        terms << d.orderTerm(fd.name, fd.kind, m_order.caseInsensitive);
    }
    terms << m_info.identity;
    m_orderSql = terms.join(QStringLiteral(", "));
    QStringList cols;
    for (const FieldDef &f : m_info.fields)
        cols << f.name;
    m_rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                   .arg(cols.isEmpty() ? m_info.identity : cols.join(QStringLiteral(", ")), m_info.name, m_info.identity);
}

void Table::loadIds()
{
    m_ids.clear();
    m_stale = false;
    QVariantList binds;
    if (!linkValues(binds))
        return;
    binds += m_filterWhere.binds;
    m_keysetReader->read(binds, m_ids);
    // The cursor keeps the keyset and nothing more.
    if (m_ids.size() > 4096 && m_ids.capacity() > m_ids.size() + m_ids.size() / 8)
        m_ids.shrink_to_fit();
}

void Table::openCursor()
{
    m_conn = &Session::instance().connectionFor(databaseName());
    m_component = Session::instance().findDatabase(databaseName());
    m_info = m_conn->tableInfo(m_conn->resolveTable(m_tableName));
    QList<FieldDef> defs = m_info.fields;
    for (FieldDef &f : defs)
        if (f.displayFormat.isEmpty())
            f.displayFormat = schemaDisplayFormat(m_info.name, f.name);
    setDataDefs(defs);
    m_order = order();
    m_filterWhere = compileFilter(activeFilter());
    buildStatements();
    prepareView();
    loadIds();
    if (m_component)
        m_component->attach(this);
}

void Table::closeCursor()
{
    if (m_component)
        m_component->detach(this);
    m_component = nullptr;
    m_keysetReader.reset();
    m_rowReader.reset();
    m_conn = nullptr;
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_stale = false;
    m_filterWhere = Where();
}

void Table::syncRows()
{
    if (!m_stale)
        return;
    loadIds();
    const auto it = std::find(m_ids.begin(), m_ids.end(), m_staleId);
    if (it != m_ids.end())
        m_pos = int(it - m_ids.begin());
    else if (m_ids.empty())
        m_pos = -1;
    else
        m_pos = std::clamp(m_pos, 0, int(m_ids.size()) - 1);
}

qint64 Table::currentId() const
{
    if (m_stale)
        return m_staleId;
    if (m_pos < 0 || m_pos >= int(m_ids.size()))
        return -1;
    return m_ids[size_t(m_pos)];
}

bool Table::readCurrent(QVector<QVariant> &values)
{
    const qint64 id = currentId();
    if (id < 0 && !m_stale)
        return false;
    return m_rowReader->read(id, m_info.fields, values);
}

bool Table::readRow(int pos, QVector<QVariant> &values)
{
    if (pos < 0 || pos >= int(m_ids.size()))
        return false;
    return m_rowReader->read(m_ids[size_t(pos)], m_info.fields, values);
}

void Table::reloadRows()
{
    const qint64 id = currentId();
    const int oldPos = m_pos;
    loadIds();
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it != m_ids.end())
        m_pos = int(it - m_ids.begin());
    else
        m_pos = m_ids.empty() ? -1 : std::clamp(oldPos, 0, int(m_ids.size()) - 1);
}

void Table::postRow(bool inserting, const QVector<QVariant> &values, const QVector<bool> &changed)
{
    const Dialect &d = m_conn->dialect();
    if (inserting) {
        QStringList cols;
        QVariantList binds;
        for (int i = 0; i < m_info.fields.size(); ++i) {
            if (values.at(i).isNull())
                continue; // the engine's default (identity, blank)
            cols << m_info.fields.at(i).name;
            binds << d.toDb(m_info.fields.at(i).kind, values.at(i));
        }
        QSqlQuery &q = m_conn->statement(d.insertSql(m_info.name, cols, m_info.identity));
        m_conn->bindAll(q, binds);
        m_conn->exec(q);
        qint64 id;
        if (d.insertReturnsIdentity()) {
            q.next();
            id = q.value(0).toLongLong();
        } else {
            id = q.lastInsertId().toLongLong();
        }
        q.finish();
        m_staleId = id;
        m_stale = true;
        return;
    }
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_info.fields.size(); ++i) {
        if (!changed.value(i))
            continue;
        sets << m_info.fields.at(i).name + QStringLiteral(" = ?");
        binds << d.toDb(m_info.fields.at(i).kind, values.at(i));
    }
    const qint64 id = currentId();
    if (sets.isEmpty())
        return;
    binds << id;
    QSqlQuery &q = m_conn->statement(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                         .arg(m_info.name, sets.join(QStringLiteral(", ")), m_info.identity));
    m_conn->bindAll(q, binds);
    m_conn->exec(q);
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected == 0)
        throw DatabaseError(QStringLiteral("%1: la riga è stata cancellata da un altro utente").arg(name()));
    // The row may have moved in the order or left the view: find it again at the next move.
    m_staleId = id;
    m_stale = true;
}

void Table::deleteRow()
{
    syncRows();
    const qint64 id = currentId();
    if (id < 0)
        return;
    QSqlQuery &q = m_conn->statement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_info.name, m_info.identity));
    q.bindValue(0, id);
    m_conn->exec(q);
    q.finish();
    m_ids.erase(m_ids.begin() + m_pos);
}

void Table::applyFilter(const std::optional<FilterExpression> &expr)
{
    const Where compiled = compileFilter(expr); // refuses before anything changes
    const Where previous = m_filterWhere;
    m_filterWhere = compiled;
    try {
        prepareView();
        loadIds();
    } catch (...) {
        m_filterWhere = previous;
        prepareView();
        loadIds();
        throw;
    }
}

QSqlQuery *Table::firstMatch(const QString &column, const QStringList &fields, const QVariantList &values,
                             bool caseInsensitive)
{
    if (values.size() < fields.size())
        throw DatabaseError(QStringLiteral("%1: valori mancanti per la ricerca").arg(name()));
    Where w = viewWhere();
    if (w.nothing)
        return nullptr;
    const Dialect &d = m_conn->dialect();
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = def(fields.at(i));
        const QVariant v = fieldByName(f.name).convert(values.at(i));
        if (v.isNull()) {
            w.terms << QStringLiteral("%1 IS NULL").arg(f.name);
            continue;
        }
        w.terms << d.equalsTerm(f.name, f.kind, caseInsensitive);
        w.binds << d.toDb(f.kind, v);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(column, m_info.name);
    if (!w.terms.isEmpty())
        sql += QStringLiteral(" WHERE ") + w.terms.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + m_orderSql + QStringLiteral(" LIMIT 1");
    QSqlQuery &q = m_conn->statement(sql);
    m_conn->bindAll(q, w.binds);
    m_conn->exec(q);
    if (q.next())
        return &q;
    q.finish();
    return nullptr;
}

int Table::findRow(const QStringList &fields, const QVariantList &values, bool caseInsensitive)
{
    QSqlQuery *q = firstMatch(m_info.identity, fields, values, caseInsensitive);
    if (!q)
        return -1;
    const qint64 id = q->value(0).toLongLong();
    q->finish();
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : int(it - m_ids.begin());
}

bool Table::findKey(const QVariantList &values)
{
    checkActive();
    if (values.size() > m_order.fields.size())
        throw DatabaseError(QStringLiteral("%1: più valori che campi dell'indice").arg(name()));
    const QStringList fields = m_order.fields.mid(0, values.size());
    if (fields.isEmpty())
        throw DatabaseError(QStringLiteral("%1: nessun indice per la ricerca").arg(name()));
    return locate(fields.join(u';'), values, m_order.caseInsensitive);
}

QVariant Table::lookupValue(const QString &keyFields, const QVariantList &values, const QString &resultField)
{
    checkActive();
    const FieldDef &result = def(resultField);
    QSqlQuery *q = firstMatch(result.name, splitFieldList(keyFields), values, false);
    if (!q)
        return QVariant();
    const QVariant out = m_conn->dialect().fromDb(result.kind, q->value(0));
    q->finish();
    return out;
}

void Table::initNewRow()
{
    if (!m_masterSource || m_masterFields.isEmpty())
        return;
    DataSet *master = m_masterSource->dataSet();
    if (!master || !master->active() || master->recordCount() == 0)
        return;
    const QStringList masterNames = splitFieldList(m_masterFields);
    const QStringList detailNames = splitFieldList(m_indexFieldNames.isEmpty() ? m_masterFields : m_indexFieldNames);
    for (int i = 0; i < masterNames.size() && i < detailNames.size(); ++i)
        fieldByName(detailNames.at(i)).setValue(master->fieldByName(masterNames.at(i)).value());
}

void Table::masterChanged()
{
    if (!active())
        return;
    browseMode();
    fire(beforeScroll);
    loadIds();
    m_pos = m_ids.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_ids.empty();
    loadCurrent();
    notifyDataSet();
    fire(afterScroll);
}

} // namespace store
