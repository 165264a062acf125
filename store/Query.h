#pragma once

#include "store/DataSet.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QSqlQuery;

namespace store {

class Connection;
class RowStream;

// A parameter of a query, set by kind before the query opens.
class Param {
public:
    explicit Param(const QString &name) : m_name(name) {}
    const QString &name() const { return m_name; }
    void setAsDateTime(const QDateTime &value) { m_value = value; m_bound = true; }
    void setAsDate(const QDate &value) { m_value = QDateTime(value, QTime(0, 0)); m_bound = true; }
    void setAsInteger(int value) { m_value = value; m_bound = true; }
    void setAsFloat(double value) { m_value = value; m_bound = true; }
    void setAsString(const QString &value) { m_value = value; m_bound = true; }
    void setValue(const QVariant &value) { m_value = value; m_bound = true; }
    void clear() { m_value = QVariant(); m_bound = false; }
    const QVariant &value() const { return m_value; }
    bool isBound() const { return m_bound; }

private:
    QString m_name;
    QVariant m_value;
    bool m_bound = false;
};

// A query in the archive's SQL with named parameters (":Cassa"). A query that returns
// rows opens and moves like a table (read only); a statement is executed with execSql.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr);
    ~Query() override;

    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSql(const QString &text) { setSql(QStringList{text}); }
    QString sqlText() const { return m_sql.join(u'\n'); }

    QList<Param> &params() { return m_params; }
    Param &paramByName(const QString &name);

    // A query read once, front to back (a report, a file): the rows are not held, only the
    // current one and the next. first() runs it again; last, prior, jumps, locate and
    // filters are refused; recordCount asks the archive. Only while closed.
    void setForwardOnly(bool forwardOnly);
    bool forwardOnly() const { return m_forwardOnly; }

    // The hidden identity of the current row of a forward-only query whose rows carry it
    // (a query on one table that selects it, "select *"); -1 when they do not.
    qint64 rowIdentity() const;

    // Runs a statement that returns no rows (UPDATE, DELETE, INSERT).
    void execSql();
    int rowsAffected() const { return m_rowsAffected; }

    QVariant lookupValue(const QString &keyFields, const QVariantList &values,
                         const QString &resultField) override;

protected:
    void openCursor() override;
    void closeCursor() override;
    int rowCount() const override;
    bool readCurrent(QVector<QVariant> &values) override;
    bool readRow(int pos, QVector<QVariant> &values) override;
    void reloadRows() override;
    void applyFilter(const std::optional<FilterExpression> &expr) override;
    int findRow(const QStringList &fields, const QVariantList &values, bool caseInsensitive) override;
    void checkScroll(const char *move) const override;
    void rewind() override;
    int totalCount() override;

private:
    void parseParams();
    QString positionalSql(QVariantList &binds, Connection &c);
    void run(bool defineFields);
    // Runs the text with the parameters bound; `text` receives the statement sent.
    std::unique_ptr<QSqlQuery> execute(Connection &c, const QString &text, const QVariantList &binds);
    std::vector<int> filteredView(const std::optional<FilterExpression> &expr) const;
    bool rowMatches(int row, const QStringList &fields, const QVariantList &values, bool ci) const;

    QStringList m_sql;
    QList<Param> m_params;
    QStringList m_order;        // parameter names in order of appearance
    QList<QPair<int, int>> m_spans; // where each parameter stands in the text
    int m_rowsAffected = 0;
    std::vector<QVector<QVariant>> m_rows;
    std::vector<int> m_view;

    // Forward-only reading: the stream, the row it is on (at m_streamPos) and the one after.
    struct Stream;
    void startStream(bool defineFields);
    bool pull(QVector<QVariant> &row, qint64 &id);
    void advanceStream();
    bool m_forwardOnly = false;
    std::unique_ptr<Stream> m_stream;
};

} // namespace store
