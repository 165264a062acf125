#include "UDMTransitoCoge.h"

#include "FileCoge.h"

#include "platform/ReplacingFile.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Session.h"

#include <QDir>

#include <algorithm>
#include <tuple>

namespace {

const QString kLombrivo = QStringLiteral("Lombrivo");
// Lines marked by one statement: few enough for every backend's limit on parameters.
constexpr int kChiaviPerComando = 64;
constexpr qint64 kPassoAvanzamento = 2048;

} // namespace

TDmTransitoCoge::TDmTransitoCoge(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DmTransitoCoge"));
    QCoge.setObjectName(QStringLiteral("QCoge"));
    QCoge.setDatabaseName(kLombrivo);
    QCoge.setSql({QStringLiteral("Select * from Coge "),
                  QStringLiteral("where DataRegistrazione between :dal and :al and Flag = 0"),
                  QStringLiteral("order by Cassa, DataRegistrazione, NumeroRegistrazione")});
    // The marking statement takes the keys of the lines written; its text is made for
    // each group of keys (see marcaRighe).
    QAggiornaCoge.setObjectName(QStringLiteral("QAggiornaCoge"));
    QAggiornaCoge.setDatabaseName(kLombrivo);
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
    QCoge.paramByName(QStringLiteral("dal")).setAsDateTime(QDateTime(dal, QTime(0, 0)));
    QCoge.paramByName(QStringLiteral("al")).setAsDateTime(QDateTime(al, QTime(0, 0)));
    QCoge.open();
    return !QCoge.isEmpty();
}

void TDmTransitoCoge::ChiudiSelezione()
{
    QCoge.close();
}

qint64 TDmTransitoCoge::GeneraFileCoge(const QString &cartella, bool marca, const Avanzamento &avanzamento)
{
    if (!QCoge.active())
        throw store::DatabaseError(QStringLiteral("QCoge: la selezione non è aperta"));
    platform::ReplacingFile file(QDir(cartella).absoluteFilePath(ledgerfeed::kNomeFile));
    file.create();

    const ledgerfeed::RecordCoge record(QCoge);
    store::Field &cassa = QCoge.fieldByName(QStringLiteral("Cassa"));
    store::Field &numero = QCoge.fieldByName(QStringLiteral("NumeroRegistrazione"));
    store::Field &data = QCoge.fieldByName(QStringLiteral("DataRegistrazione"));
    store::Field &riga = QCoge.fieldByName(QStringLiteral("Riga"));
    std::vector<Chiave> chiavi;
    if (marca)
        chiavi.reserve(size_t(QCoge.recordCount()));

    qint64 righe = 0;
    for (QCoge.first(); !QCoge.eof(); QCoge.next()) {
        QByteArray r = record.record();
        r += "\r\n";
        file.writeAll(r);
        if (marca)
            chiavi.push_back(Chiave{cassa.value(), numero.value(), riga.value(), data.asDate()});
        if (++righe % kPassoAvanzamento == 0 && avanzamento)
            avanzamento(righe);
    }
    file.sync();

    if (!marca) {
        file.commit();
        return righe;
    }
    store::Transaction transazione(store::Session::instance().connectionFor(kLombrivo));
    marcaRighe(chiavi);
    // The file takes the old one's place while the marking still waits for its commit: a
    // failure up to here leaves the old file and every line as they were.
    file.commit();
    try {
        transazione.commit();
    } catch (const std::exception &e) {
        throw ledgerfeed::MarcaturaNonEseguita(
            QStringLiteral("Il file Coge è stato scritto in %1, ma la marcatura delle righe non è stata registrata: %2\n"
                           "Le righe restano da trasferire: non importare questo file e ripetere la stampa definitiva.")
                .arg(QDir::toNativeSeparators(cartella), QString::fromUtf8(e.what())));
    }
    return righe;
}

void TDmTransitoCoge::marcaRighe(std::vector<Chiave> &chiavi)
{
    // In the table's own order (by date), so that the archive's pages are visited once.
    std::sort(chiavi.begin(), chiavi.end(), [](const Chiave &a, const Chiave &b) {
        return std::make_tuple(a.data, a.cassa.toLongLong(), a.numero.toLongLong(), a.riga.toLongLong())
            < std::make_tuple(b.data, b.cassa.toLongLong(), b.numero.toLongLong(), b.riga.toLongLong());
    });
    qint64 marcate = 0;
    for (size_t inizio = 0; inizio < chiavi.size(); inizio += kChiaviPerComando) {
        const size_t fine = std::min(chiavi.size(), inizio + kChiaviPerComando);
        // "Flag = 0" checks again, under the write lock, that no other run has marked them.
        QStringList sql{QStringLiteral("Update Coge set Flag = 1 "), QStringLiteral("where Flag = 0 and (")};
        for (size_t i = inizio; i < fine; ++i) {
            const Chiave &k = chiavi[i];
            const int n = int(i - inizio);
            auto termine = [n](const QString &campo, const QString &param, bool nullo) {
                return nullo ? campo + QStringLiteral(" is null") : QStringLiteral("%1 = :%2%3").arg(campo, param).arg(n);
            };
            sql << QStringLiteral("%1(%2 and %3 and %4 and %5)")
                       .arg(i == inizio ? QString() : QStringLiteral("or "),
                            termine(QStringLiteral("Cassa"), QStringLiteral("c"), k.cassa.isNull()),
                            termine(QStringLiteral("NumeroRegistrazione"), QStringLiteral("n"), k.numero.isNull()),
                            termine(QStringLiteral("DataRegistrazione"), QStringLiteral("d"), !k.data.isValid()),
                            termine(QStringLiteral("Riga"), QStringLiteral("r"), k.riga.isNull()));
        }
        sql << QStringLiteral(")");
        QAggiornaCoge.setSql(sql);
        for (size_t i = inizio; i < fine; ++i) {
            const Chiave &k = chiavi[i];
            const QString n = QString::number(i - inizio);
            if (!k.cassa.isNull())
                QAggiornaCoge.paramByName(QStringLiteral("c") + n).setAsInteger(k.cassa.toInt());
            if (!k.numero.isNull())
                QAggiornaCoge.paramByName(QStringLiteral("n") + n).setAsInteger(k.numero.toInt());
            if (k.data.isValid())
                QAggiornaCoge.paramByName(QStringLiteral("d") + n).setAsDate(k.data);
            if (!k.riga.isNull())
                QAggiornaCoge.paramByName(QStringLiteral("r") + n).setAsInteger(k.riga.toInt());
        }
        QAggiornaCoge.execSql();
        marcate += QAggiornaCoge.rowsAffected();
    }
    if (marcate < qint64(chiavi.size()))
        throw ledgerfeed::MarcaturaNonEseguita(
            QStringLiteral("Marcatura non eseguita: delle %1 righe scritte nel file solo %2 risultano ancora da "
                           "trasferire (un'altra postazione ne ha trasferite nel frattempo).\n"
                           "Nessuna riga è stata segnata e il file Coge non è stato sostituito.")
                .arg(chiavi.size())
                .arg(marcate));
    if (marcate > qint64(chiavi.size()))
        throw ledgerfeed::MarcaturaNonEseguita(
            QStringLiteral("Marcatura non eseguita: le chiavi delle %1 righe scritte nel file individuano %2 righe "
                           "da trasferire (righe senza numero di riga con la stessa registrazione).\n"
                           "Nessuna riga è stata segnata e il file Coge non è stato sostituito.")
                .arg(chiavi.size())
                .arg(marcate));
}
