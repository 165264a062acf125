#include "UDMTransitoCoge.h"

#include "FileCoge.h"
#include "TransitiInCorso.h"

#include "platform/Clock.h"
#include "platform/FaultPoint.h"
#include "platform/ReplacingFile.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/agency/Schema.h"
#include "store/agency/Fields.h"
#include "store/agency/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <optional>

using namespace store::agency;

namespace {

const QString kLombrivo = QStringLiteral("Lombrivo");
constexpr qint64 kPassoAvanzamento = 2048;

} // namespace

TDmTransitoCoge::TDmTransitoCoge(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DmTransitoCoge"));
    QCoge.setObjectName(QStringLiteral("QCoge"));
    QCoge.setDatabaseName(kLombrivo);
    QCoge.setSql({AGENCY_SQL("Select * from Coge "),
                  AGENCY_SQL("where DataRegistrazione between :dal and :al and Flag = 0"),
                  AGENCY_SQL("order by Cassa, DataRegistrazione, NumeroRegistrazione")});
    // Read front to back by the report and by the file's writer: the lines of a period are
    // never all held at once.
    QCoge.setForwardOnly(true);
}

void TDmTransitoCoge::ControllaArchivio()
{
    store::Connection &archivio = store::Session::instance().connectionFor(kLombrivo);
    store::checkWritable(archivio);
    store::checkAgencyHeader(archivio, true);
}

TDmTransitoCoge::~TDmTransitoCoge()
{
    DmTransitoCogeDestroy();
}

void TDmTransitoCoge::DmTransitoCogeDestroy()
{
    try {
        if (QCoge.active())
            QCoge.close();
    } catch (...) {
    }
}

bool TDmTransitoCoge::ApriSelezione(const QDate &dal, const QDate &al)
{
    // Always afresh: a selection left open by a failed run never stands for a new one.
    QCoge.close();
    ControllaArchivio();
    QCoge.paramByName(QStringLiteral("dal")).setAsDateTime(QDateTime(dal, QTime(0, 0)));
    QCoge.paramByName(QStringLiteral("al")).setAsDateTime(QDateTime(al, QTime(0, 0)));
    QCoge.open();
    return !QCoge.isEmpty();
}

void TDmTransitoCoge::ChiudiSelezione()
{
    QCoge.close();
}

namespace {

// The notice of the leftovers a run removed from its folder.
QString avanziRimossi(const QString &cartella, const QStringList &nomi)
{
    if (nomi.size() == 1)
        return QStringLiteral("Rimosso da %1 il file temporaneo %2 lasciato da un'elaborazione interrotta.")
            .arg(QDir::toNativeSeparators(cartella), nomi.first());
    return QStringLiteral("Rimossi da %1 i file temporanei lasciati da elaborazioni interrotte: %2.")
        .arg(QDir::toNativeSeparators(cartella), nomi.join(QStringLiteral(", ")));
}

// The key of the newest line the selection read, to find it again under the write lock.
struct Ultima {
    qint64 id = -1;
    QVariantList chiave; // Cassa, NumeroRegistrazione, DataRegistrazione, Riga as the fields hold them
};

bool stessoValore(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toLongLong() == b.toLongLong();
}

} // namespace

qint64 TDmTransitoCoge::GeneraFileCoge(const QString &cartella, bool marca, const Avanzamento &avanzamento)
{
    if (!QCoge.active())
        throw store::DatabaseError(QStringLiteral("QCoge: la selezione non è aperta"));
    m_avvisi.clear();
    store::Connection &archivio = store::Session::instance().connectionFor(kLombrivo);
    ledgerfeed::RegistroTransiti registro(archivio);
    platform::ReplacingFile file(QDir(cartella).absoluteFilePath(ledgerfeed::kNomeFile));
    const QString cartellaFinale = QFileInfo(platform::replaceableTarget(file.target())).absolutePath();
    // Runs of this folder left unfinished come first: their files stood here before this one.
    m_avvisi << ledgerfeed::CompletaTransitiInterrotti(archivio, cartellaFinale);
    file.setKept(registro.temporaneiIn(cartellaFinale));
    file.setDigesting(marca);
    file.create();
    if (!file.removedLeftovers().isEmpty())
        m_avvisi << avanziRimossi(cartellaFinale, file.removedLeftovers());

    const QDate dal = QCoge.paramByName(QStringLiteral("dal")).value().toDateTime().date();
    const QDate al = QCoge.paramByName(QStringLiteral("al")).value().toDateTime().date();
    ledgerfeed::TransitoInCorso run;
    if (marca) {
        run.idPostazione = ledgerfeed::idPostazione();
        run.postazione = ledgerfeed::nomePostazione();
        run.cartella = cartellaFinale;
        run.nomeFile = QFileInfo(file.finalPath()).fileName();
        run.nomeTemporaneo = QFileInfo(file.temporaryPath()).fileName();
        run.dal = dal;
        run.al = al;
        run.avvio = platform::Clock::now();
        registro.avvia(run);
    }
    // A failure from here to the commit leaves nothing marked: the record of the run goes
    // with its temporary file (or, should that fail too, the next start undoes the run).
    const auto annulla = [&] {
        file.discard();
        if (marca) {
            try {
                registro.elimina(run, QStringLiteral("A"));
            } catch (...) {
            }
        }
    };

    const ledgerfeed::RecordCoge record(QCoge);
    const store::Field *chiave[] = {&QCoge.fieldByName(kCassa),
                                    &QCoge.fieldByName(kNumeroRegistrazione),
                                    &QCoge.fieldByName(kDataRegistrazione),
                                    &QCoge.fieldByName(kRiga)};
    Ultima ultima;
    qint64 righe = 0;
    try {
        char r[ledgerfeed::kLunghezzaRecord + 2];
        r[ledgerfeed::kLunghezzaRecord] = '\r';
        r[ledgerfeed::kLunghezzaRecord + 1] = '\n';
        for (QCoge.first(); !QCoge.eof(); QCoge.next()) {
            record.scrivi(r);
            file.writeAll(r, sizeof r);
            if (marca) {
                const qint64 id = QCoge.rowIdentity();
                if (id > ultima.id) {
                    ultima.id = id;
                    ultima.chiave.clear();
                    for (const store::Field *f : chiave)
                        ultima.chiave << (f->isNull()                              ? QVariant()
                                          : f->kind() == store::FieldKind::Date ? QVariant(ledgerfeed::dataDi(*f))
                                                                                : f->value());
                }
            }
            if (++righe % kPassoAvanzamento == 0 && avanzamento)
                avanzamento(righe);
        }
        platform::FaultPoint::killHere("transit-written");
        file.sync();
    } catch (...) {
        annulla();
        throw;
    }

    if (!marca) {
        file.commit();
        return righe;
    }
    if (righe > 0 && ultima.id < 0) {
        annulla();
        throw ledgerfeed::MarcaturaNonEseguita(
            QStringLiteral("Marcatura non eseguita: la selezione non dà l'identità delle righe.\nNessuna riga è stata "
                           "segnata e il file Coge non è stato sostituito."));
    }

    // The folder's lock is held from before the commit until the file stands under its
    // name: files of this folder take their place in the order their marks committed.
    std::optional<platform::FolderLock> bloccoCartella;
    try {
        store::Transaction transazione(archivio);
        // Two definitive runs at once mark one after the other: the second then finds the
        // lines already marked and marks nothing.
        archivio.lockTable(kIntestazioneAgenzia);
        // Again under the lock: the header row is what the lock stands on.
        store::checkWritable(archivio);
        store::checkAgencyHeader(archivio);
        marcaPeriodo(archivio, dal, al, ultima.id, ultima.chiave, righe);
        registro.segnaMarcato(run, righe, file.digest());
        platform::FaultPoint::killHere("transit-before-commit");
        bloccoCartella.emplace(cartellaFinale);
        // From here the temporary file belongs to the record: even a commit whose outcome
        // is unknown (the server gone meanwhile) leaves it to the next start.
        file.keepTemporary();
        try {
            transazione.commit();
        } catch (const std::exception &e) {
            throw ledgerfeed::FileNonConsegnato(
                QStringLiteral("Non è stato possibile sapere se le righe sono state segnate come trasferite: %1\n"
                               "Il file resta in %2: al prossimo avvio di LedgerFeed o di lombrivo transito sarà messo al "
                               "suo posto se le righe risultano segnate, altrimenti sarà rimosso.")
                    .arg(QString::fromUtf8(e.what()), QDir::toNativeSeparators(file.temporaryPath())));
        }
    } catch (const ledgerfeed::FileNonConsegnato &) {
        throw;
    } catch (...) {
        annulla();
        throw;
    }
    platform::FaultPoint::killHere("transit-after-commit");
    const QString temporaneo = file.temporaryPath();
    try {
        file.commit();
    } catch (const platform::FileError &e) {
        throw ledgerfeed::FileNonConsegnato(
            QStringLiteral("Le %1 righe sono state segnate come trasferite, ma il file Coge non è stato messo al suo posto: "
                           "%2\nIl file resta in %3 e sarà messo al suo posto al prossimo avvio di LedgerFeed o di "
                           "lombrivo transito.")
                .arg(righe)
                .arg(e.message(), QDir::toNativeSeparators(temporaneo)));
    }
    platform::FaultPoint::killHere("transit-after-rename");
    bloccoCartella.reset();
    try {
        registro.elimina(run, QStringLiteral("M"));
    } catch (...) {
        // The file is in place and the lines marked: the next start finds the record done.
    }
    return righe;
}

QStringList TDmTransitoCoge::CompletaTransitiInterrotti()
{
    // It writes too: never to an archive this program does not understand.
    ControllaArchivio();
    return ledgerfeed::CompletaTransitiInterrotti(store::Session::instance().connectionFor(kLombrivo));
}

void TDmTransitoCoge::marcaPeriodo(store::Connection &archivio, const QDate &dal, const QDate &al, qint64 ultima,
                                   const QVariantList &chiaveUltima, qint64 righe)
{
    const auto rifiuta = [&](const QString &perche) {
        return ledgerfeed::MarcaturaNonEseguita(
            QStringLiteral("Marcatura non eseguita: %1.\nNessuna riga è stata segnata e il file Coge non è stato sostituito.")
                .arg(perche));
    };
    const QString coge = archivio.resolveTable(kCoge);
    const QString identita = archivio.tableInfo(coge).identity;
    // The archive gives a new line the identity after the highest one it holds: a line
    // booked after the selection is above `ultima` unless the newest line read was deleted
    // and its identity given again. That line must still be the one read.
    if (ultima >= 0) {
        const auto q = archivio.prepare(
            AGENCY_SQL("SELECT Cassa, NumeroRegistrazione, DataRegistrazione, Riga FROM %1 WHERE %2 = ?").arg(coge, identita));
        q->bindValue(0, ultima);
        archivio.exec(*q);
        bool stessa = q->next();
        for (int i = 0; stessa && i < 4; ++i) {
            const QVariant v = i == 2 ? archivio.dialect().fromDb(store::FieldKind::Date, q->value(i)) : q->value(i);
            stessa = stessoValore(v, chiaveUltima.value(i));
        }
        q->finish();
        if (!stessa)
            throw rifiuta(QStringLiteral("una riga scritta nel file è stata cancellata nel frattempo"));
    }
    // The marking statement of the period, kept to the lines the selection could read.
    const auto q = archivio.prepare(AGENCY_SQL("UPDATE %1 SET Flag = 1 WHERE DataRegistrazione BETWEEN ? AND ? "
                                                   "AND Flag = 0 AND %2 <= ?")
                                        .arg(coge, identita));
    archivio.bindAll(*q, {archivio.dialect().dateTimeParam(QDateTime(dal, QTime(0, 0))),
                          archivio.dialect().dateTimeParam(QDateTime(al, QTime(0, 0))), ultima});
    archivio.exec(*q);
    const qint64 segnate = q->numRowsAffected();
    q->finish();
    if (segnate < righe)
        throw rifiuta(QStringLiteral("delle %1 righe scritte nel file solo %2 risultano ancora da trasferire (un'altra "
                                     "postazione ne ha trasferite o cancellate nel frattempo)")
                          .arg(righe)
                          .arg(segnate));
    if (segnate > righe)
        throw rifiuta(QStringLiteral("nel periodo risultano da trasferire %1 righe invece delle %2 scritte nel file")
                          .arg(segnate)
                          .arg(righe));
}
