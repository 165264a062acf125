#pragma once

// What a catalogue entry does, the same in both appearances of the menu.

#include "Catalogo.h"

#include "platform/Application.h"

#include <exception>

class QWidget;

namespace moravista {

class TFormat;

// Performs the entry: starts its program, or opens the service it names. `menu` is the
// running main form (the mode dialog checks it against the menu mode, the support form
// belongs to it); `ff` is the form's diskette-format component. Closing the menu is the
// form's own business and is not done here.
void EseguiVoce(const Voce &voce, QWidget *menu, TFormat &ff);

// The mode dialog, then the menu-mode guard, whatever closed the dialog.
void ScegliModoMenu(QWidget *menu);
// The support request form, owned by the menu while it is open.
void RichiestaSupporto(QWidget *menu);
// Diskette formatting, once the screen is repainted.
void FormattaDischetti(TFormat &ff);

// Runs a handler's work; what it throws goes to the program's error report.
template <typename F>
void Protetto(F &&lavoro)
{
    try {
        lavoro();
    } catch (const std::exception &e) {
        platform::Application::handleException(e);
    }
}

} // namespace moravista
