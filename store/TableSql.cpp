/*
 * Builds the SQL text and bind lists for a table cursor from a TableInfo and a Dialect. setOrder,
 * setLink and setFilter store the parts that keyset and firstMatch combine. Link terms always come
 * before filter terms, and keysetBinds emits values in that same order, so placeholders and binds
 * line up. Row, update and delete statements select a row by the table's identity column, and
 * create builds the statements for a new table with its indexes.
 */
#include "store/TableSql.h"
#include "store/Error.h"

namespace store {

TableSql::TableSql(const TableInfo &info, const Dialect &dialect)
    : m_info(info), m_dialect(&dialect)
{
}

void TableSql::setOrder(const QList<FieldDef> &fields, bool caseInsensitive)
{
    QStringList terms;
    for (const FieldDef &f : fields)
        terms << m_dialect->orderTerm(f.name, f.kind, caseInsensitive);
    // The identity is always last, so rows with equal keys keep one order. Fields A and B give
    // "A-term, B-term, identity", and no fields leave the identity alone.
    terms << m_info.identity;
    m_orderSql = terms.join(QStringLiteral(", "));
    // Remembered so that link terms compare as the order does.
    m_caseInsensitive = caseInsensitive;
}

void TableSql::setLink(const QList<FieldDef> &detailFields)
{
    m_link = detailFields;
}

TableSql::Where TableSql::filter(const FilterExpression &expr, const platform::Regional &regional,
                                 const QString &tableName) const
{
    Where w;
    // Each condition adds one term, and all terms are ANDed.
    for (const FilterCondition &c : expr.conditions()) {
        const int i = m_info.indexOf(c.field);
        if (i < 0)
            throw DatabaseError(QStringLiteral("Filtro non valido «%1»: il campo %2 non esiste nella tabella %3")
                                    .arg(expr.text(), c.field, tableName));
        const FieldDef &f = m_info.fields.at(i);
        const QVariant v = filterValue(expr.text(), f, c, regional);
        // A null value tests for a blank field; for strings an empty text counts as blank too, so
        // "=" matches NULL or '' and "<>" needs neither.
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
        w.binds << m_dialect->toDb(f.kind, v);
    }
    return w;
}

QStringList TableSql::linkTerms() const
{
    QStringList terms;
    for (const FieldDef &f : m_link)
        terms << m_dialect->equalsTerm(f.name, f.kind, m_caseInsensitive);
    return terms;
}

void TableSql::appendLinkBinds(QVariantList &binds, const QVariantList &masterValues) const
{
    // Stops at the shorter list. A string link field is bound as text, so a master value 7 is
    // bound as "7".
    for (int i = 0; i < m_link.size() && i < masterValues.size(); ++i) {
        const FieldDef &f = m_link.at(i);
        const QVariant &v = masterValues.at(i);
        binds << m_dialect->toDb(f.kind, f.kind == FieldKind::String ? QVariant(v.toString()) : v);
    }
}

QString TableSql::whereClause(const QStringList &terms)
{
    // No terms produce no WHERE at all, rather than a dangling keyword.
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

QString TableSql::keyset() const
{
    // Link terms precede filter terms, the order in which keysetBinds supplies the values.
    return QStringLiteral("SELECT %1 FROM %2").arg(m_info.identity, m_info.name)
           + whereClause(linkTerms() + m_filter.terms) + QStringLiteral(" ORDER BY ") + m_orderSql;
}

QVariantList TableSql::keysetBinds(const QVariantList &masterValues) const
{
    // Built at every move of a master: one list, filled in place.
    QVariantList binds;
    // Reserves room for the link values and the filter's binds before filling.
    binds.reserve(m_link.size() + m_filter.binds.size());
    appendLinkBinds(binds, masterValues);
    binds += m_filter.binds;
    return binds;
}

QString TableSql::row() const
{
    QStringList cols;
    for (const FieldDef &f : m_info.fields)
        cols << f.name;
    // With no fields in the catalogue, only the identity is selected.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
        .arg(cols.isEmpty() ? m_info.identity : cols.join(QStringLiteral(", ")), m_info.name, m_info.identity);
}

TableSql::Statement TableSql::firstMatch(const QString &column, const QList<FieldDef> &fields,
                                         const QVariantList &values, bool caseInsensitive,
                                         const QVariantList &masterValues) const
{
    QStringList terms = linkTerms() + m_filter.terms;
    QVariantList binds = keysetBinds(masterValues);
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields.at(i);
        const QVariant &v = values.at(i);
        // A null value becomes IS NULL with no bind, so the placeholders stay aligned with the
        // bind list.
        if (v.isNull()) {
            terms << QStringLiteral("%1 IS NULL").arg(f.name);
            continue;
        }
        terms << m_dialect->equalsTerm(f.name, f.kind, caseInsensitive);
        binds << m_dialect->toDb(f.kind, v);
    }
    // The same ORDER BY as the keyset plus LIMIT 1 returns the first matching row in view order.
    return {QStringLiteral("SELECT %1 FROM %2").arg(column, m_info.name) + whereClause(terms)
                + QStringLiteral(" ORDER BY ") + m_orderSql + QStringLiteral(" LIMIT 1"),
            binds};
}

TableSql::Statement TableSql::insert(const QVector<QVariant> &values) const
{
    QStringList cols;
    QVariantList binds;
    for (int i = 0; i < m_info.fields.size(); ++i) {
        // values is read by position alongside the catalogue's fields; null entries are omitted
        // from both column and bind lists.
        if (values.at(i).isNull())
            continue; // the engine's default (identity, blank)
        cols << m_info.fields.at(i).name;
        binds << m_dialect->toDb(m_info.fields.at(i).kind, values.at(i));
    }
    return {m_dialect->insertSql(m_info.name, cols, m_info.identity), binds};
}

TableSql::Statement TableSql::update(const QVector<QVariant> &values, const QVector<bool> &changed, qint64 id) const
{
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_info.fields.size(); ++i) {
        // changed.value(i) yields false past the end of a shorter vector, so such fields are
        // treated as unchanged.
        if (!changed.value(i))
            continue;
        sets << m_info.fields.at(i).name + QStringLiteral(" = ?");
        binds << m_dialect->toDb(m_info.fields.at(i).kind, values.at(i));
    }
    if (sets.isEmpty())
        return {};
    // The identity is bound last, matching the placeholder of the WHERE.
    binds << id;
    return {QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(m_info.name, sets.join(QStringLiteral(", ")), m_info.identity),
            binds};
}

QString TableSql::remove() const
{
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_info.name, m_info.identity);
}

QString TableSql::removeAll(const QString &table)
{
    return QStringLiteral("DELETE FROM %1").arg(table);
}

QStringList TableSql::create(const Dialect &dialect, const QString &table, const QList<FieldDef> &fields,
                             const QList<IndexDef> &indexes)
{
    QStringList cols;
    bool hasIdentity = false;
    for (const FieldDef &f : fields) {
        cols << dialect.columnDecl(f);
        hasIdentity = hasIdentity || f.kind == FieldKind::AutoInc;
    }
    // A table with no AutoInc field is given the dialect's hidden identity column as its first
    // column.
    if (!hasIdentity)
        cols.prepend(dialect.hiddenIdentityDecl());
    QStringList out{QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.join(QStringLiteral(", ")))};
    out << dialect.afterCreateTableSql(table, fields);
    for (const IndexDef &idx : indexes)
        out << dialect.createIndexSql(table, idx, fields);
    return out;
}

} // namespace store
