/*
 * Swaps the field's colour on focus entry and restores it on exit, completing the typed date
 * through ControllaData when completion is on.
 */
#include "VelDateEdit.h"

#include "shared/NordaLib.h"

TVelDateEdit::TVelDateEdit(QWidget *parent)
    : TDateEdit(parent)
    , m_focusedColor(0, 255, 255)
{
    setColor(QColor(192, 192, 192));
    m_savedColor = Color();
}

void TVelDateEdit::setFocusedColor(const QColor &c)
{
    // QColor::rgb reports the colour as opaque, so black is refused at any alpha.
    if (!c.isValid() || c.rgb() == QColor(Qt::black).rgb())
        return;
    m_focusedColor = c;
}

void TVelDateEdit::doEnter()
{
    // Saved at each entry, so a colour set while idle comes back on exit.
    m_savedColor = Color();
    setColor(m_focusedColor);
    TDateEdit::doEnter();
}

bool TVelDateEdit::doExit()
{
    setColor(m_savedColor);
    if (m_completamento)
        setDate(ControllaData(Text()));
    return TDateEdit::doExit();
}

bool TVelDateEdit::Completa()
{
    if (!m_completamento)
        return TDateEdit::Completa();
    bool valida = true;
    setDate(ControllaData(Text(), &valida));
    return valida;
}
