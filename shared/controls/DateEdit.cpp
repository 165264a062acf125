/*
 * Implements a masked date line edit with a calendar popup. The regional short date format is
 * widened to fixed two-digit day and month and a four-digit year (fieldFormat). That format
 * becomes the input mask (applyFormat), is used to parse the shown text (Date, hasValidDate) and
 * is used to write a date back (setDate). Focus changes go through m_focus, which calls doEnter
 * and doExit; doExit refuses a text that is no date by taking the focus back and showing the error
 * through Completa. The popup and its calendar are built on the first opening and reused. Choosing
 * a day writes it and hides the popup, and Escape hides the popup through the event filter.
 */
#include "DateEdit.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The calendar button's picture: a leaf of a desk calendar, and its greyed twin for a
// disabled field.
QPixmap calendarGlyph(bool enabled)
{
    // The 13×12 size matches the icon size the constructor sets on the button.
    QPixmap pm(13, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor ink = enabled ? QColor(0, 0, 0) : QColor(128, 128, 128);
    const QColor head = enabled ? QColor(192, 0, 0) : QColor(160, 160, 160);
    p.fillRect(0, 1, 13, 11, Qt::white);
    p.fillRect(0, 1, 13, 3, head);
    p.setPen(ink);
    p.drawRect(0, 1, 12, 10);
    p.drawLine(3, 0, 3, 2);
    p.drawLine(9, 0, 9, 2);
    // Three rows of five dots (y = 5, 7, 9; x = 2 to 10 in steps of 2) stand for the days of the
    // leaf.
    for (int y = 5; y <= 9; y += 2)
        for (int x = 2; x <= 10; x += 2)
            p.drawPoint(x, y);
    return pm;
}

// These are the characters QLineEdit's input mask treats as specials. A separator of the date
// format that is one of them must be escaped to stand for itself.
bool isMaskMeta(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;").contains(c);
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_focus(this, [this] { doEnter(); }, [this] { doExit(); })
{
    m_button = new QToolButton(this);
    // With no focus of its own, the button leaves the focus in the text when it is clicked.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    QIcon icon;
    icon.addPixmap(calendarGlyph(true), QIcon::Normal);
    icon.addPixmap(calendarGlyph(false), QIcon::Disabled);
    m_button->setIcon(icon);
    m_button->setIconSize(QSize(13, 12));
    m_button->setToolTip(QStringLiteral("Calendario"));
    m_button->setAccessibleName(m_button->toolTip());
    connect(m_button, &QToolButton::clicked, this, &TDateEdit::openCalendar);
    // The mask is set before the size. layoutButton runs from resizeEvent, so the button is placed
    // whenever this size reaches the widget.
    applyFormat();
    resize(121, 21);
}

TDateEdit::~TDateEdit() = default;

QString TDateEdit::fieldFormat()
{
    // Day and month with two digits, the year with four, whatever the regional format
    // says about leading zeros: the mask has fixed places.
    const QString regional = platform::Regional::current().shortDateFormat();
    QString out;
    // Walks the format in runs of one letter, so "d" and "dd", or "yy" and "yyyy", each become one
    // fixed-width group; for example, "d/M/yy" gives "dd/MM/yyyy". Any other run, separators
    // included, is copied as it stands.
    for (qsizetype i = 0; i < regional.size();) {
        const QChar c = regional.at(i);
        qsizetype run = 1;
        while (i + run < regional.size() && regional.at(i + run) == c)
            ++run;
        if (c == u'd')
            out += QStringLiteral("dd");
        else if (c == u'M' || c == u'm')
            out += QStringLiteral("MM");
        else if (c == u'y')
            out += QStringLiteral("yyyy");
        else
            out += QString(run, c);
        i += run;
    }
    return out;
}

void TDateEdit::applyFormat()
{
    // Each date letter becomes a required digit '9', so "dd/MM/yyyy" gives "99/99/9999". The
    // trailing "; " makes the blank a space, which is why the empty field shows "  /  /    ".
    QString mask;
    for (QChar c : fieldFormat()) {
        if (c == u'd' || c == u'M' || c == u'y')
            mask += u'9';
        else if (isMaskMeta(c))
            mask += QStringLiteral("\\") + c;
        else
            mask += c;
    }
    setInputMask(mask + QStringLiteral("; "));
}

bool TDateEdit::isEmptyMask() const
{
    // displayText always carries the separators and blanks of the mask, so emptiness is judged by
    // the absence of any digit.
    for (QChar c : displayText())
        if (c.isDigit())
            return false;
    return true;
}

QDate TDateEdit::Date() const
{
    if (isEmptyMask())
        return platform::zeroDate();
    // A partly typed text such as "12/  /    " does not parse, so it reads as the zero date, just
    // like an empty field; hasValidDate is what tells these two cases apart.
    const QDate d = QDate::fromString(displayText(), fieldFormat());
    return d.isValid() && d.year() >= 1 ? d : platform::zeroDate();
}

bool TDateEdit::hasValidDate() const
{
    if (isEmptyMask())
        return true;
    const QDate d = QDate::fromString(displayText(), fieldFormat());
    return d.isValid() && d.year() >= 1;
}

void TDateEdit::setDate(const QDate &date)
{
    // An empty text under the mask shows the blank mask again, and that reads back as the zero
    // date.
    if (!date.isValid() || date == platform::zeroDate())
        QLineEdit::setText(QString());
    else
        QLineEdit::setText(date.toString(fieldFormat()));
}

QColor TDateEdit::Color() const
{
    return palette().color(QPalette::Base);
}

void TDateEdit::setColor(const QColor &c)
{
    // When the colour is already the base colour, setPalette is skipped.
    if (c == Color())
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, c);
    setPalette(pal);
}

void TDateEdit::doEnter()
{
    Q_EMIT entered();
}

bool TDateEdit::doExit()
{
    if (!hasValidDate()) {
        // Refused: the field takes the focus back before the message, so that the focus
        // is here again when the message is closed.
        setFocus(Qt::OtherFocusReason);
        // Completa finds the text still invalid, so it selects it and shows the error.
        Completa();
        return false;
    }
    // exited is emitted only when the value is accepted, so a host never sees an exit with a text
    // that is no date.
    Q_EMIT exited();
    return true;
}

bool TDateEdit::Completa()
{
    if (hasValidDate())
        return true;
    const QString shown = displayText().trimmed();
    // The text is selected before the message, so after the message is closed, typing replaces the
    // wrong date.
    selectAll();
    platform::Dialogs::messageDlg(QStringLiteral("\"%1\" non è una data valida.").arg(shown),
                                  platform::DialogKind::Error, QMessageBox::Ok, this);
    return false;
}

void TDateEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // m_focus decides whether this focus-in enters the field; when it does, it calls doEnter.
    m_focus.focusIn();
}

void TDateEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // The calendar or another window taking the focus for a while is no exit.
    m_focus.focusOut();
}

void TDateEdit::keyPressEvent(QKeyEvent *e)
{
    // F4 or Alt+Down opens the calendar. The key is not handed on to QLineEdit.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        openCalendar();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TDateEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    layoutButton();
}

void TDateEdit::changeEvent(QEvent *e)
{
    QLineEdit::changeEvent(e);
    // The button follows the field's enabled state, and so shows the greyed glyph when disabled.
    if (e->type() == QEvent::EnabledChange)
        m_button->setEnabled(isEnabled());
}

void TDateEdit::layoutButton()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // Worked example: with a height of 21 and a frame of 2, h = 17 and w = max(17, 17) = 17. The
    // button then stands 19 pixels from the right edge, and a 17-pixel right margin keeps the text
    // from running under it.
    const int h = height() - 2 * frame;
    const int w = std::max(h, 17);
    m_button->setGeometry(width() - frame - w, frame, w, h);
    setTextMargins(0, 0, w, 0);
}

bool TDateEdit::isCalendarOpen() const
{
    return m_popup && m_popup->isVisible();
}

QCalendarWidget *TDateEdit::calendar() const
{
    return m_calendar;
}

void TDateEdit::openCalendar()
{
    // A disabled or read-only field offers no calendar.
    if (!isEnabled() || isReadOnly())
        return;
    // Taking the focus first enters the field before the popup appears, so the popup's own focus
    // is only a passing one.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // The popup is built once, as a Qt::Popup child of the edit, and reused by later openings.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::Box);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setLocale(platform::Regional::current().locale());
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setDateEditEnabled(false);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &TDateEdit::calendarChosen);
        connect(m_calendar, &QCalendarWidget::activated, this, &TDateEdit::calendarChosen);
        m_popup->installEventFilter(this);
    }
    const QDate current = Date();
    // An empty field opens the calendar on today's date.
    m_calendar->setSelectedDate(current == platform::zeroDate() ? platform::Clock::today() : current);
    m_popup->adjustSize();
    // The popup goes below the field. If it would pass the bottom of the screen's available area,
    // it goes above instead. Its x is clamped so it stays on screen, and std::max keeps the clamp
    // range valid when the popup is wider than the area.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        if (at.y() + m_popup->height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    // The calendar takes the focus so the days can be chosen with the keyboard.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::closeCalendar()
{
    if (m_popup)
        m_popup->hide();
}

void TDateEdit::calendarChosen(const QDate &date)
{
    // Both a click and activation (Enter or a double-click) end up here. The chosen day replaces
    // the text, and the popup closes.
    setDate(date);
    closeCalendar();
}

bool TDateEdit::eventFilter(QObject *watched, QEvent *e)
{
    // Escape reaching the popup frame hides it. Returning true keeps the key from going any
    // further.
    if (watched == m_popup && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        closeCalendar();
        return true;
    }
    return QLineEdit::eventFilter(watched, e);
}
