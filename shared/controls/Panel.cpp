/*
 * Paints a plain panel: the window colour comes from auto-fill, then an optional one-pixel black
 * border, one raised bevel, a second bevel inside it when asked, and the caption centred in what
 * the edges leave.
 */
#include "Panel.h"

#include <QPainter>

TPanel::TPanel(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}

void TPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TPanel::setColor(const QColor &color)
{
    // The colour goes into the palette's Window role, which the auto-fill set in the constructor
    // paints.
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void TPanel::setBevelInner(bool raised)
{
    m_inner = raised;
    update();
}

void TPanel::setSingleBorder(bool single)
{
    m_single = single;
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    if (m_single) {
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    // Each bevel draws on the rectangle's edges and then shrinks it by a pixel, so the inner bevel
    // and the caption sit inside the outer one.
    auto rialzo = [&p](QRect &q) {
        p.setPen(Qt::white);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
        q.adjust(1, 1, -1, -1);
    };
    rialzo(r);
    if (m_inner)
        rialzo(r);
    if (!m_caption.isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignCenter, m_caption);
    }
}
