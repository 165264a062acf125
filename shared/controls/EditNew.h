#pragma once

#include "DBCtrls.h"
#include "FieldFocus.h"

#include <QColor>
#include <QDate>
#include <QLineEdit>
#include <QTime>

// The suite's entry and display fields: the background and text colours change while the
// field has the focus, the field may widen while focused, a chosen key may act as Tab,
// and capitals may be put at the start of the text and of its words.
//
// The events of the windows are signals: OnEnter is entered(), OnExit is exited(),
// OnChange is changed(); each is raised after the field's own work. OnKeyPress is a
// handler that sees each typed character last and may change or swallow it.

// What both fields share: the focus colours and width, the key that acts as Tab, and
// the capitals.
class TEditFocusLook {
public:
    QColor ColorOnFocus() const { return m_colorOnFocus; }
    void setColorOnFocus(const QColor &c);
    QColor ColorOnNotFocus() const { return m_colorOnNotFocus; }
    void setColorOnNotFocus(const QColor &c);
    QColor FontColorOnFocus() const { return m_fontColorOnFocus; }
    void setFontColorOnFocus(const QColor &c);
    QColor FontColorOnNotFocus() const { return m_fontColorOnNotFocus; }
    void setFontColorOnNotFocus(const QColor &c);
    QChar EditKeyByTab() const { return m_editKeyByTab; }
    void setEditKeyByTab(QChar c) { m_editKeyByTab = c; }
    bool FirstCharUpper() const { return m_firstCharUpper; }
    void setFirstCharUpper(bool on) { m_firstCharUpper = on; }
    QString FirstCharUpList() const { return m_firstCharUpList; }
    void setFirstCharUpList(const QString &list) { m_firstCharUpList = list; }
    int WidthOnFocus() const { return m_widthOnFocus; }
    void setWidthOnFocus(int width) { m_widthOnFocus = std::max(0, width); }

protected:
    explicit TEditFocusLook(QLineEdit *edit);
    virtual ~TEditFocusLook() = default;

    // Focus colours and width on; off again with the width restored.
    void lookEnter();
    void lookExit();
    // The typed character with the capital rule applied.
    QChar capitalised(QChar c) const;

private:
    void applyLook();

    QLineEdit *m_edit;
    QColor m_colorOnFocus;
    QColor m_colorOnNotFocus;
    QColor m_fontColorOnFocus;
    QColor m_fontColorOnNotFocus;
    QChar m_editKeyByTab;
    bool m_firstCharUpper = false;
    QString m_firstCharUpList;
    int m_widthOnFocus = 0;
    int m_savedWidth = -1;
    bool m_focused = false;
};

// The plain entry field. Its entry type filters what can be typed and checks the text:
//   etString  anything; capitals by FirstCharUpper.
//   etInteger digits and one minus sign; the text is kept to digits and minus signs and
//             read into ValueInteger and ValueFloat, with a message when it is out of the
//             32-bit range or cannot be read; on exit a trailing minus moves to the front.
//   etFloat   digits, one minus sign and one decimal separator (a typed comma or point
//             becomes the regional one); read into ValueFloat; on exit the minus moves to
//             the front and, with EditPrecision, the value is shown with that many decimals.
//   etDate    digits; on exit completed to a date (today's month and year fill what is
//             missing) into ValueDate, shown in the short format.
//   etTime    digits; on exit read as hours, minutes and (TimeSeconds) seconds into
//             ValueTime, shown as hh:mm or hh:mm:ss.
// EditAlign pads the text with blanks up to EditLengthAlign characters on exit; the
// number types, whose text holds no blanks, align the field itself instead.
// Esc brings back the text the field had when it took the focus.
class TEditN : public QLineEdit, public TEditFocusLook, public TCampoCompletabile {
    Q_OBJECT
    Q_PROPERTY(QColor ColorOnFocus READ ColorOnFocus WRITE setColorOnFocus)
    Q_PROPERTY(QColor ColorOnNotFocus READ ColorOnNotFocus WRITE setColorOnNotFocus)
    Q_PROPERTY(QColor FontColorOnFocus READ FontColorOnFocus WRITE setFontColorOnFocus)
    Q_PROPERTY(QColor FontColorOnNotFocus READ FontColorOnNotFocus WRITE setFontColorOnNotFocus)
    Q_PROPERTY(QChar EditKeyByTab READ EditKeyByTab WRITE setEditKeyByTab)
    Q_PROPERTY(bool FirstCharUpper READ FirstCharUpper WRITE setFirstCharUpper)
    Q_PROPERTY(QString FirstCharUpList READ FirstCharUpList WRITE setFirstCharUpList)
    Q_PROPERTY(int WidthOnFocus READ WidthOnFocus WRITE setWidthOnFocus)
    Q_PROPERTY(TEditTypes EditType READ EditType WRITE setEditType)
    Q_PROPERTY(TEditAlign EditAlign READ EditAlign WRITE setEditAlign)
    Q_PROPERTY(int EditLengthAlign READ EditLengthAlign WRITE setEditLengthAlign)
    Q_PROPERTY(int EditPrecision READ EditPrecision WRITE setEditPrecision)
    Q_PROPERTY(int ValueInteger READ ValueInteger WRITE setValueInteger)
    Q_PROPERTY(double ValueFloat READ ValueFloat WRITE setValueFloat)
    Q_PROPERTY(QDate ValueDate READ ValueDate WRITE setValueDate)
    Q_PROPERTY(QTime ValueTime READ ValueTime WRITE setValueTime)
    Q_PROPERTY(bool TimeSeconds READ TimeSeconds WRITE setTimeSeconds)
    Q_PROPERTY(EditCase::TEditCharCase CharCase READ CharCase WRITE setCharCase)

public:
    enum TEditTypes { etString, etInteger, etFloat, etDate, etTime };
    Q_ENUM(TEditTypes)
    enum TEditAlign { etAlignRight, etAlignLeft, etAlignCenter, etAlignNone, etAlignValue };
    Q_ENUM(TEditAlign)

    explicit TEditN(QWidget *parent = nullptr);

    TEditTypes EditType() const { return m_editType; }
    void setEditType(TEditTypes type);
    TEditAlign EditAlign() const { return m_editAlign; }
    void setEditAlign(TEditAlign align);
    int EditLengthAlign() const { return m_editLengthAlign; }
    void setEditLengthAlign(int length) { m_editLengthAlign = std::max(0, length); }
    int EditPrecision() const { return m_editPrecision; }
    void setEditPrecision(int decimals) { m_editPrecision = std::clamp(decimals, 0, 15); }
    // The typed value; setting one shows it when the entry type is its own.
    int ValueInteger() const { return m_valueInteger; }
    void setValueInteger(int value);
    double ValueFloat() const { return m_valueFloat; }
    void setValueFloat(double value);
    QDate ValueDate() const { return m_valueDate; }
    void setValueDate(const QDate &value);
    QTime ValueTime() const { return m_valueTime; }
    void setValueTime(const QTime &value);
    bool TimeSeconds() const { return m_timeSeconds; }
    void setTimeSeconds(bool on) { m_timeSeconds = on; }
    // The case the text is kept in.
    TEditCharCase CharCase() const { return m_charCase; }
    void setCharCase(TEditCharCase charCase);

    // The text the field had when it took the focus (what Esc brings back).
    QString enterText() const { return m_enterText; }

    // The type's work of leaving the field (minus sign to the front, capital, completed
    // date or time, alignment), done while the focus stays; false when the date or time
    // could not be read (said, and replaced by today's or the present one).
    bool Completa() override;

    KeyPressHandler OnKeyPress;

    // The messages of the integer check.
    static QString rangeMessage();
    static QString unreadableMessage();

Q_SIGNALS:
    void entered();
    void exited();
    void changed();

protected:
    // The steps a typed character goes through; `c` becomes null when it is swallowed.
    virtual void keyPress(QChar &c);
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void textChange();
    void checkInteger();
    void checkFloat();
    // Keeps only the characters that `keep` accepts, without a second change event.
    QString cleaned(const std::function<bool(QChar)> &keep);
    void setCheckedText(const QString &text);
    void minusToFront();
    // The type's work of leaving the field; false when the date or time was invalid.
    bool exitWork();
    void applyEditAlign();
    QString floatText(double value) const;
    QString timeText(const QTime &t) const;

    TEditTypes m_editType = etString;
    TEditAlign m_editAlign = etAlignNone;
    int m_editLengthAlign = 0;
    int m_editPrecision = 0;
    int m_valueInteger = 0;
    double m_valueFloat = 0.0;
    QDate m_valueDate;
    QTime m_valueTime;
    bool m_timeSeconds = false;
    TEditCharCase m_charCase = EditCase::ecNormal;
    QString m_enterText;
    bool m_checking = false;
    FieldFocus m_focus;
};

// The data-aware edit with the focus colours: a TDBEdit whose typed characters first go
// through EditKeyByTab, FirstCharUpper and DoDecimalSeparator. A read-only field still
// changes colour with the focus.
class TDBEditN : public TDBEdit, public TEditFocusLook {
    Q_OBJECT
    Q_PROPERTY(QColor ColorOnFocus READ ColorOnFocus WRITE setColorOnFocus)
    Q_PROPERTY(QColor ColorOnNotFocus READ ColorOnNotFocus WRITE setColorOnNotFocus)
    Q_PROPERTY(QColor FontColorOnFocus READ FontColorOnFocus WRITE setFontColorOnFocus)
    Q_PROPERTY(QColor FontColorOnNotFocus READ FontColorOnNotFocus WRITE setFontColorOnNotFocus)
    Q_PROPERTY(QChar EditKeyByTab READ EditKeyByTab WRITE setEditKeyByTab)
    Q_PROPERTY(bool FirstCharUpper READ FirstCharUpper WRITE setFirstCharUpper)
    Q_PROPERTY(QString FirstCharUpList READ FirstCharUpList WRITE setFirstCharUpList)
    Q_PROPERTY(int WidthOnFocus READ WidthOnFocus WRITE setWidthOnFocus)
    Q_PROPERTY(bool DoDecimalSeparator READ DoDecimalSeparator WRITE setDoDecimalSeparator)

public:
    explicit TDBEditN(QWidget *parent = nullptr);

    bool DoDecimalSeparator() const { return m_doDecimalSeparator; }
    void setDoDecimalSeparator(bool on) { m_doDecimalSeparator = on; }

Q_SIGNALS:
    void entered();
    void exited();

protected:
    void keyPress(QChar &c) override;
    void doEnter() override;
    void doExit() override;
    QColor recordBase() const override { return ColorOnNotFocus(); }
    QColor recordInk() const override { return FontColorOnNotFocus(); }

private:
    bool m_doDecimalSeparator = false;
};
