#pragma once

// Fonts and colours the menu's windows are drawn with: the suite's style, as the menu
// names it.

#include "shared/Stile.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace moravista {

using suite::arial;
using suite::carattere;
using suite::kGiallo;
using suite::kNavy;

// The menu's "MS Sans Serif" falls back to the metric twin of Arial (the desk windows'
// own font falls back to what the desktop substitutes: they look different).
inline QFont msSansSerif(int pixel = 11, bool grassetto = false)
{
    return carattere(QStringLiteral("MS Sans Serif"), pixel, grassetto);
}

inline QFont tahoma(int pixel, bool grassetto = false)
{
    return carattere(QStringLiteral("Tahoma"), pixel, grassetto);
}

// Background colour of a widget that paints its own background.
inline void coloreSfondo(QWidget *w, const QColor &colore)
{
    suite::colora(w, colore);
}

// Text colour of a label or any widget that takes it from the palette.
inline void coloreTesto(QWidget *w, const QColor &colore)
{
    suite::coloraTesto(w, colore);
}

// Places a dialog in the middle of the screen it opens on.
void centraSulloSchermo(QWidget *w);

} // namespace moravista
