/*
 * Keeps the archive's records of definitive transit runs and, at start, settles the runs of this
 * machine whose Coge file is not yet in place. A run is inserted as started in a transaction of
 * its own, turns marked inside the caller's marking transaction, and is deleted only while still
 * in the expected state. CompletaTransitiInterrotti reads the records oldest first and decides
 * each run's outcome under the folder's lock, from its temporary file's presence, use and digest.
 * It then deletes the record after the lock is released and collects one message per run it dealt
 * with.
 */
#include "TransitiInCorso.h"

#include "platform/Regional.h"
#include "platform/ReplacingFile.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/agency/Schema.h"
#include "store/agency/Fields.h"
#include "store/agency/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ledgerfeed {

using namespace store::agency;
namespace {

const QString kTabella = kTransitiInCorso;
// The two states a record can hold: started before the file is written, marked once its lines are
// marked.
const QString kAvviato = QStringLiteral("A");
const QString kMarcato = QStringLiteral("M");

QString nativo(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// "La stampa definitiva dal 01/03/2026 al 31/03/2026 del 20/03/2026 alle 09:30"
QString laStampa(const TransitoInCorso &t)
{
    const platform::Regional &r = platform::Regional::current();
    return QStringLiteral("La stampa definitiva dal %1 al %2 del %3 alle %4")
        .arg(r.shortDate(t.dal), r.shortDate(t.al), r.shortDate(t.avvio.date()),
             t.avvio.time().toString(QStringLiteral("HH:mm")));
}

// Singular only for exactly one line: 1 gives "1 riga", while 0 or 5 give "0 righe" and "5 righe".
QString righe(qint64 n)
{
    return n == 1 ? QStringLiteral("1 riga") : QStringLiteral("%1 righe").arg(n);
}

bool esiste(const QString &path)
{
    // lstat does not follow links, so a link whose target is gone still counts as present.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Removes a temporary file of a run that is over: only a file of the user's.
bool rimuovi(const QString &path)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    // The checks run in order and stop at the first that fails. A link is not S_ISREG under lstat,
    // so it is never unlinked, nor is a file of another user; any failed check or unlink gives
    // false.
    return ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ::unlink(name.constData()) == 0;
}

// The outcome is chosen under the folder lock and acted on after it is released.
enum class Esito { InCorso, Annullato, Completato, Perso, InAttesa };

} // namespace

QString idPostazione()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    // When the platform gives no machine identity, the host name stands for it, so identity and
    // name then coincide.
    return id.isEmpty() ? QSysInfo::machineHostName() : QString::fromLatin1(id);
}

QString nomePostazione()
{
    return QSysInfo::machineHostName();
}

RegistroTransiti::RegistroTransiti(store::Connection &archivio)
    : m_archivio(archivio)
{
}

QString RegistroTransiti::tabella()
{
    // An empty name means the archive has no such table; callers treat that as no records.
    if (auto t = m_archivio.findTable(kTabella))
        return *t;
    return QString();
}

void RegistroTransiti::avvia(const TransitoInCorso &t)
{
    if (tabella().isEmpty())
        store::upgradeSchema(m_archivio); // an archive of an earlier layout
    // Resolved after the possible upgrade, so the table exists by now.
    const QString nome = m_archivio.resolveTable(kTabella);
    const store::Dialect &d = m_archivio.dialect();
    store::Transaction tx(m_archivio);
    // Lines and digest start at 0 and empty; segnaMarcato fills them when the lines are marked.
    m_archivio.execute(
        AGENCY_SQL("INSERT INTO %1 (Stato, IdPostazione, Postazione, Cartella, NomeFile, NomeTemporaneo, Dal, Al, "
                       "Avvio, Righe, Impronta) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(nome),
        {kAvviato, t.idPostazione, t.postazione, t.cartella, t.nomeFile, t.nomeTemporaneo,
         d.toDb(store::FieldKind::Date, t.dal), d.toDb(store::FieldKind::Date, t.al),
         d.toDb(store::FieldKind::DateTime, t.avvio), 0, QString()});
    // Committed here so the record exists before any byte of the file is written.
    tx.commit();
}

void RegistroTransiti::segnaMarcato(const TransitoInCorso &t, qint64 righe, const QByteArray &impronta)
{
    QSqlQuery &q = m_archivio.statement(
        AGENCY_SQL("UPDATE %1 SET Stato = ?, Righe = ?, Impronta = ? WHERE Cartella = ? AND NomeTemporaneo = ? "
                       "AND Stato = ?")
            .arg(m_archivio.resolveTable(kTabella)));
    // Only a record still started is updated. If it was deleted meanwhile (for instance undone by
    // another start), no row matches and the throw keeps the caller from committing marks for a
    // run without a record.
    m_archivio.bindAll(q, {kMarcato, righe, QString::fromLatin1(impronta), t.cartella, t.nomeTemporaneo, kAvviato});
    m_archivio.exec(q);
    const int n = q.numRowsAffected();
    // Releases the reused statement before the next use.
    q.finish();
    if (n != 1)
        throw store::DatabaseError(QStringLiteral("La registrazione della stampa definitiva in corso non si trova più "
                                                  "nell'archivio: nessuna riga è stata segnata."));
}

bool RegistroTransiti::elimina(const TransitoInCorso &t, const QString &stato)
{
    const QString nome = tabella();
    if (nome.isEmpty())
        return false;
    QSqlQuery &q = m_archivio.statement(
        AGENCY_SQL("DELETE FROM %1 WHERE Cartella = ? AND NomeTemporaneo = ? AND Stato = ?").arg(nome));
    m_archivio.bindAll(q, {t.cartella, t.nomeTemporaneo, stato});
    m_archivio.exec(q);
    const int n = q.numRowsAffected();
    q.finish();
    return n > 0;
}

QList<TransitoInCorso> RegistroTransiti::elenco(const QString &cartella)
{
    QList<TransitoInCorso> out;
    const QString nome = tabella();
    if (nome.isEmpty())
        return out;
    const store::Dialect &d = m_archivio.dialect();
    QString sql = AGENCY_SQL("SELECT Stato, IdPostazione, Postazione, Cartella, NomeFile, NomeTemporaneo, Dal, Al, "
                                 "Avvio, Righe, Impronta FROM %1")
                      .arg(nome);
    QVariantList binds;
    // A null folder lists every record; an empty but non-null folder filters on an empty Cartella.
    if (!cartella.isNull()) {
        sql += AGENCY_SQL(" WHERE Cartella = ?");
        binds << cartella;
    }
    sql += AGENCY_SQL(" ORDER BY Riga");
    const auto q = m_archivio.prepare(sql);
    m_archivio.bindAll(*q, binds);
    m_archivio.exec(*q);
    while (q->next()) {
        TransitoInCorso t;
        t.stato = q->value(0).toString();
        t.idPostazione = q->value(1).toString();
        t.postazione = q->value(2).toString();
        t.cartella = q->value(3).toString();
        t.nomeFile = q->value(4).toString();
        t.nomeTemporaneo = q->value(5).toString();
        t.dal = d.fromDb(store::FieldKind::Date, q->value(6)).toDate();
        t.al = d.fromDb(store::FieldKind::Date, q->value(7)).toDate();
        t.avvio = d.fromDb(store::FieldKind::DateTime, q->value(8)).toDateTime();
        t.righe = q->value(9).toLongLong();
        // Stored as Latin-1 text by segnaMarcato and read back the same way, so the digest bytes
        // come back unchanged.
        t.impronta = q->value(10).toString().toLatin1();
        out << t;
    }
    q->finish();
    return out;
}

QStringList RegistroTransiti::temporaneiIn(const QString &cartella)
{
    QStringList out;
    for (const TransitoInCorso &t : elenco(cartella))
        out << t.nomeTemporaneo;
    return out;
}

QStringList CompletaTransitiInterrotti(store::Connection &archivio, const QString &cartella)
{
    RegistroTransiti registro(archivio);
    QStringList detto;
    const QString qui = idPostazione();
    for (const TransitoInCorso &t : registro.elenco(cartella)) {
        const QString temporaneo = QDir(t.cartella).absoluteFilePath(t.nomeTemporaneo);
        const QString finale = QDir(t.cartella).absoluteFilePath(t.nomeFile);
        // Built for every run but used only in messages about marked runs.
        const QString marcato = QStringLiteral("%1 (%2), interrotta dopo aver segnato le righe come trasferite,")
                                    .arg(laStampa(t), righe(t.righe));
        // Runs of another machine are never touched here. Only marked ones are reported; started
        // ones stay silent.
        if (t.idPostazione != qui) {
            // Its folder is a folder of that machine: only there can the file be put in place.
            if (t.stato == kMarcato)
                detto << QStringLiteral("%1 (%2) della postazione %3 attende di essere completata su quella postazione: "
                                        "il suo file è ancora in %4.")
                             .arg(laStampa(t), righe(t.righe), t.postazione, nativo(temporaneo));
            continue;
        }
        // The folder cannot be reached: a marked run waits. A started run's record is dropped
        // without touching its file, since the folder is out of reach.
        if (!QFileInfo(t.cartella).isDir()) {
            if (t.stato == kMarcato) {
                detto << QStringLiteral("%1 non è ancora completa: la cartella %2 non è raggiungibile. Sarà completata al "
                                        "prossimo avvio con la cartella disponibile.")
                             .arg(marcato, nativo(t.cartella));
            } else if (registro.elimina(t, kAvviato)) {
                detto << QStringLiteral("%1, interrotta prima di segnare le righe come trasferite, è stata annullata: "
                                        "nessuna riga è stata segnata.")
                             .arg(laStampa(t));
            }
            continue;
        }
        Esito esito = Esito::InCorso;
        QString motivo;
        bool rimosso = false;
        {
            // Under the folder's lock: a run alive here holds its temporary file until the
            // file is in place, and nobody else moves or removes files of ours meanwhile.
            const platform::FolderLock blocco(t.cartella);
            const bool c_e = esiste(temporaneo);
            // A temporary file held by a live process means that run is still going: its record
            // stays and nothing is said.
            if (c_e && platform::fileInUse(temporaneo)) {
                esito = Esito::InCorso;
            } else if (t.stato == kAvviato) {
                rimosso = c_e && rimuovi(temporaneo);
                esito = Esito::Annullato;
            } else if (c_e) {
                const QByteArray impronta = platform::fileDigest(temporaneo);
                // An empty digest means the file could not be read: the run waits for the next
                // start.
                if (impronta.isEmpty()) {
                    esito = Esito::InAttesa;
                    motivo = QStringLiteral("il file %1 non si può leggere").arg(nativo(temporaneo));
                } else if (impronta != t.impronta) {
                    esito = Esito::Perso;
                } else {
                    try {
                        // The file goes where the final name leads, the link's target when the
                        // name is a link.
                        const QString dove = platform::replaceableTarget(finale);
                        if (::rename(QFile::encodeName(temporaneo).constData(), QFile::encodeName(dove).constData()) != 0)
                            throw platform::FileError(QStringLiteral("Impossibile sostituire il file %1: %2.")
                                                          .arg(nativo(dove), platform::fileErrorText(errno)));
                        // Syncs the folder so the rename survives a crash. A folder that cannot be
                        // opened only skips the sync.
                        const int dir = ::open(QFile::encodeName(t.cartella).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                        if (dir >= 0) {
                            ::fsync(dir);
                            ::close(dir);
                        }
                        esito = Esito::Completato;
                    } catch (const platform::FileError &e) {
                        esito = Esito::InAttesa;
                        motivo = e.message();
                    }
                }
            } else {
                // Killed after the rename, before its record went.
                esito = platform::fileDigest(finale) == t.impronta ? Esito::Completato : Esito::Perso;
            }
        }
        switch (esito) {
        case Esito::InCorso: break;
        case Esito::InAttesa:
            detto << QStringLiteral("%1 non è ancora completa: %2 Sarà completata al prossimo avvio.")
                         .arg(marcato, motivo.endsWith(u'.') ? motivo : motivo + u'.');
            break;
        case Esito::Annullato:
            if (registro.elimina(t, kAvviato))
                detto << QStringLiteral("%1, interrotta prima di segnare le righe come trasferite, è stata annullata: "
                                        "nessuna riga è stata segnata%2.")
                             .arg(laStampa(t), rimosso ? QStringLiteral(" e il file temporaneo %1 è stato rimosso")
                                                             .arg(nativo(temporaneo))
                                                       : QString());
            break;
        case Esito::Completato:
            // As with undoing, a message only when this call removed the marked record.
            if (registro.elimina(t, kMarcato))
                detto << QStringLiteral("%1 è stata completata: il file Coge è in %2.").arg(marcato, nativo(finale));
            break;
        case Esito::Perso:
            if (registro.elimina(t, kMarcato))
                detto << QStringLiteral("%1 non può essere completata: il file temporaneo %2 manca o è stato modificato, "
                                        "e il file %3 non è il suo. Le righe della stampa (%4) risultano trasferite ma non "
                                        "sono in alcun file Coge: rivolgersi all'assistenza prima di importare altri file.")
                             .arg(marcato, nativo(temporaneo), nativo(finale), righe(t.righe));
            break;
        }
    }
    // Runs left in progress produce no entry, so the list can be empty while records remain.
    return detto;
}

} // namespace ledgerfeed
