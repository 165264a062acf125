#pragma once

// The catalogue of the suite's procedures that both appearances of the menu read: the
// groups in the order of the application bar's buttons, each with its entries, their
// captions in the window menu and in the bar, and what each entry does.

#include <QList>
#include <QString>

class TAliasEditor;

namespace store {
class Table;
}

namespace moravista {

// What an entry, or a button without a group, does.
enum class Azione {
    AvviaProgramma,      // start `programma` from the menu's folder, with `parametro`
    UltimoAggiornamento, // the last-update message
    ModoMenu,            // the menu-mode dialog
    Formattazione,       // diskette formatting
    SupportoTecnico,     // the support request form
    Uscita,              // close the menu
};

struct Voce {
    QString finestra;  // caption of its button in the window menu's panel
    QString barra;     // caption of its entry in the bar's pop-up menu
    Azione azione = Azione::AvviaProgramma;
    QString programma; // file name, exactly as the desktop had it ("ArchivePurge.Exe")
    QString parametro; // "S", "R" or empty
    bool coge = false; // in the general-ledger sub-group
};

// The condition a group checks before it opens.
enum class Controllo { Nessuno, Coge, Storico };

struct Gruppo {
    // The group's number in the window menu (the buttons' Tag, 1 to 8); 0 for a button
    // that acts at once.
    int numero = 0;
    QString pulsanteFinestra; // caption of the window menu's button ("&Gestione Tabelle")
    QString titoloPannello;   // title of its panel; empty for a button without group
    QString pulsanteBarra;    // the bar button's tooltip
    Controllo controllo = Controllo::Nessuno;
    // The entries in panel and pop-up order; a button without group has exactly one,
    // the action of the button itself.
    QList<Voce> voci;

    bool apreGruppo() const { return numero != 0; }
};

// The whole catalogue, in the order of the bar's buttons from left to right.
const QList<Gruppo> &Catalogo();
// The group with that window-menu number, or nullptr.
const Gruppo *GruppoNumero(int numero);

// Group numbers of the window menu.
enum NumeroGruppo {
    GruppoTabelle = 1,
    GruppoSportello = 2,
    GruppoSistema = 3,
    GruppoUtilita = 4,
    GruppoStampeObbligatorie = 5,
    GruppoSoccorso = 6,
    GruppoStampeControllo = 7,
    GruppoStampeStoriche = 8,
};

// The general-ledger switch: reads FlagCoge of the agency header through `age` (opened,
// refreshed and closed again) and says whether the ledger entries are offered. Only
// the text "NO" switches them off. The engine's errors reach the caller.
bool CogeAttivo(store::Table &age);
// The same with a table made for the purpose on the live archive.
bool CogeAttivo();

// Whether the historical archive exists (its alias is defined); when it does not, the
// user is told that no archiving has been done yet.
bool ControllaStorico(TAliasEditor &lalias);

// The letter that chooses each entry of a group from the keyboard, where its caption
// leaves one free: its position in the caption, or -1. The first letter of a word comes
// first, then any other; a letter (A to Z, either case) serves one entry only.
QList<int> LettereVoci(const QStringList &didascalie);

// Starts an entry's program from the menu's folder and returns at once; the menu
// neither waits for it nor watches it. When the file is missing or the system refuses
// it, the user is told which program is not available. Returns whether it started.
bool AvviaVoce(const Voce &voce);

} // namespace moravista
