#pragma once

#include "store/Dialect.h"
#include "store/Filter.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace platform {
class Regional;
}

namespace store {

// Every statement a table cursor runs, built in this one place from the table's
// description (as the catalogue gives it) and the backend's dialect: the keyset of the
// rows shown, one row, the first row matching a key, insert, update, delete, and the
// conditions of a filter and of a master-detail link. Values are always bound, never
// pasted into the text.
class TableSql {
public:
    // A condition: terms joined by AND, with the values bound in order.
    struct Where {
        QStringList terms;
        QVariantList binds;
    };
    struct Statement {
        QString sql;
        QVariantList binds;
    };

    TableSql() = default;
    TableSql(const TableInfo &info, const Dialect &dialect);

    const TableInfo &info() const { return m_info; }

    // The rows' order: these fields, then the identity, so that rows with equal keys keep
    // one order.
    void setOrder(const QList<FieldDef> &fields, bool caseInsensitive);
    // Detail fields that follow a master's (compared as the order compares them).
    void setLink(const QList<FieldDef> &detailFields);
    // The filter's condition (see `filter`).
    void setFilter(const Where &filter) { m_filter = filter; }
    const Where &filterWhere() const { return m_filter; }

    // The filter as a condition; refuses a field the table lacks and a literal that does
    // not fit its field. `tableName` is the name the user gave, for the message.
    Where filter(const FilterExpression &expr, const platform::Regional &regional,
                 const QString &tableName) const;

    // Identities of the rows shown, in order; bound with `keysetBinds`.
    QString keyset() const;
    // The master's values of the link fields (in the fields' kinds), then the filter's.
    QVariantList keysetBinds(const QVariantList &masterValues) const;
    // The data fields of one row by identity.
    QString row() const;
    // `column` of the first row shown, in order, whose fields equal the values (already in
    // the fields' kinds; a null value matches a blank field).
    Statement firstMatch(const QString &column, const QList<FieldDef> &fields, const QVariantList &values,
                         bool caseInsensitive, const QVariantList &masterValues) const;

    // A new row: the fields whose value is not null (the others take the engine's default).
    Statement insert(const QVector<QVariant> &values) const;
    // The changed fields of the row `id`; an empty statement when nothing changed.
    Statement update(const QVector<QVariant> &values, const QVector<bool> &changed, qint64 id) const;
    // Deletes the row whose identity is bound.
    QString remove() const;

    // Every row of a table.
    static QString removeAll(const QString &table);
    // The table and its indexes.
    static QStringList create(const Dialect &dialect, const QString &table, const QList<FieldDef> &fields,
                              const QList<IndexDef> &indexes);

private:
    QStringList linkTerms() const;
    void appendLinkBinds(QVariantList &binds, const QVariantList &masterValues) const;
    static QString whereClause(const QStringList &terms);

    TableInfo m_info;
    const Dialect *m_dialect = nullptr;
    QString m_orderSql;
    bool m_caseInsensitive = false;
    QList<FieldDef> m_link;
    Where m_filter;
};

} // namespace store
