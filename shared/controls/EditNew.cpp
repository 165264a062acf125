/*
 * Implements the focus look shared by the suite's line edits, and two edits built on it.
 * TEditFocusLook keeps the edit's base and text colours, and optionally its width, tied to whether
 * the field is entered, and it capitalises typed characters. TEditN is a plain line edit typed as
 * string, integer, float, date or time. Its keyPress filters each typed character by type,
 * textChange re-cases and re-parses the text into m_valueInteger and m_valueFloat after every
 * change, and exitWork normalises the text when the field is left or completed. TDBEditN adds the
 * look, a decimal-separator key and the enter and exit signals around TDBEdit's own handling.
 */
#include "EditNew.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "shared/NordaLib.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <cmath>
#include <limits>

namespace {

const QColor silver(192, 192, 192);
// This is the largest magnitude accepted for integers. Since the check is on the magnitude,
// "-2147483648" is refused with the range message as well.
constexpr qint64 kIntegerLimit = 2147483647;
constexpr int kNoMaxLength = 32767; // QLineEdit's own: no maximum set

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QChar decimalSeparator()
{
    return platform::Regional::current().decimalSeparator();
}

} // namespace

// --- TEditFocusLook ------------------------------------------------------------------------

TEditFocusLook::TEditFocusLook(QLineEdit *edit)
    : m_edit(edit)
    , m_colorOnFocus(Qt::white)
    , m_colorOnNotFocus(silver)
    , m_fontColorOnFocus(Qt::red)
    , m_fontColorOnNotFocus(Qt::black)
    , m_editKeyByTab(QChar(9))
    , m_firstCharUpList(QStringLiteral(" ("))
{
    // The look for the current focus state is applied at once, so the edit never shows its own
    // default colours.
    applyLook();
}

void TEditFocusLook::setColorOnFocus(const QColor &c)
{
    m_colorOnFocus = c;
    // Each setter applies the look again, so a colour change shows without waiting for a focus
    // change.
    applyLook();
}

void TEditFocusLook::setColorOnNotFocus(const QColor &c)
{
    m_colorOnNotFocus = c;
    applyLook();
}

void TEditFocusLook::setFontColorOnFocus(const QColor &c)
{
    m_fontColorOnFocus = c;
    applyLook();
}

void TEditFocusLook::setFontColorOnNotFocus(const QColor &c)
{
    m_fontColorOnNotFocus = c;
    applyLook();
}

void TEditFocusLook::applyLook()
{
    QPalette pal = m_edit->palette();
    const QColor base = m_focused ? m_colorOnFocus : m_colorOnNotFocus;
    const QColor ink = m_focused ? m_fontColorOnFocus : m_fontColorOnNotFocus;
    // When neither colour would change, the palette is left untouched.
    if (pal.color(QPalette::Base) == base && pal.color(QPalette::Text) == ink)
        return;
    // Both the Active and Inactive groups are set, so the look holds while the window is inactive.
    // In the Disabled group only the base is set, and the disabled text colour is left to the
    // style.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, base);
        pal.setColor(group, QPalette::Text, ink);
    }
    pal.setColor(QPalette::Disabled, QPalette::Base, base);
    m_edit->setPalette(pal);
}

void TEditFocusLook::lookEnter()
{
    m_focused = true;
    applyLook();
    // A positive m_widthOnFocus widens the edit while it is entered; the width it had is saved for
    // lookExit.
    if (m_widthOnFocus > 0) {
        m_savedWidth = m_edit->width();
        m_edit->resize(m_widthOnFocus, m_edit->height());
    }
}

void TEditFocusLook::lookExit()
{
    m_focused = false;
    applyLook();
    // The width is restored only when one was saved. Resetting it to -1 keeps a second exit from
    // resizing the edit again.
    if (m_widthOnFocus > 0 && m_savedWidth >= 0) {
        m_edit->resize(m_savedWidth, m_edit->height());
        m_savedWidth = -1;
    }
}

QChar TEditFocusLook::capitalised(QChar c) const
{
    if (!m_firstCharUpper)
        return c;
    const QString t = m_edit->text();
    const bool allSelected = m_edit->hasSelectedText() && m_edit->selectedText().size() == t.size();
    // A character is uppercased when the text is empty, when all of it is selected (the key
    // replaces it), or when the text's last character is in the list. With the default list " (",
    // typing "r" after "mario " gives "R".
    if (t.isEmpty() || allSelected || m_firstCharUpList.contains(t.back()))
        return c.toUpper();
    return c;
}

// --- TEditN --------------------------------------------------------------------------------

TEditN::TEditN(QWidget *parent)
    : QLineEdit(parent)
    , TEditFocusLook(this)
    , m_valueDate(platform::Clock::today())
    , m_valueTime(platform::Clock::now().time())
    , m_focus(
          this,
          [this] {
              lookEnter();
              // The text on entering is kept so that Esc can bring it back in keyPress.
              m_enterText = text();
              Q_EMIT entered();
          },
          [this] {
              lookExit();
              exitWork();
              Q_EMIT exited();
          })
{
    // textChange runs for every change, including the programmatic setText calls of this class.
    connect(this, &QLineEdit::textChanged, this, &TEditN::textChange);
}

QString TEditN::rangeMessage()
{
    return QStringLiteral("Range Max. : -2147483647 <-> 2147483647");
}

QString TEditN::unreadableMessage()
{
    return QStringLiteral("Range Max. :\n - Integer : -2147483647 <-> 2147483647\n - Float   : 5.0e-324 <-> 1.7e+308");
}

void TEditN::setEditType(TEditTypes type)
{
    m_editType = type;
    applyEditAlign();
}

void TEditN::setEditAlign(TEditAlign align)
{
    m_editAlign = align;
    applyEditAlign();
}

void TEditN::setCharCase(TEditCharCase charCase)
{
    m_charCase = charCase;
    setText(withCharCase(text(), charCase));
}

void TEditN::setValueInteger(int value)
{
    m_valueInteger = value;
    // Setting the integer also sets the float, keeping the two values in step. The text changes
    // only when the edit type matches; otherwise the value is just held.
    m_valueFloat = value;
    if (m_editType == etInteger)
        setText(QString::number(value));
}

void TEditN::setValueFloat(double value)
{
    m_valueFloat = value;
    if (m_editType == etFloat)
        setText(floatText(value));
}

void TEditN::setValueDate(const QDate &value)
{
    m_valueDate = value;
    if (m_editType == etDate)
        setText(platform::Regional::current().shortDate(value));
}

void TEditN::setValueTime(const QTime &value)
{
    m_valueTime = value;
    if (m_editType == etTime)
        setText(timeText(value));
}

QString TEditN::floatText(double value) const
{
    // A positive precision gives fixed decimals; otherwise 15 significant digits are used. For
    // example, 2.5 with precision 2 gives "2.50", and then "2,50" under a comma separator.
    QString t = m_editPrecision > 0 ? QString::number(value, 'f', m_editPrecision)
                                    : QString::number(value, 'g', 15);
    return t.replace(u'.', decimalSeparator());
}

QString TEditN::timeText(const QTime &t) const
{
    return t.toString(m_timeSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

void TEditN::keyPress(QChar &c)
{
    // The order matters: the edit key moves the focus, Esc restores the entered text, then the
    // type filter runs, and OnKeyPress sees only characters that survived. A null character
    // swallows the key.
    if (c == EditKeyByTab()) {
        focusNextPrevChild(true);
        c = QChar();
        return;
    }
    if (c == QChar(27)) {
        setText(m_enterText);
        c = QChar();
        return;
    }
    const bool control = c == QChar(8) || c == QChar(13);
    switch (m_editType) {
    case etString:
        c = capitalised(c);
        break;
    case etInteger: {
        const bool hasMinus = text().contains(u'-');
        // The first minus sets a maximum length of 11 when none was set: ten digits and the sign.
        if ((hasMinus || c == u'-') && maxLength() == kNoMaxLength)
            setMaxLength(11);
        if (c == u'-') {
            if (hasMinus)
                c = QChar();
        } else if (!isAsciiDigit(c) && !control) {
            c = QChar();
        }
        break;
    }
    case etFloat: {
        const QString t = text();
        if (c == u',' || c == u'.' || c == decimalSeparator()) {
            // ',', '.' and the regional separator all type the regional separator, and only while
            // the text holds none yet.
            c = t.contains(decimalSeparator()) ? QChar() : decimalSeparator();
        } else if (c == u'-') {
            if (t.contains(u'-'))
                c = QChar();
        } else if (!isAsciiDigit(c) && !control) {
            c = QChar();
        }
        break;
    }
    case etDate:
    case etTime:
        if (!isAsciiDigit(c) && !control)
            c = QChar();
        break;
    }
    if (!c.isNull() && OnKeyPress)
        OnKeyPress(this, c);
}

void TEditN::keyPressEvent(QKeyEvent *e)
{
    const QChar typed = typedChar(e);
    // Keys that type nothing go straight to QLineEdit. So does Tab when another character is the
    // edit key.
    if (typed.isNull() || (typed == QChar(9) && EditKeyByTab() != QChar(9))) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QChar c = typed;
    keyPress(c);
    passTyped(e, c, m_charCase, [this](QKeyEvent *k) { QLineEdit::keyPressEvent(k); });
}

void TEditN::setCheckedText(const QString &t)
{
    const int cursor = cursorPosition();
    // m_checking keeps this setText from running textChange again. The cursor is put back, clamped
    // to the new length, because setText moves it to the end.
    m_checking = true;
    setText(t);
    m_checking = false;
    setCursorPosition(std::min(cursor, int(t.size())));
}

QString TEditN::cleaned(const std::function<bool(QChar)> &keep)
{
    const QString t = text();
    QString out;
    for (QChar c : t)
        if (keep(c))
            out += c;
    // The text is rewritten only when something was dropped; for example, pasting "1.234" into an
    // integer field leaves "1234".
    if (out != t)
        setCheckedText(out);
    return out;
}

void TEditN::textChange()
{
    if (m_checking)
        return;
    // The case is applied to typed, pasted and set text alike, and before the number checks.
    if (const QString cased = withCharCase(text(), m_charCase); cased != text())
        setCheckedText(cased);
    if (m_editType == etInteger)
        checkInteger();
    else if (m_editType == etFloat)
        checkFloat();
    // changed is emitted even when the check refused the text and set the values to 0.
    Q_EMIT changed();
}

void TEditN::checkInteger()
{
    if (text().isEmpty()) {
        m_valueInteger = 0;
        m_valueFloat = 0;
        return;
    }
    const QString t = cleaned([](QChar c) { return isAsciiDigit(c) || c == u'-'; });
    // A lone "-" is left alone while it is being typed, and the values keep what they held.
    if (t == u"-")
        return;
    QString digits = t;
    digits.remove(u'-');
    const qsizetype minus = t.size() - digits.size();
    // A minus sign anywhere counts as if it stood in front.
    if (digits.isEmpty() || minus > 1) {
        m_valueInteger = 0;
        m_valueFloat = 0;
        platform::Dialogs::showMessage(unreadableMessage(), this);
        return;
    }
    // Leading zeros are removed first, so "00000000001" (eleven characters) is not taken as too
    // long by the length test below.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // More than ten digits is over the limit without being converted, which keeps a very long text
    // from overflowing toLongLong.
    const qint64 magnitude = digits.size() > 10 ? kIntegerLimit + 1 : digits.toLongLong();
    if (magnitude > kIntegerLimit) {
        m_valueInteger = 0;
        m_valueFloat = 0;
        platform::Dialogs::showMessage(rangeMessage(), this);
        return;
    }
    m_valueInteger = int(minus ? -magnitude : magnitude);
    m_valueFloat = m_valueInteger;
}

void TEditN::checkFloat()
{
    if (text().isEmpty()) {
        m_valueInteger = 0;
        m_valueFloat = 0;
        return;
    }
    const QChar sep = decimalSeparator();
    const QString t = cleaned([sep](QChar c) { return isAsciiDigit(c) || c == u'-' || c == sep; });
    // A partial entry such as "-", "," or "-," is left alone while it is being typed.
    if (t == u"-" || t == QString(sep) || t == QString(u'-') + sep)
        return;
    QString number = t;
    number.remove(u'-');
    const qsizetype minus = t.size() - number.size();
    // The number is readable only with at most one minus, at most one separator and at least one
    // other character.
    bool ok = minus <= 1 && number.count(sep) <= 1 && !number.isEmpty();
    double v = 0;
    if (ok) {
        number.replace(sep, u'.');
        // After the separator is mapped to '.', the C locale parses the text whatever the regional
        // settings are; results that are not finite are refused.
        v = QLocale::c().toDouble(number, &ok);
        ok = ok && std::isfinite(v);
    }
    if (!ok) {
        m_valueInteger = 0;
        m_valueFloat = 0;
        platform::Dialogs::showMessage(unreadableMessage(), this);
        return;
    }
    m_valueFloat = minus ? -v : v;
    // The integer value follows the float, truncated toward zero (3,7 gives 3, and -3,7 gives -3),
    // and is 0 outside the int range.
    m_valueInteger = std::fabs(m_valueFloat) <= double(kIntegerLimit) ? int(m_valueFloat) : 0;
}

void TEditN::minusToFront()
{
    const QString t = text();
    const qsizetype at = t.indexOf(u'-');
    // A result of -1 means there is no minus, and 0 means it already stands in front; for example,
    // "12-" becomes "-12".
    if (at <= 0)
        return;
    QString moved = t;
    moved.remove(u'-');
    setText(u'-' + moved);
}

bool TEditN::Completa()
{
    // Completa does the same text work as leaving the field, while the focus stays.
    return exitWork();
}

bool TEditN::exitWork()
{
    bool valido = true;
    switch (m_editType) {
    case etString:
        if (!text().isEmpty() && FirstCharUpper())
            setText(text().front().toUpper() + text().mid(1));
        break;
    case etInteger:
        minusToFront();
        break;
    case etFloat:
        minusToFront();
        // With a precision set, the text is rewritten from the parsed value, so "2,5" with
        // precision 2 becomes "2,50".
        if (m_editPrecision > 0 && !text().isEmpty() && text() != u"-")
            setText(floatText(m_valueFloat));
        break;
    case etDate:
        if (!text().trimmed().isEmpty())
            setValueDate(ControllaData(text(), &valido));
        break;
    case etTime: {
        QString digits;
        for (QChar c : text())
            if (isAsciiDigit(c))
                digits += c;
        if (digits.isEmpty())
            break;
        // "9" is nine o'clock, "930" half past nine, "93015" with seconds.
        if (digits.size() % 2)
            digits.prepend(u'0');
        // For example, "930" becomes "0930", which is 09:30. "2561" gives hour 25, which is
        // invalid.
        const int h = digits.left(2).toInt();
        const int m = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        const int s = digits.size() >= 6 ? digits.mid(4, 2).toInt() : 0;
        const QTime t(h, m, m_timeSeconds ? s : 0);
        // Too many digits, seconds typed when none are kept, or an invalid time all show a
        // message, put the current time in the field and return false.
        if (digits.size() > 6 || !t.isValid() || (!m_timeSeconds && digits.size() > 4)) {
            Messaggio(QStringLiteral("Ora non valida"));
            setValueTime(platform::Clock::now().time());
            valido = false;
        } else {
            setValueTime(t);
        }
        break;
    }
    }
    // Text that is not a number is padded with blanks to m_editLengthAlign. For example, "abc"
    // with a length of 6 centred gets 1 blank before and 2 after; etAlignValue pads like
    // etAlignLeft.
    if (m_editType != etInteger && m_editType != etFloat && m_editLengthAlign > 0) {
        const QString t = text().trimmed();
        const int fill = m_editLengthAlign - int(t.size());
        if (fill > 0) {
            switch (m_editAlign) {
            case etAlignRight: setText(QString(fill, u' ') + t); break;
            case etAlignLeft:
            case etAlignValue: setText(t + QString(fill, u' ')); break;
            case etAlignCenter: setText(QString(fill / 2, u' ') + t + QString(fill - fill / 2, u' ')); break;
            case etAlignNone: break;
            }
        }
    }
    return valido;
}

void TEditN::applyEditAlign()
{
    if (m_editType != etInteger && m_editType != etFloat)
        return;
    // A number's text holds no blanks: the field itself aligns it.
    switch (m_editAlign) {
    case etAlignRight:
    // etAlignValue puts numbers on the right.
    case etAlignValue: setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    case etAlignCenter: setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
    case etAlignLeft:
    case etAlignNone: setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    }
}

void TEditN::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    m_focus.focusIn();
}

void TEditN::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    m_focus.focusOut();
}

// --- TDBEditN ------------------------------------------------------------------------------

TDBEditN::TDBEditN(QWidget *parent)
    : TDBEdit(parent)
    , TEditFocusLook(this)
{
}

void TDBEditN::keyPress(QChar &c)
{
    if (c == EditKeyByTab()) {
        focusNextPrevChild(true);
        c = QChar();
        return;
    }
    c = capitalised(c);
    // With m_doDecimalSeparator set, ',' or '.' types the regional separator. A second one is
    // swallowed here, before TDBEdit sees it.
    if (m_doDecimalSeparator && (c == u',' || c == u'.')) {
        const QString t = text();
        c = t.contains(u',') || t.contains(u'.') ? QChar() : decimalSeparator();
        if (c.isNull())
            return;
    }
    // Characters that were not swallowed go on to TDBEdit's own key handling.
    TDBEdit::keyPress(c);
}

void TDBEditN::doEnter()
{
    // The entered look is applied before TDBEdit's own enter work, and entered is emitted after
    // it.
    lookEnter();
    TDBEdit::doEnter();
    Q_EMIT entered();
}

void TDBEditN::doExit()
{
    // The look is dropped before TDBEdit's exit work, and exited is emitted after it.
    lookExit();
    TDBEdit::doExit();
    Q_EMIT exited();
}
