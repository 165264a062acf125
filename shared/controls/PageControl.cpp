#include "PageControl.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace {

// Pixels around the frame's rectangle where a style that paints outside it would show.
constexpr int kMargine = 4;

// Whether the picture holds only opaque pixels inside the frame and nothing around it: then
// copying it is the same as painting the frame, pixel for pixel, on whatever lies beneath.
bool soloDentro(const QImage &img, int margine)
{
    const int w = img.width(), h = img.height();
    const auto alfa = [](const QRgb *da, const QRgb *a, int atteso) {
        return std::all_of(da, a, [atteso](QRgb px) { return qAlpha(px) == atteso; });
    };
    for (int y = 0; y < h; ++y) {
        const QRgb *riga = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        const bool ok = y < margine || y >= h - margine
                            ? alfa(riga, riga + w, 0)
                            : alfa(riga, riga + margine, 0) && alfa(riga + margine, riga + w - margine, 255)
                                  && alfa(riga + w - margine, riga + w, 0);
        if (!ok)
            return false;
    }
    return true;
}

QImage dipinta(const QStyleOptionTabWidgetFrame &opt, QWidget *w, int scala)
{
    QImage img((opt.rect.size() + QSize(2 * kMargine, 2 * kMargine)) * scala, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scala);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.translate(kMargine - opt.rect.x(), kMargine - opt.rect.y());
    w->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, w);
    return img;
}

} // namespace

const QPixmap &TPageControl::cornice(const QStyleOptionTabWidgetFrame &opt)
{
    const qreal dpr = devicePixelRatioF();
    const Chiave chiave{opt.rect.size(), int(opt.state), int(opt.shape), palette().cacheKey(), style(), dpr};
    auto it = std::find_if(m_cornici.begin(), m_cornici.end(), [&](const auto &c) { return c.first == chiave; });
    if (it != m_cornici.end()) {
        std::rotate(it, it + 1, m_cornici.end());
        return m_cornici.back().second;
    }
    // Two looks: the window active and not (a dialog over it).
    if (m_cornici.size() == 2)
        m_cornici.erase(m_cornici.begin());
    m_cornici.emplace_back(chiave, QPixmap());
    QPixmap &cornice = m_cornici.back().second;
    if (opt.rect.isEmpty() || dpr != std::floor(dpr))
        return cornice;
    // Kept only for a frame that does not follow the tabs, which move at every tab shown
    // or hidden: the frame painted without them must be the same.
    const int scala = int(dpr);
    const QImage img = dipinta(opt, this, scala);
    QStyleOptionTabWidgetFrame senzaSchede = opt;
    senzaSchede.tabBarRect = senzaSchede.selectedTabRect = QRect();
    if (!soloDentro(img, kMargine * scala) || dipinta(senzaSchede, this, scala) != img)
        return cornice;
    QImage dentro = img.copy(QRect(QPoint(kMargine, kMargine) * scala, opt.rect.size() * scala))
                        .convertToFormat(QImage::Format_RGB32);
    dentro.setDevicePixelRatio(dpr);
    cornice = QPixmap::fromImage(std::move(dentro));
    return cornice;
}

void TPageControl::paintEvent(QPaintEvent *e)
{
    if (documentMode()) {
        QTabWidget::paintEvent(e);
        return;
    }
    QStyleOptionTabWidgetFrame opt;
    initStyleOption(&opt);
    opt.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &opt, this);
    const QPixmap &pronta = cornice(opt);
    if (!pronta.isNull()) {
        QPainter p(this);
        const int scala = int(pronta.devicePixelRatio());
        for (const QRect &r : e->region()) {
            const QRect parte = r & opt.rect;
            if (!parte.isEmpty())
                p.drawPixmap(parte.topLeft(), pronta,
                             QRect((parte.topLeft() - opt.rect.topLeft()) * scala, parte.size() * scala));
        }
        return;
    }
    // The frame as the tab widget paints it, clipped to one rectangle at a time: a fill
    // clipped to a rectangle shrinks to it, while one clipped to a region of strips
    // sweeps every line of the frame.
    QStylePainter p(this);
    for (const QRect &r : e->region()) {
        p.setClipRect(r);
        p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
    }
}
