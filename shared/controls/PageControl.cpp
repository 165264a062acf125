#include "PageControl.h"

#include <QPaintEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

void TPageControl::paintEvent(QPaintEvent *e)
{
    if (documentMode()) {
        QTabWidget::paintEvent(e);
        return;
    }
    // The frame as the tab widget paints it, clipped to one rectangle at a time: a fill
    // clipped to a rectangle shrinks to it, while one clipped to a region of strips
    // sweeps every line of the frame.
    QStyleOptionTabWidgetFrame opt;
    initStyleOption(&opt);
    opt.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &opt, this);
    QStylePainter p(this);
    for (const QRect &r : e->region()) {
        p.setClipRect(r);
        p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
    }
}
