/*
 * Swaps the glyph for the hover pictures as the mouse enters and leaves, and turns the menu key,
 * F10 and Shift+F10 into a keyboard click when a menu is set.
 */
#include "VelColorBtns.h"

#include <QKeyEvent>

TVelColorBtn::TVelColorBtn(QWidget *parent)
    : ColorButtonBase(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVelColorBtn::mouseEnteredGlyph()
{
    // A picture of zero height counts as none and leaves the glyph alone.
    if (m_attiva.height() > 0)
        setGlyph(m_attiva);
}

void TVelColorBtn::mouseLeftGlyph()
{
    if (m_inattiva.height() > 0)
        setGlyph(m_inattiva);
}

void TVelColorBtn::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    // The keypad flag is masked off, so Ctrl+F10 or Alt+F10 fall through to the base handling.
    const bool menuKey = e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier));
    if (m_popup && menuKey && isEnabled()) {
        e->accept();
        keyboardClickNow();
        return;
    }
    ColorButtonBase::keyPressEvent(e);
}
