#pragma once

// Fonts and colours the menu's windows are drawn with.

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

namespace moravista {

// A font by pixel size; families the desktop lacks fall back to the metric twin of Arial.
inline QFont carattere(const QString &famiglia, int pixel, bool grassetto = false)
{
    QFont f;
    f.setFamilies({famiglia, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(pixel);
    f.setBold(grassetto);
    return f;
}

inline QFont msSansSerif(int pixel = 11, bool grassetto = false)
{
    return carattere(QStringLiteral("MS Sans Serif"), pixel, grassetto);
}

inline QFont arial(int pixel, bool grassetto = false)
{
    return carattere(QStringLiteral("Arial"), pixel, grassetto);
}

inline QFont tahoma(int pixel, bool grassetto = false)
{
    return carattere(QStringLiteral("Tahoma"), pixel, grassetto);
}

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kGiallo(0xFF, 0xFF, 0x00);

// Background colour of a widget that paints its own background.
inline void coloreSfondo(QWidget *w, const QColor &colore)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colore);
    w->setPalette(pal);
}

// Text colour of a label or any widget that takes it from the palette.
inline void coloreTesto(QWidget *w, const QColor &colore)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colore);
    w->setPalette(pal);
}

// Places a dialog in the middle of the screen it opens on.
void centraSulloSchermo(QWidget *w);

} // namespace moravista
