#pragma once

#include "DataLinks.h"
#include "FieldFocus.h"
#include "DateEdit.h"

#include <QLabel>
#include <QLineEdit>

// The suite's data-aware controls: each shows one field of a data source's current row
// and follows every move; the editable ones write their value into the field before the
// row is posted or left.

// What the data-aware controls share: the link to their field, and its properties.
class TFieldControl {
public:
    store::DataSource *DataSource() const { return m_link->dataSource(); }
    void setDataSource(store::DataSource *source) { m_link->setDataSource(source); }
    QString DataField() const { return m_link->fieldName(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    // The control's own switch; the field or the dataset may make it read-only as well.
    bool ReadOnly() const { return m_link->readOnly(); }
    void setReadOnly(bool readOnly) { m_link->setReadOnly(readOnly); }

    store::Field *Field() const { return m_link->field(); }
    TFieldDataLink *dataLink() const { return m_link; }

protected:
    explicit TFieldControl(QObject *owner) : m_link(new TFieldDataLink(owner)) {}
    ~TFieldControl() = default;

    TFieldDataLink *m_link;
};

// A single-line edit bound to a field. It shows the field's display text (number
// picture, short date) and, while it has the focus and may change the field, the plain
// text to edit. Typing begins the edit of the row; Esc gives up what was typed; leaving
// the field writes it. Read-only when the control, the field or the dataset is.
class TDBEdit : public QLineEdit, public TFieldControl, public RecordPainter {
    Q_OBJECT
    Q_PROPERTY(store::DataSource *DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(EditCase::TEditCharCase CharCase READ CharCase WRITE setCharCase)

public:
    explicit TDBEdit(QWidget *parent = nullptr);

    using TFieldControl::setReadOnly;
    // The case the field is shown and edited in.
    TEditCharCase CharCase() const { return m_charCase; }
    void setCharCase(TEditCharCase charCase);

    void paintRecord(QPainter &p) override;
    QString recordText() const override;

    // The form's handler of each typed character (may change or swallow it).
    KeyPressHandler OnKeyPress;

protected:
    // The steps a typed character goes through; `c` becomes null when it is swallowed.
    virtual void keyPress(QChar &c);
    // Colours of the control as painted for another record.
    virtual QColor recordBase() const { return palette().color(QPalette::Base); }
    virtual QColor recordInk() const { return palette().color(QPalette::Text); }

    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    // Entering and leaving the field (FieldFocus: not a popup or another window taking
    // the focus for a while). Leaving writes the typed value into the field.
    virtual void doEnter() {}
    virtual void doExit();

    // Writes a pending value into the field; on failure the focus comes back here and
    // the error goes on to the caller.
    void commit();
    void showField();

private:
    void editingChange();
    void writeField();

    RecordFace m_face;
    bool m_loading = false;
    TEditCharCase m_charCase = EditCase::ecNormal;
    FieldFocus m_focus;
};

// A static text bound to a field: the field's display text, empty for the zero date.
// Plain text only: what the archive holds is never read as markup.
class TDBText : public QLabel, public TFieldControl, public RecordPainter {
    Q_OBJECT
    Q_PROPERTY(store::DataSource *DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)

public:
    explicit TDBText(QWidget *parent = nullptr);

    // The width follows the text (the left edge stays).
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    // Background; an invalid colour leaves the parent's showing through.
    QColor Color() const;
    void setColor(const QColor &c);
    // Text colour.
    QColor FontColor() const { return palette().color(QPalette::WindowText); }
    void setFontColor(const QColor &c);

    void paintRecord(QPainter &p) override;
    QString recordText() const override;

private:
    void showField();
    bool m_autoSize = false;
};

// The date edit bound to a date field: the zero date and an empty field show the empty
// mask; a typed or chosen date is written into the field when the row is posted or the
// field is left (an empty mask empties the field).
class TDBDateEdit : public TDateEdit, public TFieldControl, public RecordPainter {
    Q_OBJECT
    Q_PROPERTY(store::DataSource *DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)

public:
    explicit TDBDateEdit(QWidget *parent = nullptr);

    using TFieldControl::setReadOnly;

    void paintRecord(QPainter &p) override;
    QString recordText() const override;

protected:
    bool doExit() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showField();
    void writeField();
    void textChange();

    RecordFace m_face;
    bool m_loading = false;
};

// Whether a key press may change the text of an edit (typing, Backspace, Delete,
// cutting, pasting, undoing): a data-aware edit begins the row's edit first.
bool keyChangesText(const QKeyEvent *e);
