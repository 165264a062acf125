#include "DBGrids.h"

#include "Accessibility.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVarLengthArray>
#include <QWheelEvent>

#include <algorithm>

using store::DataSet;
using store::Field;
using store::FieldKind;

namespace {

const QColor kSilver(192, 192, 192);
const QColor kShadow(128, 128, 128);
const QColor kHighlight(0, 0, 128);
// The indicator column's own width; indicatorWidth adds one pixel for the black line painted at
// its right edge.
constexpr int kIndicatorWidth = 11;
// Pixels on either side of a column's right edge, in the title area, where a press starts resizing
// that column instead of clicking its title.
constexpr int kResizeMargin = 3;

// Characters a field takes on screen by default.
int displayChars(const Field *f)
{
    // No field (inactive dataset or unknown name) falls back to 10 characters, like an unsized
    // string; a String field of size 30 takes 30.
    if (!f)
        return 10;
    switch (f->kind()) {
    case FieldKind::String: return f->size() > 0 ? f->size() : 10;
    case FieldKind::Integer:
    case FieldKind::AutoInc: return 11;
    case FieldKind::Float: return 10;
    case FieldKind::Date: return 10;
    case FieldKind::Time: return 8;
    case FieldKind::DateTime: return 18;
    case FieldKind::Boolean: return 5;
    }
    return 10;
}

// The rows' scroll bar. Its thumb moves at every move of the dataset: only where the
// thumb was and where it is now are painted again, not the whole bar.
class RowScrollBar : public QScrollBar {
public:
    RowScrollBar(QWidget *parent)
        : QScrollBar(Qt::Vertical, parent)
    {
    }

protected:
    void sliderChange(SliderChange change) override
    {
        // The previous thumb rectangle and edge state are kept so a move can repaint just the
        // strip between where the thumb was and where it now is.
        const QRect before = m_thumb;
        const bool edgeBefore = m_atEdge;
        m_thumb = thumb();
        m_atEdge = value() == minimum() || value() == maximum();
        // At either end the arrows may look otherwise: the whole bar then.
        if (change != SliderValueChange || before.isNull() || m_atEdge || edgeBefore) {
            QScrollBar::sliderChange(change);
            return;
        }
        // The styles paint a thumb's edges a little outside its rectangle: a few lines
        // more, across the whole bar.
        if (before != m_thumb)
            update(QRect(0, std::min(before.top(), m_thumb.top()) - 4, width(),
                         std::max(before.bottom(), m_thumb.bottom()) - std::min(before.top(), m_thumb.top()) + 9));
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QScrollBar::resizeEvent(e);
        // A new size moves and stretches the thumb, so the recorded rectangle is taken again;
        // otherwise the next move would repaint around a stale position.
        m_thumb = thumb();
    }

private:
    QRect thumb() const
    {
        // The thumb's rectangle as the current style lays it out, in the bar's own coordinates.
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    }

    QRect m_thumb;
    // Starting true makes the first value change repaint the whole bar.
    bool m_atEdge = true;
};

} // namespace

TDBGrid::TDBGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_link(new TGridDataLink(this))
    , m_options(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs
                | dgConfirmDelete | dgCancelOnExit)
    , m_color(Qt::white)
    , m_fontColor(Qt::black)
    , m_fixedColor(kSilver)
    , m_titleFont(font())
    , m_titleFontColor(Qt::black)
{
    // The grid takes the focus by click and by Tab; its scroll bars never do, so keys always reach
    // the grid or its editor.
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new RowScrollBar(this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With tracking off, dragging the thumb changes no value until it is let go, so the dataset
    // moves once on release (in scrollContentsBy) and not on every pixel of the drag.
    verticalScrollBar()->setTracking(false);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // Mouse moves arrive without a pressed button too, so mouseMoveEvent can show the resize
    // cursor over a title border.
    viewport()->setMouseTracking(true);
    // The grid fills the whole line area and the titles itself, so Qt does not clear the viewport
    // before each paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TDBGrid::scrollBarAction);
    connect(m_link, &TGridDataLink::changed, this, &TDBGrid::linkChanged);
    // Before the row is posted, the link asks the controls to write what they hold: the editor's
    // text goes into its field.
    connect(m_link, &TGridDataLink::updateData, this, &TDBGrid::commitEditor);
    // Editing, inserting or giving up a row may change any line (the new row takes a
    // place, a cancelled change shows the stored values again): all are read again.
    connect(m_link, &TGridDataLink::editingChange, this, [this] {
        forgetRows();
        viewport()->update();
    });
    // A change of the selected field repaints only the current line.
    connect(m_link, &TGridDataLink::currentFieldChanged, this, [this] { viewport()->update(lineRect(m_link->current())); });
    // The link is told how many whole lines the viewport holds; this is repeated whenever titles,
    // fonts, options or the size change that number.
    m_link->setPlaces(VisibleRowCount(), 1);
    controls::installAccessibility();
}

TDBGrid::~TDBGrid() = default;

QString TDBGrid::deleteQuestion()
{
    // The question put by deleteRow before removing a row when dgConfirmDelete is set.
    return QStringLiteral("Cancellare il record?");
}

// --- properties ----------------------------------------------------------------------------

void TDBGrid::setOptions(TDBGridOptions options)
{
    // Options can change line and title heights and whether titles count in default widths, so the
    // width cache is cleared and the line count passed to the link again.
    m_options = options;
    m_defaultWidths.clear();
    // When editing is no longer allowed the editor is closed without writing its text.
    if (!canEditCell())
        hideEditor();
    m_link->setPlaces(VisibleRowCount(), 1);
    updateScrollBars();
    viewport()->update();
}

void TDBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Going read-only closes the editor without writing what was typed.
    if (readOnly)
        hideEditor();
}

void TDBGrid::setColor(const QColor &c)
{
    m_color = c;
    viewport()->update();
}

void TDBGrid::setFontColor(const QColor &c)
{
    m_fontColor = c;
    viewport()->update();
}

void TDBGrid::setFixedColor(const QColor &c)
{
    m_fixedColor = c;
    viewport()->update();
}

void TDBGrid::setTitleFont(const QFont &f)
{
    m_titleFont = f;
    m_defaultWidths.clear();
    m_link->setPlaces(VisibleRowCount(), 1);
    updateScrollBars();
    viewport()->update();
}

void TDBGrid::setTitleFontColor(const QColor &c)
{
    m_titleFontColor = c;
    viewport()->update();
}

void TDBGrid::setColumns(const QList<TColumn> &columns)
{
    // The editor is closed before m_columns changes because m_col and m_editorCol would otherwise
    // name a different column.
    hideEditor();
    m_columns = columns;
    forgetRows();
    // The selected column stays in range: with 5 shown columns and m_col 4, replacing them by 3
    // leaves m_col at 2; no columns gives 0.
    m_col = std::clamp(m_col, 0, std::max(0, int(shownColumns().size()) - 1));
    updateScrollBars();
    viewport()->update();
}

TColumn &TDBGrid::AddColumn(const QString &fieldName)
{
    TColumn c;
    c.FieldName = fieldName;
    m_columns << c;
    forgetRows();
    updateScrollBars();
    viewport()->update();
    // The reference points into m_columns and holds only until that list changes again (another
    // AddColumn or setColumns).
    return m_columns.last();
}

// Defined columns, if any, win even when all are hidden (then nothing shows); only with none
// defined does each field of an active dataset get an automatic column. No dataset or an inactive
// one gives an empty list.
QList<TColumn> TDBGrid::shownColumns() const
{
    QList<TColumn> out;
    if (!m_columns.isEmpty()) {
        for (const TColumn &c : m_columns)
            if (c.Visible)
                out << c;
        return out;
    }
    if (DataSet *ds = dataSet(); ds && ds->active())
        for (const QString &name : ds->fieldNames()) {
            TColumn c;
            c.FieldName = name;
            out << c;
        }
    return out;
}

Field *TDBGrid::columnField(const TColumn &c) const
{
    DataSet *ds = dataSet();
    // Null when there is no active dataset or no field with the column's name; such a column still
    // takes a place and paints blank.
    return ds && ds->active() ? ds->findField(c.FieldName) : nullptr;
}

int TDBGrid::defaultWidth(const TColumn &c, const Field *f) const
{
    // Width order: the column's own positive Width, then a width dragged by the user for an
    // automatic column (keyed by lower-case field name), then a width worked out from the field
    // and title.
    if (c.Width > 0)
        return c.Width;
    if (m_columns.isEmpty())
        if (const int w = m_fieldWidths.value(c.FieldName.toLower()); w > 0)
            return w;
    // As wide as the field's characters, and as its title.
    const QString caption = c.Title.Caption.isEmpty() ? (f ? f->displayLabel() : c.FieldName) : c.Title.Caption;
    // The cache key holds everything the computed width depends on except the grid's own font and
    // title font, which clear the cache when they change.
    QString key = c.FieldName + u'|' + caption + u'|' + QString::number(displayChars(f));
    if (c.Font || c.Title.Font)
        key += u'|' + (c.Font ? c.Font->key() : QString()) + u'|' + (c.Title.Font ? c.Title.Font->key() : QString());
    if (const auto it = m_defaultWidths.constFind(key); it != m_defaultWidths.constEnd())
        return *it;
    // Example: 10 characters with a '0' 7 pixels wide gives 70; a title 90 pixels wide raises it
    // to 90, and 4 pixels of padding make 94.
    int w = displayChars(f) * QFontMetrics(c.Font.value_or(font())).horizontalAdvance(u'0');
    if (m_options & dgTitles)
        w = std::max(w, QFontMetrics(c.Title.Font.value_or(m_titleFont)).horizontalAdvance(caption));
    m_defaultWidths.insert(key, w + 4);
    return w + 4;
}

QVector<TDBGrid::ColumnLayout> TDBGrid::columnLayout() const
{
    // Columns are laid end to end from x 0, each followed by a one-pixel line when dgColLines is
    // set: widths 50 and 80 give x 0 and 51.
    QVector<ColumnLayout> out;
    const int line = m_options & dgColLines ? 1 : 0;
    int x = 0;
    for (const TColumn &c : shownColumns()) {
        ColumnLayout l;
        l.column = c;
        l.field = columnField(c);
        l.x = x;
        l.width = defaultWidth(c, l.field);
        l.alignment = columnAlignment(c, l.field);
        x += l.width + line;
        out << l;
    }
    return out;
}

int TDBGrid::columnWidth(int column) const
{
    // The whole layout is rebuilt here and in the other geometry helpers on every call; nothing
    // about positions is kept between calls.
    const QVector<ColumnLayout> cols = columnLayout();
    return column >= 0 && column < cols.size() ? cols.at(column).width : 0;
}

Qt::Alignment TDBGrid::columnAlignment(const TColumn &c, const Field *f) const
{
    // Only the horizontal bits of a column's alignment are used; callers add the vertical one they
    // need.
    if (c.Alignment)
        return *c.Alignment & Qt::AlignHorizontal_Mask;
    return f ? fieldAlignment(*f) : Qt::AlignLeft;
}

Field *TDBGrid::SelectedField() const
{
    const QList<TColumn> cols = shownColumns();
    return m_col >= 0 && m_col < cols.size() ? columnField(cols.at(m_col)) : nullptr;
}

// --- geometry ------------------------------------------------------------------------------

int TDBGrid::indicatorWidth() const
{
    // Zero when dgIndicator is off, so every x below then starts at the viewport's left edge.
    return m_options & dgIndicator ? kIndicatorWidth + 1 : 0;
}

int TDBGrid::DefaultRowHeight() const
{
    // A row is the font's height plus three pixels; linePitch adds the row line when dgRowLines is
    // set.
    return fontMetrics().height() + 3;
}

int TDBGrid::linePitch() const
{
    return DefaultRowHeight() + (m_options & dgRowLines ? 1 : 0);
}

int TDBGrid::TitleHeight() const
{
    // The title font's height plus 4 pixels of padding plus 1 for the line below; zero without
    // dgTitles.
    return m_options & dgTitles ? QFontMetrics(m_titleFont).height() + 4 + 1 : 0;
}

int TDBGrid::VisibleRowCount() const
{
    // Only whole lines count, and at least one: a viewport 200 high with 20 of titles and a pitch
    // of 18 holds 180 / 18 = 10 lines.
    return std::max(1, (viewport()->height() - TitleHeight()) / linePitch());
}

int TDBGrid::columnsWidth() const
{
    return columnsWidthOf(columnLayout());
}

int TDBGrid::columnsWidthOf(const QVector<ColumnLayout> &cols) const
{
    const int line = m_options & dgColLines ? 1 : 0;
    // Example: columns at 0 and 51 with widths 50 and 80 and column lines give 51 + 80 + 1 = 132.
    return cols.isEmpty() ? 0 : cols.last().x + cols.last().width + line;
}

int TDBGrid::columnX(int column) const
{
    const QVector<ColumnLayout> cols = columnLayout();
    // Viewport x of a column's left edge after horizontal scrolling; a negative column gives the
    // first column's edge, one past the last gives the right end of all columns.
    const int origin = indicatorWidth() - horizontalScrollBar()->value();
    if (column < cols.size())
        return origin + (column < 0 ? 0 : cols.at(column).x);
    return origin + columnsWidth();
}

int TDBGrid::columnAt(int x) const
{
    if (x < indicatorWidth())
        return -1;
    const int line = m_options & dgColLines ? 1 : 0;
    // The x in layout coordinates: the indicator is taken off and the horizontal scroll added
    // back; a column's trailing line belongs to that column.
    const int at = x - indicatorWidth() + horizontalScrollBar()->value();
    const QVector<ColumnLayout> cols = columnLayout();
    for (int i = 0; i < cols.size(); ++i)
        if (at >= cols.at(i).x && at < cols.at(i).x + cols.at(i).width + line)
            return i;
    return -1;
}

int TDBGrid::borderAt(const QPoint &p) const
{
    const int origin = indicatorWidth() - horizontalScrollBar()->value();
    const QVector<ColumnLayout> cols = columnLayout();
    for (int i = 0; i < cols.size(); ++i) {
        const int right = origin + cols.at(i).x + cols.at(i).width;
        // Only borders to the right of the indicator count, so an edge scrolled under the
        // indicator cannot be grabbed; the first column within the margin wins.
        if (std::abs(p.x() - right) <= kResizeMargin && right > indicatorWidth())
            return i;
    }
    return -1;
}

int TDBGrid::rowAt(const QPoint &p) const
{
    if (p.y() < TitleHeight())
        return -1;
    // The index is in the link's numbering, counted from its top row; the title area and anything
    // below the last row give -1.
    const int index = m_link->top() + (p.y() - TitleHeight()) / linePitch();
    return index < m_link->count() ? index : -1;
}

QRect TDBGrid::cellRect(int rowIndex, int column) const
{
    // The cell's rectangle in the viewport; for a row off the window it lies outside the viewport.
    const int y = TitleHeight() + (rowIndex - m_link->top()) * linePitch();
    return {columnX(column), y, columnWidth(column), DefaultRowHeight()};
}

// --- following the dataset ------------------------------------------------------------------

void TDBGrid::linkChanged(bool rows)
{
    // A change of rows, or a move of the current row away from the one being edited, closes the
    // editor; its text is not written here.
    if (EditorMode() && (rows || m_link->current() != m_editorRow))
        hideEditor();
    updateScrollBars();
    placeEditor();
    if (rows) {
        forgetRows();
        viewport()->update();
        // The shown window is reset to the link's, so the next plain move can slide lines from
        // this state.
        m_shownTop = m_link->top();
        m_shownCurrent = m_link->current();
        controls::accessibleGridReset(this);
    } else {
        // Only the window or the current row moved: repaint just what that touches.
        updateMoved();
    }
    controls::accessibleGridMoved(this);
}

void TDBGrid::setRow(int index)
{
    if (index >= 0 && index < m_link->count())
        m_link->selectIndex(index);
}

QRect TDBGrid::lineRect(int index) const
{
    // A negative index means no row; the result is clipped to the viewport, so a row off screen
    // gives an empty rectangle.
    if (index < 0)
        return {};
    const int y = TitleHeight() + (index - m_link->top()) * linePitch();
    return QRect(0, y, viewport()->width(), linePitch()) & viewport()->rect();
}

void TDBGrid::updateMoved()
{
    const int top = m_link->top();
    const int current = m_link->current();
    // A negative shown top means nothing is on screen yet to slide, so everything is painted.
    if (m_shownTop < 0) {
        viewport()->update();
    } else {
        // The lines still on screen slide over by the window's move (the titles stay);
        // the lines that came in are painted, and the old and new current rows for their
        // selection and indicator.
        const int shift = top - m_shownTop;
        if (shift != 0) {
            const QRect lines(0, TitleHeight(), viewport()->width(), viewport()->height() - TitleHeight());
            // Example: top goes from 10 to 12 with a pitch of 18: the lines slide up 36 pixels and
            // Qt repaints the 36 exposed at the bottom; a shift of a whole screen or more repaints
            // the lines instead.
            if (std::abs(shift) * linePitch() < lines.height())
                viewport()->scroll(0, -shift * linePitch(), lines);
            else
                viewport()->update(lines);
        }
        if (m_shownCurrent != current)
            viewport()->update(lineRect(m_shownCurrent));
        viewport()->update(lineRect(current));
    }
    m_shownTop = top;
    m_shownCurrent = current;
    // Texts of records that left the screen are dropped so the cache holds at most the shown
    // lines.
    forgetRowsOffScreen();
}

void TDBGrid::forgetRows()
{
    m_rows.clear();
}

void TDBGrid::forgetRowsOffScreen()
{
    if (m_rows.isEmpty())
        return;
    const int top = m_link->top();
    // Example: top 20 with 10 whole lines keeps indexes 20 to 30, the eleventh being the partly
    // shown last line, but never past the link's count.
    const int last = std::min(m_link->count(), top + VisibleRowCount() + 1); // the part-shown line too
    QVarLengthArray<int, 64> onScreen;
    for (int index = top; index < last; ++index)
        onScreen.append(m_link->recNoOf(index));
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (std::find(onScreen.begin(), onScreen.end(), it.key()) == onScreen.end())
            it = m_rows.erase(it);
        else
            ++it;
    }
}

void TDBGrid::updateScrollBars()
{
    // While set, scrollContentsBy ignores the value changes made here, so syncing the bar cannot
    // move the dataset.
    m_syncingBar = true;
    QScrollBar *v = verticalScrollBar();
    const int n = m_link->count();
    v->setRange(0, std::max(0, n - 1));
    v->setPageStep(VisibleRowCount());
    v->setSingleStep(1);
    // The bar's value is the current row's index, not the top line, so the thumb follows the
    // cursor.
    v->setValue(std::max(0, m_link->current()));
    QScrollBar *h = horizontalScrollBar();
    const int room = std::max(0, viewport()->width() - indicatorWidth());
    // Example: 600 pixels of columns in a 412-wide viewport with a 12-wide indicator leaves 400 of
    // room, a range of 0 to 200 and a page of 400.
    h->setRange(0, std::max(0, columnsWidth() - room));
    h->setPageStep(std::max(1, room));
    h->setSingleStep(20);
    m_syncingBar = false;
}

void TDBGrid::scrollBarAction(int action)
{
    // The bar moves the dataset, not a view: each step is a dataset move, and the link's change
    // then repaints.
    DataSet *ds = dataSet();
    if (!ds || !ds->active())
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: ds->moveBy(1); break;
    case QAbstractSlider::SliderSingleStepSub: ds->moveBy(-1); break;
    case QAbstractSlider::SliderPageStepAdd: ds->moveBy(VisibleRowCount()); break;
    case QAbstractSlider::SliderPageStepSub: ds->moveBy(-VisibleRowCount()); break;
    case QAbstractSlider::SliderToMinimum: ds->first(); break;
    case QAbstractSlider::SliderToMaximum: ds->last(); break;
    // A drag is left to scrollContentsBy, which runs once the thumb is released since tracking is
    // off.
    default: return; // dragging: the move comes when the thumb is let go
    }
    // Qt applies the slider position after this signal, so setting it to the current index makes
    // the bar land where the dataset now is rather than on its own step.
    verticalScrollBar()->setSliderPosition(std::max(0, m_link->current()));
}

void TDBGrid::scrollContentsBy(int dx, int dy)
{
    // A vertical change not made by updateScrollBars comes from the user (a released drag): the
    // dataset goes to that index; after a step the index is already current and nothing moves
    // twice.
    if (dy != 0 && !m_syncingBar && active()) {
        const int target = verticalScrollBar()->value();
        if (target != m_link->current())
            m_link->selectIndex(target);
    }
    if (dx != 0) {
        // Horizontal scrolling moves the titles as well as the lines, so the editor is placed
        // again and the whole viewport repainted.
        placeEditor();
        viewport()->update();
    }
}


void TDBGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A new height changes how many lines fit; the link and both bars are told.
    m_link->setPlaces(VisibleRowCount(), 1);
    updateScrollBars();
}

void TDBGrid::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Row height, title height and default widths depend on the font; cached texts were laid
        // out in the old one.
        m_defaultWidths.clear();
        forgetRows(); // laid out in the old font
        m_link->setPlaces(VisibleRowCount(), 1);
        updateScrollBars();
    }
}

// --- moving --------------------------------------------------------------------------------

bool TDBGrid::canChangeRows() const
{
    const DataSet *ds = dataSet();
    // Rows change only with dgEditing on, the grid not read-only and an active dataset that allows
    // changes.
    return (m_options & dgEditing) && !m_readOnly && ds && ds->active() && ds->canModify();
}

bool TDBGrid::canEditCell() const
{
    if (!canChangeRows())
        return false;
    const QList<TColumn> cols = shownColumns();
    if (m_col < 0 || m_col >= cols.size() || cols.at(m_col).ReadOnly)
        return false;
    const Field *f = columnField(cols.at(m_col));
    // Only a plain data field can be edited in a cell; other roles, auto-increment fields and
    // read-only columns cannot.
    return f && f->role() == Field::Role::Data && f->kind() != FieldKind::AutoInc;
}

void TDBGrid::moveRows(int inc)
{
    // Unlike up and down, this needs no dataset and does nothing on a new row.
    if (DataSet *ds = dataSet())
        ds->moveBy(inc);
}

void TDBGrid::up()
{
    // Called only from handlers that check active(), so a dataset is present.
    DataSet *ds = dataSet();
    if (ds->state() == DataSet::State::Insert) {
        // The row being inserted is brought up to date first, so modified() also counts what was
        // just typed.
        ds->updateRecord();
        // An unchanged row appended at the end goes away.
        if (!ds->modified() && ds->appending()) {
            // Cancelling an appended row leaves the cursor elsewhere, so it goes to the last row,
            // which was just above the new one.
            ds->cancel();
            ds->last();
            return;
        }
    }
    ds->moveBy(-1);
}

void TDBGrid::down()
{
    DataSet *ds = dataSet();
    if (ds->state() == DataSet::State::Insert) {
        ds->updateRecord();
        // Down on a new row nothing was typed into stays put, so no endless chain of empty rows
        // can be opened.
        if (!ds->modified()) {
            // Nothing follows an unchanged appended row; an unchanged inserted one goes
            // and the row it stood before is current again.
            if (!ds->appending())
                ds->cancel();
            return;
        }
    }
    ds->moveBy(1);
    // Moving down from the last row opens a new row at the end when rows may change.
    if (ds->eof() && canChangeRows())
        ds->append();
}

void TDBGrid::nextColumn(bool forward)
{
    const int n = int(shownColumns().size());
    if (n == 0)
        return;
    // Tab within a row moves one column; past either end it wraps: with 4 columns, forward from
    // column 3 goes to column 0 of the next row, backward from 0 to column 3 of the previous row.
    if (forward && m_col + 1 < n) {
        setSelectedIndex(m_col + 1);
    } else if (!forward && m_col > 0) {
        setSelectedIndex(m_col - 1);
    } else if (active()) {
        setSelectedIndex(forward ? 0 : n - 1);
        if (forward)
            down();
        else
            up();
    }
}

void TDBGrid::setSelectedIndex(int column)
{
    const int n = int(shownColumns().size());
    // Out-of-range columns clamp: Left on column 0 and End both land inside the shown columns.
    column = std::clamp(column, 0, std::max(0, n - 1));
    if (EditorMode() && column != m_col) {
        // The edited cell is written before the column changes; if writing throws, m_col stays
        // where it was and the editor keeps the focus.
        commitEditor();
        hideEditor();
    }
    m_col = column;
    makeColumnVisible(column);
    viewport()->update();
    controls::accessibleGridMoved(this);
}

void TDBGrid::makeColumnVisible(int column)
{
    // With whole-row selection there is no selected cell to bring into view.
    if (m_options & dgRowSelect)
        return;
    QScrollBar *h = horizontalScrollBar();
    // Example: 400 pixels of room, the column at 450 in the layout and 100 wide, scroll at 0: its
    // right edge 550 lies past 400, so the scroll becomes min(450, 150) = 150; a column wider than
    // the room is shown from its left edge.
    const int left = columnX(column) + h->value() - indicatorWidth();
    const int right = left + columnWidth(column);
    const int room = viewport()->width() - indicatorWidth();
    if (left < h->value())
        h->setValue(left);
    else if (right > h->value() + room)
        h->setValue(std::min(left, right - room));
}

void TDBGrid::deleteRow()
{
    DataSet *ds = dataSet();
    // A row being inserted is simply given up, with no question.
    if (ds->state() == DataSet::State::Insert) {
        ds->cancel();
        return;
    }
    // An empty dataset has nothing to remove.
    if (ds->recordCount() == 0)
        return;
    if ((m_options & dgConfirmDelete)
        && platform::Dialogs::messageDlg(deleteQuestion(), platform::DialogKind::Confirmation,
                                         QMessageBox::Ok | QMessageBox::Cancel, this) != QMessageBox::Ok)
        return;
    ds->remove();
}

// --- keys ----------------------------------------------------------------------------------

bool TDBGrid::event(QEvent *e)
{
    // Tab moves between the columns; without dgTabs, or with whole rows, it leaves.
    if (e->type() == QEvent::KeyPress && (m_options & dgTabs) && !(m_options & dgRowSelect)) {
        // Tab is taken here because QWidget::event would otherwise use it to move the focus before
        // keyPressEvent sees it.
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && active()) {
            nextColumn(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TDBGrid::keyPressEvent(QKeyEvent *e)
{
    // The form's OnKeyDown handler sees the key first; a key of 0 coming back ends the handling.
    const int key = keyAfterHandler(OnKeyDown, this, e);
    if (key == 0)
        return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool rows = m_options & dgRowSelect;
    DataSet *ds = dataSet();
    // Every key does nothing without an active dataset; keys not accepted go on to the parent.
    bool done = active();
    if (done) {
        switch (key) {
        case Qt::Key_Up: up(); break;
        case Qt::Key_Down: down(); break;
        case Qt::Key_PageUp: moveRows(-VisibleRowCount()); break;
        case Qt::Key_PageDown: moveRows(VisibleRowCount()); break;
        case Qt::Key_Home:
            // Home and End go to the first or last row with Ctrl or whole-row selection, otherwise
            // to the first or last column.
            if (ctrl || rows)
                ds->first();
            else
                setSelectedIndex(0);
            break;
        case Qt::Key_End:
            if (ctrl || rows)
                ds->last();
            else
                setSelectedIndex(int(shownColumns().size()) - 1);
            break;
        case Qt::Key_Left:
            // With whole rows selected, Left and Right scroll the columns instead of selecting
            // one.
            if (rows)
                horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            else
                setSelectedIndex(m_col - 1);
            break;
        case Qt::Key_Right:
            if (rows)
                horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            else
                setSelectedIndex(m_col + 1);
            break;
        case Qt::Key_Insert:
            // Ctrl+Insert is left unhandled; plain Insert opens a new row before the current one.
            done = !ctrl && canChangeRows();
            if (done)
                ds->insert();
            break;
        case Qt::Key_Delete:
            // Only Ctrl+Delete removes a row; plain Delete is left to the editor and the form.
            done = ctrl && canChangeRows();
            if (done)
                deleteRow();
            break;
        case Qt::Key_Escape:
            // Escape gives up the row's change only while the row is being edited or inserted.
            done = ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert;
            if (done)
                ds->cancel();
            break;
        case Qt::Key_F2:
            done = canEditCell();
            if (done)
                setEditorMode(true);
            break;
        default:
            done = false;
        }
    }
    // Then the character the key types, as the form's key-press handler sees it.
    QChar c = typedChar(e);
    // Tab's character (9) is skipped, since Tab was handled in event.
    if (!c.isNull() && c != QChar(9)) {
        if (OnKeyPress)
            OnKeyPress(this, c);
        // A character the handler swallowed counts as handled.
        if (c.isNull()) {
            done = true;
        } else if (c == QChar(13) && canEditCell()) {
            setEditorMode(!EditorMode());
            done = true;
        } else if (c.isPrint() && EditorMode()) {
            // A printable key reaching the grid while the editor is open is passed on to it.
            QApplication::sendEvent(m_editor, e); // the editor is where typing goes
            done = true;
        } else if (c.isPrint() && canEditCell()) {
            // A printable key on an editable cell begins the row's edit and opens the editor with
            // that character in place of the field's text, caret at the end.
            if (ds->state() == DataSet::State::Browse)
                ds->edit();
            showEditor(QString(c), false);
            done = true;
        }
    }
    // Unhandled keys stay unaccepted and propagate to the parent.
    e->setAccepted(done);
}

// --- the cell editor -----------------------------------------------------------------------

bool TDBGrid::EditorMode() const
{
    // The editor is created on first use; being visible is what marks the editor mode.
    return m_editor && m_editor->isVisible();
}

void TDBGrid::setEditorMode(bool on)
{
    if (!on) {
        // Writing comes before hiding: if the field refuses the text, the exception leaves the
        // editor open with its text.
        commitEditor();
        hideEditor();
        return;
    }
    if (EditorMode() || !canEditCell())
        return;
    // The editor opens with the field's edit text selected, so typing replaces it.
    const Field *f = SelectedField();
    showEditor(f ? fieldEditText(*f) : QString(), true);
    // The text equals the field's, so nothing is pending until the user types.
    m_editorModified = false;
}

void TDBGrid::showEditor(const QString &text, bool selectAll)
{
    if (!m_editor) {
        // Created once, as a child of the viewport so it scrolls with the cells; the grid filters
        // its keys and focus.
        m_editor = new QLineEdit(viewport());
        m_editor->setObjectName(QStringLiteral("InplaceEditor"));
        m_editor->setFrame(false);
        m_editor->installEventFilter(this);
        // textEdited fires only for the user's typing, not setText: the first typed change begins
        // the row's edit and marks the text pending.
        connect(m_editor, &QLineEdit::textEdited, this, [this] {
            DataSet *ds = dataSet();
            if (ds && ds->state() == DataSet::State::Browse)
                ds->edit();
            m_editorModified = true;
        });
    }
    const QList<TColumn> cols = shownColumns();
    // The selected column must exist; callers open the editor only when canEditCell holds.
    const TColumn &c = cols.at(m_col);
    const Field *f = columnField(c);
    m_editor->setFont(c.Font.value_or(font()));
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, c.Color.isValid() ? c.Color : m_color);
    pal.setColor(QPalette::Text, c.FontColor.isValid() ? c.FontColor : m_fontColor);
    m_editor->setPalette(pal);
    // A sized string field limits the typing to its size; other fields allow 32767 characters.
    m_editor->setMaxLength(f && f->kind() == FieldKind::String && f->size() > 0 ? f->size() : 32767);
    m_editor->setAlignment(columnAlignment(c, f) | Qt::AlignVCenter);
    m_editor->setText(text);
    // Text that differs from the field's, such as a first typed character, is pending at once;
    // with no field it always is.
    m_editorModified = !f || text != fieldEditText(*f);
    // The row and column being edited are kept so later moves can tell when the editor was left
    // and commitEditor writes into the right field.
    m_editorRow = m_link->current();
    m_editorCol = m_col;
    // Shown before placing: placeEditor and setFocus both need a visible editor.
    m_editor->show();
    placeEditor();
    m_editor->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        m_editor->selectAll();
    else
        m_editor->end(false);
    viewport()->update();
}

void TDBGrid::placeEditor()
{
    if (!EditorMode())
        return;
    const QRect cell = cellRect(m_link->current(), m_col);
    // Inset by one pixel at the left and top so the cell's edge stays visible around the editor.
    m_editor->setGeometry(cell.adjusted(1, 1, 0, 0));
}

void TDBGrid::hideEditor()
{
    if (!EditorMode())
        return;
    // The grid takes the focus back only if the editor had it, so hiding does not steal it from
    // another widget.
    const bool hadFocus = m_editor->hasFocus();
    // Hiding never writes: the pending text is dropped here.
    m_editorModified = false;
    m_editor->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void TDBGrid::commitEditor()
{
    if (!EditorMode() || !m_editorModified)
        return;
    const QList<TColumn> cols = shownColumns();
    // The field is found from m_editorCol, the column where editing began, not from the selected
    // column.
    Field *f = m_editorCol >= 0 && m_editorCol < cols.size() ? columnField(cols.at(m_editorCol)) : nullptr;
    DataSet *ds = dataSet();
    if (!f || !ds)
        return;
    try {
        if (ds->state() == DataSet::State::Browse)
            ds->edit();
        // Setting a field from text may throw (a value the field refuses).
        f->setAsString(m_editor->text());
    } catch (...) {
        m_editor->setFocus(Qt::OtherFocusReason);
        m_editor->selectAll();
        // The editor gets the focus back with its text selected and stays pending, so the next
        // attempt writes it again; the error goes on to the caller.
        throw;
    }
    m_editorModified = false;
}

bool TDBGrid::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_editor)
        return QAbstractScrollArea::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Escape:
            // The row itself stays in edit; only the cell's text is given up.
            hideEditor(); // what was typed is given up
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            commitEditor();
            hideEditor();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Without dgTabs, or with Ctrl, Tab goes on to the editor and leaves it as usual.
            if ((m_options & dgTabs) && !(k->modifiers() & Qt::ControlModifier)) {
                commitEditor();
                hideEditor();
                nextColumn(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
                return true;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            commitEditor();
            hideEditor();
            // After writing and closing, vertical keys go to the grid, which moves the row as if
            // the editor had not been open.
            keyPressEvent(k);
            return true;
        default:
            break;
        }
    } else if (e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        // A popup or a switch of window only lends the focus; a move of focus to the grid itself
        // keeps the editor open too.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && EditorMode()
            && QApplication::focusWidget() != this) {
            commitEditor();
            hideEditor();
        }
    }
    return false;
}

// --- mouse ---------------------------------------------------------------------------------

void TDBGrid::mousePressEvent(QMouseEvent *e)
{
    // Cleared on every press so a release after a resize or a miss emits nothing.
    m_pressedColumn = -1;
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint at = e->position().toPoint();
    // In the title area a press either starts resizing on a border or names the title to be
    // clicked on release.
    if (at.y() < TitleHeight()) {
        const int border = borderAt(at);
        if (border >= 0 && (m_options & dgColumnResize)) {
            m_resizing = border;
            m_resizeStartX = at.x();
            m_resizeStartWidth = columnWidth(border);
            return;
        }
        m_pressedColumn = columnAt(at.x());
        return;
    }
    const int index = rowAt(at);
    const int column = columnAt(at.x());
    // Whether the grid had the focus before this press: only then can it open the editor.
    const bool focused = hasFocus();
    // A press gives the grid the focus unless the editor already has it.
    if (!focused && !(EditorMode() && m_editor->hasFocus()))
        setFocus(Qt::MouseFocusReason);
    if (index < 0)
        return;
    // A second click on the current cell opens its editor.
    if (focused && index == m_link->current() && column == m_col && column >= 0 && canEditCell()) {
        setEditorMode(true);
        return;
    }
    // The row moves before the column so setSelectedIndex sees the new row.
    if (index != m_link->current())
        m_link->selectIndex(index);
    if (column >= 0)
        setSelectedIndex(column);
    // Kept for the release, which emits cellClicked with it.
    m_pressedColumn = column;
}

void TDBGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    if (m_resizing >= 0) {
        // The width follows the drag from where it started and never falls below one pixel: a
        // 60-wide column dragged 25 pixels left becomes 35.
        const int width = std::max(1, m_resizeStartWidth + at.x() - m_resizeStartX);
        const QList<TColumn> shown = shownColumns();
        if (m_columns.isEmpty()) {
            // Automatic columns keep the dragged width by lower-case field name, where
            // defaultWidth reads it.
            m_fieldWidths.insert(shown.at(m_resizing).FieldName.toLower(), width);
        } else {
            // The shown column among the defined ones (some may be hidden).
            int seen = -1;
            for (TColumn &c : m_columns)
                if (c.Visible && ++seen == m_resizing) {
                    c.Width = width;
                    break;
                }
        }
        // A new width changes the columns' total, the scroll range and where the editor sits.
        updateScrollBars();
        placeEditor();
        viewport()->update();
        return;
    }
    // Mouse tracking on the viewport brings moves without a button, so the resize cursor shows on
    // hover over a title border.
    const bool onBorder = (m_options & dgColumnResize) && at.y() < TitleHeight() && borderAt(at) >= 0;
    if (onBorder)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

void TDBGrid::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_resizing >= 0) {
        // The end of a resize emits no click.
        m_resizing = -1;
        return;
    }
    if (e->button() != Qt::LeftButton || m_pressedColumn < 0)
        return;
    const int column = m_pressedColumn;
    m_pressedColumn = -1;
    // The column is the one pressed, and the release's height decides whether it counts as a title
    // click or a cell click.
    if (e->position().y() < TitleHeight())
        Q_EMIT titleClicked(column);
    else
        Q_EMIT cellClicked(column);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The second press of a double click is a press as well.
    mousePressEvent(e);
    // Qt sends a double-click event in place of the second press, so it runs the press handling
    // first; that press may open the editor on the current cell.
    if (e->button() == Qt::LeftButton && e->position().y() >= TitleHeight())
        Q_EMIT dblClicked();
}

void TDBGrid::wheelEvent(QWheelEvent *e)
{
    // A notch is 120 units of the wheel's angle delta; smaller deltas, as some touchpads give,
    // round to zero and the event goes to the parent.
    const int notches = e->angleDelta().y() / 120;
    DataSet *ds = dataSet();
    if (!ds || !ds->active() || notches == 0) {
        e->ignore();
        return;
    }
    // The wheel moves the current row, not just the view: away from the user moves up.
    ds->moveBy(-notches);
    e->accept();
}

void TDBGrid::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    // The selection's highlight depends on the focus, so the lines are repainted.
    viewport()->update();
    controls::accessibleGridMoved(this, true);
}

void TDBGrid::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
    // Focus going into the editor is not leaving the grid.
    const bool toEditor = m_editor && QApplication::focusWidget() == m_editor;
    DataSet *ds = dataSet();
    if (toEditor || !(m_options & dgCancelOnExit) || !ds || ds->state() != DataSet::State::Insert
        || e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    // Leaving the grid gives up a new row nothing was typed into.
    ds->updateRecord();
    if (!ds->modified())
        ds->cancel();
}

// --- painting ------------------------------------------------------------------------------

const TDBGrid::RowTexts *TDBGrid::rowTexts(int index, const QVector<ColumnLayout> &cols)
{
    // The pointer points into m_rows and holds until the cache next changes.
    if (index < 0 || index >= m_link->count())
        return nullptr;
    // Texts kept from other fields (another dataset, columns changed) are of no use.
    QVector<const Field *> fields;
    fields.reserve(cols.size());
    for (const ColumnLayout &c : cols)
        fields << c.field;
    // Fields are compared by pointer; any difference throws the whole cache away.
    if (fields != m_rowsFields) {
        m_rows.clear();
        m_rowsFields = fields;
    }
    QStringList texts;
    auto read = [&] {
        for (const ColumnLayout &c : cols)
            texts << (c.field ? fieldDisplayText(*c.field) : QString());
    };
    // Calculated fields are worked out for a row read only when a column shows one.
    const bool calculated = std::any_of(cols.begin(), cols.end(),
                                        [](const ColumnLayout &c) { return c.field && c.field->isCalculated(); });
    const int recNo = m_link->recNoOf(index);
    if (index == m_link->current()) {
        // The current row's fields may hold a change not yet posted: always shown as
        // they are.
        read();
    } else if (const auto it = m_rows.constFind(recNo); it != m_rows.constEnd()) {
        return &*it;
    } else if (!dataSet()->readRecord(recNo, read, calculated)) {
        return nullptr;
    }
    // Texts are cached by record number, so they survive moves of the window until the record
    // leaves the screen.
    RowTexts &row = m_rows[recNo];
    row.texts = texts;
    return &row;
}

QStringList TDBGrid::LineTexts(int line)
{
    if (line < 0)
        return {};
    return RowTextsAt(m_link->top() + line);
}

QStringList TDBGrid::RowTextsAt(int index)
{
    const RowTexts *row = rowTexts(index, columnLayout());
    return row ? row->texts : QStringList();
}

QString TDBGrid::ColumnTitle(int column) const
{
    const QVector<ColumnLayout> cols = columnLayout();
    if (column < 0 || column >= cols.size())
        return {};
    return titleOf(cols.at(column));
}

QString TDBGrid::titleOf(const ColumnLayout &l)
{
    const TColumn &c = l.column;
    // A title's caption comes first, then the field's display label, then the bare field name.
    return c.Title.Caption.isEmpty() ? (l.field ? l.field->displayLabel() : c.FieldName) : c.Title.Caption;
}

void TDBGrid::paintFixedCell(QPainter &p, const QRect &r, const QColor &fill)
{
    // A raised cell between black lines, as the fixed cells of the desks' grids.
    p.fillRect(r, fill);
    // White top and left, shadow bottom and right inside r, then black lines one pixel past its
    // right and bottom edges; callers pass a rectangle one pixel smaller than the cell so the
    // black lines land on its last pixels.
    p.setPen(Qt::white);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(kShadow);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.setPen(Qt::black);
    p.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
    p.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
}

void TDBGrid::paintIndicator(QPainter &p, const QRect &r, int index)
{
    paintFixedCell(p, r, m_fixedColor);
    // Only the current row gets a mark; the rest are plain raised cells.
    if (index != m_link->current())
        return;
    const DataSet *ds = dataSet();
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    p.save();
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    // Insert shows an asterisk, edit an I-beam, browsing a triangle pointing at the row.
    if (ds && ds->state() == DataSet::State::Insert) {
        p.setFont(font());
        p.drawText(r, int(Qt::AlignCenter), QStringLiteral("*"));
    } else if (ds && ds->state() == DataSet::State::Edit) {
        // An I-beam: the row is being changed.
        p.drawLine(cx, cy - 4, cx, cy + 4);
        p.drawLine(cx - 2, cy - 4, cx + 2, cy - 4);
        p.drawLine(cx - 2, cy + 4, cx + 2, cy + 4);
    } else {
        const QPoint tri[3] = {QPoint(cx - 2, cy - 4), QPoint(cx - 2, cy + 4), QPoint(cx + 2, cy)};
        p.drawPolygon(tri, 3);
    }
    p.restore();
}

void TDBGrid::paintTitles(QPainter &p, const QVector<ColumnLayout> &cols)
{
    const int h = TitleHeight() - 1;
    const int iw = indicatorWidth();
    const int right = viewport()->width();
    const int origin = iw - horizontalScrollBar()->value();
    p.fillRect(QRect(0, 0, right, h + 1), m_color);
    const int line = m_options & dgColLines ? 1 : 0;
    p.save();
    // Clipped to the right of the indicator so titles scrolled left do not paint over the corner
    // cell.
    p.setClipRect(QRect(iw, 0, right - iw, h + 1));
    for (const ColumnLayout &l : cols) {
        const int x = origin + l.x;
        // Columns wholly outside the visible part are skipped.
        if (x + l.width < iw || x > right)
            continue;
        const TColumn &c = l.column;
        // The cell takes the column's width plus its line, less the pixel the black line needs.
        const QRect cell(x, 0, l.width + line - 1, h);
        paintFixedCell(p, cell, c.Title.Color.isValid() ? c.Title.Color : m_fixedColor);
        const QString caption = titleOf(l);
        p.setFont(c.Title.Font.value_or(m_titleFont));
        p.setPen(c.Title.FontColor.isValid() ? c.Title.FontColor : m_titleFontColor);
        m_cellTexts.draw(p, cell.adjusted(2, 2, -2, 0), int(c.Title.Alignment | Qt::AlignTop), caption);
    }
    p.restore();
    // The corner over the indicator is painted last, over the whole title height.
    if (iw > 0)
        paintFixedCell(p, QRect(0, 0, iw - 1, h), m_fixedColor);
}

void TDBGrid::paintLine(QPainter &p, int line, int index, const QVector<ColumnLayout> &cols)
{
    const int pitch = linePitch();
    const int rowH = DefaultRowHeight();
    const int y = TitleHeight() + line * pitch;
    const int iw = indicatorWidth();
    const int right = viewport()->width();
    const int origin = iw - horizontalScrollBar()->value();
    const bool colLines = m_options & dgColLines;

    RowTexts *row = nullptr;
    // Reading a row may throw; the texts are left null and the line painted empty.
    try {
        row = const_cast<RowTexts *>(rowTexts(index, cols));
    } catch (const std::exception &e) {
        // An error while painting would come back at every repaint: the row stays
        // blank, and the error shows where the user acts on the data.
        qWarning("%s: %s", qPrintable(objectName()), e.what());
    }

    p.fillRect(QRect(iw, y, right - iw, pitch), m_color);
    const bool current = index == m_link->current();
    // The highlight shows only while the grid or its editor has the focus, unless
    // dgAlwaysShowSelection keeps it.
    const bool showSelection = current && (hasFocus() || (m_editor && m_editor->hasFocus())
                                           || (m_options & dgAlwaysShowSelection));
    p.save();
    p.setClipRect(QRect(iw, y, right - iw, pitch));
    for (int i = 0; i < cols.size(); ++i) {
        const ColumnLayout &l = cols.at(i);
        const int x = origin + l.x;
        if (x + l.width < iw || x > right)
            continue;
        const TColumn &c = l.column;
        const QRect cell(x, y, l.width, rowH);
        const bool selected = showSelection && ((m_options & dgRowSelect) || i == m_col)
                              && !(EditorMode() && i == m_editorCol);
        p.fillRect(cell, selected ? kHighlight : (c.Color.isValid() ? c.Color : m_color));
        if (row && i < row->texts.size() && !row->texts.at(i).isEmpty()) {
            p.setFont(c.Font.value_or(font()));
            p.setPen(selected ? QColor(Qt::white) : (c.FontColor.isValid() ? c.FontColor : m_fontColor));
            // Two pixels from the left, three from the right, as the classic grid writes.
            const QRect textRect = l.alignment & Qt::AlignRight ? cell.adjusted(2, 2, -3, 0) : cell.adjusted(2, 2, -2, 0);
            m_cellTexts.draw(p, textRect, int(l.alignment | Qt::AlignTop), row->texts.at(i));
        }
        if (colLines) {
            p.setPen(kSilver);
            p.drawLine(x + l.width, y, x + l.width, y + pitch - 1);
        }
    }
    if (m_options & dgRowLines) {
        p.setPen(kSilver);
        // The row line stops at the end of the columns, or at the viewport's edge when they reach
        // past it.
        p.drawLine(iw, y + rowH, std::min(right, origin + columnsWidthOf(cols)), y + rowH);
    }
    p.restore();
    if (iw > 0)
        paintIndicator(p, QRect(0, y, iw - 1, rowH + (pitch > rowH ? 0 : -1)), index);
}

void TDBGrid::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    const QRegion &dirty = e->region();
    const QVector<ColumnLayout> cols = columnLayout();
    const int width = viewport()->width();
    const int titles = TitleHeight();
    // Titles are painted only when the region asks for them; a slide of lines leaves them as they
    // are.
    if ((m_options & dgTitles) && dirty.intersects(QRect(0, 0, width, titles)))
        paintTitles(p, cols);
    // Only the lines to be painted again: a move asks for a few.
    const int height = viewport()->height();
    const int pitch = linePitch();
    const int n = m_link->count();
    int y = titles;
    // The loop runs while y is inside the viewport, so the partly shown last line is painted too.
    for (int line = 0; y < height; ++line, y += pitch) {
        if (m_link->top() + line >= n) {
            // Past the last row the rest of the viewport is filled with the grid's colour and the
            // loop ends.
            p.fillRect(QRect(0, y, width, height - y), m_color);
            break;
        }
        if (dirty.intersects(QRect(0, y, width, pitch)))
            paintLine(p, line, m_link->top() + line, cols);
    }
    // After painting, the cache keeps only the texts of records still on screen.
    forgetRowsOffScreen();
}
