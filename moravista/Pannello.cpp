/*
 * Paints a panel in the desktop's bevelled style. The face fills the whole widget first. Each
 * frame is then drawn inward from the edge, shrinking the same rectangle, so the single border
 * sits outside the outer bevel and the outer bevel outside the inner one. areaAllineamento
 * subtracts the same widths, so children line up inside what is painted.
 */
#include "Pannello.h"

#include <QPainter>

namespace moravista {

namespace {

const QColor kLuce(0xFF, 0xFF, 0xFF);
const QColor kOmbra(0x80, 0x80, 0x80);
const QColor kOmbraScura(0x40, 0x40, 0x40);
const QColor kFaccia(0xC0, 0xC0, 0xC0);

// One frame of `width` pixels, shrinking `r`: top and left in one colour, bottom and
// right (with the far corners) in the other.
void cornice(QPainter &p, QRect &r, const QColor &alto, const QColor &basso, int width)
{
    // Stops early once the rectangle has collapsed, so a wide bevel on a small panel draws nothing
    // further.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), alto);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), alto);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), basso);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), basso);
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

Pannello::Pannello(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Pannello::setSmussi(Smusso esterno, Smusso interno, int larghezza)
{
    m_esterno = esterno;
    m_interno = interno;
    // A width below 1 is raised to 1; for example, 0 gives 1.
    m_larghezza = std::max(1, larghezza);
    update();
}

void Pannello::setBordoSingolo(bool bordo)
{
    m_bordoSingolo = bordo;
    update();
}

QRect Pannello::areaAllineamento() const
{
    int smussi = 0;
    if (m_esterno != Nessuno)
        smussi += m_larghezza;
    if (m_interno != Nessuno)
        smussi += m_larghezza;
    // With the border and both bevels at width 2, the inset is 2 + 2 + 2 = 6 on every side.
    const int inset = bordo() + smussi;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void Pannello::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Window));
    if (m_bordoSingolo) {
        // The desktop's sunken client edge.
        cornice(p, r, kOmbra, kLuce, 1);
        cornice(p, r, kOmbraScura, kFaccia, 1);
    }
    if (m_esterno != Nessuno)
        cornice(p, r, m_esterno == Rialzato ? kLuce : kOmbra, m_esterno == Rialzato ? kOmbra : kLuce,
                m_larghezza);
    if (m_interno != Nessuno)
        cornice(p, r, m_interno == Rialzato ? kLuce : kOmbra, m_interno == Rialzato ? kOmbra : kLuce,
                m_larghezza);
}

} // namespace moravista
