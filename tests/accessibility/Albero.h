#pragma once

// The accessibility tree of a window as a screen reader walks it through Qt's
// accessibility layer: every control that takes the focus or can be pressed, with its
// role and name, and every grid with the rows and cells it exposes.

#include <QAccessible>
#include <QString>
#include <QStringList>

class QWidget;

namespace albero {

struct Controllo {
    QString dove;   // the objects' names from the window down
    QString classe; // the widget's class
    QAccessible::Role ruolo = QAccessible::NoRole;
    QString nome;
    bool visibile = false;
};

struct Griglia {
    QString dove;
    QString nome;
    bool tabella = false; // it has the table interface
    int righe = 0, colonne = 0;
    int righeDati = 0;    // the rows of its dataset, when it shows one
    QStringList intestazioni;
    QStringList primaRiga; // the cells of its first row, as read
};

struct Esame {
    QString finestra;
    QList<Controllo> controlli;
    QList<Griglia> griglie;
    // Controls without a role of their own (none or the generic "Client") or without a
    // name; grids of data that expose no rows or cells; children whose parent does not
    // know them.
    QStringList senzaNome;
    QStringList griglieVuote;
    QStringList incoerenti;

    // One line for the test's output: the window, its controls and how many lack a name.
    QString riassunto() const;
};

// Walks the tree of a window (its hidden parts too: a closed panel or another page is
// one key away).
Esame esamina(QWidget *finestra);

} // namespace albero
