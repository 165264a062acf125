/*
 * Builds the suite's fonts and colours widgets through their palettes. Pixel sizes fix the
 * character height in device pixels; points serve print. Family lists are fallbacks tried in
 * order.
 */
#include "Stile.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace suite {

QFont arial(int pixels, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFont arialPunti(double points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont fontFinestra(int pixels, bool bold)
{
    QFont f;
    // When the first family is missing, the second is tried.
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFont carattere(const QString &famiglia, int pixels, bool bold)
{
    QFont f;
    f.setFamilies({famiglia, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void colora(QWidget *w, const QColor &sfondo, const QColor &testo)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, sfondo);
    // The default QColor is invalid, so leaving testo out keeps the palette's text colour.
    if (testo.isValid())
        p.setColor(QPalette::WindowText, testo);
    w->setPalette(p);
    // Without auto-fill, the palette's Window colour is not painted behind a plain widget.
    w->setAutoFillBackground(true);
}

void coloraTesto(QWidget *w, const QColor &testo)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, testo);
    w->setPalette(p);
}

} // namespace suite
