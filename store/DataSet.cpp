/*
 * Gives the base cursor behaviour that concrete datasets build on, through the virtual hooks of
 * DataSet.h. m_buffer holds the current row, data fields first and calculated fields after them,
 * and every Field reads and writes through it by index. Moves follow one order: browseMode, then
 * beforeScroll, then syncRows, then the new m_pos/m_bof/m_eof, then loadCurrent, then afterMove.
 * Changes follow another: edit or insert, then setFieldValue, then post or cancel. post hands the
 * data part of the buffer and the m_changed flags to postRow. Every state change is reported to
 * the attached DataSources, and m_byName is rebuilt by indexNames whenever a field vector changes.
 */
#include "store/DataSet.h"
#include "store/DataSource.h"
#include "store/Error.h"
#include "store/Session.h"

#include "platform/Regional.h"

namespace store {

namespace {

// Restores a member on every way out of a scope.
template <typename T>
struct Restore {
    T &ref;
    T saved;
    explicit Restore(T &r) : ref(r), saved(r) {}
    ~Restore() { ref = saved; }
};

} // namespace

DataSet::DataSet(QObject *parent)
    : QObject(parent)
{
}

DataSet::~DataSet()
{
    // Each attached source is told through forgetDataSet before this object goes away.
    for (DataSource *s : m_sources)
        s->forgetDataSet();
}

void DataSet::setDatabaseName(const QString &name)
{
    // Setting the current name again returns here, so it does not throw even while the dataset is
    // open.
    if (name == m_databaseName)
        return;
    checkInactive("cambiare l'archivio");
    m_databaseName = name;
}

Connection &DataSet::connection() const
{
    // Resolved through the session at every call; the connection is not cached here.
    return Session::instance().connectionFor(m_databaseName);
}

Database *DataSet::databaseComponent() const
{
    return Session::instance().findDatabase(m_databaseName);
}

const platform::Regional &DataSet::regional() const
{
    return platform::Regional::current();
}

void DataSet::checkActive() const
{
    if (!active())
        throw DatabaseError(QStringLiteral("%1: operazione impossibile su una tabella chiusa").arg(name()));
}

void DataSet::checkInactive(const char *what) const
{
    if (active())
        throw DatabaseError(QStringLiteral("%1: impossibile %2 con la tabella aperta")
                                .arg(name(), QString::fromUtf8(what)));
}

std::optional<FilterExpression> DataSet::activeFilter() const
{
    // A filter applies only when it is switched on and its text is not blank; a text of spaces
    // gives no filter.
    if (!m_filtered || m_filterText.trimmed().isEmpty())
        return std::nullopt;
    return FilterExpression::parse(m_filterText);
}

void DataSet::fire(const Handler &h)
{
    if (h)
        h(*this);
}

void DataSet::setDataDefs(const QList<FieldDef> &defs)
{
    m_dataDefs = defs;
    m_dataFields.clear();
    for (int i = 0; i < defs.size(); ++i) {
        // A copy of the definition: m_dataDefs keeps the definitions without the display formats
        // that were set.
        FieldDef d = defs.at(i);
        const auto fmt = m_displayFormats.constFind(d.name.toLower());
        if (fmt != m_displayFormats.constEnd())
            d.displayFormat = *fmt;
        m_dataFields.push_back(std::make_unique<Field>(this, i, d, Field::Role::Data));
    }
    // Calculated fields follow the data fields.
    for (size_t j = 0; j < m_calcFields.size(); ++j) {
        auto &old = m_calcFields[j];
        auto renumbered = std::make_unique<Field>(this, int(defs.size() + j), old->def(), old->role());
        renumbered->setLookup(old->lookup());
        renumbered->setDisplayLabel(old->displayLabel() == old->fieldName() ? QString() : old->displayLabel());
        old = std::move(renumbered);
    }
    // The buffer covers all fields, but m_changed covers only the data fields. indexNames must run
    // again because every Field pointer was replaced.
    m_buffer = QVector<QVariant>(fieldCount());
    m_changed = QVector<bool>(int(m_dataFields.size()), false);
    indexNames();
}

void DataSet::open()
{
    if (active())
        return;
    fire(beforeOpen);
    try {
        openCursor();
    } catch (...) {
        try {
            closeCursor();
        } catch (...) {
        }
        throw;
    }
    // The state leaves Inactive only after openCursor succeeds, because toFirstRow and the events
    // rely on an open cursor.
    m_state = State::Browse;
    m_modified = false;
    toFirstRow();
    notifyActive(true);
    fire(afterOpen);
    fire(afterScroll);
}

void DataSet::close()
{
    if (!active())
        return;
    fire(beforeClose);
    // close does not call browseMode, so a pending edit or insertion is dropped rather than
    // posted.
    m_state = State::Browse; // a pending change is given up
    closeCursor();
    m_state = State::Inactive;
    // Data fields are dropped because the next open defines them again, while calculated fields
    // are kept and keep their null slots in the buffer.
    m_dataFields.clear();
    indexNames();
    m_buffer = QVector<QVariant>(int(m_calcFields.size()));
    m_pos = -1;
    m_bof = m_eof = true;
    m_modified = false;
    notifyActive(false);
    fire(afterClose);
}

void DataSet::loadCurrent()
{
    // One row's values at a time, in a vector kept from row to row: a report or a file
    // moves through a million rows. Read before the buffer is emptied: the row read may
    // be the one the buffer holds.
    m_rowValues.resize(int(m_dataFields.size()));
    for (auto &v : m_rowValues)
        v = QVariant();
    const bool read = readCurrent(m_rowValues);
    // The swap happens only when the buffer has exactly the data fields, that is, when there are
    // no calculated fields. After the swap, m_rowValues holds the old row until the next call
    // nulls it.
    if (read && m_buffer.size() == m_rowValues.size()) {
        // No calculated field: the row read becomes the buffer, the old one is emptied
        // at the next row.
        m_buffer.swap(m_rowValues);
        return;
    }
    for (auto &v : m_buffer)
        v = QVariant();
    // When no row is read, the buffer stays all null.
    if (read)
        for (int i = 0; i < m_rowValues.size(); ++i)
            m_buffer[i] = std::move(m_rowValues[i]);
    computeCalcFields();
}

void DataSet::toFirstRow()
{
    const int count = rowCount();
    // On an empty view m_pos is -1 and m_bof and m_eof are both true.
    m_pos = count > 0 ? 0 : -1;
    m_bof = true;
    m_eof = count == 0;
    loadCurrent();
}

void DataSet::computeCalcFields()
{
    // m_calculating stops re-entry: setFieldValue, a lookup or onCalcFields may lead back here
    // while a calculation is running.
    if (m_calcFields.empty() || m_calculating)
        return;
    const int base = int(m_dataFields.size());
    // Calculated values are nulled first, so onCalcFields sees null in any field it does not set.
    for (size_t j = 0; j < m_calcFields.size(); ++j)
        m_buffer[base + int(j)] = QVariant();
    // With no current row and no insertion, every calculated field stays null.
    if (m_pos < 0 && m_state != State::Insert)
        return;
    Restore<bool> calc(m_calculating);
    m_calculating = true;
    for (size_t j = 0; j < m_calcFields.size(); ++j) {
        Field &f = *m_calcFields[j];
        // Plain calculated fields are left to onCalcFields; only lookups with a lookup dataset are
        // filled here.
        if (f.role() != Field::Role::Lookup || !f.lookup().dataSet)
            continue;
        QVariantList keys;
        bool blank = false;
        for (const QString &k : f.lookup().keyFields) {
            const QVariant v = fieldByName(k).value();
            blank = blank || v.isNull();
            keys << v;
        }
        // Any null key leaves the lookup null without querying the lookup dataset.
        if (blank)
            continue;
        DataSet *lds = f.lookup().dataSet;
        // The lookup dataset is opened on demand the first time it is needed.
        if (!lds->active())
            lds->open();
        m_buffer[base + int(j)] = f.convert(lds->lookupValue(
            f.lookup().lookupKeyFields.join(u';'), keys, f.lookup().resultField));
    }
    if (onCalcFields) {
        // During the handler the state is CalcFields, which lets setFieldValue accept calculated
        // fields.
        Restore<State> st(m_state);
        m_state = State::CalcFields;
        onCalcFields(*this);
    }
}

void DataSet::afterMove(bool moved)
{
    if (moved)
        notifyRecord();
    fire(afterScroll);
}

void DataSet::browseMode()
{
    // Controls write their contents first. An edit or insertion with no change is then cancelled:
    // an edit gets its old buffer back and a new row is dropped.
    if (m_state == State::Edit || m_state == State::Insert) {
        updateRecord();
        if (m_modified)
            post();
        else
            cancel();
    }
}

void DataSet::first()
{
    checkActive();
    browseMode();
    fire(beforeScroll);
    syncRows();
    // A cursor read front to back starts over before its first row is loaded.
    rewind();
    toFirstRow();
    afterMove(true);
}

void DataSet::last()
{
    checkActive();
    checkScroll("last");
    browseMode();
    fire(beforeScroll);
    syncRows();
    const int count = rowCount();
    // On an empty view m_pos becomes -1 and both m_bof and m_eof are set.
    m_pos = count - 1;
    m_eof = true;
    m_bof = count == 0;
    loadCurrent();
    afterMove(true);
}

int DataSet::moveBy(int distance)
{
    checkActive();
    // A distance of 0 or 1 skips the scroll check, so a front-to-back cursor can still call next.
    if (distance < 0 || distance > 1)
        checkScroll(distance < 0 ? "prior" : "moveBy");
    browseMode();
    fire(beforeScroll);
    syncRows();
    const int count = rowCount();
    int moved = 0;
    // For example, with count 10, m_pos 8 and distance 5, the target is 9, moved is 1 and m_eof is
    // set. Landing exactly on the last row leaves m_eof false until a further next. Already at
    // m_eof, nothing moves, yet afterScroll still fires.
    if (distance > 0 && !m_eof) {
        const int target = std::min(m_pos + distance, count - 1);
        moved = target - m_pos;
        m_bof = false;
        if (m_pos + distance > count - 1)
            m_eof = true;
        m_pos = target;
    } else if (distance < 0 && !m_bof) {
        const int target = std::max(m_pos + distance, 0);
        moved = target - m_pos;
        m_eof = false;
        if (m_pos + distance < 0)
            m_bof = true;
        m_pos = target;
    }
    if (moved != 0)
        loadCurrent();
    afterMove(moved != 0);
    return moved;
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

bool DataSet::isEmpty()
{
    if (!active())
        return true;
    syncRows();
    return rowCount() == 0;
}

int DataSet::recordCount()
{
    if (!active())
        return 0;
    syncRows();
    // totalCount may differ from rowCount for cursors that do not hold all their rows.
    return totalCount();
}

int DataSet::recNo()
{
    if (!active())
        return 0;
    syncRows();
    // An m_pos of -1 (no current row) gives 0.
    return m_pos + 1;
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    checkScroll("setRecNo");
    syncRows();
    const int count = rowCount();
    if (count == 0)
        return;
    // Out-of-range numbers are clamped. For example, with 5 rows, recNo 9 gives position 4, and
    // recNo 0 gives position 0. An empty view returns earlier, with no events.
    const int target = std::clamp(recNo - 1, 0, count - 1);
    browseMode();
    moveTo(target);
}

void DataSet::moveTo(int pos)
{
    fire(beforeScroll);
    // Moving to the current position still reloads the row and fires afterScroll, but sends no
    // record notification.
    const bool moved = pos != m_pos;
    m_pos = pos;
    m_bof = m_eof = false;
    loadCurrent();
    afterMove(moved);
}

void DataSet::stayNearCurrent()
{
    const int count = rowCount();
    // For example, when the rows shrink from 5 to 3 with m_pos 4, the position becomes 2. m_bof is
    // true on the first row or with no row.
    m_pos = count == 0 ? -1 : std::clamp(m_pos, 0, count - 1);
    m_bof = m_pos <= 0;
    m_eof = count == 0;
    loadCurrent();
}

void DataSet::refresh()
{
    checkActive();
    browseMode();
    reloadRows();
    stayNearCurrent();
    notifyDataSet();
}

bool DataSet::locate(const QString &keyFields, const QVariantList &values, bool caseInsensitive)
{
    checkActive();
    checkScroll("locate");
    browseMode();
    syncRows();
    const QStringList fields = splitFieldList(keyFields);
    // Each name is checked before the search, so an unknown field throws instead of making findRow
    // fail.
    for (const QString &f : fields)
        fieldByName(f);
    const int pos = findRow(fields, values, caseInsensitive);
    if (pos < 0)
        return false;
    moveTo(pos);
    return true;
}

void DataSet::indexNames()
{
    m_byName.clear();
    // Each field is registered under its exact name and its lower-case name.
    auto add = [this](Field *f) {
        m_byName.insert(f->fieldName(), f);
        m_byName.insert(f->fieldName().toLower(), f);
    };
    for (const auto &f : m_dataFields)
        add(f.get());
    for (const auto &f : m_calcFields)
        add(f.get());
}

Field *DataSet::findField(const QString &name) const
{
    if (Field *f = m_byName.value(name))
        return f;
    if (Field *f = m_byName.value(name.toLower()))
        return f;
    // When neither hash key matches, the name is compared case-insensitively against every field,
    // data fields first.
    for (const auto &f : m_dataFields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    for (const auto &f : m_calcFields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

void DataSet::fieldNotFound(const QString &fieldName) const
{
    throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name(), fieldName));
}

Field &DataSet::fieldByName(const QString &fieldName) const
{
    if (Field *f = findField(fieldName))
        return *f;
    // fieldNotFound always throws, so no value is returned after it.
    fieldNotFound(fieldName);
}

Field &DataSet::field(int index) const
{
    const int data = int(m_dataFields.size());
    if (index >= 0 && index < data)
        return *m_dataFields[size_t(index)];
    // Indexes past the data fields address m_calcFields, counted from the first calculated field.
    if (index >= data && index < fieldCount())
        return *m_calcFields[size_t(index - data)];
    throw DatabaseError(QStringLiteral("%1: campo numero %2 inesistente").arg(name()).arg(index));
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto &f : m_dataFields)
        out << f->fieldName();
    for (const auto &f : m_calcFields)
        out << f->fieldName();
    return out;
}

Field &DataSet::addCalculatedField(const QString &fieldName, FieldKind kind, int size)
{
    checkInactive("aggiungere un campo calcolato");
    // The name is checked case-insensitively against the data and calculated fields.
    if (findField(fieldName))
        throw DatabaseError(QStringLiteral("%1: il campo %2 esiste già").arg(name(), fieldName));
    FieldDef d;
    d.name = fieldName;
    d.kind = kind;
    d.size = size;
    // The new field's index is the current total field count, which is the position of its slot in
    // the buffer after the resize.
    m_calcFields.push_back(std::make_unique<Field>(this, int(m_dataFields.size() + m_calcFields.size()), d,
                                                   Field::Role::Calculated));
    m_buffer.resize(fieldCount());
    indexNames();
    return *m_calcFields.back();
}

Field &DataSet::addLookupField(const QString &fieldName, FieldKind kind, int size, DataSet *lookupDataSet,
                               const QString &keyFields, const QString &lookupKeyFields,
                               const QString &resultField)
{
    Field &f = addCalculatedField(fieldName, kind, size);
    auto &slot = m_calcFields.back();
    // The lookup field takes the slot of the calculated field just added and keeps its index and
    // definition. The old Field is destroyed, so the result is read through `slot`, and names are
    // indexed again.
    auto lookup = std::make_unique<Field>(this, f.index(), f.def(), Field::Role::Lookup);
    lookup->setLookup({lookupDataSet, splitFieldList(keyFields), splitFieldList(lookupKeyFields), resultField});
    slot = std::move(lookup);
    indexNames();
    return *slot;
}

void DataSet::setFieldDisplayFormat(const QString &fieldName, const QString &format)
{
    // The format is stored so that setDataDefs applies it at every open. An existing field also
    // gets it at once.
    m_displayFormats.insert(fieldName.toLower(), format);
    if (Field *f = findField(fieldName))
        f->setDisplayFormat(format);
}

void DataSet::showFirstOfNewView()
{
    toFirstRow();
    notifyDataSet();
    fire(afterScroll);
}

void DataSet::setFilter(const QString &text)
{
    const FilterExpression expr = FilterExpression::parse(text); // a bad text changes nothing
    // The filter is applied only when the dataset is open and filtered; otherwise the text is
    // stored for activeFilter. m_filterText changes after applyFilter, so a filter that
    // applyFilter refuses leaves the old text.
    if (active() && m_filtered) {
        browseMode();
        applyFilter(expr.isEmpty() ? std::nullopt : std::optional<FilterExpression>(expr));
        m_filterText = text;
        showFirstOfNewView();
    } else {
        m_filterText = text;
    }
}

void DataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (active()) {
        browseMode();
        std::optional<FilterExpression> expr;
        if (filtered && !m_filterText.trimmed().isEmpty())
            expr = FilterExpression::parse(m_filterText);
        applyFilter(expr);
        // m_filtered changes only once applyFilter has accepted the filter.
        m_filtered = filtered;
        showFirstOfNewView();
    } else {
        m_filtered = filtered;
    }
}

void DataSet::startNew(bool appending)
{
    checkActive();
    if (!canModify())
        refuseReadOnly();
    browseMode();
    syncRows();
    // Kept so that cancel can return to the row the insertion started from; m_pos itself does not
    // change here.
    m_posBeforeInsert = m_pos;
    m_appending = appending;
    m_state = State::Insert;
    for (auto &v : m_buffer)
        v = QVariant();
    m_changed.fill(false);
    m_modified = false;
    // Defaults come first, then calculated fields, then onNewRecord. The flags that the defaults
    // set in m_changed are kept, so a post still writes the defaults.
    initNewRow();
    computeCalcFields();
    fire(onNewRecord);
    m_modified = false; // defaults alone do not make a change worth posting
    notifyState();
    notifyRecord();
}

void DataSet::insert()
{
    startNew(false);
}

void DataSet::append()
{
    startNew(true);
}

void DataSet::edit()
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (!canModify())
        refuseReadOnly();
    // isEmpty brings stale rows up to date first.
    if (isEmpty()) {
        // Editing an empty table begins its first row.
        insert();
        return;
    }
    // The buffer as it was, restored by cancel.
    m_oldBuffer = m_buffer;
    m_changed.fill(false);
    m_modified = false;
    m_state = State::Edit;
    notifyState();
}

void DataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    updateRecord();
    fire(beforePost);
    const bool inserting = m_state == State::Insert;
    // Only the data part of the buffer is written. If postRow throws, the state and buffer stay as
    // they were, so the change can be corrected or cancelled.
    postRow(inserting, m_buffer.mid(0, int(m_dataFields.size())), m_changed);
    m_state = State::Browse;
    m_modified = false;
    m_changed.fill(false);
    // postRow leaves the posted row current, and loadCurrent reads it back with fresh calculated
    // fields.
    m_bof = m_eof = false;
    loadCurrent();
    notifyState();
    notifyDataSet();
    fire(afterPost);
}

void DataSet::cancel()
{
    // A new row is dropped by returning to the remembered position and reading that row again.
    if (m_state == State::Insert) {
        m_state = State::Browse;
        m_pos = m_posBeforeInsert;
        loadCurrent();
    } else if (m_state == State::Edit) {
        m_state = State::Browse;
        // An edit gets its saved buffer back, calculated values included, with no new read.
        m_buffer = m_oldBuffer;
    } else {
        return;
    }
    m_modified = false;
    m_changed.fill(false);
    notifyState();
    notifyRecord();
    fire(afterCancel);
}

void DataSet::remove()
{
    checkActive();
    // Removing during an insertion only drops the new row.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw DatabaseError(QStringLiteral("%1: nessuna riga da cancellare").arg(name()));
    fire(beforeDelete);
    fire(beforeScroll);
    // After the delete, stayNearCurrent keeps the row that followed, or the new last row when the
    // last one was deleted.
    deleteRow();
    m_state = State::Browse;
    m_modified = false;
    stayNearCurrent();
    notifyState();
    notifyDataSet();
    fire(afterDelete);
    fire(afterScroll);
}

void DataSet::refuseReadOnly() const
{
    throw DatabaseError(QStringLiteral("%1: la tabella è in sola lettura").arg(name()));
}

// In this base class writing always throws; a writable dataset overrides this together with
// canModify.
void DataSet::postRow(bool, const QVector<QVariant> &, const QVector<bool> &)
{
    refuseReadOnly();
}

void DataSet::deleteRow()
{
    refuseReadOnly();
}

const QVariant &DataSet::fieldValue(int index) const
{
    static const QVariant none;
    // An index outside the buffer returns a static null, so the returned reference stays valid.
    return index >= 0 && index < m_buffer.size() ? m_buffer.at(index) : none;
}

void DataSet::setFieldValue(int index, const QVariant &value)
{
    const int data = int(m_dataFields.size());
    if (index < data) {
        // The buffer holds another row while readRecord runs, and that row must not be set.
        if (m_reading)
            throw DatabaseError(QStringLiteral("%1: la riga letta per la visualizzazione non si modifica").arg(name()));
        if (m_state != State::Edit && m_state != State::Insert)
            throw DatabaseError(QStringLiteral("%1: la tabella non è in modifica o inserimento").arg(name()));
        m_buffer[index] = value;
        m_changed[index] = true;
        m_modified = true;
        // Calculated fields are recomputed so that lookups follow a key that has just been set.
        computeCalcFields();
        notifyField(m_dataFields[size_t(index)].get());
        return;
    }
    // Calculated fields can be set only during computeCalcFields or onCalcFields.
    if (!m_calculating && m_state != State::CalcFields)
        throw DatabaseError(QStringLiteral("%1: il campo calcolato %2 si imposta solo durante il calcolo")
                                .arg(name(), field(index).fieldName()));
    m_buffer[index] = value;
}

void DataSet::attachSource(DataSource *source)
{
    // A source that is already attached is not added again.
    if (!m_sources.contains(source))
        m_sources << source;
}

void DataSet::detachSource(DataSource *source)
{
    m_sources.removeAll(source);
}

template <typename... Args>
void DataSet::notifySources(void (DataSource::*notification)(Args...), Args... args)
{
    // The copy lets a source detach while it is being notified.
    const auto sources = m_sources;
    for (DataSource *s : sources)
        (s->*notification)(args...);
}

void DataSet::notifyActive(bool active) { notifySources(&DataSource::notifyActiveChanged, active); }
void DataSet::notifyRecord() { notifySources(&DataSource::notifyRecordChanged); }
void DataSet::notifyDataSet() { notifySources(&DataSource::notifyDataSetChanged); }
void DataSet::notifyState() { notifySources(&DataSource::notifyStateChanged); }
void DataSet::notifyField(Field *field) { notifySources(&DataSource::notifyFieldChanged, field); }
void DataSet::notifyUpdateData() { notifySources(&DataSource::notifyUpdateData); }

void DataSet::updateRecord()
{
    // Controls are asked for their data only while a change is pending.
    if (m_state == State::Edit || m_state == State::Insert)
        notifyUpdateData();
}

bool DataSet::readRecord(int recNo, const std::function<void()> &read, bool calculated)
{
    // A nested call is refused because the buffer is already aside.
    if (!active() || m_reading)
        return false;
    syncRows();
    const int pos = recNo - 1;
    if (pos < 0 || pos >= rowCount())
        return false;
    // The row is read into its own vector before the buffer steps aside, so a failed readRow
    // leaves the current row untouched.
    QVector<QVariant> values(int(m_dataFields.size()));
    if (!readRow(pos, values))
        return false;
    // The current row's buffer (with any pending change) steps aside while the fields
    // read the other row, and comes back however `read` ends.
    struct Aside {
        DataSet &ds;
        QVector<QVariant> saved;
        ~Aside()
        {
            ds.m_buffer = std::move(saved);
            ds.m_reading = false;
        }
    } aside{*this, std::move(m_buffer)};
    m_reading = true;
    // Calculated slots stay null unless `calculated` is set.
    m_buffer = QVector<QVariant>(fieldCount());
    for (int i = 0; i < values.size(); ++i)
        m_buffer[i] = values.at(i);
    if (calculated)
        computeCalcFields();
    read();
    return true;
}

} // namespace store
