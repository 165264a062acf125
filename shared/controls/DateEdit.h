#pragma once

#include "FieldFocus.h"

#include <QColor>
#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;
class QToolButton;

// The suite's date field: a masked text in the regional short date format ("  /  /    "
// while empty) with a button that opens a month calendar. The zero date of the date
// arithmetic shows as the empty field and an empty field reads as the zero date.
//
// Leaving the field checks it: a text that is neither empty nor a date is refused with a
// message and the focus stays. A field is entered and left when the focus of its window
// comes from and goes to another control (FieldFocus); a popup or another window taking
// the focus for a while is neither (entered() and exited() are the host's enter and exit
// events).
class TDateEdit : public QLineEdit, public TCampoCompletabile {
    Q_OBJECT
    Q_PROPERTY(QDate Date READ Date WRITE setDate)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)

public:
    explicit TDateEdit(QWidget *parent = nullptr);
    ~TDateEdit() override;

    // The date shown; the zero date for an empty field or a text that is not a date.
    QDate Date() const;
    // A null or zero date empties the field.
    void setDate(const QDate &date);
    // The masked text as shown, separators and blanks included.
    QString Text() const { return displayText(); }
    void setText(const QString &text) { QLineEdit::setText(text); }
    // Whether the field shows the empty mask (no digit typed).
    bool isEmptyMask() const;
    // Whether the text is empty or a valid date.
    bool hasValidDate() const;

    // The field's own work of leaving it, done while the focus stays: here the check of
    // the date (a text that is no date is said, and false returned); derived fields
    // complete the text first.
    bool Completa() override;

    // Background colour.
    QColor Color() const;
    void setColor(const QColor &c);

    // The date format of the field: the regional short format with two-digit day and
    // month and four-digit year.
    static QString fieldFormat();

    // The calendar, open or not.
    bool isCalendarOpen() const;
    QCalendarWidget *calendar() const;
    QToolButton *calendarButton() const { return m_button; }

public Q_SLOTS:
    void openCalendar();
    void closeCalendar();

Q_SIGNALS:
    void entered();
    void exited();

protected:
    // The enter and exit of the field; derived fields add their own steps around them.
    virtual void doEnter();
    // Returns false when the field refused to be left (the focus comes back to it).
    virtual bool doExit();

    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void applyFormat();
    void layoutButton();
    void calendarChosen(const QDate &date);

    QToolButton *m_button = nullptr;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    FieldFocus m_focus;
};
