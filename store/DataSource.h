#pragma once

#include <QObject>

namespace store {

class DataSet;
class Field;

// What data-aware widgets and detail tables bind to: it relays every open, close,
// move, change of content, change of state and field change of its dataset.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    DataSource(DataSet *dataSet, QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Called by the dataset.
    void notifyActiveChanged(bool active);
    void notifyRecordChanged();
    void notifyDataSetChanged();
    void notifyStateChanged();
    void notifyFieldChanged(Field *field);
    void notifyUpdateData();
    void forgetDataSet() { m_dataSet = nullptr; }

Q_SIGNALS:
    void activeChanged(bool active);
    // The current record is another one (a move).
    void recordChanged();
    // The rows may all be different (open, refresh, filter, post, delete).
    void dataSetChanged();
    void stateChanged();
    void fieldChanged(store::Field *field);
    // Before a post or a move out of an edit: controls holding a typed value that is not
    // yet in its field write it now.
    void updateData();

private:
    DataSet *m_dataSet = nullptr;
    bool m_enabled = true;
};

} // namespace store
