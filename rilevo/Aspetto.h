#pragma once

// The look the viewer's windows share, besides the suite's style: the panels they are
// built of, captions, the static texts the data module fills, and the pictures of
// their buttons.

#include "shared/Stile.h"
#include "shared/controls/Panel.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace rilevo {

// The suite's colours, fonts and colouring, as the viewer's windows name them.
using suite::kAcciaio;
using suite::kTitolo;
using suite::kBarra;
using suite::kGiallo;
using suite::kArgento;
using suite::kNavy;
using suite::kAqua;
using suite::kRosso;
using suite::arial;
using suite::fontFinestra;
using suite::colora;
using suite::coloraTesto;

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
