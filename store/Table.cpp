/*
 * Implements a table cursor that keeps only the ordered identities of the rows in its view and
 * reads a whole row by identity when it is needed. openCursor resolves the table through the
 * connection and builds a TableSql from its catalogue entry. It then works out the order and
 * compiles the filter, and prepareView turns order and master link into SQL and readers before
 * loadIds fills m_ids. Posting a row marks the cursor stale with that row's identity, and syncRows
 * later reloads the keyset and finds the row again. Signals from a master data source reach
 * masterChanged, which reloads the keyset and moves to the first row.
 */
#include "store/Table.h"
#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/Error.h"

#include <QSqlQuery>

#include <algorithm>

namespace store {

Table::Table(QObject *parent)
    : DataSet(parent)
{
}

Table::~Table()
{
    // Drops the master's signal connections first, so no master notification reaches this object
    // while it is being torn down.
    disconnectMaster();
    if (m_component)
        m_component->detach(this);
}

void Table::setTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    // Reached only when the name really differs, so assigning the same name to an open table does
    // nothing instead of failing.
    checkInactive("cambiare la tabella");
    m_tableName = name;
    // The cached index catalogue described the previous table.
    m_indexDefs.clear();
}

void Table::setIndexName(const QString &name)
{
    // Both old values are kept so that reorder can restore them if the new order cannot be
    // resolved.
    const QString oldName = m_indexName, oldFields = m_indexFieldNames;
    m_indexName = name;
    // An empty name leaves the field list alone, so clearing one property does not wipe the other.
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

// On a closed table only the properties change. On an open one, the order is resolved first; if
// order() throws (unknown index or field), both properties go back to their old values and the
// cursor keeps its working order.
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
    // The ORDER BY and the readers depend on m_order, so they are rebuilt before the rows are
    // fetched again.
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
    // The link fields depend on the master source, so the view is rebuilt before the keyset is
    // reloaded for the new master.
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
    // Row moves, data changes and open/close of the master all reload the detail keyset. The
    // handles are kept so that disconnectMaster can cut exactly these connections.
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

const FieldDef &Table::def(const QString &field) const
{
    // Looks the name up in the catalogue of the open table; an unknown name goes to fieldNotFound.
    const int i = info().indexOf(field);
    if (i < 0)
        fieldNotFound(field);
    return info().fields.at(i);
}

void Table::updateIndexDefs()
{
    Connection &c = connection();
    // resolveTable maps the name the user gave to the catalogue's table before its indexes are
    // read.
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
    // Each listed field must exist in the catalogue, and the catalogue's own spelling of its name
    // goes into the index: "a;b" gives two fields, while "a;zz" fails on zz before any SQL runs.
    for (const QString &f : splitFieldList(fields)) {
        const int i = info.indexOf(f);
        if (i < 0)
            throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name(), f));
        idx.fields << info.fields.at(i).name;
    }
    if (idx.fields.isEmpty())
        throw DatabaseError(QStringLiteral("%1: indice %2 senza campi").arg(name(), indexName));
    for (const QString &sql : c.dialect().createIndexSql(table, idx, info.fields))
        c.execute(sql);
    // The cached catalogue is dropped so that the following indexes() call sees the new index.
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
    connection().createTable(Connection::baseTableName(m_tableName), fields, indexes);
}

void Table::emptyTable()
{
    Connection &c = connection();
    // Works on a closed table too; only an open cursor needs its rows reloaded.
    c.execute(TableSql::removeAll(c.resolveTable(m_tableName)));
    if (active())
        refresh();
}

// Precedence: an explicit field list, then a named index, then the primary key, else no fields
// (rows then follow the identity alone). A field list always orders case-sensitively; a named
// index brings its own case-insensitive flag.
Table::Order Table::order()
{
    Order o;
    if (!m_indexFieldNames.isEmpty()) {
        for (const QString &f : splitFieldList(m_indexFieldNames))
            o.fields << def(f).name;
        return o;
    }
    // Uses m_conn, so this branch is valid only while the cursor is open; openCursor sets m_conn
    // before calling here, and reorder calls here only when active.
    const QList<IndexDef> defs = m_conn->indexes(info().name);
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

TableSql::Where Table::compileFilter(const std::optional<FilterExpression> &expr) const
{
    // No expression gives an empty condition, which adds no terms to the WHERE.
    if (!expr)
        return {};
    return m_sql.filter(*expr, regional(), m_tableName);
}

std::optional<QVariantList> Table::masterValues() const
{
    QVariantList values;
    // Without link fields the list is empty but present, and the view is not restricted.
    if (m_linkMaster.isEmpty())
        return values;
    DataSet *master = m_masterSource ? m_masterSource->dataSet() : nullptr;
    if (!master || !master->active())
        return std::nullopt;
    // A master in Insert state still yields values with zero rows, since its new row carries the
    // key being typed.
    if (master->state() != DataSet::State::Insert && master->recordCount() == 0)
        return std::nullopt;
    for (const QString &field : m_linkMaster) {
        const QVariant v = master->fieldByName(field).value();
        if (v.isNull())
            return std::nullopt; // a blank key has no detail rows
        values << v;
    }
    return values;
}

// With IndexFieldNames empty, the detail fields are named like the master's. For example,
// MasterFields "Cust" with IndexFieldNames "CustId;Date" links CustId to Cust. Only as many detail
// fields as master fields are used, and fewer detail names than master names is refused.
void Table::prepareView()
{
    QList<FieldDef> orderFields;
    for (const QString &f : m_order.fields)
        orderFields << def(f);
    m_sql.setOrder(orderFields, m_order.caseInsensitive);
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
    m_sql.setLink(m_linkDetail);
    const Dialect &d = m_conn->dialect();
    // The readers are built from the SQL text, so they are recreated whenever order, link or
    // filter changes.
    m_keysetReader = d.idReader(*m_conn, m_sql.keyset());
    m_rowReader = d.rowReader(*m_conn, m_sql.row());
}

void Table::loadIds()
{
    m_ids.clear();
    m_stale = false;
    const auto master = masterValues();
    // No master values means an empty view, so no query runs.
    if (!master)
        return;
    m_keysetReader->read(m_sql.keysetBinds(*master), m_ids);
    // The cursor keeps the keyset and nothing more.
    if (m_ids.size() > 4096 && m_ids.capacity() > m_ids.size() + m_ids.size() / 8)
        m_ids.shrink_to_fit();
}

void Table::openCursor()
{
    m_conn = &connection();
    m_component = databaseComponent();
    // m_sql must be built before anything else here, because info() and def() read the catalogue
    // through it.
    m_sql = TableSql(m_conn->tableInfo(m_conn->resolveTable(m_tableName)), m_conn->dialect());
    setDataDefs(info().fields);
    // The order needs the fields, the readers need the order and filter, and loadIds needs the
    // readers; the component is attached only once the cursor works.
    m_order = order();
    m_sql.setFilter(compileFilter(activeFilter()));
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
    // clear() keeps the capacity; shrink_to_fit releases the memory of a large keyset.
    m_ids.shrink_to_fit();
    m_stale = false;
    m_sql = TableSql();
}

// Runs only after a post. The posted row is found again by identity; if it left the view, the
// position is kept but clamped. For example, position 7 with 5 rows left becomes 4, and no rows
// give -1.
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
    // While stale, the posted row's identity is current even though m_ids may no longer hold it at
    // m_pos.
    if (m_stale)
        return m_staleId;
    if (m_pos < 0 || m_pos >= int(m_ids.size()))
        return -1;
    return m_ids[size_t(m_pos)];
}

bool Table::readCurrent(QVector<QVariant> &values)
{
    const qint64 id = currentId();
    // A stale cursor still reads its posted row by identity.
    if (id < 0 && !m_stale)
        return false;
    return m_rowReader->read(id, info().fields, values);
}

bool Table::readRow(int pos, QVector<QVariant> &values)
{
    if (pos < 0 || pos >= int(m_ids.size()))
        return false;
    return m_rowReader->read(m_ids[size_t(pos)], info().fields, values);
}

// Keeps the current row by identity across the reload; if it vanished, the old position is clamped
// to the new size.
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
    // An update targets currentId(), which is the posted row while the cursor is still stale.
    const TableSql::Statement st = inserting ? m_sql.insert(values) : m_sql.update(values, changed, currentId());
    // update returns an empty statement when no field changed.
    if (st.sql.isEmpty())
        return; // nothing changed
    QSqlQuery &q = m_conn->statement(st.sql);
    m_conn->bindAll(q, st.binds);
    m_conn->exec(q);
    qint64 id;
    if (inserting) {
        // The dialect decides whether the new identity comes back as a result row or through the
        // driver's last insert id.
        if (m_conn->dialect().insertReturnsIdentity()) {
            q.next();
            id = q.value(0).toLongLong();
        } else {
            id = q.lastInsertId().toLongLong();
        }
    } else {
        id = currentId();
        // Zero affected rows means no row with this identity is left to update; the statement is
        // finished before the error is thrown.
        if (q.numRowsAffected() == 0) {
            q.finish();
            throw DatabaseError(QStringLiteral("%1: la riga è stata cancellata da un altro utente").arg(name()));
        }
    }
    q.finish();
    // The row may have moved in the order or left the view: find it again at the next move.
    m_staleId = id;
    m_stale = true;
}

void Table::deleteRow()
{
    // Syncing first makes m_pos point at the posted row instead of an outdated slot.
    syncRows();
    const qint64 id = currentId();
    if (id < 0)
        return;
    QSqlQuery &q = m_conn->statement(m_sql.remove());
    q.bindValue(0, id);
    m_conn->exec(q);
    q.finish();
    // Removes the identity in place, so m_ids stays in step without rereading the keyset.
    m_ids.erase(m_ids.begin() + m_pos);
}

void Table::applyFilter(const std::optional<FilterExpression> &expr)
{
    const TableSql::Where compiled = compileFilter(expr); // refuses before anything changes
    // Kept so that a failed reload can put the old filter back and rebuild its view before
    // rethrowing.
    const TableSql::Where previous = m_sql.filterWhere();
    m_sql.setFilter(compiled);
    try {
        prepareView();
        loadIds();
    } catch (...) {
        m_sql.setFilter(previous);
        prepareView();
        loadIds();
        throw;
    }
}

// Values beyond the number of fields are ignored. Each value is converted through the cursor's
// field into that field's kind before binding. The master link and the filter also apply, so only
// rows in the view can match.
QSqlQuery *Table::firstMatch(const QString &column, const QStringList &fields, const QVariantList &values,
                             bool caseInsensitive)
{
    if (values.size() < fields.size())
        throw DatabaseError(QStringLiteral("%1: valori mancanti per la ricerca").arg(name()));
    const auto master = masterValues();
    if (!master)
        return nullptr;
    QList<FieldDef> defs;
    QVariantList converted;
    for (int i = 0; i < fields.size(); ++i) {
        defs << def(fields.at(i));
        converted << fieldByName(defs.last().name).convert(values.at(i));
    }
    const TableSql::Statement st = m_sql.firstMatch(column, defs, converted, caseInsensitive, *master);
    QSqlQuery &q = m_conn->statement(st.sql);
    m_conn->bindAll(q, st.binds);
    m_conn->exec(q);
    if (q.next())
        return &q;
    q.finish();
    return nullptr;
}

int Table::findRow(const QStringList &fields, const QVariantList &values, bool caseInsensitive)
{
    // Reads the identity column; a row matched in the database but missing from m_ids gives -1.
    QSqlQuery *q = firstMatch(info().identity, fields, values, caseInsensitive);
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
    // Matches against the leading fields of the current order: with order A;B;C and two values,
    // the search runs on "A;B". No values, or no order fields, leaves nothing to search on and is
    // refused.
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
    // The key fields are compared case-sensitively, and the result is converted back from the
    // database form into the field's kind.
    QSqlQuery *q = firstMatch(result.name, splitFieldList(keyFields), values, false);
    if (!q)
        return QVariant();
    const QVariant out = m_conn->dialect().fromDb(result.kind, q->value(0));
    q->finish();
    return out;
}

void Table::initNewRow()
{
    // The link fields were resolved when the view was prepared (the table is open).
    if (m_linkMaster.isEmpty())
        return;
    DataSet *master = m_masterSource ? m_masterSource->dataSet() : nullptr;
    // Unlike masterValues, a master with no rows gives nothing here even in Insert state.
    if (!master || !master->active() || master->recordCount() == 0)
        return;
    for (int i = 0; i < m_linkMaster.size(); ++i)
        fieldByName(m_linkDetail.at(i).name).setValue(master->fieldByName(m_linkMaster.at(i)).value());
}

void Table::masterChanged()
{
    if (!active())
        return;
    // Leaves any edit first, then scrolls to the first row of the new keyset between the scroll
    // notifications.
    browseMode();
    fire(beforeScroll);
    loadIds();
    toFirstRow();
    notifyDataSet();
    fire(afterScroll);
}

} // namespace store
