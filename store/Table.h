#pragma once

#include "store/DataSet.h"
#include "store/DataSource.h"
#include "store/Dialect.h"
#include "store/TableSql.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <vector>

class QSqlQuery;

namespace store {

class Connection;
class Database;
class DataSource;

// A table of an archive, opened by its historic file name ("Name.db"). The cursor
// keeps only the ordered identities of the rows it shows (index order, filter and
// master link applied in SQL) and reads a row when it becomes current.
class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(QObject *parent = nullptr);
    ~Table() override;

    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name);

    // Order: a named index, or a list of fields "A;B;C". Setting one clears the other.
    QString indexName() const { return m_indexName; }
    void setIndexName(const QString &name);
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &fields);

    // Master-detail: the leading fields of IndexFieldNames follow the master's fields.
    DataSource *masterSource() const { return m_masterSource; }
    void setMasterSource(DataSource *source);
    QString masterFields() const { return m_masterFields; }
    void setMasterFields(const QString &fields);

    // Index catalogue (open or closed table).
    void updateIndexDefs();
    const QList<IndexDef> &indexDefs() const { return m_indexDefs; }
    // Adds a secondary index; case-insensitive unless told otherwise.
    void addIndex(const QString &name, const QString &fields,
                  IndexOptions options = IndexOptions(IndexOption::CaseInsensitive));

    // Finds the row whose leading index fields equal the values, and moves there.
    bool findKey(const QVariantList &values);

    bool exists();
    // Creates the table at run time with these fields and indexes.
    void createTable(const QList<FieldDef> &fields, const QList<IndexDef> &indexes = {});
    // Deletes every row (the table stays).
    void emptyTable();

    bool canModify() const override { return true; }
    QVariant lookupValue(const QString &keyFields, const QVariantList &values,
                         const QString &resultField) override;

protected:
    void openCursor() override;
    void closeCursor() override;
    void syncRows() override;
    int rowCount() const override { return int(m_ids.size()); }
    bool readCurrent(QVector<QVariant> &values) override;
    bool readRow(int pos, QVector<QVariant> &values) override;
    void reloadRows() override;
    void postRow(bool inserting, const QVector<QVariant> &values, const QVector<bool> &changed) override;
    void deleteRow() override;
    void applyFilter(const std::optional<FilterExpression> &expr) override;
    int findRow(const QStringList &fields, const QVariantList &values, bool caseInsensitive) override;
    void initNewRow() override;

private:
    struct Order {
        QStringList fields;
        bool caseInsensitive = false;
    };

    const TableInfo &info() const { return m_sql.info(); }
    Order order();
    TableSql::Where compileFilter(const std::optional<FilterExpression> &expr) const;
    // The master's values of the link fields; none when the view is empty whatever the
    // table holds (no master row, a blank key).
    std::optional<QVariantList> masterValues() const;
    // The first row of the view, in index order, whose fields equal the values: the
    // statement stands on it with `column` read (the caller finishes it), or null.
    QSqlQuery *firstMatch(const QString &column, const QStringList &fields, const QVariantList &values,
                          bool caseInsensitive);
    // Order, link and filter as the statements use them; prepares the readers.
    void prepareView();
    const FieldDef &def(const QString &field) const;
    void loadIds();
    qint64 currentId() const;
    void masterChanged();
    void reorder(const QString &oldName, const QString &oldFields);
    void connectMaster();
    void disconnectMaster();

    QString m_tableName;
    QString m_indexName;
    QString m_indexFieldNames;
    QPointer<DataSource> m_masterSource;
    QString m_masterFields;
    QList<IndexDef> m_indexDefs;
    QList<QMetaObject::Connection> m_masterLinks;

    // Open cursor
    Connection *m_conn = nullptr;
    Database *m_component = nullptr;
    TableSql m_sql;
    Order m_order;
    QList<FieldDef> m_linkDetail;   // detail fields that follow the master
    QStringList m_linkMaster;       // the master's fields they follow
    std::unique_ptr<IdReader> m_keysetReader;
    std::unique_ptr<RowReader> m_rowReader;
    std::vector<qint64> m_ids;
    bool m_stale = false;
    qint64 m_staleId = 0;
};

} // namespace store
