/*
 * Makes colour buttons, tab widgets and two kinds of grid readable through Qt's accessibility
 * layer, and tells the reader when a grid's rows or current cell change. Both grids use one table
 * interface, AccessibleGrid, which gets rows, columns, titles, texts and screen rectangles from a
 * GridModel, so the record grid and the panel grid differ only in their model. Cells are GridCell
 * interfaces made on demand, registered with Qt and kept by row and column until the grid resets
 * or its interface is deleted. A static hash from widget to live grid interface lets
 * accessibleGridReset reach an existing interface without making one. Every event goes through
 * sendAccessibleEvent, which also feeds an optional listener. installAccessibility must run before
 * Qt asks for these controls' interfaces.
 */
#include "Accessibility.h"

#include "ColorBtns.h"
#include "DBGrids.h"
#include "Swdbcgrids.h"
#include "VelColorBtns.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <memory>

namespace controls {

namespace {

// --- colour buttons --------------------------------------------------------------------------

// A colour button as a push button: its caption without the accelerator mark as name
// (the tooltip for a button that has only a picture), its accelerator, pressed, focused
// and disabled states, and the press action.
class AccessibleColorButton : public QAccessibleWidget {
public:
    explicit AccessibleColorButton(ColorButtonBase *b)
        : QAccessibleWidget(b, QAccessible::Button)
    {
    }

    // The widget is always the ColorButtonBase given to the constructor, so the cast needs no
    // check.
    ColorButtonBase *button() const { return static_cast<ColorButtonBase *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        const ColorButtonBase *b = button();
        switch (t) {
        // Falls back from the set accessible name to the caption without its mark, then to the
        // tooltip: a picture-only button with the tooltip "Save" is named "Save".
        case QAccessible::Name: {
            QString name = b->accessibleName();
            if (name.isEmpty())
                name = b->plainCaption();
            if (name.isEmpty())
                name = b->toolTip();
            return name;
        }
        case QAccessible::Description: {
            // The tooltip, unless it is the name already.
            QString d = b->accessibleDescription();
            // With an empty caption the name already fell back to the tooltip, so the description
            // stays empty unless one was set.
            if (d.isEmpty() && !b->plainCaption().isEmpty())
                d = b->toolTip();
            return d;
        }
        case QAccessible::Accelerator:
            return shortcut();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const ColorButtonBase *b = button();
        // Both the Pressed and the Down states read as pressed; any other state reads as not
        // pressed.
        s.pressed = b->state() == ColorButtonBase::ButtonState::Pressed
                    || b->state() == ColorButtonBase::ButtonState::Down;
        s.hotTracked = b->isHovered();
        // Only TVelColorBtn can report a popup, and only while a popup menu is attached; other
        // buttons keep the base state's value.
        if (const auto *v = qobject_cast<const TVelColorBtn *>(b))
            s.hasPopup = v->PopUpMenu() != nullptr;
        return s;
    }

    QStringList actionNames() const override
    {
        // Press is always listed, even on a disabled button; setFocus only when the button is
        // enabled and takes tab focus.
        QStringList names{pressAction()};
        if (button()->isEnabled() && (button()->focusPolicy() & Qt::TabFocus))
            names << setFocusAction();
        return names;
    }

    void doAction(const QString &name) override
    {
        ColorButtonBase *b = button();
        // A disabled button ignores every action, setFocus included, since this returns before the
        // base call.
        if (!b->isEnabled())
            return;
        if (name == pressAction()) {
            // Later, not inside the reader's call: the click may open a modal window.
            QTimer::singleShot(0, b, [b = QPointer<ColorButtonBase>(b)] {
                if (b && b->isEnabled())
                    b->keyboardClickNow();
            });
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        // The press action's binding is the accelerator; with none, the base decides.
        if (name == pressAction() && !shortcut().isEmpty())
            return {shortcut()};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    // Alt with the caption's accelerator; the letter alone for a letter given apart from
    // the caption, which acts within its group.
    QString shortcut() const
    {
        // A letter given apart from the caption wins; otherwise a caption "&Open" gives Alt+O in
        // the platform's text form, and a caption without a mark gives an empty string.
        const ColorButtonBase *b = button();
        if (b->MnemonicIndex() >= 0)
            return QString(b->mnemonicLetter());
        return QKeySequence::mnemonic(b->Caption()).toString(QKeySequence::NativeText);
    }
};

// --- page controls ---------------------------------------------------------------------------

// The pages under their tabs: a pane named after the page shown. The keyboard's focus is
// its tab bar's, which the reader finds among its children.
class AccessibleTabWidget : public QAccessibleWidget {
public:
    explicit AccessibleTabWidget(QTabWidget *t)
        : QAccessibleWidget(t, QAccessible::Pane)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *tabs = static_cast<const QTabWidget *>(widget());
        // Only an unset name falls back; currentIndex is -1 with no pages, which leaves the base
        // name. A tab "&General " reads "General".
        if (t == QAccessible::Name && tabs->accessibleName().isEmpty() && tabs->currentIndex() >= 0)
            return withoutMnemonic(tabs->tabText(tabs->currentIndex())).trimmed();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // With a focus proxy the pane reports neither focusable nor focused, so the focus is
        // reported on the proxy alone.
        if (widget()->focusProxy()) {
            s.focusable = false;
            s.focused = false;
        }
        return s;
    }
};

// --- grids as tables -------------------------------------------------------------------------

// What a table asks of its grid.
class GridModel {
public:
    virtual ~GridModel() = default;
    virtual QWidget *widget() const = 0;
    // Whether it shows the rows of a data source at all.
    virtual bool hasData() const = 0;
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    virtual bool hasHeaders() const = 0;
    virtual QString header(int column) const = 0;
    // One string per column; GridCell reads a column past the list's end as empty.
    virtual QStringList texts(int row) const = 0;
    // Screen rectangles; empty when not on screen.
    virtual QRect cellRect(int row, int column) const = 0;
    virtual QRect headerRect(int column) const = 0;
    // The grid checks this against rows(); a negative or too large row means no current cell.
    virtual int currentRow() const = 0;
    // The rows on screen: the first and how many places there are.
    virtual int firstShown() const = 0;
    virtual int placesShown() const = 0;
    // The current column; -1 when the whole row is the current cell's.
    virtual int currentColumn() const = 0;
    // In DBGridModel a negative row or column leaves that coordinate alone; CtrlGridModel only
    // moves the record.
    virtual void select(int row, int column) = 0;
    virtual bool readOnly() const = 0;
    // Other children of the grid's widget that hold the focus (the live panel).
    virtual QWidget *extraChild() const { return nullptr; }
};

// Maps a widget's rectangle to screen coordinates, keeping its size: (10,5 40x20) in a widget at
// (100,200) gives (110,205 40x20). Empty stays empty, so "not on screen" passes through.
QRect onScreen(const QWidget *w, const QRect &r)
{
    return r.isEmpty() ? QRect() : QRect(w->mapToGlobal(r.topLeft()), r.size());
}

class DBGridModel : public GridModel {
public:
    explicit DBGridModel(TDBGrid *g) : m_g(g) {}
    QWidget *widget() const override { return m_g; }
    bool hasData() const override { return m_g->DataSource() != nullptr; }
    int rows() const override { return m_g->RowCount(); }
    // Only the shown columns count, so a hidden column gets no cells.
    int columns() const override { return int(m_g->shownColumns().size()); }
    bool hasHeaders() const override { return m_g->Options() & TDBGrid::dgTitles; }
    QString header(int column) const override { return m_g->ColumnTitle(column); }
    QStringList texts(int row) const override { return m_g->RowTextsAt(row); }
    QRect cellRect(int row, int column) const override
    {
        const int top = m_g->TopRow();
        // The bound is inclusive: TopRow 10 with VisibleRowCount 5 admits rows 10 to 15. The cell
        // is cut to the viewport so the part-shown line gives its visible part.
        if (row < top || row > top + m_g->VisibleRowCount()) // the part-shown line too
            return {};
        return onScreen(m_g->viewport(), m_g->cellRect(row, column) & m_g->viewport()->rect());
    }
    QRect headerRect(int column) const override
    {
        if (!hasHeaders())
            return {};
        // The title takes its x and width from the top row's cell and sits at the viewport's top,
        // TitleHeight high.
        const QRect cell = m_g->cellRect(m_g->TopRow(), column);
        return onScreen(m_g->viewport(), QRect(cell.x(), 0, cell.width(), m_g->TitleHeight()) & m_g->viewport()->rect());
    }
    int currentRow() const override { return m_g->Row(); }
    int firstShown() const override { return m_g->TopRow(); }
    int placesShown() const override { return m_g->VisibleRowCount(); }
    int currentColumn() const override
    {
        // With dgRowSelect the whole row is current: all its cells are selected and the current
        // cell falls back to column 0.
        return m_g->Options() & TDBGrid::dgRowSelect ? -1 : m_g->SelectedIndex();
    }
    void select(int row, int column) override
    {
        if (row >= 0)
            m_g->setRow(row);
        if (column >= 0)
            m_g->setSelectedIndex(column);
    }
    bool readOnly() const override { return m_g->ReadOnly(); }

private:
    TDBGrid *m_g;
};

class CtrlGridModel : public GridModel {
public:
    explicit CtrlGridModel(TSWDBCtrlGrid *g) : m_g(g) {}
    QWidget *widget() const override { return m_g; }
    bool hasData() const override { return m_g->DataSource() != nullptr; }
    int rows() const override { return m_g->RecordCount(); }
    int columns() const override { return int(m_g->RecordControls().size()); }
    // The captions over the panels are the form's; each control's own name stands for
    // its column's title.
    bool hasHeaders() const override { return true; }
    // A title is the name the control's own interface reports; a column out of range has none.
    QString header(int column) const override
    {
        const QList<QWidget *> c = m_g->RecordControls();
        if (column < 0 || column >= c.size())
            return {};
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c.at(column));
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    QStringList texts(int row) const override { return m_g->RecordTexts(row); }
    QRect cellRect(int row, int column) const override
    {
        // A record's panel is its distance from TopRecord: with TopRecord 20, record 22 is panel
        // 2. The control's offset inside the live Panel is added to that panel's corner, then cut
        // to the grid.
        const int place = row - m_g->TopRecord();
        const QList<QWidget *> c = m_g->RecordControls();
        if (place < 0 || place >= m_g->PanelCount() || column < 0 || column >= c.size())
            return {};
        const QWidget *w = c.at(column);
        const QRect r(m_g->PanelRect(place).topLeft() + w->mapTo(m_g->Panel(), QPoint()), w->size());
        return onScreen(m_g, r & m_g->rect());
    }
    QRect headerRect(int) const override { return {}; }
    int currentRow() const override { return m_g->CurrentRecord(); }
    int firstShown() const override { return m_g->TopRecord(); }
    int placesShown() const override { return m_g->PanelCount(); }
    int currentColumn() const override
    {
        // The control that has the focus in the current panel, if any.
        const QList<QWidget *> c = m_g->RecordControls();
        // The first control of the live panel that has the focus; none gives -1, as for a
        // row-select grid.
        for (int i = 0; i < c.size(); ++i)
            if (c.at(i)->hasFocus())
                return i;
        return -1;
    }
    // The column is ignored: only the record moves.
    void select(int row, int) override { m_g->SelectRecord(row); }
    bool readOnly() const override { return false; }
    // The live panel is the child after every cell.
    QWidget *extraChild() const override { return m_g->Panel(); }

private:
    TSWDBCtrlGrid *m_g;
};

class AccessibleGrid;

// A cell of a grid (row -1: a column's title).
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCell(AccessibleGrid *table, int row, int column) : m_table(table), m_row(row), m_column(column) {}

    bool isValid() const override;
    // A cell has no QObject; Qt knows it by the id it gets when registered.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override;

    AccessibleGrid *grid() const { return m_table; }

private:
    AccessibleGrid *m_table;
    int m_row;
    int m_column;
};

// The grids alive with an interface, so that their events find it without making one.
QHash<const QWidget *, AccessibleGrid *> &gridInterfaces()
{
    // Entries are added by AccessibleGrid's constructor and removed by its destructor.
    static QHash<const QWidget *, AccessibleGrid *> grids;
    return grids;
}

// A grid as a table: the title cells (when the grid has titles) and the data cells, row
// by row, then the live panel of a panel grid. Its value is the current record's number.
class AccessibleGrid : public QAccessibleWidget, public QAccessibleTableInterface, public QAccessibleValueInterface {
public:
    // The base is built from model before it is moved, and m_key reads m_model, declared before
    // it, so these initialisers must stay in this order.
    explicit AccessibleGrid(std::unique_ptr<GridModel> model)
        : QAccessibleWidget(model->widget(), QAccessible::Table)
        , m_model(std::move(model))
        , m_key(m_model->widget())
    {
        // The key is kept apart since the widget may be gone when the interface is deleted.
        gridInterfaces().insert(m_key, this);
    }

    ~AccessibleGrid() override
    {
        gridInterfaces().remove(m_key);
        // Every registered cell is deleted, so none is left pointing at this grid.
        forgetCells();
    }

    GridModel &model() const { return *m_model; }

    // Rows and columns as long as the widget lives and shows a data source.
    int rowsNow() const { return isValid() && m_model->hasData() ? m_model->rows() : 0; }
    int columnsNow() const { return isValid() && m_model->hasData() ? m_model->columns() : 0; }
    int headerCount() const { return isValid() && m_model->hasHeaders() ? columnsNow() : 0; }

    // Without data the table and value interfaces are withheld too, and accessibleGridMoved
    // ignores the grid.
    QAccessible::Role role() const override
    {
        // A grid without a data source shows nothing: it only holds the focus for its page.
        return m_model->hasData() ? QAccessible::Table : QAccessible::Pane;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = m_model->readOnly();
        return s;
    }

    int childCount() const override
    {
        // Titles, then data cells row by row, then the live panel: 3 titled columns, 4 rows and a
        // panel make 3 + 12 + 1 = 16.
        return headerCount() + rowsNow() * columnsNow() + (m_model->extraChild() ? 1 : 0);
    }

    // With 3 titled columns, index 2 is title 2, index 7 is data 4, row 1 column 1, and index 15
    // after 4 rows is the panel. cols > 0 keeps the division safe.
    QAccessibleInterface *child(int index) const override
    {
        const int cols = columnsNow();
        const int headers = headerCount();
        if (index < 0)
            return nullptr;
        if (index < headers)
            return cell(-1, index);
        const int data = index - headers;
        if (cols > 0 && data < rowsNow() * cols)
            return cell(data / cols, data % cols);
        if (index == headers + rowsNow() * cols)
            if (QWidget *extra = m_model->extraChild())
                return QAccessible::queryAccessibleInterface(extra);
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // A cell of another grid is not a child here; the panel is matched by its object.
        if (const auto *c = dynamic_cast<const GridCell *>(child)) {
            if (c->grid() != this)
                return -1;
            return childIndex(c->rowIndex(), c->columnIndex());
        }
        if (QWidget *extra = m_model->extraChild())
            if (child->object() == extra)
                return headerCount() + rowsNow() * columnsNow();
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint p(x, y);
        const int cols = columnsNow();
        // Points and rectangles are both in screen coordinates; titles are tried first, then the
        // panel.
        for (int c = 0; c < cols && headerCount() > 0; ++c)
            if (m_model->headerRect(c).contains(p))
                return cell(-1, c);
        if (QWidget *extra = m_model->extraChild())
            if (extra->isVisible() && QRect(extra->mapToGlobal(QPoint()), extra->size()).contains(p))
                return QAccessible::queryAccessibleInterface(extra);
        // Only the rows on screen can be under a point.
        const int first = m_model->firstShown();
        // First shown 10 with 5 places over 100 rows searches rows 10 to 14.
        const int end = std::min(rowsNow(), first + m_model->placesShown());
        for (int r = first; r < end; ++r)
            for (int c = 0; c < cols; ++c)
                if (m_model->cellRect(r, c).contains(p))
                    return cell(r, c);
        return nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        // Only while the grid widget itself holds the focus is the current cell the focus child;
        // otherwise the base finds it, as when a panel control has it.
        if (!widget()->hasFocus())
            return QAccessibleWidget::focusChild();
        return currentCell();
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Without data the grid answers only as a plain widget.
        if (t == QAccessible::TableInterface && m_model->hasData())
            return static_cast<QAccessibleTableInterface *>(this);
        if (t == QAccessible::ValueInterface && m_model->hasData())
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowsNow() || column < 0 || column >= columnsNow())
            return nullptr;
        return cell(row, column);
    }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    // The selection is the current row: all its cells when the whole row is current, else the cell
    // in the current column.
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> out;
        const int r = m_model->currentRow();
        if (r < 0 || r >= rowsNow())
            return out;
        const int c = m_model->currentColumn();
        for (int i = 0; i < columnsNow(); ++i)
            if (c < 0 || c == i)
                out << cell(r, i);
        return out;
    }
    QString columnDescription(int column) const override { return m_model->header(column); }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    // At most one row is ever selected.
    int selectedRowCount() const override { return m_model->currentRow() >= 0 && rowsNow() > 0 ? 1 : 0; }
    int columnCount() const override { return columnsNow(); }
    int rowCount() const override { return rowsNow(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        return selectedRowCount() ? QList<int>{m_model->currentRow()} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == m_model->currentRow(); }
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rowsNow())
            return false;
        m_model->select(row, -1);
        return true;
    }
    bool selectColumn(int column) override
    {
        // Refused when the whole row is current, as there is no column to move.
        if (column < 0 || column >= columnsNow() || m_model->currentColumn() < 0)
            return false;
        m_model->select(-1, column);
        return true;
    }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cached cells are dropped; the next query makes them anew.
    void modelChange(QAccessibleTableModelChangeEvent *) override { forgetCells(); }

    // QAccessibleValueInterface: the current record's number among the rows.
    QVariant currentValue() const override { return rowsNow() > 0 ? m_model->currentRow() + 1 : 0; }
    void setCurrentValue(const QVariant &value) override { selectRow(value.toInt() - 1); }
    QVariant maximumValue() const override { return rowsNow(); }
    QVariant minimumValue() const override { return rowsNow() > 0 ? 1 : 0; }
    QVariant minimumStepSize() const override { return 1; }

    // The current cell: the current column, or the first of the current row.
    QAccessibleInterface *currentCell() const
    {
        const int r = m_model->currentRow();
        if (r < 0 || r >= rowsNow() || columnsNow() == 0)
            return nullptr;
        // A row-select grid gives column 0.
        return cell(r, std::max(0, m_model->currentColumn()));
    }
    int currentCellIndex() const
    {
        const int r = m_model->currentRow();
        if (r < 0 || r >= rowsNow() || columnsNow() == 0)
            return -1;
        return childIndex(r, std::max(0, m_model->currentColumn()));
    }

    // What the reader was last told of.
    int reportedCell = -2;

    void forgetCells()
    {
        // The map is emptied before any interface is deleted, so it never holds an id being
        // deleted.
        const auto ids = m_cells;
        m_cells.clear();
        for (QAccessible::Id id : ids)
            QAccessible::deleteAccessibleInterface(id);
    }

private:
    int childIndex(int row, int column) const
    {
        const int cols = columnsNow();
        // Titles are indexed by column alone; data follows them.
        if (row < 0)
            return column;
        return headerCount() + row * cols + column;
    }

    QAccessibleInterface *cell(int row, int column) const
    {
        // An id whose interface Qt has already deleted gets a fresh cell, replacing the stale id.
        // Qt owns every registered cell.
        const QPair<int, int> key(row, column);
        if (const auto it = m_cells.constFind(key); it != m_cells.constEnd())
            if (QAccessibleInterface *iface = QAccessible::accessibleInterface(*it))
                return iface;
        auto *c = new GridCell(const_cast<AccessibleGrid *>(this), row, column);
        m_cells.insert(key, QAccessible::registerAccessibleInterface(c));
        return c;
    }

    std::unique_ptr<GridModel> m_model;
    const QWidget *m_key;
    // Mutable, as cells are made from const queries.
    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};

bool GridCell::isValid() const
{
    // A cell turns invalid, rather than pointing past the data, when rows, columns or titles go
    // away.
    if (!m_table->isValid() || m_column < 0 || m_column >= m_table->columnsNow())
        return false;
    return m_row < 0 ? m_table->headerCount() > 0 : m_row < m_table->rowsNow();
}

QWindow *GridCell::window() const
{
    return m_table->window();
}

QAccessibleInterface *GridCell::parent() const
{
    return m_table;
}

QAccessibleInterface *GridCell::table() const
{
    return m_table;
}

QString GridCell::text(QAccessible::Text t) const
{
    // Only the name has text.
    if (t != QAccessible::Name || !isValid())
        return {};
    if (m_row < 0)
        return m_table->model().header(m_column);
    // A row whose texts throw reads empty; other texts are trimmed, and a column past the list's
    // end is empty.
    try {
        const QStringList texts = m_table->model().texts(m_row);
        return m_column < texts.size() ? texts.at(m_column).trimmed() : QString();
    } catch (const std::exception &) {
        // A row that cannot be read shows empty, as the grid paints it.
        return {};
    }
}

QRect GridCell::rect() const
{
    if (!isValid())
        return {};
    return m_row < 0 ? m_table->model().headerRect(m_column) : m_table->model().cellRect(m_row, m_column);
}

QAccessible::State GridCell::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    const QRect r = rect();
    // Scrolled away or cut off entirely: no rectangle.
    if (r.isEmpty()) {
        s.invisible = true;
        s.offscreen = true;
    }
    // Titles are neither selectable nor focusable.
    if (m_row < 0)
        return s;
    s.selectable = true;
    s.selected = isSelected();
    s.readOnly = m_table->model().readOnly();
    const QWidget *w = m_table->model().widget();
    // Compares child indices, so the cell must be the current one and the grid widget must hold
    // the focus.
    s.focused = w->hasFocus() && m_table->currentCellIndex() == m_table->indexOfChild(this);
    return s;
}

bool GridCell::isSelected() const
{
    // The same rule as AccessibleGrid::selectedCells.
    if (m_row < 0 || m_row != m_table->model().currentRow())
        return false;
    const int c = m_table->model().currentColumn();
    return c < 0 || c == m_column;
}

QList<QAccessibleInterface *> GridCell::columnHeaderCells() const
{
    if (m_row < 0 || m_table->headerCount() == 0)
        return {};
    // Titles are the grid's first children, so the title of column c is child c.
    return {m_table->child(m_column)};
}

QAccessibleInterface *factory(const QString &classname, QObject *object)
{
    // Qt tries the factory with each class name up the object's meta-object chain, so subclasses
    // match by these names; qobject_cast then checks the object's type.
    if (classname == QLatin1String("ColorButtonBase"))
        if (auto *b = qobject_cast<ColorButtonBase *>(object))
            return new AccessibleColorButton(b);
    if (classname == QLatin1String("TDBGrid"))
        if (auto *g = qobject_cast<TDBGrid *>(object))
            return new AccessibleGrid(std::make_unique<DBGridModel>(g));
    if (classname == QLatin1String("TSWDBCtrlGrid"))
        if (auto *g = qobject_cast<TSWDBCtrlGrid *>(object))
            return new AccessibleGrid(std::make_unique<CtrlGridModel>(g));
    if (classname == QLatin1String("QTabWidget"))
        if (auto *t = qobject_cast<QTabWidget *>(object))
            return new AccessibleTabWidget(t);
    return nullptr;
}

} // namespace

namespace {
AccessibleEventListener &listener()
{
    static AccessibleEventListener l;
    return l;
}
} // namespace

bool accessibleEventsWanted()
{
    // True when a listener is set, even with no assistive technology active.
    return listener() || QAccessible::isActive();
}

void setAccessibleEventListener(AccessibleEventListener l)
{
    listener() = std::move(l);
}

void sendAccessibleEvent(QAccessibleEvent &event)
{
    // Qt first, then the listener with the same event.
    QAccessible::updateAccessibility(&event);
    if (listener())
        listener()(event);
}

QString withoutMnemonic(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    // A mark drops and keeps the next character; a lone mark at the end is dropped. "Save &&
    // &Close" gives "Save & Close".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && ++i >= caption.size())
            break;
        out += caption.at(i);
    }
    return out;
}

void installAccessibility()
{
    // The initialiser runs once, so the factory is installed once however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void accessibleGridReset(QWidget *grid)
{
    // value gives null when no interface lives, so none is made here. Resetting reportedCell makes
    // the next move report even if the index is unchanged.
    AccessibleGrid *iface = gridInterfaces().value(grid);
    if (iface) {
        iface->forgetCells();
        iface->reportedCell = -2;
    }
    // The reset is sent whether or not an interface lives.
    if (accessibleEventsWanted()) {
        QAccessibleTableModelChangeEvent ev(grid, QAccessibleTableModelChangeEvent::ModelReset);
        sendAccessibleEvent(ev);
    }
}

void accessibleGridMoved(QWidget *grid, bool focusIn)
{
    if (!accessibleEventsWanted())
        return;
    // This may make the interface through the factory; anything but a grid with data is ignored.
    auto *iface = dynamic_cast<AccessibleGrid *>(QAccessible::queryAccessibleInterface(grid));
    if (!iface || iface->role() != QAccessible::Table)
        return;
    const int current = iface->currentCellIndex();
    // A repeat of the reported cell is skipped, except when the grid has just taken the focus.
    if (!focusIn && current == iface->reportedCell)
        return;
    iface->reportedCell = current;
    QAccessibleValueChangeEvent value(grid, iface->currentValue());
    sendAccessibleEvent(value);
    // The value is always sent; the focus event only names a current cell while the grid holds the
    // focus.
    if (current >= 0 && grid->hasFocus()) {
        QAccessibleEvent focus(grid, QAccessible::Focus);
        focus.setChild(current);
        sendAccessibleEvent(focus);
    }
}

} // namespace controls
