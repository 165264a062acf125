#pragma once

#include "store/Field.h"
#include "store/Filter.h"
#include "store/Types.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Regional;
}

namespace store {

class Connection;
class Database;
class DataSource;

// A cursor over the rows of a table or query with a current row. Fields are read and
// set by name; moves, changes, filters, calculated and lookup fields and events behave
// like the classic desktop database components.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert, CalcFields };
    using Handler = std::function<void(DataSet &)>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    QString name() const { return objectName(); }

    // Alias or local name of a database component. Only while closed.
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);
    // The connection of the archive that name leads to (through the process's session),
    // and the database component of that local name, if there is one.
    Connection &connection() const;
    Database *databaseComponent() const;
    // The regional formats the fields and the filter read and write texts with.
    const platform::Regional &regional() const;

    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    State state() const { return m_state; }

    // Moves. Every move ends with the after-move event.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty();
    int recordCount();
    int recNo();             // 1-based, 0 when there is no current row
    void setRecNo(int recNo);
    // Re-reads the rows; stays on the same row when it still exists.
    void refresh();
    // Moves to the first row whose fields (names separated by ';') equal the values.
    bool locate(const QString &keyFields, const QVariantList &values, bool caseInsensitive = false);
    // The value of `resultField` in the first row whose key fields equal the values,
    // without moving; null when there is none.
    virtual QVariant lookupValue(const QString &keyFields, const QVariantList &values,
                                 const QString &resultField) = 0;
    // For painting other rows than the current one (grids): while `read` runs, the fields
    // read the row at `recNo` (1-based) of the view, with its calculated and lookup fields.
    // The cursor, its state, a pending change and the events are left alone, and the
    // fields cannot be set meanwhile. False, without calling `read`, when there is no
    // such row. Without `calculated` the calculated and lookup fields stay null: a grid
    // that shows none of them need not pay for them at every row it paints.
    bool readRecord(int recNo, const std::function<void()> &read, bool calculated = true);

    // Fields
    Field &fieldByName(const QString &name) const;
    Field *findField(const QString &name) const;
    int fieldCount() const { return int(m_dataFields.size() + m_calcFields.size()); }
    Field &field(int index) const;
    QStringList fieldNames() const;
    Field &addCalculatedField(const QString &name, FieldKind kind, int size = 0);
    Field &addLookupField(const QString &name, FieldKind kind, int size, DataSet *lookupDataSet,
                          const QString &keyFields, const QString &lookupKeyFields,
                          const QString &resultField);
    // A display format that the data field gets each time the dataset opens.
    void setFieldDisplayFormat(const QString &field, const QString &format);

    // Filter (applied while `filtered`). A text that does not parse is refused and
    // changes nothing.
    QString filter() const { return m_filterText; }
    void setFilter(const QString &text);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

    // Changes
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove(); // delete the current row
    bool modified() const { return m_modified; }
    virtual bool canModify() const { return false; }
    // The new row of an insertion was begun by append (it belongs after the last row).
    bool appending() const { return m_state == State::Insert && m_appending; }
    // Asks the data-aware controls to write what they hold into the fields; post and
    // every move out of an edit do it first.
    void updateRecord();

    // Events
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeScroll, afterScroll;
    Handler onCalcFields, onNewRecord;
    Handler beforePost, afterPost, afterCancel, beforeDelete, afterDelete;

    // Used by Field (by reference: a file or a report reads millions of values, and a copy
    // of each is a copy of its text).
    const QVariant &fieldValue(int index) const;
    void setFieldValue(int index, const QVariant &value);

    // Used by DataSource.
    void attachSource(DataSource *source);
    void detachSource(DataSource *source);

protected:
    // Defines the data fields (m_dataDefs) and loads the row set.
    virtual void openCursor() = 0;
    virtual void closeCursor() = 0;
    // Brings a row set that was left stale (after a post) up to date; may move m_pos.
    virtual void syncRows() {}
    // A cursor read front to back only refuses, with the move's name, what would go back
    // or jump; others allow everything.
    virtual void checkScroll(const char *move) const {}
    // Before first(): a cursor read front to back starts over.
    virtual void rewind() {}
    // The number of rows of the view, where the cursor does not know it by its rows.
    virtual int totalCount() { return rowCount(); }
    virtual int rowCount() const = 0;
    // Values of the data fields of the current row; false when there is none.
    virtual bool readCurrent(QVector<QVariant> &values) = 0;
    // Values of the data fields of the row at a 0-based position of the view, without
    // moving; false when there is none.
    virtual bool readRow(int pos, QVector<QVariant> &values) { return false; }
    // Evaluates the row set again and sets m_pos on the same row if it is still there.
    virtual void reloadRows() = 0;
    // Writes the buffer; afterwards the current row is the posted one.
    virtual void postRow(bool inserting, const QVector<QVariant> &values, const QVector<bool> &changed);
    // Deletes the current row; afterwards m_pos is on the row that followed it.
    virtual void deleteRow();
    // The filter changed: validate it against the fields (throw to refuse) and apply it.
    virtual void applyFilter(const std::optional<FilterExpression> &expr) = 0;
    // Position of the first row matching, or -1.
    virtual int findRow(const QStringList &fields, const QVariantList &values, bool caseInsensitive) = 0;
    // Default values of a new row (detail link fields and the like).
    virtual void initNewRow() {}

    void setDataDefs(const QList<FieldDef> &defs);
    const QList<FieldDef> &dataDefs() const { return m_dataDefs; }
    int dataFieldCount() const { return int(m_dataFields.size()); }
    [[noreturn]] void fieldNotFound(const QString &name) const;
    void checkActive() const;
    void checkInactive(const char *what) const;
    std::optional<FilterExpression> activeFilter() const;

    // Reads the current row into the buffer and computes calculated fields.
    void loadCurrent();
    // The first row of the view becomes current (none when the view is empty).
    void toFirstRow();
    void afterMove(bool moved);
    void browseMode(); // post or cancel a pending change before moving
    void notifyActive(bool active);
    void notifyRecord();
    void notifyDataSet();
    void notifyState();
    void notifyField(Field *field);
    void notifyUpdateData();
    void fire(const Handler &h);
    // Refuses a change: the dataset cannot be written.
    [[noreturn]] void refuseReadOnly() const;

    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    QVector<QVariant> m_buffer;

private:
    // Calls one notification of every data source (a copy of the list: a source may
    // detach itself while it is told).
    template <typename... Args>
    void notifySources(void (DataSource::*notification)(Args...), Args... args);
    void computeCalcFields();
    // The row at `pos` (which exists) becomes current, with the move's events.
    void moveTo(int pos);
    void startNew(bool appending);
    // After the filter changed: the first row of the new view becomes current.
    void showFirstOfNewView();
    // After the rows changed under the cursor: the same position, or the last row.
    void stayNearCurrent();

    QString m_databaseName;
    State m_state = State::Inactive;
    QList<FieldDef> m_dataDefs;
    std::vector<std::unique_ptr<Field>> m_dataFields;
    std::vector<std::unique_ptr<Field>> m_calcFields;
    QHash<QString, QString> m_displayFormats; // lower-case field -> format
    QHash<QString, Field *> m_byName;          // exact and lower-case names
    void indexNames();
    QVector<QVariant> m_rowValues; // loadCurrent's reading, kept to spare an allocation a row
    QVector<QVariant> m_oldBuffer;
    QVector<bool> m_changed;
    int m_posBeforeInsert = -1;
    bool m_modified = false;
    QString m_filterText;
    bool m_filtered = false;
    QList<DataSource *> m_sources;
    bool m_calculating = false;
    bool m_appending = false;
    bool m_reading = false; // inside readRecord: the buffer holds another row
};

} // namespace store
