/*
 * Shows a dataset's records as a grid of panels of identical controls. One real panel widget
 * carries the live controls and is moved to the current record's place; every other place is
 * painted as an image of the same controls reading their own record. A TGridDataLink supplies the
 * row count, the top row and the current row, and its changed signal lays the panel out again and
 * syncs the scroll bar. Keys, wheel, scroll bar and clicks become TDBCtrlGridKey actions or row
 * moves that DoKey and scroll run against the dataset. The grid filters the events of the panel's
 * controls to take their keys and to drop its cached pictures of them when they may look
 * different.
 */
#include "Swdbcgrids.h"

#include "Accessibility.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

using store::DataSet;

namespace {

// The width of the scroll bar beside the panels, as on the desks' screens.
constexpr int kScrollBarExtent = 16;

// A multi-line editor keeps Tab and Enter for itself.
bool wantsTab(const QWidget *w)
{
    // An editor that does not hand Tab on to focus changes types it, so the grid must not take Tab
    // or Enter from it.
    if (const auto *t = qobject_cast<const QTextEdit *>(w))
        return !t->tabChangesFocus();
    if (const auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return !t->tabChangesFocus();
    return false;
}

// True when any descendant, at any depth, is a data-aware control; such a widget is cached without
// its children so they can be painted per record.
bool holdsRecordPainter(const QWidget *w)
{
    for (const QWidget *c : w->findChildren<QWidget *>())
        if (dynamic_cast<const RecordPainter *>(c))
            return true;
    return false;
}

// The raised inner edge of a panel: light above and left, shadow below and right.
void drawRaisedEdge(QPainter &p, const QRect &r)
{
    p.save();
    p.setPen(QColor(255, 255, 255));
    // The light lines stop a pixel short of the right and bottom, so the shadow lines own both far
    // corners.
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.restore();
}

} // namespace

// --- TSWDBCtrlPanel ------------------------------------------------------------------------

TSWDBCtrlPanel::TSWDBCtrlPanel(TSWDBCtrlGrid *grid)
    : QWidget(grid)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("Panel"));
    // Opaque because paintPanelFace fills the whole panel rectangle, so Qt need not clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSWDBCtrlPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The live panel is painted like the images, but with the selected colour and the current
    // place, then the focus outline.
    m_grid->paintPanelFace(p, m_grid->PanelIndex(), m_grid->SelectedColor());
    m_grid->paintFocus(p);
}

void TSWDBCtrlPanel::mousePressEvent(QMouseEvent *e)
{
    // The background of the current panel: the grid takes the focus (edit mode off).
    if (e->button() == Qt::LeftButton) {
        m_grid->setFocus(Qt::MouseFocusReason);
        Q_EMIT m_grid->clicked();
    }
}

bool TSWDBCtrlPanel::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ChildAdded:
        // Each new child sends its keys and changes to the grid's eventFilter, which in turn adds
        // the filter to the child's own children.
        if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()))
            w->installEventFilter(m_grid);
        // Any change of children may change what the cached faces show, so all of them are
        // dropped.
        m_grid->forgetFaces();
        break;
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
        m_grid->forgetFaces();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

// --- TSWDBCtrlGrid -------------------------------------------------------------------------

TSWDBCtrlGrid::TSWDBCtrlGrid(QWidget *parent)
    : QWidget(parent)
    , m_link(new TGridDataLink(this))
    , m_color(192, 192, 192)
{
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new TSWDBCtrlPanel(this);
    // Hidden until layoutPanel finds a current place to put it on.
    m_panel->hide();
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    // Without tracking, valueChanged fires only when the thumb is let go, so a drag moves the
    // dataset once.
    m_scrollBar->setTracking(false);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &TSWDBCtrlGrid::scrollBarAction);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // m_syncingBar marks values set by syncScrollBar itself, which must not feed back into
        // selectIndex.
        if (!m_syncingBar && active() && value != m_link->current())
            selectIndex(value);
    });
    connect(m_link, &TGridDataLink::changed, this, &TSWDBCtrlGrid::linkChanged);
    connect(m_link, &TGridDataLink::changed, this, [this](bool rows) {
        // When the flag given by changed is set, the accessible table is reset as well as told of
        // the move.
        if (rows)
            controls::accessibleGridReset(this);
        controls::accessibleGridMoved(this);
    });
    // Focus changes anywhere are watched, to filter panel controls that take the focus and to
    // repaint the focus outline; the destructor disconnects it.
    connect(qApp, &QApplication::focusChanged, this, &TSWDBCtrlGrid::focusChanged);
    // As in the setters, the second count is the columns for a vertical grid and the rows for a
    // horizontal one.
    m_link->setPlaces(PanelCount(), m_colCount);
    fitSize();
    controls::installAccessibility();
}

TSWDBCtrlGrid::~TSWDBCtrlGrid()
{
    // Disconnected first, so focus moves caused by deleting the panel's controls do not call
    // focusChanged on a grid being torn down.
    disconnect(qApp, &QApplication::focusChanged, this, &TSWDBCtrlGrid::focusChanged);
    // The controls go while the grid they report to is still whole.
    delete m_panel;
    m_panel = nullptr;
}

QWidget *TSWDBCtrlGrid::Panel() const
{
    return m_panel;
}

int TSWDBCtrlGrid::scrollBarExtent() const
{
    return kScrollBarExtent;
}

QSize TSWDBCtrlGrid::sizeHint() const
{
    // Panels times counts, plus the scroll bar on the side it stands: right of a vertical grid,
    // below a horizontal one. The defaults give 1×200+16 by 3×72, that is 216×216.
    if (m_orientation == goVertical)
        return {m_colCount * m_panelWidth + scrollBarExtent(), m_rowCount * m_panelHeight};
    return {m_colCount * m_panelWidth, m_rowCount * m_panelHeight + scrollBarExtent()};
}

void TSWDBCtrlGrid::fitSize()
{
    // A resize event delivered now does not adopt the size; one delivered later finds size() equal
    // to m_laidOut, so panelSize keeps the panel dimensions as set.
    m_sizing = true;
    m_laidOut = sizeHint();
    resize(m_laidOut);
    m_sizing = false;
    layoutPanel();
}

QSize TSWDBCtrlGrid::panelSize() const
{
    // A size equal to the one fitSize produced means the panel dimensions stand as set.
    if (size() == m_laidOut)
        return {m_panelWidth, m_panelHeight};
    // A size given from outside shares itself out among the panels.
    const int bar = scrollBarExtent();
    const int w = width() - (m_orientation == goVertical ? bar : 0);
    const int h = height() - (m_orientation == goHorizontal ? bar : 0);
    // Example: a vertical grid resized to 416×300 with 2 columns and 3 rows gives panels of
    // (416−16)/2 = 200 by 300/3 = 100; neither goes below 1.
    return {std::max(1, w / m_colCount), std::max(1, h / m_rowCount)};
}

void TSWDBCtrlGrid::adoptSize()
{
    // Turns the size on screen into panel dimensions, so the setters that call it first change one
    // count or dimension against what is shown.
    const QSize s = panelSize();
    m_panelWidth = s.width();
    m_panelHeight = s.height();
    m_laidOut = size();
}

void TSWDBCtrlGrid::resizeEvent(QResizeEvent *)
{
    // A size given from outside becomes the new panel size, and the grid keeps it instead of
    // fitting itself again.
    if (!m_sizing)
        adoptSize();
    layoutPanel();
}

void TSWDBCtrlGrid::setColCount(int n)
{
    // The current panel size is taken first, so a new column count grows or shrinks the grid
    // rather than squeezing the panels.
    adoptSize();
    // Counts below 1 become 1, which keeps the divisions in panelSize and PanelRect defined.
    m_colCount = std::max(1, n);
    m_link->setPlaces(PanelCount(), m_orientation == goVertical ? m_colCount : m_rowCount);
    fitSize();
}

void TSWDBCtrlGrid::setRowCount(int n)
{
    adoptSize();
    m_rowCount = std::max(1, n);
    m_link->setPlaces(PanelCount(), m_orientation == goVertical ? m_colCount : m_rowCount);
    fitSize();
}

void TSWDBCtrlGrid::setPanelWidth(int w)
{
    adoptSize();
    m_panelWidth = std::max(1, w);
    fitSize();
}

void TSWDBCtrlGrid::setPanelHeight(int h)
{
    adoptSize();
    m_panelHeight = std::max(1, h);
    fitSize();
}

void TSWDBCtrlGrid::setOrientation(TDBCtrlGridOrientation o)
{
    adoptSize();
    m_orientation = o;
    m_scrollBar->setOrientation(o == goVertical ? Qt::Vertical : Qt::Horizontal);
    m_link->setPlaces(PanelCount(), o == goVertical ? m_colCount : m_rowCount);
    fitSize();
}

void TSWDBCtrlGrid::setPanelBorder(TDBCtrlGridBorder b)
{
    m_panelBorder = b;
    // Border and colour show on the live panel and on the painted images, so both repaint;
    // SelectedColor and ShowFocus touch only the live panel.
    m_panel->update();
    update();
}

void TSWDBCtrlGrid::setColor(const QColor &c)
{
    m_color = c;
    m_panel->update();
    update();
}

void TSWDBCtrlGrid::setSelectedColor(const QColor &c)
{
    m_selectedColor = c;
    m_panel->update();
}

void TSWDBCtrlGrid::setShowFocus(bool on)
{
    m_showFocus = on;
    m_panel->update();
}

QRect TSWDBCtrlGrid::PanelRect(int index) const
{
    int col, row;
    // Places fill a line first: across the columns when vertical, down the rows when horizontal.
    // With 2 columns vertical, place 3 is column 1, row 1; with 3 rows horizontal, place 4 is row
    // 1, column 1.
    if (m_orientation == goVertical) {
        col = index % m_colCount;
        row = index / m_colCount;
    } else {
        row = index % m_rowCount;
        col = index / m_rowCount;
    }
    return {col * m_panelWidth, row * m_panelHeight, m_panelWidth, m_panelHeight};
}

int TSWDBCtrlGrid::PanelIndex() const
{
    // -1 without an open source or with no rows, which makes layoutPanel hide the live panel.
    return active() && m_link->count() > 0 ? m_link->currentPlace() : -1;
}

int TSWDBCtrlGrid::RecordsShown() const
{
    // Rows from the top row to the end, at most the number of places and never negative: 10 rows
    // with top 8 and 6 places give 2.
    return std::clamp(m_link->count() - m_link->top(), 0, PanelCount());
}

void TSWDBCtrlGrid::layoutPanel()
{
    // Runs after every link change and resize: sizes the panel, puts the scroll bar beside the
    // places, moves the panel to the current place and syncs the bar.
    m_panel->resize(m_panelWidth, m_panelHeight);
    const int bar = scrollBarExtent();
    if (m_orientation == goVertical)
        m_scrollBar->setGeometry(m_colCount * m_panelWidth, 0, bar, m_rowCount * m_panelHeight);
    else
        m_scrollBar->setGeometry(0, m_rowCount * m_panelHeight, m_colCount * m_panelWidth, bar);
    const int place = PanelIndex();
    if (place >= 0) {
        m_panel->move(PanelRect(place).topLeft());
        m_panel->show();
    } else if (m_panel->isVisible()) {
        // Hiding a panel that holds the focus would leave the focus on a hidden control, so it
        // goes to the grid first.
        if (EditMode())
            setFocus(Qt::OtherFocusReason);
        m_panel->hide();
    }
    m_panel->update();
    syncScrollBar();
    // The whole grid repaints, since the images of the other places may show different records
    // now.
    update();
}

void TSWDBCtrlGrid::linkChanged()
{
    layoutPanel();
}

void TSWDBCtrlGrid::syncScrollBar()
{
    m_syncingBar = true;
    const int n = m_link->count();
    // One bar step per row; the range ends at the last row index, and the value is the current
    // row, or 0 when there is none.
    m_scrollBar->setRange(0, std::max(0, n - 1));
    m_scrollBar->setPageStep(PanelCount());
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setValue(std::max(0, m_link->current()));
    // Disabled with fewer than two rows, since there is nowhere to move.
    m_scrollBar->setEnabled(active() && n > 1);
    m_syncingBar = false;
}

void TSWDBCtrlGrid::scrollBarAction(int action)
{
    // Clicks on the bar become the grid's own actions, so they follow the same insert and append
    // rules as the keys.
    if (!active())
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: DoKey(m_orientation == goVertical ? gkDown : gkRight); break;
    case QAbstractSlider::SliderSingleStepSub: DoKey(m_orientation == goVertical ? gkUp : gkLeft); break;
    case QAbstractSlider::SliderPageStepAdd: DoKey(gkPageDown); break;
    case QAbstractSlider::SliderPageStepSub: DoKey(gkPageUp); break;
    case QAbstractSlider::SliderToMinimum: DoKey(gkHome); break;
    case QAbstractSlider::SliderToMaximum: DoKey(gkEnd); break;
    default: return; // dragging: the move comes when the thumb is let go
    }
    // The bar shows where the dataset is, not where the click would have put it.
    m_scrollBar->setSliderPosition(std::max(0, m_link->current()));
}

bool TSWDBCtrlGrid::EditMode() const
{
    const QWidget *f = QApplication::focusWidget();
    return f && m_panel->isAncestorOf(f);
}

void TSWDBCtrlGrid::setEditMode(bool on)
{
    if (on) {
        // On: the first Tab-reachable control of the visible panel takes the focus. Off: the focus
        // comes back to the grid, also when it was outside the grid altogether.
        const QList<QWidget *> chain = focusChain();
        if (!chain.isEmpty() && m_panel->isVisible())
            chain.first()->setFocus(Qt::TabFocusReason);
    } else if (EditMode() || !hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

QList<QWidget *> TSWDBCtrlGrid::focusChain() const
{
    QList<QWidget *> out;
    // The focus chain is a cycle through the whole window.
    for (QWidget *w = m_panel->nextInFocusChain(); w && w != m_panel; w = w->nextInFocusChain())
        if (m_panel->isAncestorOf(w) && w->isVisibleTo(m_panel) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            out << w;
    return out;
}

void TSWDBCtrlGrid::focusChanged(QWidget *old, QWidget *now)
{
    // Controls that take the focus inside the panel get the filter here too, so their keys reach
    // keyFromControl.
    if (now && m_panel->isAncestorOf(now))
        now->installEventFilter(this);
    // The live panel repaints when the focus enters or leaves the grid or a panel control, so the
    // outline from paintFocus follows it.
    if (old == this || now == this || (old && m_panel->isAncestorOf(old)) || (now && m_panel->isAncestorOf(now)))
        m_panel->update();
    if (now == this)
        controls::accessibleGridMoved(this, true);
}

void TSWDBCtrlGrid::DoKey(TDBCtrlGridKey key)
{
    DataSet *ds = dataSet();
    // Every action needs an open dataset; without one the key does nothing.
    if (!ds || !ds->active())
        return;
    const bool vertical = m_orientation == goVertical;
    switch (key) {
    case gkNull: break;
    case gkEditMode: setEditMode(!EditMode()); break;
    case gkPriorTab: selectNext(false); break;
    case gkNextTab: selectNext(true); break;
    // In a vertical grid Left and Right move one place and Up and Down a whole row of m_colCount;
    // in a horizontal one Up and Down move one place and Left and Right a column of m_rowCount.
    case gkLeft: scroll(vertical ? -1 : -m_rowCount); break;
    case gkRight: scroll(vertical ? 1 : m_rowCount); break;
    case gkUp: scroll(vertical ? -m_colCount : -1); break;
    case gkDown: scroll(vertical ? m_colCount : 1); break;
    case gkPageUp: scroll(-PanelCount()); break;
    case gkPageDown: scroll(PanelCount()); break;
    case gkHome: ds->first(); break;
    case gkEnd: ds->last(); break;
    case gkInsert:
    case gkAppend:
        if (m_allowInsert && ds->canModify()) {
            if (key == gkInsert)
                ds->insert();
            else
                ds->append();
            // A new record goes straight into edit mode, with the focus on the panel's first
            // control.
            setEditMode(true);
        }
        break;
    case gkDelete:
        // Deleting needs something to delete: a row count above zero, or a record in Insert state.
        if (m_allowDelete && ds->canModify() && (ds->state() == DataSet::State::Insert || ds->recordCount() > 0)) {
            ds->remove();
            setEditMode(false);
        }
        break;
    case gkCancel:
        ds->cancel();
        setEditMode(false);
        break;
    }
}

void TSWDBCtrlGrid::scroll(int inc)
{
    DataSet *ds = dataSet();
    if (inc == 0 || !ds)
        return;
    // A new record: what the controls hold is written into it first, then it is either posted
    // before moving or, when unchanged, dropped.
    if (ds->state() == DataSet::State::Insert) {
        ds->updateRecord();
        if (ds->modified()) {
            // Once posted, the record is an ordinary row and the move below goes on from it.
            ds->post();
        } else if (inc < 0 || !ds->appending()) {
            // An unchanged new record is dropped; the move counts from where it stood.
            const bool appended = ds->appending();
            ds->cancel();
            if (appended) {
                // Example: Up by one from an unchanged appended record cancels it and goes to the
                // last row with inc now 0, so no further move; Down by one from an unchanged
                // inserted record cancels it with inc 0 and stays where the cancel leaves the
                // cursor.
                ds->last();
                ++inc;
            } else if (inc > 0) {
                --inc;
            }
            if (inc != 0)
                ds->moveBy(inc);
            return;
        } else {
            return; // an unchanged new record at the end: nothing follows it
        }
    }
    // Moving on once the record number has reached the record count appends a new record instead,
    // when inserting is allowed.
    if (inc > 0 && ds->recNo() >= ds->recordCount() && m_allowInsert && ds->canModify()) {
        ds->append();
        return;
    }
    ds->moveBy(inc);
}

void TSWDBCtrlGrid::selectIndex(int index)
{
    m_link->selectIndex(index);
}

void TSWDBCtrlGrid::SelectRecord(int index)
{
    // Out-of-range indexes and a closed source are ignored rather than passed to the link.
    if (active() && index >= 0 && index < m_link->count())
        selectIndex(index);
}

QList<QWidget *> TSWDBCtrlGrid::RecordControls() const
{
    QList<QWidget *> out;
    // Only visible data-aware controls count, at any depth; stable_sort keeps the children's order
    // for controls with the same top-left corner.
    for (QWidget *w : m_panel->findChildren<QWidget *>())
        if (dynamic_cast<RecordPainter *>(w) && w->isVisibleTo(m_panel))
            out << w;
    auto at = [this](const QWidget *w) { return w->mapTo(m_panel, QPoint()); };
    std::stable_sort(out.begin(), out.end(), [&](const QWidget *a, const QWidget *b) {
        const QPoint pa = at(a), pb = at(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

QStringList TSWDBCtrlGrid::RecordTexts(int index) const
{
    QStringList out;
    // Without an open source, or when recNoOf gives a negative number, the list is empty.
    const int recNo = active() ? m_link->recNoOf(index) : -1;
    if (recNo < 0)
        return out;
    const QList<QWidget *> controls = RecordControls();
    auto read = [&] {
        for (QWidget *w : controls)
            out << dynamic_cast<RecordPainter *>(w)->recordText();
    };
    // The current record (a new one among them) is what the live controls show.
    if (index == m_link->current())
        read();
    else if (!dataSet()->readRecord(recNo, read))
        out.clear();
    return out;
}

void TSWDBCtrlGrid::selectNext(bool forward)
{
    // Past either end of the chain the grid moves one record and puts the focus on the first
    // control (forward) or the last (backward) of the panel there.
    QList<QWidget *> chain = focusChain();
    if (chain.isEmpty())
        return;
    const int at = int(chain.indexOf(QApplication::focusWidget()));
    if (forward && at >= 0 && at + 1 < chain.size()) {
        chain.at(at + 1)->setFocus(Qt::TabFocusReason);
        return;
    }
    if (!forward && at > 0) {
        chain.at(at - 1)->setFocus(Qt::BacktabFocusReason);
        return;
    }
    // at below 0 means the focus was not on a chain control, on the grid for one; then there is no
    // record move, only the focus goes into the panel.
    if (at >= 0)
        scroll(forward ? 1 : -1);
    // The panel may stand elsewhere now; its controls are the same.
    chain = focusChain();
    if (chain.isEmpty() || !m_panel->isVisible())
        return;
    if (forward)
        chain.first()->setFocus(Qt::TabFocusReason);
    else
        chain.last()->setFocus(Qt::BacktabFocusReason);
}

bool TSWDBCtrlGrid::keyFromControl(QWidget *control, QKeyEvent *e)
{
    if (!active())
        return false;
    // keyAfterHandler passes the key through OnKeyDown with the control as sender; 0 ends here,
    // with true keeping the event from the control.
    const int key = keyAfterHandler(OnKeyDown, control, e);
    if (key == 0)
        return true;
    const Qt::KeyboardModifiers mods = e->modifiers();
    TDBCtrlGridKey action = gkNull;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Ctrl+Tab leaves the grid, as on any form.
        if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
            leaveGrid(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter and Tab move between controls unless Ctrl is held or the control keeps them; Shift
        // or Backtab goes back.
        if (!(mods & Qt::ControlModifier) && !wantsTab(control))
            action = key == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? gkPriorTab : gkNextTab;
        break;
    case Qt::Key_F2:
        if (m_tastiFunzione)
            action = gkEditMode;
        break;
    case Qt::Key_F5:
        if (m_tastiFunzione)
            action = gkCancel;
        break;
    case Qt::Key_Escape:
        action = gkCancel;
        break;
    default:
        break;
    }
    // Keys without an action go on to the control.
    if (action == gkNull)
        return false;
    DoKey(action);
    return true;
}

bool TSWDBCtrlGrid::focusNextPrevChild(bool next)
{
    // Tab on the grid goes into the current panel (edit mode); the form's order of
    // creation does not decide it.
    if (next && hasFocus() && m_panel->isVisible()) {
        const QList<QWidget *> chain = focusChain();
        if (!chain.isEmpty()) {
            chain.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void TSWDBCtrlGrid::leaveGrid(bool forward)
{
    // The first control of the window's chain, after (or before) the grid, that is
    // neither the grid nor one of its own.
    QWidget *w = this;
    // Stops after one full turn of the cycle, so with nothing else to focus in the window the
    // focus stays where it is.
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && !isAncestorOf(w) && w->window() == window() && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (w && w != this);
}

void TSWDBCtrlGrid::keyPressEvent(QKeyEvent *e)
{
    const int key = keyAfterHandler(OnKeyDown, this, e);
    if (key == 0)
        return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    TDBCtrlGridKey action = gkNull;
    switch (key) {
    case Qt::Key_Escape: action = gkCancel; break;
    case Qt::Key_PageUp: action = gkPageUp; break;
    case Qt::Key_PageDown: action = gkPageDown; break;
    case Qt::Key_Home: action = gkHome; break;
    case Qt::Key_End: action = gkEnd; break;
    case Qt::Key_Left: action = gkLeft; break;
    case Qt::Key_Right: action = gkRight; break;
    case Qt::Key_Up: action = gkUp; break;
    case Qt::Key_Down: action = gkDown; break;
    case Qt::Key_Insert: action = ctrl ? gkAppend : gkInsert; break;
    case Qt::Key_Delete:
        if (ctrl)
            action = gkDelete;
        break;
    case Qt::Key_F2:
        if (m_tastiFunzione)
            action = gkEditMode;
        break;
    default: break;
    }
    // Unmapped keys, and any key without an open source, go to QWidget, which lets a parent still
    // see them.
    if (action == gkNull || !active()) {
        QWidget::keyPressEvent(e);
        return;
    }
    DoKey(action);
    e->accept();
}

void TSWDBCtrlGrid::mousePressEvent(QMouseEvent *e)
{
    // Cleared on each press, so moves and releases are forwarded only after a press that reached a
    // control.
    m_mouseTarget = nullptr;
    if (!active() || e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    const QPoint at = e->position().toPoint();
    int place = -1;
    for (int i = 0; i < PanelCount() && place < 0; ++i)
        if (PanelRect(i).contains(at))
            place = i;
    const int index = m_link->top() + place;
    // Clicks below the last row, on no place, or on the current record's place do nothing here.
    if (place < 0 || index >= m_link->count() || index == m_link->current())
        return;
    selectIndex(index);
    // The click goes on to the control under the pointer on the panel that is now live.
    if (PanelIndex() != place) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    const QPoint inPanel = at - PanelRect(place).topLeft();
    QWidget *child = m_panel->childAt(inPanel);
    if (!child) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    // As a click of the user's own: the control (or the container it belongs to) that
    // takes the focus by the mouse gets it.
    for (QWidget *f = child; f && f != m_panel; f = f->parentWidget())
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
    // The press is sent again to the control in its own coordinates; m_mouseTarget keeps the
    // control, so the moves and the release that the grid receives follow it.
    QMouseEvent press(e->type(), child->mapFrom(m_panel, inPanel), e->scenePosition(), e->globalPosition(),
                      e->button(), e->buttons(), e->modifiers());
    m_mouseTarget = child;
    QApplication::sendEvent(child, &press);
}

void TSWDBCtrlGrid::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_mouseTarget)
        return;
    QMouseEvent move(e->type(), m_mouseTarget->mapFrom(this, e->position().toPoint()), e->scenePosition(),
                     e->globalPosition(), e->button(), e->buttons(), e->modifiers());
    QApplication::sendEvent(m_mouseTarget, &move);
}

void TSWDBCtrlGrid::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_mouseTarget)
        return;
    QPointer<QWidget> target = m_mouseTarget;
    // Cleared before sending, so each press forwards at most one release.
    m_mouseTarget = nullptr;
    QMouseEvent release(e->type(), target->mapFrom(this, e->position().toPoint()), e->scenePosition(),
                        e->globalPosition(), e->button(), e->buttons(), e->modifiers());
    QApplication::sendEvent(target, &release);
}

void TSWDBCtrlGrid::wheelEvent(QWheelEvent *e)
{
    DataSet *ds = dataSet();
    // One notch is 120 units of angleDelta; smaller steps round to 0 and are ignored. Two notches
    // up on a vertical 3-column grid move back 6 records.
    const int notches = e->angleDelta().y() / 120;
    if (!ds || !ds->active() || notches == 0 || ds->state() == DataSet::State::Insert) {
        e->ignore();
        return;
    }
    // A line of records a notch; the wheel never appends.
    ds->moveBy(-notches * (m_orientation == goVertical ? m_colCount : 1));
    e->accept();
}

bool TSWDBCtrlGrid::eventFilter(QObject *watched, QEvent *e)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Only widgets inside the live panel are handled; once the destructor has cleared m_panel,
    // events pass untouched.
    if (!w || !m_panel || !m_panel->isAncestorOf(w))
        return false;
    switch (e->type()) {
    case QEvent::KeyPress:
        return keyFromControl(w, static_cast<QKeyEvent *>(e));
    case QEvent::ChildAdded:
        // New grandchildren get the filter too, so controls at any depth report here.
        if (auto *c = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()))
            c->installEventFilter(this);
        forgetFaces();
        break;
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        // Anything that may change how a control looks drops every cached face; the next paint
        // renders them again.
        forgetFaces();
        break;
    default:
        break;
    }
    return false;
}

// --- painting ------------------------------------------------------------------------------

void TSWDBCtrlGrid::forgetFaces()
{
    // The images of the other places are drawn again from fresh renders on the repaint.
    m_faces.clear();
    update();
}

void TSWDBCtrlGrid::paintPanelFace(QPainter &p, int index, const QColor &fill)
{
    // The rectangle is the panel's local one, so callers translate the painter to the place first.
    const QRect r(0, 0, m_panelWidth, m_panelHeight);
    p.fillRect(r, fill);
    if (m_panelBorder == gbRaised)
        drawRaisedEdge(p, r);
    // OnPaintPanel runs only for a real place; m_canvas points at the painter just for the call
    // and is then set back, so Canvas() is null outside it.
    if (OnPaintPanel && index >= 0) {
        QPainter *previous = m_canvas;
        m_canvas = &p;
        p.save();
        OnPaintPanel(*this, index);
        p.restore();
        m_canvas = previous;
    }
}

void TSWDBCtrlGrid::paintFocus(QPainter &p)
{
    // The dotted outline shows only while the grid itself holds the focus; inside a raised edge it
    // is inset by 2 pixels so it does not cover the bevel.
    if (!m_showFocus || !hasFocus())
        return;
    QRect r(0, 0, m_panelWidth, m_panelHeight);
    if (m_panelBorder == gbRaised)
        r.adjust(2, 2, -2, -2);
    p.save();
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

const TSWDBCtrlGrid::Face &TSWDBCtrlGrid::staticFace(QWidget *w)
{
    // Each widget is rendered once and kept until forgetFaces.
    auto it = m_faces.find(w);
    if (it != m_faces.end())
        return *it;
    Face face;
    face.container = holdsRecordPainter(w);
    const qreal dpr = devicePixelRatioF();
    // Made at the grid's device pixel ratio so the images stay sharp: a 100×20 control at ratio 2
    // gets 200×40 pixels.
    face.pixmap = QPixmap(w->size() * dpr);
    face.pixmap.setDevicePixelRatio(dpr);
    face.pixmap.fill(Qt::transparent);
    // As on the live panel: a background only where the control fills its own.
    w->render(&face.pixmap, QPoint(), QRegion(),
              face.container ? QWidget::RenderFlags() : QWidget::RenderFlags(QWidget::DrawChildren));
    return *m_faces.insert(w, face);
}

void TSWDBCtrlGrid::paintControls(QPainter &p, QWidget *parent, const QPoint &offset)
{
    // Walks each level's widgets in child order: data-aware controls paint the record being read,
    // the others come from the cache, and containers recurse with their offset added.
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || !w->isVisibleTo(m_panel))
            continue;
        const QPoint at = offset + w->pos();
        if (auto *rp = dynamic_cast<RecordPainter *>(w)) {
            p.save();
            p.translate(at);
            // Clipped to the control, so paintRecord cannot draw over its neighbours.
            p.setClipRect(w->rect(), Qt::IntersectClip);
            rp->paintRecord(p);
            p.restore();
            continue;
        }
        const Face &face = staticFace(w);
        p.drawPixmap(at, face.pixmap);
        if (face.container)
            paintControls(p, w, at);
    }
}

void TSWDBCtrlGrid::paintRecordImage(QPainter &p, int index, int recNo)
{
    // When readRecord returns false or throws, the place is painted as an empty panel.
    bool painted = false;
    try {
        painted = dataSet()->readRecord(recNo, [&] {
            paintPanelFace(p, index, m_color);
            paintControls(p, m_panel, QPoint());
        });
    } catch (const std::exception &e) {
        // An error while painting would come back at every repaint: the place stays
        // empty, and the error shows where the user acts on the data.
        qWarning("%s: %s", qPrintable(objectName()), e.what());
    }
    if (!painted)
        paintPanelFace(p, -1, m_color);
}

void TSWDBCtrlGrid::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const int n = m_link->count();
    const int top = m_link->top();
    const int current = m_link->current();
    // rest collects the grid area that no place or the scroll bar covers, filled with Color at the
    // end.
    QRegion rest(rect());
    rest -= m_scrollBar->geometry();
    for (int place = 0; place < PanelCount(); ++place) {
        const QRect r = PanelRect(place);
        rest -= r;
        const int index = top + place;
        // Only places the update touches are painted; the current one is skipped while the live
        // panel covers it.
        if (!e->region().intersects(r) || (index == current && m_panel->isVisible()))
            continue;
        p.save();
        p.translate(r.topLeft());
        p.setClipRect(QRect(QPoint(), r.size()));
        const int recNo = active() && index < n ? m_link->recNoOf(index) : -1;
        // A record number of 0 or below, as for places past the rows or without an open source,
        // paints an empty face.
        if (recNo > 0)
            paintRecordImage(p, place, recNo);
        else
            paintPanelFace(p, -1, m_color);
        p.restore();
    }
    // What the panels leave of a grid sized from outside.
    for (const QRect &r : rest)
        p.fillRect(r, m_color);
}
