/*
 * Centres a widget's frame in the available area of its own screen, or of the primary screen, and
 * does nothing when neither exists.
 */
#include "Stile.h"

#include <QGuiApplication>
#include <QScreen>

namespace moravista {

void centraSulloSchermo(QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = w->frameGeometry().size();
    w->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

} // namespace moravista
