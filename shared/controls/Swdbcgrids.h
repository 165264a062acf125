#pragma once

#include "DataLinks.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollBar;
class TSWDBCtrlGrid;

// The panel the controls of a panel grid are laid out on (TSWDBCtrlGrid::Panel()). It
// stands on the place of the current record; the other places are painted images of it.
class TSWDBCtrlPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSWDBCtrlPanel(TSWDBCtrlGrid *grid);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    bool event(QEvent *e) override;

private:
    TSWDBCtrlGrid *m_grid;
};

// The panel grid: the records of a data source as panels of identical controls, RowCount
// down and ColCount across. Only the panel of the current record holds live controls;
// the others are painted with the same controls showing their own records, read as they
// are painted (only the rows on screen are ever read). Moving between panels moves the
// dataset. Enter acts as Tab inside a panel; from the last control the focus goes on to
// the first control of the next record. F2 (edit mode) and F5 (cancel) work only with
// TastiFunzione; Esc cancels; Ctrl+Del deletes, Ins inserts and Ctrl+Ins appends when
// they are allowed.
class TSWDBCtrlGrid : public QWidget {
    Q_OBJECT
    Q_PROPERTY(store::DataSource *DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(int ColCount READ ColCount WRITE setColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE setRowCount)
    Q_PROPERTY(int PanelWidth READ PanelWidth WRITE setPanelWidth)
    Q_PROPERTY(int PanelHeight READ PanelHeight WRITE setPanelHeight)
    Q_PROPERTY(TDBCtrlGridOrientation Orientation READ Orientation WRITE setOrientation)
    Q_PROPERTY(TDBCtrlGridBorder PanelBorder READ PanelBorder WRITE setPanelBorder)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QColor SelectedColor READ SelectedColor WRITE setSelectedColor)
    Q_PROPERTY(bool ShowFocus READ ShowFocus WRITE setShowFocus)
    Q_PROPERTY(bool AllowInsert READ AllowInsert WRITE setAllowInsert)
    Q_PROPERTY(bool AllowDelete READ AllowDelete WRITE setAllowDelete)
    Q_PROPERTY(bool TastiFunzione READ TastiFunzione WRITE setTastiFunzione)

public:
    enum TDBCtrlGridOrientation { goVertical, goHorizontal };
    Q_ENUM(TDBCtrlGridOrientation)
    enum TDBCtrlGridBorder { gbNone, gbRaised };
    Q_ENUM(TDBCtrlGridBorder)
    // The grid's actions.
    enum TDBCtrlGridKey {
        gkNull, gkEditMode, gkPriorTab, gkNextTab, gkLeft, gkRight, gkUp, gkDown,
        gkPageUp, gkPageDown, gkHome, gkEnd, gkInsert, gkAppend, gkDelete, gkCancel,
    };
    Q_ENUM(TDBCtrlGridKey)

    // OnPaintPanel: called while each panel is painted, with the panel's index; Canvas()
    // paints on it, and the fields read that panel's record.
    using PaintPanelHandler = std::function<void(TSWDBCtrlGrid &grid, int index)>;

    explicit TSWDBCtrlGrid(QWidget *parent = nullptr);
    ~TSWDBCtrlGrid() override;

    store::DataSource *DataSource() const { return m_link->dataSource(); }
    void setDataSource(store::DataSource *source) { m_link->setDataSource(source); }
    int ColCount() const { return m_colCount; }
    void setColCount(int n);
    int RowCount() const { return m_rowCount; }
    void setRowCount(int n);
    int PanelWidth() const { return panelSize().width(); }
    void setPanelWidth(int w);
    int PanelHeight() const { return panelSize().height(); }
    void setPanelHeight(int h);
    TDBCtrlGridOrientation Orientation() const { return m_orientation; }
    void setOrientation(TDBCtrlGridOrientation o);
    TDBCtrlGridBorder PanelBorder() const { return m_panelBorder; }
    void setPanelBorder(TDBCtrlGridBorder b);
    QColor Color() const { return m_color; }
    void setColor(const QColor &c);
    // Follows Color until set on its own.
    QColor SelectedColor() const { return m_selectedColor.isValid() ? m_selectedColor : m_color; }
    void setSelectedColor(const QColor &c);
    bool ShowFocus() const { return m_showFocus; }
    void setShowFocus(bool on);
    bool AllowInsert() const { return m_allowInsert; }
    void setAllowInsert(bool on) { m_allowInsert = on; }
    bool AllowDelete() const { return m_allowDelete; }
    void setAllowDelete(bool on) { m_allowDelete = on; }
    bool TastiFunzione() const { return m_tastiFunzione; }
    void setTastiFunzione(bool on) { m_tastiFunzione = on; }

    // The panel the controls go on.
    QWidget *Panel() const;
    int PanelCount() const { return m_colCount * m_rowCount; }
    // Index of the current record's panel; -1 without one.
    int PanelIndex() const;
    // Records on the panels now.
    int RecordsShown() const;
    // On while the focus is on a control of the current panel, off on the grid itself.
    bool EditMode() const;
    void setEditMode(bool on);
    // Performs an action (nothing without an open data source).
    void DoKey(TDBCtrlGridKey key);
    // The painter of the panel being painted, during OnPaintPanel; null otherwise.
    QPainter *Canvas() const { return m_canvas; }
    // Where a panel stands in the grid.
    QRect PanelRect(int index) const;

    // The records as rows: how many the dataset shows (a new one included), the index of
    // the current one and of the one on the first panel, and making one current as a
    // click on its panel does.
    int RecordCount() const { return m_link->count(); }
    int CurrentRecord() const { return m_link->current(); }
    int TopRecord() const { return m_link->top(); }
    void SelectRecord(int index);
    // The data controls of the panel in reading order (top to bottom, left to right):
    // what each record shows, one control a column.
    QList<QWidget *> RecordControls() const;
    // The texts those controls show for a record (as painted on its panel); empty past
    // the records. May throw the engine's error.
    QStringList RecordTexts(int index) const;
    QScrollBar *scrollBar() const { return m_scrollBar; }

    // Sees the grid's keys, and first of all those of the panel's controls (with the
    // control as sender).
    KeyDownHandler OnKeyDown;
    PaintPanelHandler OnPaintPanel;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A click on the background of the current panel (OnClick).
    void clicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TSWDBCtrlPanel;

    // Controls that hold no data look the same on every panel: painted once. A container
    // of data-aware controls is painted without its children, which follow.
    struct Face {
        QPixmap pixmap;
        bool container = false;
    };

    bool active() const { return m_link->active(); }
    store::DataSet *dataSet() const { return m_link->dataSet(); }
    int scrollBarExtent() const;
    // The grid's size from the panels' size and counts.
    void fitSize();
    // The panels' size: from a size given to the grid from outside, when there is one
    // (also before the grid has been shown and told of it).
    QSize panelSize() const;
    void adoptSize();
    // The focus goes from the panel to the control after (or before) the grid.
    void leaveGrid(bool forward);
    void layoutPanel();
    void linkChanged();
    void syncScrollBar();
    void scrollBarAction(int action);
    void focusChanged(QWidget *old, QWidget *now);
    // Moves by records by the insertion rules; forward from the last record appends.
    void scroll(int inc);
    // Makes the record at a row index current.
    void selectIndex(int index);
    void selectNext(bool forward);
    QList<QWidget *> focusChain() const;
    bool keyFromControl(QWidget *control, QKeyEvent *e);

    // Painting a panel: its background, edge and OnPaintPanel, then (for another record)
    // its controls.
    void paintPanelFace(QPainter &p, int index, const QColor &fill);
    void paintRecordImage(QPainter &p, int index, int recNo);
    void paintControls(QPainter &p, QWidget *parent, const QPoint &offset);
    void paintFocus(QPainter &p);
    const Face &staticFace(QWidget *w);
    void forgetFaces();

    TGridDataLink *m_link;
    TSWDBCtrlPanel *m_panel;
    QScrollBar *m_scrollBar;
    int m_colCount = 1;
    int m_rowCount = 3;
    int m_panelWidth = 200;
    int m_panelHeight = 72;
    TDBCtrlGridOrientation m_orientation = goVertical;
    TDBCtrlGridBorder m_panelBorder = gbRaised;
    QColor m_color;
    QColor m_selectedColor;
    bool m_showFocus = true;
    bool m_allowInsert = true;
    bool m_allowDelete = true;
    bool m_tastiFunzione = false;

    bool m_sizing = false;
    QSize m_laidOut;
    bool m_syncingBar = false;
    QPainter *m_canvas = nullptr;
    QPointer<QWidget> m_mouseTarget;
    QHash<QWidget *, Face> m_faces;
};
