#pragma once

// The look the suite's windows share: the desk colours, the fonts by pixel size, and
// colouring a widget through its palette.

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace suite {

inline const QColor kAcciaio(0x2E, 0x6D, 0x9C);  // the desk windows' blue, and the buttons' face
inline const QColor kTitolo(0x00, 0x58, 0xB0);   // the title panel
inline const QColor kBarra(0x20, 0x8E, 0xB9);    // the button bar, the grids' fixed cells
inline const QColor kGiallo(0xFF, 0xFF, 0x00);
inline const QColor kArgento(0xC0, 0xC0, 0xC0);
inline const QColor kNavy(0x00, 0x00, 0x80);
inline const QColor kAqua(0x00, 0xFF, 0xFF);
inline const QColor kRosso(0xFF, 0x00, 0x00);

// Arial with characters `pixels` high (the desktop gives its metric twin).
QFont arial(int pixels, bool bold = false);
// Arial by points, for what is printed.
QFont arialPunti(double points, bool bold = false);
// The desk windows' own font: "MS Sans Serif", or what the desktop has for it.
QFont fontFinestra(int pixels = 11, bool bold = false);
// A font by pixel size whose family, when the desktop lacks it, falls back to the metric
// twin of Arial rather than to what the desktop would substitute.
QFont carattere(const QString &famiglia, int pixels, bool bold = false);

// A widget's background, filled, and, when given, its text colour.
void colora(QWidget *w, const QColor &sfondo, const QColor &testo = QColor());
// The text colour of a label or of any widget that takes it from the palette.
void coloraTesto(QWidget *w, const QColor &testo);

} // namespace suite
