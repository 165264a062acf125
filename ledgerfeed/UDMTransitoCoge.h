#pragma once

#include "store/Query.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

namespace ledgerfeed {

// The marking could not be kept to the lines written (another desk transferred some of
// them meanwhile, or the archive refused): nothing is marked, the file is not replaced.
class MarcaturaNonEseguita : public std::runtime_error {
public:
    explicit MarcaturaNonEseguita(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace ledgerfeed

// The transit's data module: the selection of the period's lines not yet transferred, and
// the marking of the lines a definitive run has written. Both on the live archive.
class TDmTransitoCoge : public QObject {
    Q_OBJECT
public:
    explicit TDmTransitoCoge(QObject *parent = nullptr);
    ~TDmTransitoCoge() override;

    // Called every so many lines while the file is written (the window keeps its clock
    // and its blinking label alive with it).
    using Avanzamento = std::function<void(qint64 righeScritte)>;

    // Refuses (store::DatabaseError naming it) an archive this program does not
    // understand: a newer layout, or a header of several rows. An empty header passes:
    // the window still starts. Made at start and before each run.
    void ControllaArchivio();

    // Opens the selection on the period (both ends included); true when it holds lines.
    bool ApriSelezione(const QDate &dal, const QDate &al);
    void ChiudiSelezione();

    // Writes the file "Coge" into `cartella` (a folder of this machine) from the open
    // selection, first line to last, and leaves the selection open. The file is written
    // beside the old one and takes its place only when whole. With `marca` the lines
    // written, and only those, are marked as transferred, in one transaction that
    // commits once the file is in place. Returns the number of lines written.
    // Throws ledgerfeed::RecordRifiutato (nothing written), MarcaturaNonEseguita,
    // platform::FileError or store::DatabaseError.
    qint64 GeneraFileCoge(const QString &cartella, bool marca, const Avanzamento &avanzamento = {});

    void DmTransitoCogeDestroy();

    store::Query QCoge;

private:
    // The key of a line written, small: a definitive run keeps one for each line.
    struct Chiave {
        qint64 giorno = 0; // Julian day of DataRegistrazione
        qint32 cassa = 0, numero = 0, riga = 0;
        quint8 nulli = 0;  // which of the four fields are empty
        enum : quint8 { CassaNulla = 1, NumeroNullo = 2, DataNulla = 4, RigaNulla = 8 };
    };
    // The marking statement: Flag 1 on the lines of these keys that still have Flag 0,
    // inside the caller's transaction; throws when they are not exactly the lines written.
    void AggiornaCoge(std::vector<Chiave> &chiavi);
    // The marking statement's text for the keys [prima, oltre), with a "?" for each value.
    static QString testoMarcatura(const Chiave *prima, const Chiave *oltre);
};
