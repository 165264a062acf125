/*
 * Turns a dataset's notify calls into Qt signals, each emitted only while the source is enabled; a
 * notification that arrives while it is disabled is dropped, not queued. The source is attached to
 * one dataset at a time, and it is detached when the dataset changes or the source goes.
 */
#include "store/DataSource.h"
#include "store/DataSet.h"

namespace store {

DataSource::DataSource(QObject *parent)
    : QObject(parent)
{
}

DataSource::DataSource(DataSet *dataSet, QObject *parent)
    : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->detachSource(this);
}

void DataSource::setDataSet(DataSet *dataSet)
{
    // Setting the same dataset again emits nothing. The old dataset is detached before the new one
    // is attached, so the source is never registered with two at once.
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->detachSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->attachSource(this);
    Q_EMIT dataSetChanged();
}

void DataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT dataSetChanged();
}

void DataSource::notifyActiveChanged(bool active)
{
    if (m_enabled)
        Q_EMIT activeChanged(active);
}

void DataSource::notifyRecordChanged()
{
    if (m_enabled)
        Q_EMIT recordChanged();
}

void DataSource::notifyDataSetChanged()
{
    if (m_enabled)
        Q_EMIT dataSetChanged();
}

void DataSource::notifyStateChanged()
{
    if (m_enabled)
        Q_EMIT stateChanged();
}

void DataSource::notifyFieldChanged(Field *field)
{
    if (m_enabled)
        Q_EMIT fieldChanged(field);
}

void DataSource::notifyUpdateData()
{
    if (m_enabled)
        Q_EMIT updateData();
}

} // namespace store
