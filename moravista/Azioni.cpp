/*
 * Dispatches a catalogue entry to the routine that performs it and holds three of those routines:
 * programs start through AvviaVoce, and the other services open a dialog or call the format
 * component.
 */
#include "Azioni.h"
#include "UFrmSceltaMenu.h"
#include "UFrmSupportoTecnico.h"
#include "Utilita.h"

#include "shared/NordaLib.h"

#include "platform/Dialogs.h"

#include <QCoreApplication>

namespace moravista {

void EseguiVoce(const Voce &voce, QWidget *menu, TFormat &ff)
{
    switch (voce.azione) {
    case Azione::AvviaProgramma:
        AvviaVoce(voce);
        break;
    case Azione::UltimoAggiornamento:
        ShowLastUpdate();
        break;
    case Azione::ModoMenu:
        ScegliModoMenu(menu);
        break;
    case Azione::Formattazione:
        FormattaDischetti(ff);
        break;
    case Azione::SupportoTecnico:
        RichiestaSupporto(menu);
        break;
    // Uscita does nothing here, because closing the menu is left to the form that called.
    case Azione::Uscita:
        break;
    }
}

void ScegliModoMenu(QWidget *menu)
{
    {
        // The inner scope destroys the dialog before ControllaTipoMenu runs, so the mode check
        // never runs while the dialog is still alive.
        TFrmSceltaMenu dialogo(menu);
        platform::Dialogs::execModal(dialogo);
    }
    // The setting may also have changed elsewhere meanwhile.
    ControllaTipoMenu(menu);
}

void RichiestaSupporto(QWidget *menu)
{
    TFrmSupportoTecnico supporto(menu);
    platform::Dialogs::execModal(supporto);
}

void FormattaDischetti(TFormat &ff)
{
    // The format dialog keeps the windows waiting: repaint them first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ff.RunFormatDialog();
}

} // namespace moravista
