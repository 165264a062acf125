#include "UDMTransitoCoge.h"

#include "FileCoge.h"

#include "platform/ReplacingFile.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/agency/Schema.h"

#include <QDir>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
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

    qint64 righe = 0;
    char r[ledgerfeed::kLunghezzaRecord + 2];
    r[ledgerfeed::kLunghezzaRecord] = '\r';
    r[ledgerfeed::kLunghezzaRecord + 1] = '\n';
    for (QCoge.first(); !QCoge.eof(); QCoge.next()) {
        record.scrivi(r);
        file.writeAll(r, sizeof r);
        if (marca) {
            Chiave k;
            k.nulli = quint8((cassa.isNull() ? Chiave::CassaNulla : 0) | (numero.isNull() ? Chiave::NumeroNullo : 0)
                             | (data.isNull() ? Chiave::DataNulla : 0) | (riga.isNull() ? Chiave::RigaNulla : 0));
            k.cassa = cassa.asInteger();
            k.numero = numero.asInteger();
            k.riga = riga.asInteger();
            k.giorno = data.isNull() ? 0 : ledgerfeed::dataDi(data).toJulianDay();
            chiavi.push_back(k);
        }
        if (++righe % kPassoAvanzamento == 0 && avanzamento)
            avanzamento(righe);
    }
    file.sync();

    if (!marca) {
        file.commit();
        return righe;
    }
    store::Transaction transazione(store::Session::instance().connectionFor(kLombrivo));
    // Two definitive runs at once mark one after the other: the second then finds the
    // lines already marked and changes nothing.
    transazione.connection().lockTable(QStringLiteral("IntestazioneAgenzia"));
    // Again under the lock: the header row is what the lock stands on.
    store::checkWritable(transazione.connection());
    store::checkAgencyHeader(transazione.connection());
    AggiornaCoge(chiavi);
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

QString TDmTransitoCoge::testoMarcatura(const Chiave *prima, const Chiave *oltre)
{
    // "Flag = 0" checks again, under the write lock, that no other run has marked them.
    QString sql = QStringLiteral("UPDATE Coge SET Flag = 1 WHERE Flag = 0 AND (");
    for (const Chiave *k = prima; k != oltre; ++k) {
        auto termine = [&](const char *campo, quint8 nullo) {
            sql += QLatin1String(campo);
            sql += k->nulli & nullo ? QLatin1String(" IS NULL") : QLatin1String(" = ?");
        };
        sql += k == prima ? QLatin1String("(") : QLatin1String(" OR (");
        termine("Cassa", Chiave::CassaNulla);
        sql += QLatin1String(" AND ");
        termine("NumeroRegistrazione", Chiave::NumeroNullo);
        sql += QLatin1String(" AND ");
        termine("DataRegistrazione", Chiave::DataNulla);
        sql += QLatin1String(" AND ");
        termine("Riga", Chiave::RigaNulla);
        sql += u')';
    }
    sql += u')';
    return sql;
}

void TDmTransitoCoge::AggiornaCoge(std::vector<Chiave> &chiavi)
{
    // In the table's own order (by date), so that the archive's pages are visited once.
    std::sort(chiavi.begin(), chiavi.end(), [](const Chiave &a, const Chiave &b) {
        return std::tie(a.giorno, a.cassa, a.numero, a.riga, a.nulli) < std::tie(b.giorno, b.cassa, b.numero, b.riga, b.nulli);
    });
    store::Connection &archivio = store::Session::instance().connectionFor(kLombrivo);
    qint64 marcate = 0;
    QVariantList valori;
    // The keys come by date: each date is converted for the archive once, not once a line.
    std::optional<qint64> giornoConvertito;
    QVariant dataConvertita;
    // The text of a group of whole keys depends only on how many they are: built once.
    QString testoComune;
    size_t chiaviNelTesto = 0;
    for (size_t inizio = 0; inizio < chiavi.size(); inizio += kChiaviPerComando) {
        const size_t fine = std::min(chiavi.size(), inizio + kChiaviPerComando);
        valori.clear();
        for (size_t i = inizio; i < fine; ++i) {
            const Chiave &k = chiavi[i];
            if (!(k.nulli & Chiave::CassaNulla))
                valori << k.cassa;
            if (!(k.nulli & Chiave::NumeroNullo))
                valori << k.numero;
            if (!(k.nulli & Chiave::DataNulla)) {
                if (giornoConvertito != k.giorno) {
                    giornoConvertito = k.giorno;
                    dataConvertita = archivio.dialect().toDb(store::FieldKind::Date, QDate::fromJulianDay(k.giorno));
                }
                valori << dataConvertita;
            }
            if (!(k.nulli & Chiave::RigaNulla))
                valori << k.riga;
        }
        const bool interi = valori.size() == 4 * qsizetype(fine - inizio);
        QString sql;
        if (interi && chiaviNelTesto == fine - inizio) {
            sql = testoComune;
        } else {
            sql = testoMarcatura(chiavi.data() + inizio, chiavi.data() + fine);
            if (interi) {
                testoComune = sql;
                chiaviNelTesto = fine - inizio;
            }
        }
        // Whole groups share one prepared statement; a group with empty key fields (rare,
        // and of many shapes) gets one of its own, so that the connection keeps few.
        std::unique_ptr<QSqlQuery> proprio;
        QSqlQuery &q = interi ? archivio.statement(sql) : *(proprio = archivio.prepare(sql));
        archivio.bindAll(q, valori);
        archivio.exec(q);
        marcate += q.numRowsAffected();
        q.finish();
    }
    if (marcate == qint64(chiavi.size()))
        return;
    const QString perche = marcate < qint64(chiavi.size())
        ? QStringLiteral("delle %1 righe scritte nel file solo %2 risultano ancora da trasferire (un'altra "
                         "postazione ne ha trasferite nel frattempo)")
        : QStringLiteral("le chiavi delle %1 righe scritte nel file individuano %2 righe da trasferire (righe "
                         "senza numero di riga con la stessa registrazione)");
    throw ledgerfeed::MarcaturaNonEseguita(
        QStringLiteral("Marcatura non eseguita: %1.\nNessuna riga è stata segnata e il file Coge non è stato sostituito.")
            .arg(perche.arg(chiavi.size()).arg(marcate)));
}
