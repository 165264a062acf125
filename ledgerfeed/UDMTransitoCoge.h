#pragma once

#include "platform/Error.h"
#include "store/Query.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace store {
class Connection;
}

namespace ledgerfeed {

// The marking could not be kept to the lines written (another desk transferred some of
// them meanwhile, or the archive refused): nothing is marked, the file is not replaced.
class MarcaturaNonEseguita : public platform::Error {
public:
    using platform::Error::Error;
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
    // written, and only those, are marked as transferred: the one statement of the period,
    // bounded by the newest line the selection read, under the archive's write lock, must
    // mark exactly as many lines as the file holds. The marking commits with the run's
    // record before the file takes its place, so that a kill at any moment leaves a run the
    // next start completes or undoes (see TransitiInCorso.h). Returns the number of lines
    // written. Throws ledgerfeed::RecordRifiutato (nothing written), MarcaturaNonEseguita
    // (nothing marked), FileNonConsegnato (marked, the file waits), platform::FileError or
    // store::DatabaseError.
    qint64 GeneraFileCoge(const QString &cartella, bool marca, const Avanzamento &avanzamento = {});
    // What the last GeneraFileCoge did besides the file, for the user: leftovers of killed
    // runs it removed, runs left unfinished in that folder that it completed.
    const QStringList &Avvisi() const { return m_avvisi; }

    // Completes or undoes the definitive runs of this machine that a kill left unfinished;
    // one text for each (the program's start says them).
    QStringList CompletaTransitiInterrotti();

    void DmTransitoCogeDestroy();

    store::Query QCoge;

private:
    // The marking statement under the caller's transaction: Flag 1 on the period's lines not
    // yet transferred that the selection could read (identity up to `ultima`, which must
    // still be the line `chiaveUltima` read); throws MarcaturaNonEseguita unless that is
    // exactly `righe` lines.
    static void marcaPeriodo(store::Connection &archivio, const QDate &dal, const QDate &al, qint64 ultima,
                             const QVariantList &chiaveUltima, qint64 righe);

    QStringList m_avvisi;
};
