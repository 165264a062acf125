#pragma once

// The menu's small services that start no other program: the record of the last
// software update, diskette formatting and the help.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace moravista {

// Where an update announces itself with its drop file DatiRegistro.dat, in this order:
// the menu's folder (where the update always left it), the user's data folder, and the
// administrator's state folder (/var/lib/moravista), which an installed suite offers
// because its programs' folder belongs to the package manager.
QStringList FileAggiornamentoPossibili();
// The first of them that exists; the menu's folder when none does.
QString FileAggiornamento();

// Takes the update announced by the drop file over into the registry
// (Software\Moravista\Aggiornamenti: Versione, Data, DataEsecuzione) and deletes the
// file. A file that cannot be read, or is shorter than 15 characters, is reported and
// left where it is, so that the next start tries again; then nothing is recorded.
// Returns whether the update was recorded.
bool RecordUpdateInfo();
// The same for a given drop file. A shared one (the administrator's, read by every
// account) is left in place and recorded only when it announces another version or date
// than the one recorded.
bool RecordUpdateInfo(const QString &file, bool condiviso = false);

// The text of the last-update message, from the registry.
QString TestoUltimoAggiornamento();
// Shows it.
void ShowLastUpdate();

// Opens the suite's help at a context of the help file.
void ApriGuida(int contesto);

// The diskette-format component: asks the desktop's format dialog for a drive with a
// capacity and a kind of format.
class TFormat : public QObject {
    Q_OBJECT
public:
    enum TCapacity { capDefault, capHigh, capLow };
    Q_ENUM(TCapacity)
    enum TFmtType { fmtQuick, fmtFull, fmtBoot };
    Q_ENUM(TFmtType)

    // The owner's window is the dialog's parent (the application's when the owner is
    // not a window).
    explicit TFormat(QObject *owner);

    TCapacity Capacity() const { return m_capacity; }
    void setCapacity(TCapacity c) { m_capacity = c; }
    TFmtType FormatType() const { return m_formatType; }
    void setFormatType(TFmtType t) { m_formatType = t; }
    int Drive() const { return m_drive; } // 0 = A, 1 = B, ...
    void setDrive(int drive) { m_drive = drive; }

    // Whether the system counts as the NT family; this desktop always does.
    bool isNT() const { return m_nt; }

    // The format identifier and options the dialog is given.
    struct Parametri {
        int formato;
        int opzioni;
        bool operator==(const Parametri &) const = default;
    };
    static Parametri ParametriFormato(bool nt, TCapacity capacity, TFmtType tipo, int drive);

    // Opens the format dialog and returns its result.
    int RunFormatDialog();

private:
    TCapacity m_capacity = capDefault;
    TFmtType m_formatType = fmtQuick;
    int m_drive = 0;
    QPointer<QWidget> m_finestra;
    bool m_nt = true;
};

} // namespace moravista
