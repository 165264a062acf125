#pragma once

// The look the viewer's windows share: their colours and fonts, the panels they are
// built of, captions, the static texts the data module fills, and the pictures of
// their buttons.

#include "shared/controls/Panel.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace rilevo {

inline const QColor kAcciaio(0x2E, 0x6D, 0x9C);  // the windows' blue, and the buttons' face
inline const QColor kTitolo(0x00, 0x58, 0xB0);   // the title panel
inline const QColor kBarra(0x20, 0x8E, 0xB9);    // the button bar, the grids' fixed cells
inline const QColor kGiallo(0xFF, 0xFF, 0x00);
inline const QColor kArgento(0xC0, 0xC0, 0xC0);
inline const QColor kNavy(0x00, 0x00, 0x80);
inline const QColor kAqua(0x00, 0xFF, 0xFF);
inline const QColor kRosso(0xFF, 0x00, 0x00);

// Arial with characters `pixels` high.
QFont arial(int pixels, bool bold = false);
// The windows' own font: "MS Sans Serif", or the nearest the desktop has.
QFont fontFinestra(int pixels = 11, bool bold = false);

// Sets a widget's background (filled) and, when given, its text colour.
void colora(QWidget *w, const QColor &sfondo, const QColor &testo = QColor());
void coloraTesto(QWidget *w, const QColor &testo);

// A caption at a point, in a font and colour; its size follows its text.
QLabel *didascalia(QWidget *parent, const QString &testo, int x, int y, const QFont &font,
                   const QColor &colore = kGiallo);

// A static text with a sunken edge, as the totals are shown: silver, right-aligned.
QLabel *testoStatico(QWidget *parent, const char *nome, int x, int y, int w, int h, const QFont &font,
                     const QColor &colore);

// Shows a dialog modally (through the suite's dialogs, so tests can answer it) and then
// gives the activation back to the window it was shown over: without a window manager
// nobody else does, and that window's accelerators would stay dead.
int mostraModale(QDialog &dialogo);

// A picture of the viewer's own ("storno", "ricerca", "uscita", "lente").
QImage immagine(const char *nome);

} // namespace rilevo
