#pragma once

// The menu's start: the presence test, the application's title and help file, the
// menu mode, the main form of that mode, and the currency converter.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace moravista {

// The application bar or the window menu.
enum class Aspetto { Barra, Finestra };

// Only the exact text "0" gives the bar; anything else, empty included, the window.
Aspetto AspettoPerTipoMenu(const QString &tipoMenu);

// TipoMenu of Software\Moravista\Menu (the key is created when missing); a missing value
// reads as empty text.
QString LeggiTipoMenu();

// Who makes the application bar's form; without a maker of its own, TDemoBar.
using CreazioneBarra = std::function<std::unique_ptr<QWidget>()>;
void ImpostaCreazioneBarra(CreazioneBarra crea);

// The main form for a mode: DemoBar for the bar, FrmMenuGenerale otherwise.
std::unique_ptr<QWidget> CreaFormPrincipale(Aspetto aspetto);

// The whole start, up to the event loop: returns the main form, shown, or nothing when
// the program is to end at once (with exit code 0) because the converter runs.
std::unique_ptr<QWidget> AvviaMenu();

} // namespace moravista
