#include "VelColorBtns.h"

TVelColorBtn::TVelColorBtn(QWidget *parent)
    : ColorButtonBase(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVelColorBtn::mouseEnteredGlyph()
{
    if (m_attiva.height() > 0)
        setGlyph(m_attiva);
}

void TVelColorBtn::mouseLeftGlyph()
{
    if (m_inattiva.height() > 0)
        setGlyph(m_inattiva);
}
