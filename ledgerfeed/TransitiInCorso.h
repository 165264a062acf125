#pragma once

// The definitive runs of the transit whose file "Coge" is not in place yet, as the live
// archive records them (table TransitiInCorso). A run is recorded before its file is
// written (state "A", started); its record turns "M" (marked) in the transaction that marks
// its lines; once its file stands under its name the record goes. So whatever the moment a
// run is killed, the archive says what to do: a run killed before its marking committed
// marked nothing and is undone (its temporary file removed); one killed after is completed
// (its temporary file, checked by its digest, put in place). Either way a line is marked if
// and only if it is in the "Coge" that stands under its final name.

#include "platform/Error.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Connection;
}

namespace ledgerfeed {

// The lines of a definitive run are marked, but its file could not be put in place (or
// whether the marking committed could not be known): the file waits under its temporary
// name, and the next start of LedgerFeed or of lombrivo transito completes the run.
class FileNonConsegnato : public platform::Error {
public:
    using platform::Error::Error;
};

// This machine as the records tell machines apart (its machine identity, else its host
// name), and as messages name it. A run is completed only on the machine that wrote it:
// its folder is a folder of that machine.
QString idPostazione();
QString nomePostazione();

struct TransitoInCorso {
    QString stato;          // "A" started, "M" its lines marked
    QString idPostazione;
    QString postazione;
    QString cartella;       // where the file goes (a folder of that machine)
    QString nomeFile;       // the file's name there, "Coge" (or the file its link leads to)
    QString nomeTemporaneo; // the temporary file beside it
    QDate dal, al;
    QDateTime avvio;
    qint64 righe = 0;
    QByteArray impronta;    // digest of the file (platform::digestOf)
};

// The records of the live archive.
class RegistroTransiti {
public:
    explicit RegistroTransiti(store::Connection &archivio);

    // Records a run started, in a transaction of its own (the archive's layout brought up to
    // date first when it lacks the table).
    void avvia(const TransitoInCorso &t);
    // In the caller's transaction: the run's lines are marked. Throws when its record is
    // gone.
    void segnaMarcato(const TransitoInCorso &t, qint64 righe, const QByteArray &impronta);
    // Removes the run's record while it is still in state `stato`; false when it was not.
    bool elimina(const TransitoInCorso &t, const QString &stato);
    // The records, oldest first (of one folder when given); none when the archive has no
    // such table.
    QList<TransitoInCorso> elenco(const QString &cartella = QString());
    // The temporary files of a folder that records name: they stay until their run is
    // completed or undone.
    QStringList temporaneiIn(const QString &cartella);

private:
    QString tabella();

    store::Connection &m_archivio;
};

// Completes or undoes the runs of this machine left unfinished (of one folder when given);
// returns one text for each run dealt with or still waiting, runs of other machines
// included. A run whose temporary file a live process holds is in progress: left alone.
QStringList CompletaTransitiInterrotti(store::Connection &archivio, const QString &cartella = QString());

} // namespace ledgerfeed
