#pragma once

#include "store/DataSet.h"
#include "store/DataSource.h"
#include "store/Field.h"

#include <QObject>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QPainter;

// What binds a control to a data source: the source, its dataset and whether it is open.
// A link follows the signals of one source at a time; the source may go away first.
class TDataLink : public QObject {
    Q_OBJECT
public:
    explicit TDataLink(QObject *parent = nullptr);

    store::DataSource *dataSource() const { return m_source; }
    void setDataSource(store::DataSource *source);
    store::DataSet *dataSet() const;
    bool active() const;

protected:
    // Connects to the new source's signals (there is one).
    virtual void connectSource(store::DataSource *source) = 0;
    // The source is another one, or none (it went away).
    virtual void sourceChanged() = 0;
    QList<QMetaObject::Connection> m_links;

private:
    QPointer<store::DataSource> m_source;
};

// Binds a control to one field of a data source. It tells the control when to show the
// field again (a move, new rows, open or close, the field changed by someone else), when
// the editing state changed, and when to write what it holds into the field (before a
// post or a move out of an edit); it begins the edit the control asks for.
class TFieldDataLink : public TDataLink {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject *parent = nullptr);

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    // The control's own read-only switch.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // The bound field of the open dataset; null when closed or when it has no such field.
    store::Field *field() const;
    // The dataset is editing or inserting a row.
    bool editing() const;
    // The control may change the field: a data field of an open dataset that can be
    // changed, and the control is not read-only.
    bool canModify() const;

    // Puts the dataset into edit mode when it browses; true when it is editing now.
    bool edit();
    // The control holds a value that is not yet in the field.
    bool modified() const { return m_modified; }
    void setModified() { m_modified = true; }
    // The user changed the control's value (by typing, the context menu, a calendar):
    // the row is edited, or, when it cannot be, the control shows the field again.
    void userChanged();
    // Drops what the control holds: it shows the field again.
    void reset();
    // Has the control write what it holds into the field now (when it holds anything).
    void updateRecord();

Q_SIGNALS:
    // Show the field's value (the control's own changes are given up).
    void dataChange();
    void editingChange();
    // Write the value into field(); the field change this causes is not reported back.
    void updateData();

protected:
    void connectSource(store::DataSource *source) override;
    void sourceChanged() override { sourceData(); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void sourceData();
    void sourceField(store::Field *f);
    // Tells the control to show the field, or, while it stands hidden on a shown window
    // (a page not chosen), when it is shown again: a move of the dataset then costs the
    // hidden controls nothing.
    void showData();

    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_writing = false;
    bool m_hiddenChange = false; // a change not yet shown by the hidden control
};

// The rows a grid shows: a window of places over the rows of a data source's dataset
// that keeps the current row in view. The new row of an insertion has a place of its
// own, where it was inserted or after the last row when it was appended. The window's
// first place starts a line (lineSize places: a row of panels), so that records keep
// their column while the window moves, and the window stays filled when it can be.
class TGridDataLink : public TDataLink {
    Q_OBJECT
public:
    explicit TGridDataLink(QObject *parent = nullptr);

    void setPlaces(int places, int lineSize);
    int places() const { return m_places; }

    // Rows shown, the new row included.
    int count() const;
    // Index (0-based) of the current row among them; -1 when there is none.
    int current() const;
    // Index of the row on the first place.
    int top() const { return m_top; }
    int currentPlace() const { return current() < 0 ? -1 : current() - m_top; }
    // The dataset's record number (1-based) of a row index; 0 for the new row, -1 when
    // there is no such row.
    int recNoOf(int index) const;
    // The row index of a record number (the new row moves those after it).
    int indexOf(int recNo) const;

    // Makes the row at an index current. A pending new row is stored first when it was
    // changed and dropped otherwise; the row chosen stays the one chosen.
    void selectIndex(int index);

Q_SIGNALS:
    // The window moved or its rows changed (`rows`: the rows' values may differ).
    void changed(bool rows);
    void editingChange();
    // A field of the current row took another value.
    void currentFieldChanged();
    // Before a post or a move out of an edit: write what an editor holds.
    void updateData();

protected:
    void connectSource(store::DataSource *source) override;
    void sourceChanged() override;

private:
    void follow(bool rows);
    int insertIndex() const; // where the new row stands, -1 without one

    int m_places = 1;
    int m_lineSize = 1;
    int m_top = 0;
};

// The text a data-aware control shows for a field: the display text (number pictures,
// the short date), nothing for the zero date of an empty date field.
QString fieldDisplayText(const store::Field &field);
// The text a field is edited as: numbers without thousands separators, dates in the
// short format, nothing for the zero date.
QString fieldEditText(const store::Field &field);
// Alignment of a field's value: numbers to the right, everything else to the left.
Qt::Alignment fieldAlignment(const store::Field &field);
// Whether the character may be typed into a field of that kind.
bool fieldAcceptsChar(const store::Field &field, QChar c);

// A data-aware control that a grid can paint for a record other than the current one:
// it paints itself, as it looks without the focus, showing the values the fields read
// at the moment of the call (DataSet::readRecord).
class RecordPainter {
public:
    virtual ~RecordPainter() = default;
    // Paints the control in its own coordinates.
    virtual void paintRecord(QPainter &p) = 0;
    // The text it paints for that record, as a reader hears it.
    virtual QString recordText() const = 0;
};

// A control's face (frame, background, buttons) as painted for records, kept between
// paintings; drawn again when the size, colour or read-only state changed.
struct RecordFace {
    QPixmap pixmap;
    QColor base;
    bool readOnly = false;
    QFont font;
    QRect clip; // where the text may go
    QRect line; // the line the text stands on
};

// Paints a line edit's face (frame and background in `base`, and the `overlay` child,
// such as a button, as it stands) with `text` where the edit shows its text, in `ink`.
// The face is drawn once, so painting many records costs one text each.
void paintLineEditRecord(QLineEdit *edit, QPainter &p, const QString &text, const QColor &base,
                         const QColor &ink, Qt::Alignment alignment, RecordFace &face,
                         QWidget *overlay = nullptr);

// The character a key press types, as a classic key-press handler sees it: Backspace 8,
// Tab 9, Enter 13, Esc 27, otherwise the first character of the text; a null character
// for keys that type nothing (arrows, function keys, Delete) and for shortcuts.
QChar typedChar(const QKeyEvent *e);

// The case an edit keeps its text in (CharCase): typed, pasted or set, the text follows it.
namespace EditCase {
Q_NAMESPACE
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)
} // namespace EditCase
using EditCase::TEditCharCase;
QString withCharCase(const QString &text, TEditCharCase charCase);
// Hands a key press on to an edit's own handling (`base`), typing `c`, in the edit's case,
// in place of what the key typed; a null `c` swallows the key.
void passTyped(QKeyEvent *e, QChar c, TEditCharCase charCase, const std::function<void(QKeyEvent *)> &base);

// A control's OnKeyPress: it sees each typed character and may change it, or swallow it
// by setting it to the null character.
using KeyPressHandler = std::function<void(QObject *sender, QChar &key)>;
// A control's OnKeyDown: the key (Qt::Key) and the modifiers; setting the key to 0
// consumes it.
using KeyDownHandler = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;
// The key a key press stands for after the control's OnKeyDown; 0 when the handler took
// it (the event is then accepted).
int keyAfterHandler(const KeyDownHandler &handler, QObject *sender, QKeyEvent *e);
