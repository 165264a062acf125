#pragma once

#include "CellText.h"
#include "DataLinks.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

class QLineEdit;

// The title of a column of a records grid.
struct TColumnTitle {
    QString Caption;                         // empty: the field's display label
    Qt::Alignment Alignment = Qt::AlignLeft;
    QColor Color;                            // invalid: the grid's FixedColor
    std::optional<QFont> Font;               // none: the grid's TitleFont
    QColor FontColor;                        // invalid: the grid's TitleFontColor
};

// A column of a records grid: a field with its title, width and look.
struct TColumn {
    QString FieldName;
    TColumnTitle Title;
    int Width = 0;                           // 0: from the field's width and the title
    std::optional<Qt::Alignment> Alignment;  // none: numbers right, the rest left
    QColor Color;                            // invalid: the grid's Color
    std::optional<QFont> Font;               // none: the grid's font
    QColor FontColor;                        // invalid: the grid's FontColor
    bool ReadOnly = false;
    bool Visible = true;
};

// The records grid: the rows of a data source, one a line, under a row of titles and
// beside an indicator column that marks the current row. The current row is the
// dataset's: moving in the grid moves the dataset and every move of the dataset shows
// here. Only the rows on screen are read, so a million rows scroll as ten do; their texts
// are kept while they stay on screen (read again after any change of the rows, a refresh,
// a change of state or of the columns), and a move repaints only the lines it changed.
//
// Keys: arrows, Page Up/Down, Home/End (with Ctrl, or with whole-row selection: first
// and last row); Tab between columns (dgTabs); with editing: F2, Enter or typing opens
// the cell's editor, Ins inserts a row, Down past the last row appends one, Ctrl+Del
// deletes the row (after a question with dgConfirmDelete), Esc gives up the change.
class TDBGrid : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(store::DataSource *DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(TDBGridOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(QColor FixedColor READ FixedColor WRITE setFixedColor)
    Q_PROPERTY(QFont TitleFont READ TitleFont WRITE setTitleFont)
    Q_PROPERTY(QColor TitleFontColor READ TitleFontColor WRITE setTitleFontColor)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE setSelectedIndex)

public:
    enum TDBGridOption {
        dgEditing = 0x1,
        dgAlwaysShowEditor = 0x2,
        dgTitles = 0x4,
        dgIndicator = 0x8,
        dgColumnResize = 0x10,
        dgColLines = 0x20,
        dgRowLines = 0x40,
        dgTabs = 0x80,
        dgRowSelect = 0x100,
        dgAlwaysShowSelection = 0x200,
        dgConfirmDelete = 0x400,
        dgCancelOnExit = 0x800,
    };
    Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
    Q_FLAG(TDBGridOptions)


    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    store::DataSource *DataSource() const { return m_link->dataSource(); }
    void setDataSource(store::DataSource *source) { m_link->setDataSource(source); }
    TDBGridOptions Options() const { return m_options; }
    void setOptions(TDBGridOptions options);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    QColor Color() const { return m_color; }
    void setColor(const QColor &c);
    QColor FontColor() const { return m_fontColor; }
    void setFontColor(const QColor &c);
    QColor FixedColor() const { return m_fixedColor; }
    void setFixedColor(const QColor &c);
    QFont TitleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &f);
    QColor TitleFontColor() const { return m_titleFontColor; }
    void setTitleFontColor(const QColor &c);

    // The columns; without any, one for each field of the dataset.
    QList<TColumn> Columns() const { return m_columns; }
    void setColumns(const QList<TColumn> &columns);
    TColumn &AddColumn(const QString &fieldName);
    // The columns shown, as they are now (the defined ones or the dataset's fields).
    QList<TColumn> shownColumns() const;
    // The width a column has on screen.
    int columnWidth(int column) const;

    // The current column (among those shown) and its field.
    int SelectedIndex() const { return m_col; }
    void setSelectedIndex(int column);
    store::Field *SelectedField() const;

    // Whole rows that fit under the titles.
    int VisibleRowCount() const;
    int DefaultRowHeight() const;
    int TitleHeight() const;
    // Index of the row on the first line, and of the current row.
    int TopRow() const { return m_link->top(); }
    int Row() const { return m_link->current(); }
    // The rows the grid shows (its dataset's, a new row included), and making one of
    // them current as a click on it does.
    int RowCount() const { return m_link->count(); }
    void setRow(int index);
    // The texts painted on a line of the grid, column by column (empty past the rows).
    QStringList LineTexts(int line);
    // The same for a row index, on screen or not (read when it is not); empty past the
    // rows. May throw the engine's error.
    QStringList RowTextsAt(int index);
    // A column's title as painted.
    QString ColumnTitle(int column) const;
    // The row index at a point of the viewport; -1 on the titles or past the rows.
    int rowAt(const QPoint &p) const;
    // The cell a row index and a column occupy in the viewport.
    QRect cellRect(int rowIndex, int column) const;

    // The cell editor.
    bool EditorMode() const;
    void setEditorMode(bool on);
    QLineEdit *InplaceEditor() const { return m_editor; }

    KeyDownHandler OnKeyDown;
    KeyPressHandler OnKeyPress;

    // The question before a deletion.
    static QString deleteQuestion();

Q_SIGNALS:
    void dblClicked();
    void cellClicked(int column);
    void titleClicked(int column);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A shown column as painted: its field, place and alignment, worked out once for a
    // painting.
    struct ColumnLayout {
        TColumn column;
        store::Field *field = nullptr;
        int x = 0; // from the left of the data area, unscrolled
        int width = 0;
        Qt::Alignment alignment;
    };
    QVector<ColumnLayout> columnLayout() const;
    static QString titleOf(const ColumnLayout &l);
    int defaultWidth(const TColumn &c, const store::Field *f) const;

    // The texts of a row on screen.
    struct RowTexts {
        QStringList texts;
    };
    // The texts of the row at `index`: kept ones, or read (the current row always from
    // its fields, which may hold a change). Null past the rows or when the row cannot be
    // read.
    const RowTexts *rowTexts(int index, const QVector<ColumnLayout> &cols);
    void forgetRows();
    // Drops the kept rows that left the screen.
    void forgetRowsOffScreen();
    // Repaints what a move of the current row or of the window changed.
    void updateMoved();
    QRect lineRect(int index) const; // the line of a row index in the viewport, with its indicator

    store::DataSet *dataSet() const { return m_link->dataSet(); }
    bool active() const { return m_link->active(); }
    int indicatorWidth() const;
    int linePitch() const;
    int columnsWidth() const;
    int columnsWidthOf(const QVector<ColumnLayout> &cols) const;
    int columnX(int column) const; // in the viewport, scrolled
    int columnAt(int x) const;
    int borderAt(const QPoint &p) const; // a column whose right border is under the point
    store::Field *columnField(const TColumn &c) const;
    Qt::Alignment columnAlignment(const TColumn &c, const store::Field *f) const;
    bool canEditCell() const;
    bool canChangeRows() const;

    void linkChanged(bool rows);
    void updateScrollBars();
    void scrollBarAction(int action);
    void moveRows(int inc);
    void down();
    void up();
    void nextColumn(bool forward);
    void makeColumnVisible(int column);
    void deleteRow();

    void showEditor(const QString &text, bool selectAll);
    void hideEditor();
    // Writes the editor's text into the field; on failure the editor stays open.
    void commitEditor();
    void placeEditor();

    void paintTitles(QPainter &p, const QVector<ColumnLayout> &cols);
    void paintLine(QPainter &p, int line, int index, const QVector<ColumnLayout> &cols);
    void paintIndicator(QPainter &p, const QRect &r, int index);
    void paintFixedCell(QPainter &p, const QRect &r, const QColor &fill);

    TGridDataLink *m_link;
    TDBGridOptions m_options;
    bool m_readOnly = false;
    QColor m_color;
    QColor m_fontColor;
    QColor m_fixedColor;
    QFont m_titleFont;
    QColor m_titleFontColor;
    QList<TColumn> m_columns;
    QHash<QString, int> m_fieldWidths; // widths given by the mouse to the dataset's own columns
    mutable QHash<QString, int> m_defaultWidths; // measured once per field, title and fonts
    int m_col = 0;

    // The rows on screen by record number (0: a new row), with the fields they were read
    // from; what the viewport shows (window top and current row) for repainting a move.
    QHash<int, RowTexts> m_rows;
    QVector<const store::Field *> m_rowsFields;
    int m_shownTop = -1;
    int m_shownCurrent = -1;

    // The shaped glyphs of the texts painted in the cells and titles.
    CellTextCache m_cellTexts;
    QLineEdit *m_editor = nullptr;
    bool m_editorModified = false;
    int m_editorRow = -1;
    int m_editorCol = -1;

    int m_resizing = -1; // the column being resized by the mouse
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
    int m_pressedColumn = -1;
    bool m_syncingBar = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGrid::TDBGridOptions)
