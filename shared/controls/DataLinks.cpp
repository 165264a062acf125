/*
 * Binds controls to a data source. TDataLink holds the source and every connection made to it,
 * dropping them when the source is replaced or destroyed, while each subclass chooses which source
 * signals it hears. TFieldDataLink follows one named field of the current record, tracks whether
 * its control holds an unsaved change, and signals the control to show the value (dataChange) or
 * to write it back (updateData). TGridDataLink maps the dataset's records, plus a row being
 * inserted, to grid row indices and keeps a window of m_places rows around the current one,
 * emitting changed. The free helpers give a field's text, alignment and accepted characters, paint
 * a line edit's look for a record, and rewrite typed keys.
 */
#include "DataLinks.h"

#include "platform/Regional.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

using store::DataSet;
using store::DataSource;
using store::Field;
using store::FieldKind;

TDataLink::TDataLink(QObject *parent)
    : QObject(parent)
{
}

// Every connection to the old source is cut first, so none of its signals reach this link
// afterwards. sourceChanged runs even when the new source is null, so the subclass can clear what
// it shows.
void TDataLink::setDataSource(DataSource *source)
{
    if (source == m_source)
        return;
    for (const auto &c : m_links)
        disconnect(c);
    m_links.clear();
    m_source = source;
    if (m_source) {
        connectSource(m_source);
        // Kept in m_links too, so a later setDataSource disconnects it. When it fires, the list is
        // only cleared, not disconnected, since the source is already gone.
        m_links << connect(m_source, &QObject::destroyed, this, [this] {
            m_links.clear();
            sourceChanged();
        });
    }
    sourceChanged();
}

DataSet *TDataLink::dataSet() const
{
    // A disabled source reads as having no dataset, so every caller treats it like no source at
    // all.
    return m_source && m_source->enabled() ? m_source->dataSet() : nullptr;
}

bool TDataLink::active() const
{
    const DataSet *ds = dataSet();
    return ds && ds->active();
}

// --- TFieldDataLink ------------------------------------------------------------------------

TFieldDataLink::TFieldDataLink(QObject *parent)
    : TDataLink(parent)
{
}

void TFieldDataLink::connectSource(DataSource *source)
{
    // Record moves, a new dataset and activation all reload the value and drop the unsaved-change
    // flag.
    m_links << connect(source, &DataSource::recordChanged, this, &TFieldDataLink::sourceData);
    m_links << connect(source, &DataSource::dataSetChanged, this, &TFieldDataLink::sourceData);
    m_links << connect(source, &DataSource::activeChanged, this, &TFieldDataLink::sourceData);
    m_links << connect(source, &DataSource::stateChanged, this, &TFieldDataLink::editingChange);
    m_links << connect(source, &DataSource::fieldChanged, this, &TFieldDataLink::sourceField);
    m_links << connect(source, &DataSource::updateData, this, &TFieldDataLink::updateRecord);
}

// The same name does nothing; a new name reloads the value at once.
void TFieldDataLink::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    sourceData();
}

void TFieldDataLink::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    Q_EMIT editingChange();
}

Field *TFieldDataLink::field() const
{
    // findField may still return null for a name the dataset lacks.
    if (!active() || m_fieldName.isEmpty())
        return nullptr;
    return dataSet()->findField(m_fieldName);
}

bool TFieldDataLink::editing() const
{
    const DataSet *ds = dataSet();
    return ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
}

bool TFieldDataLink::canModify() const
{
    const Field *f = field();
    // Only plain data fields can be changed, never AutoInc ones, and only when neither the link
    // nor the dataset forbids it.
    return f && !m_readOnly && f->role() == Field::Role::Data && f->kind() != FieldKind::AutoInc
        && dataSet()->canModify();
}

bool TFieldDataLink::edit()
{
    if (!canModify())
        return false;
    // Returns whether the dataset is editing afterwards, so an edit() the dataset refuses yields
    // false.
    if (!editing())
        dataSet()->edit();
    return editing();
}

void TFieldDataLink::userChanged()
{
    // Called when the user changes the control. If the dataset cannot be brought into editing,
    // reset emits dataChange so the control shows the stored value again instead of the typing.
    if (!editing() && !edit()) {
        reset();
        return;
    }
    m_modified = true;
}

void TFieldDataLink::reset()
{
    m_modified = false;
    Q_EMIT dataChange();
}

void TFieldDataLink::updateRecord()
{
    // m_writing stays set while updateData runs, so the fieldChanged caused by the control's own
    // write is ignored in sourceField and does not reload the value over it. The guard clears the
    // flag even if a handler throws.
    if (!m_modified || !field())
        return;
    struct Writing {
        bool &flag;
        explicit Writing(bool &f) : flag(f) { flag = true; }
        ~Writing() { flag = false; }
    } writing(m_writing);
    Q_EMIT updateData();
    // Cleared only after the handlers return; if one throws, the change stays pending.
    m_modified = false;
}

void TFieldDataLink::sourceData()
{
    m_modified = false;
    showData();
    Q_EMIT editingChange();
}

void TFieldDataLink::sourceField(Field *f)
{
    // Only changes of this link's own field that were made by someone else reload it.
    if (m_writing || f != field())
        return;
    m_modified = false;
    showData();
}

void TFieldDataLink::showData()
{
    // A control that was never shown shows at once (what it holds may be read before its
    // window opens); one on a hidden page of a shown window catches up when it is shown.
    auto *control = qobject_cast<QWidget *>(parent());
    // A hidden control in a visible window, such as one on another page, gets no dataChange now.
    // It installs the filter once, which m_hiddenChange guards, and catches up on its next Show.
    if (control && !m_modified && !control->isVisible() && control->window()->isVisible()) {
        if (!m_hiddenChange) {
            m_hiddenChange = true;
            control->installEventFilter(this);
        }
        return;
    }
    m_hiddenChange = false;
    Q_EMIT dataChange();
}

bool TFieldDataLink::eventFilter(QObject *watched, QEvent *e)
{
    // The deferred dataChange arrives when the control is shown; the filter is then removed.
    if (e->type() == QEvent::Show && watched == parent() && m_hiddenChange) {
        watched->removeEventFilter(this);
        m_hiddenChange = false;
        Q_EMIT dataChange();
    }
    return TDataLink::eventFilter(watched, e);
}

// --- TGridDataLink -------------------------------------------------------------------------

TGridDataLink::TGridDataLink(QObject *parent)
    : TDataLink(parent)
{
}

void TGridDataLink::connectSource(DataSource *source)
{
    // Record moves only re-place the window (rows false). A new dataset or an activation means the
    // rows must be read again. A state change can add or drop the inserted row, so it also emits
    // editingChange.
    m_links << connect(source, &DataSource::recordChanged, this, [this] { follow(false); });
    m_links << connect(source, &DataSource::dataSetChanged, this, [this] { follow(true); });
    m_links << connect(source, &DataSource::activeChanged, this, [this] { follow(true); });
    m_links << connect(source, &DataSource::stateChanged, this, [this] {
        follow(false);
        Q_EMIT editingChange();
    });
    m_links << connect(source, &DataSource::updateData, this, &TGridDataLink::updateData);
    m_links << connect(source, &DataSource::fieldChanged, this, &TGridDataLink::currentFieldChanged);
}

// A new source starts with the first row on top.
void TGridDataLink::sourceChanged()
{
    m_top = 0;
    follow(true);
}

void TGridDataLink::setPlaces(int places, int lineSize)
{
    // lineSize is kept at least 1 because it is a divisor. places is rounded down to whole lines,
    // but never below one line: places 23 with lineSize 5 gives 20, and places 3 with lineSize 5
    // gives 5.
    m_lineSize = std::max(1, lineSize);
    m_places = std::max(m_lineSize, places / m_lineSize * m_lineSize);
    follow(false);
}

int TGridDataLink::insertIndex() const
{
    DataSet *ds = dataSet();
    // -1 when not inserting. An appended row goes after the last record; otherwise it goes at
    // recNo-1, clamped to 0..rows. With 10 records and recNo 4, the new row is at index 3.
    if (!ds || ds->state() != DataSet::State::Insert)
        return -1;
    const int rows = ds->recordCount();
    return ds->appending() ? rows : std::clamp(ds->recNo() - 1, 0, rows);
}

int TGridDataLink::count() const
{
    if (!active())
        return 0;
    return dataSet()->recordCount() + (insertIndex() >= 0 ? 1 : 0);
}

int TGridDataLink::current() const
{
    if (!active())
        return -1;
    const int ins = insertIndex();
    if (ins >= 0)
        return ins;
    // recNo is 1-based, while row indices start at 0.
    return dataSet()->recNo() - 1;
}

int TGridDataLink::recNoOf(int index) const
{
    // Gives 0 for the inserted row. With 10 records and an insert at index 3, index 2 gives recNo
    // 3, index 3 gives 0, and index 5 gives recNo 5, because records from 4 on sit one line lower.
    if (index < 0 || index >= count())
        return -1;
    const int ins = insertIndex();
    if (ins < 0 || index < ins)
        return index + 1;
    return index == ins ? 0 : index;
}

int TGridDataLink::indexOf(int recNo) const
{
    const int ins = insertIndex();
    // The inverse for stored records: with an insert at index 3, recNo 4 maps to index 4.
    return ins >= 0 && recNo - 1 >= ins ? recNo : recNo - 1;
}

void TGridDataLink::selectIndex(int index)
{
    DataSet *ds = dataSet();
    int recNo = recNoOf(index);
    // Past the rows, or on the inserted row itself (recNo 0), nothing moves.
    if (!ds || recNo <= 0)
        return;
    if (ds->state() == DataSet::State::Insert) {
        // Leaving an insert: pending control edits are pulled in first, then the row is posted if
        // it holds anything and cancelled if not. After a cancel the recNo worked out with the row
        // present is already right.
        ds->updateRecord();
        if (ds->modified()) {
            ds->post();
            // The posted row took a place among the others.
            if (recNo >= ds->recNo())
                ++recNo;
        } else {
            ds->cancel();
        }
    }
    ds->setRecNo(recNo);
}

void TGridDataLink::follow(bool rows)
{
    const int n = count();
    const int c = current();
    const int line = m_lineSize;
    // With no current row (inactive or empty), the window goes to the top. Otherwise the top
    // moves, on line boundaries, just far enough to hold the current row. With lineSize 1, 10
    // places and top 0, current 12 gives top 3, showing rows 3 to 12.
    if (c < 0) {
        m_top = 0;
    } else {
        if (c < m_top)
            m_top = c / line * line;
        else if (c >= m_top + m_places)
            m_top = c / line * line - m_places + line;
        // Pulled back when rows went away, so that the places stay filled.
        const int lastTop = std::max(0, (n + line - 1) / line * line - m_places);
        m_top = std::clamp(m_top, 0, lastTop);
    }
    Q_EMIT changed(rows);
}

namespace {

bool isZeroDate(const Field &f)
{
    // The day straight from the value: asDate() goes through a local date-time, which
    // costs a time-zone lookup for every field shown.
    if (f.kind() != FieldKind::Date && f.kind() != FieldKind::DateTime)
        return false;
    // A null value is not a zero date.
    const QVariant v = f.value();
    if (v.isNull())
        return false;
    const QDate day = f.kind() == FieldKind::Date ? v.toDate() : v.toDateTime().date();
    // A date equal to platform::zeroDate() displays and edits as empty text.
    return day == platform::zeroDate();
}

} // namespace

QString fieldDisplayText(const Field &field)
{
    return isZeroDate(field) ? QString() : field.displayText();
}

QString fieldEditText(const Field &field)
{
    return isZeroDate(field) ? QString() : field.asString();
}

Qt::Alignment fieldAlignment(const Field &field)
{
    switch (field.kind()) {
    case FieldKind::Integer:
    case FieldKind::Float:
    case FieldKind::AutoInc:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// Filters only single characters, not the whole text. Float also takes both '.' and ',' besides
// the regional separator; other kinds take any character.
bool fieldAcceptsChar(const Field &field, QChar c)
{
    switch (field.kind()) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return c.isDigit() || c == u'+' || c == u'-';
    case FieldKind::Float:
        return c.isDigit() || c == u'+' || c == u'-' || c == u'e' || c == u'E' || c == u'.' || c == u','
            || c == platform::Regional::current().decimalSeparator();
    default:
        return true;
    }
}

void paintLineEditRecord(QLineEdit *edit, QPainter &p, const QString &text, const QColor &base,
                         const QColor &ink, Qt::Alignment alignment, RecordFace &face, QWidget *overlay)
{
    // The face and the place of the text are the same for every record: worked out once.
    const qreal dpr = edit->devicePixelRatioF();
    const QSize pixels = edit->size() * dpr;
    // The frame is drawn once into face.pixmap and redrawn only when the device-pixel size, base
    // colour, read-only state or font differ from those it was made with.
    if (face.pixmap.isNull() || face.pixmap.size() != pixels || face.base != base
        || face.readOnly != edit->isReadOnly() || face.font != edit->font()) {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        // Focus and hover are cleared so the cached face looks the same for every record.
        opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (edit->isReadOnly())
            opt.state |= QStyle::State_ReadOnly;
        opt.features = QStyleOptionFrame::None;
        opt.palette.setColor(QPalette::Base, base);
        face.pixmap = QPixmap(pixels);
        face.pixmap.setDevicePixelRatio(dpr);
        face.pixmap.fill(Qt::transparent);
        face.base = base;
        face.readOnly = edit->isReadOnly();
        face.font = edit->font();
        QPainter fp(&face.pixmap);
        edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &fp, edit);
        if (overlay && overlay->isVisibleTo(edit))
            overlay->render(&fp, overlay->pos(), QRegion(), QWidget::DrawChildren);
        // Where QLineEdit puts its text: the contents less the text margins, a line two
        // pixels in from the sides and centred in height.
        face.clip = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).marginsRemoved(edit->textMargins());
        const QFontMetrics fm(face.font);
        // The line is centred in height: a clip 20 high with a font 15 high puts it 3 pixels down.
        face.line = QRect(face.clip.x() + 2, face.clip.y() + (face.clip.height() - fm.height() + 1) / 2,
                          face.clip.width() - 4, fm.height());
    }
    p.drawPixmap(0, 0, face.pixmap);
    if (text.isEmpty())
        return;
    // The text placed in its line as QLineEdit places a text that fits.
    const QRect &line = face.line;
    p.setFont(face.font);
    p.setPen(ink);
    int x = line.x();
    if (alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
        const int natural = p.fontMetrics().horizontalAdvance(text);
        // Right or centred alignment applies only when the text fits with a pixel to spare; longer
        // text starts at the left and is clipped. With line x 2, width 100 and a text 40 wide,
        // right gives x 60 and centred gives x 31.
        if (natural + 1 <= line.width())
            x = alignment & Qt::AlignRight ? line.x() + line.width() - natural - 2 // a pixel kept for the cursor
                                           : line.x() + (line.width() - natural - 1) / 2;
    }
    p.save();
    p.setClipRect(face.clip, Qt::IntersectClip);
    // The rectangle runs to the clip's right edge, so overflowing text is cut by the clip rather
    // than wrapped.
    p.drawText(QRect(x, line.y(), face.clip.right() - x + 1, line.height()), int(Qt::AlignLeft | Qt::AlignTop), text);
    p.restore();
}

QString withCharCase(const QString &text, TEditCharCase charCase)
{
    switch (charCase) {
    case EditCase::ecUpperCase: return text.toUpper();
    case EditCase::ecLowerCase: return text.toLower();
    case EditCase::ecNormal: break;
    }
    return text;
}

void passTyped(QKeyEvent *e, QChar c, TEditCharCase charCase, const std::function<void(QKeyEvent *)> &base)
{
    // A null character means nothing is typed, and the event is swallowed.
    if (c.isNull()) {
        e->accept();
        return;
    }
    if (c.isPrint())
        c = withCharCase(QString(c), charCase).at(0);
    // An unchanged character passes the original event. Otherwise a copy carrying the new text
    // goes to base, and its acceptance is copied back.
    if (c == typedChar(e)) {
        base(e);
        return;
    }
    QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(c), e->isAutoRepeat(), ushort(e->count()));
    base(&changed);
    e->setAccepted(changed.isAccepted());
}

int keyAfterHandler(const KeyDownHandler &handler, QObject *sender, QKeyEvent *e)
{
    int key = e->key();
    if (handler) {
        // The handler gets the key variable; if it comes back as 0, the event counts as handled.
        // The returned key is what the caller should act on.
        handler(sender, key, e->modifiers());
        if (key == 0)
            e->accept();
    }
    return key;
}

QChar typedChar(const QKeyEvent *e)
{
    // Backspace, Tab, Enter and Esc map to ASCII control codes 8, 9, 13 and 27 whatever the
    // modifiers. Any other key with Ctrl, Alt or Meta, or with unprintable text, yields a null
    // character.
    switch (e->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QChar(9);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QChar();
    const QString t = e->text();
    if (t.isEmpty() || !t.at(0).isPrint())
        return QChar();
    return t.at(0);
}
