#pragma once

// The desk library: routines shared by the programs of the suite.

#include <QDate>
#include <QString>

class DeskStatusBar;
class QWidget;

namespace store {
class Table;
}

// Status bar of the desk windows (panels: agency, desk and date, clock, "Aiuto").
void AggiornaOrologio(DeskStatusBar *barra);
void DimensionaPannelli(DeskStatusBar *barra);
// What a desk window does as it shows: the agency and the desk with its date in the
// first two panels, the panels fitted, the clock written.
void MostraTestiCassa(DeskStatusBar *barra, const QString &agenzia, const QString &cassa);
// The text AggiornaOrologio writes for a moment (leading blank included).
QString TestoOrologio(const QDateTime &momento);

// An amount rounded to cents: half away from zero on the value's 18-digit decimal form.
double Arrotonda2(double valore);

// Completes and checks a typed date; an invalid one is reported and gives today.
QDate ControllaData(const QString &text);
// The same, telling the caller whether the text gave a date (false: reported, today).
QDate ControllaData(const QString &text, bool *valida);

// Message boxes.
void Avviso(const QString &messaggio);
void Messaggio(const QString &messaggio);
bool Conferma(const QString &domanda);
void ErroreApertura(const QString &messaggio);

// Registration counters and working dates of the cash desks, kept in the agency header
// table (IntestazioneAgenzia.DB). Each opens the table and closes it again, also when the
// caller had it open and also when the engine fails; the engine's errors reach the caller.
int ProssimoNumRegCassa(store::Table &tabella, int cassa);
// Refuses a damaged counter (empty or unreadable, negative, at the largest number,
// behind a number the desk has already used other than the one it is advanced for) with
// a store::DatabaseError naming the desk and the field, before anything is written.
void IncrementaNumRegCassa(store::Table &tabella, int cassa);
QDate DataLavoroCassa(store::Table &tabella, int cassa);
// Checks what a new registration of the desk takes from the header, before anything is
// written: its counter as IncrementaNumRegCassa does, and its working date (empty or
// unreadable is refused the same way). The caller holds the archive's write lock, so
// that the check still holds when it writes.
void ControllaIntestazioneCassa(store::Table &tabella, int cassa);

// Starting the suite's programs (the menu's own folder is where they live).
int EseguiProgramma(const QString &file, const QString &parametri, const QString &cartella,
                    int modo);
int AvviaProgramma(const QString &file);
int AvviaProgrammaConParametri(const QString &file, const QString &parametri);
// The folder of the running program, with its trailing separator.
QString CartellaProgramma();

// Whether a program with that application title runs (then it says so first).
bool ProgrammaGiaAttivo(const QString &titolo);

// Ends the program when the running menu form no longer matches the menu mode.
void ControllaTipoMenu(QWidget *form);
