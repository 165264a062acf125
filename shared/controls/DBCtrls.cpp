/*
 * Binds line edits, labels and date edits to a store field through the control's TFieldDataLink,
 * m_link. The link's dataChange reloads the control with showField(), editingChange refreshes the
 * read-only state, and updateData makes the control write its text back with writeField(). Edits
 * by the user are reported with userChanged() unless a Loading guard marks the change as the
 * control's own. Keys that would change the text first ask the link for edit(), and leaving an
 * edit commits through updateRecord(), taking the focus back and rethrowing if that fails.
 * recordText() and paintRecord() give the stored value's text and look apart from the widget's
 * editing state.
 */
#include "DBCtrls.h"

#include "platform/Regional.h"
#include "store/Error.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {

// Raised while a control loads its text from the field, so that the change is not
// taken for typing.
struct Loading {
    bool &flag;
    explicit Loading(bool &f) : flag(f) { flag = true; }
    ~Loading() { flag = false; }
};

} // namespace

// True for Delete, Backspace, the standard paste, cut, undo, redo and delete sequences, or a
// printable typed character; callers use it to put the link in edit mode before the text changes.
bool keyChangesText(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace)
        return true;
    for (auto k : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
                   QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord,
                   QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine})
        if (e->matches(k))
            return true;
    const QChar c = typedChar(e);
    return c.isPrint();
}

// --- TDBEdit -------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent)
    , TFieldControl(this)
    , m_focus(this, [this] { doEnter(); }, [this] { doExit(); })
{
    connect(m_link, &TFieldDataLink::dataChange, this, &TDBEdit::showField);
    connect(m_link, &TFieldDataLink::editingChange, this, &TDBEdit::editingChange);
    connect(m_link, &TFieldDataLink::updateData, this, &TDBEdit::writeField);
    // Whatever changed the text (typing, the context menu): the row is being edited.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_loading)
            m_link->userChanged();
    });
    // Any text, typed or set, is forced into m_charCase, and the cursor is put back because
    // setText moves it to the end. The recased setText fires this handler again, but then cased
    // equals t and it stops.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &t) {
        const QString cased = withCharCase(t, m_charCase);
        if (cased != t) {
            const int at = cursorPosition();
            setText(cased);
            setCursorPosition(at);
        }
    });
    showField();
}

void TDBEdit::setCharCase(TEditCharCase charCase)
{
    m_charCase = charCase;
    setText(withCharCase(text(), charCase));
}

void TDBEdit::showField()
{
    Loading loading(m_loading);
    // The read-only state follows canModify() at every load.
    QLineEdit::setReadOnly(!m_link->canModify());
    const store::Field *f = Field();
    if (!f) {
        // Without a field the edit is emptied with a 32767 limit; a string field with a positive
        // size limits typing to that size, and other kinds get 32767.
        setMaxLength(32767);
        setText(QString());
        return;
    }
    setMaxLength(f->kind() == store::FieldKind::String && f->size() > 0 ? f->size() : 32767);
    setAlignment(fieldAlignment(*f) | Qt::AlignVCenter);
    // The editable form of the value is shown only while the control has the focus and the field
    // can be changed; otherwise the display form is shown.
    setText(hasFocus() && m_link->canModify() ? fieldEditText(*f) : fieldDisplayText(*f));
}

void TDBEdit::editingChange()
{
    QLineEdit::setReadOnly(!m_link->canModify());
}

void TDBEdit::writeField()
{
    if (store::Field *f = Field())
        f->setAsString(text());
}

void TDBEdit::commit()
{
    // If the update fails, the text is selected and the focus taken back so the user can correct
    // it, and the error goes on to the caller.
    try {
        m_link->updateRecord();
    } catch (...) {
        selectAll();
        setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void TDBEdit::keyPress(QChar &c)
{
    // The OnKeyPress handler may change c, or null it to swallow the key; a null character stops
    // all further handling.
    if (OnKeyPress)
        OnKeyPress(this, c);
    if (c.isNull())
        return;
    if (c.isPrint()) {
        // A printable character the field does not accept beeps and is dropped.
        if (const store::Field *f = Field(); f && !fieldAcceptsChar(*f, c)) {
            QApplication::beep();
            c = QChar();
            return;
        }
    }
    // Printable characters and Backspace (8) need the link in edit mode and are dropped if edit()
    // fails. Escape (27) with a pending change or an edit in progress undoes it through reset()
    // and selects the text.
    if (c.isPrint() || c == QChar(8)) {
        if (!m_link->edit())
            c = QChar();
    } else if (c == QChar(27) && (m_link->modified() || m_link->editing())) {
        m_link->reset();
        selectAll();
        c = QChar();
    }
}

void TDBEdit::keyPressEvent(QKeyEvent *e)
{
    const QChar typed = typedChar(e);
    // Tab (9) is left to QLineEdit so that the focus moves. Other typed characters go through
    // keyPress and reach QLineEdit as the resulting c, cased by m_charCase.
    if (!typed.isNull() && typed != QChar(9)) {
        QChar c = typed;
        keyPress(c);
        passTyped(e, c, m_charCase, [this](QKeyEvent *k) { QLineEdit::keyPressEvent(k); });
        return;
    }
    // Keys that change the text without typing a character, such as Delete, paste or undo, are
    // swallowed when the link refuses edit mode.
    if (keyChangesText(e) && !m_link->edit()) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TDBEdit::focusInEvent(QFocusEvent *e)
{
    // The plain text to edit as the field is entered, unless a value typed earlier is
    // still pending.
    if (!m_focus.inside() && !m_link->modified())
        showField();
    QLineEdit::focusInEvent(e);
    m_focus.focusIn();
}

void TDBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    m_focus.focusOut();
}

void TDBEdit::doExit()
{
    commit();
    // The field is reloaded only when nothing is left pending, so a value the link still holds as
    // modified is not overwritten by the stored one.
    if (!m_link->modified())
        showField();
}

void TDBEdit::paintRecord(QPainter &p)
{
    const store::Field *f = Field();
    paintLineEditRecord(this, p, recordText(), recordBase(), recordInk(), f ? fieldAlignment(*f) : alignment(), m_face);
}

QString TDBEdit::recordText() const
{
    const store::Field *f = Field();
    return f ? withCharCase(fieldDisplayText(*f), m_charCase) : QString();
}

// --- TDBText -------------------------------------------------------------------------------

TDBText::TDBText(QWidget *parent)
    : QLabel(parent)
    , TFieldControl(this)
{
    // Plain text, so a field value that contains markup is shown as written, not rendered.
    setTextFormat(Qt::PlainText);
    connect(m_link, &TFieldDataLink::dataChange, this, &TDBText::showField);
}

void TDBText::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        adjustSize();
}

QColor TDBText::Color() const
{
    // An invalid colour stands for no background: Color() returns it when auto-fill is off, and
    // setColor with it turns auto-fill off and leaves the palette untouched.
    return autoFillBackground() ? palette().color(QPalette::Window) : QColor();
}

void TDBText::setColor(const QColor &c)
{
    if (!c.isValid()) {
        setAutoFillBackground(false);
        return;
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
    setAutoFillBackground(true);
}

void TDBText::setFontColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void TDBText::showField()
{
    const store::Field *f = Field();
    setText(f ? fieldDisplayText(*f) : QString());
    if (m_autoSize)
        adjustSize();
}

QString TDBText::recordText() const
{
    const store::Field *f = Field();
    return f ? fieldDisplayText(*f) : QString();
}

void TDBText::paintRecord(QPainter &p)
{
    if (autoFillBackground())
        p.fillRect(rect(), palette().color(backgroundRole()));
    drawFrame(&p);
    // Where QLabel puts plain text: the contents less the margin and the indent.
    QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int in = indent();
    // A negative indent on a framed label becomes half the width of 'x', and the indent applies
    // only on the sides the alignment names.
    if (in < 0 && frameWidth() > 0)
        in = fontMetrics().horizontalAdvance(u'x') / 2;
    const Qt::Alignment a = alignment();
    if (in > 0) {
        if (a & Qt::AlignLeft)
            r.setLeft(r.left() + in);
        if (a & Qt::AlignRight)
            r.setRight(r.right() - in);
        if (a & Qt::AlignTop)
            r.setTop(r.top() + in);
        if (a & Qt::AlignBottom)
            r.setBottom(r.bottom() - in);
    }
    // save() and restore() keep the font change from reaching the caller's painter.
    p.save();
    p.setFont(font());
    style()->drawItemText(&p, r, int(a), palette(), isEnabled(), recordText(), foregroundRole());
    p.restore();
}

// --- TDBDateEdit ---------------------------------------------------------------------------

TDBDateEdit::TDBDateEdit(QWidget *parent)
    : TDateEdit(parent)
    , TFieldControl(this)
{
    connect(m_link, &TFieldDataLink::dataChange, this, &TDBDateEdit::showField);
    connect(m_link, &TFieldDataLink::editingChange, this,
            [this] { QLineEdit::setReadOnly(!m_link->canModify()); });
    connect(m_link, &TFieldDataLink::updateData, this, &TDBDateEdit::writeField);
    // Typing and the calendar alike.
    connect(this, &QLineEdit::textChanged, this, &TDBDateEdit::textChange);
    showField();
}

void TDBDateEdit::showField()
{
    Loading loading(m_loading);
    QLineEdit::setReadOnly(!m_link->canModify());
    const store::Field *f = Field();
    // A null field is shown as an invalid, empty date.
    setDate(f && !f->isNull() ? f->asDate() : QDate());
}

void TDBDateEdit::textChange()
{
    if (!m_loading)
        m_link->userChanged();
}

void TDBDateEdit::writeField()
{
    store::Field *f = Field();
    if (!f)
        return;
    // An empty mask clears the field. Text that is not a valid date throws a DatabaseError quoting
    // the trimmed text, so the update fails and nothing is written.
    if (isEmptyMask())
        f->clear();
    else if (!hasValidDate())
        throw store::DatabaseError(QStringLiteral("\"%1\" non è una data valida.").arg(displayText().trimmed()));
    else
        f->setAsDate(Date());
}

void TDBDateEdit::keyPressEvent(QKeyEvent *e)
{
    // Escape with a pending change or an edit in progress reverts it and is consumed; otherwise
    // TDateEdit gets the key.
    if (e->key() == Qt::Key_Escape && (m_link->modified() || m_link->editing())) {
        m_link->reset();
        selectAll();
        e->accept();
        return;
    }
    if (keyChangesText(e) && !m_link->edit()) {
        e->accept();
        return;
    }
    TDateEdit::keyPressEvent(e);
}

bool TDBDateEdit::doExit()
{
    // Only a valid date is written on exit; empty or invalid text is left to TDateEdit::doExit. A
    // failing write takes the focus back and rethrows.
    if (hasValidDate()) {
        try {
            m_link->updateRecord();
        } catch (...) {
            setFocus(Qt::OtherFocusReason);
            throw;
        }
    }
    return TDateEdit::doExit();
}

QString TDBDateEdit::recordText() const
{
    const store::Field *f = Field();
    const QDate d = f && !f->isNull() ? f->asDate() : QDate();
    // A null field, an invalid date and the platform's zero date all print as empty.
    return d.isValid() && d != platform::zeroDate() ? d.toString(fieldFormat()) : QString();
}

void TDBDateEdit::paintRecord(QPainter &p)
{
    QString text = recordText();
    // The empty mask keeps only the separators: "dd/MM/yyyy" becomes "  /  /    ".
    if (text.isEmpty()) {
        // The empty mask: the separators alone.
        for (QChar c : fieldFormat())
            text += (c == u'd' || c == u'M' || c == u'y') ? QChar(u' ') : c;
    }
    paintLineEditRecord(this, p, text, palette().color(QPalette::Base), palette().color(QPalette::Text),
                        Qt::AlignLeft, m_face, calendarButton());
}
