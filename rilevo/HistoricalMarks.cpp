/*
 * Writes the Esito of advance titles and keeps the historical archive's marks pending until they
 * can be made. segnaAnticipo points Anticipi at an archive alias, filters on policy and receipt,
 * and marks the first match. rimanda appends a pending row to TbSospesi on the live archive and
 * leaves the table open for chiudi or the destructor. completa reads every pending row, makes each
 * on the historical archive, and deletes the row only when its mark succeeded.
 */
#include "HistoricalMarks.h"

#include "DataSets.h"

#include "store/Connection.h"
#include "store/Filter.h"
#include "store/Session.h"
#include "store/agency/Schema.h"
#include "store/agency/Sql.h"

#include <QList>
#include <QVariant>

using namespace store::agency;

namespace rilevo {

namespace {

const QString kSospesi = QStringLiteral("EsitiInSospeso.db");

} // namespace

// Anticipi gets no database here: segnaAnticipo sets it on each call from the alias.
HistoricalMarks::HistoricalMarks()
{
    Anticipi.setObjectName(QStringLiteral("Anticipi"));
    Anticipi.setTableName(QStringLiteral("Titoli.db"));
    tabella(TbSospesi, "TbSospesi", kLombrivo, "EsitiInSospeso.db");
    Lalias.setObjectName(QStringLiteral("Lalias"));
}

HistoricalMarks::~HistoricalMarks()
{
    chiudi();
}

void HistoricalMarks::chiudi()
{
    // The guard dies at once, closing both tables; a close that throws is swallowed and the other
    // is still closed.
    ChiudiTutte chiudi{{&Anticipi, &TbSospesi}};
}

bool HistoricalMarks::storicoPresente()
{
    return Lalias.AliasExists(kStorico);
}

void HistoricalMarks::segnaAnticipo(const QString &alias, const QString &polizza, const QString &quietanza,
                                    const QString &esito)
{
    // Closed first so that the new database and filter take effect on open.
    Anticipi.close();
    Anticipi.setDatabaseName(alias);
    // The policy and receipt are quoted so that any character in them stays part of the value.
    Anticipi.setFilter(AGENCY_SQL("Polizza =") + store::quoteFilterLiteral(polizza) + AGENCY_SQL(" and Quietanza =")
                       + store::quoteFilterLiteral(quietanza));
    Anticipi.setFiltered(true);
    Anticipi.open();
    // No matching title writes nothing; with several matches only the first is marked.
    if (Anticipi.recordCount() > 0) {
        Anticipi.first();
        Anticipi.edit();
        campo(Anticipi, kEsito).setAsString(esito);
        Anticipi.post();
    }
    // The filter is cleared so that Anticipi is left unfiltered for the next caller.
    Anticipi.setFilter(QString());
    Anticipi.setFiltered(false);
    Anticipi.close();
}

void HistoricalMarks::rimanda(const Chiave &registrazione, const QString &polizza, const QString &quietanza)
{
    store::upgradeSchema(TbSospesi.connection());
    TbSospesi.open();
    // The table is not closed here: the appended row belongs to the caller's transaction.
    TbSospesi.append();
    campo(TbSospesi, kCassa).setAsInteger(registrazione.cassa);
    campo(TbSospesi, kNumeroRegistrazione).setAsInteger(registrazione.numero);
    campo(TbSospesi, kDataRegistrazione).setAsDate(registrazione.data);
    campo(TbSospesi, kPolizza).setAsString(polizza);
    campo(TbSospesi, kQuietanza).setAsString(quietanza);
    campo(TbSospesi, kEsito).setAsString(QStringLiteral("A"));
    TbSospesi.post();
}

int HistoricalMarks::sospesi()
{
    // Without the table nothing was ever deferred, so the count is 0 without opening it.
    if (!TbSospesi.connection().findTable(kSospesi))
        return 0;
    ChiudiTutte chiudi{{&TbSospesi}};
    TbSospesi.open();
    return TbSospesi.recordCount();
}

QStringList HistoricalMarks::completa(int *registrati)
{
    struct Sospeso {
        QVariant riga;
        QString polizza, quietanza, esito;
    };
    // Rows are copied to memory and the table closed, so that each mark below can reopen TbSospesi
    // to delete its own row.
    QList<Sospeso> sospesi;
    if (!TbSospesi.connection().findTable(kSospesi))
        return {};
    {
        ChiudiTutte chiudi{{&TbSospesi}};
        TbSospesi.open();
        for (TbSospesi.first(); !TbSospesi.eof(); TbSospesi.next())
            sospesi << Sospeso{campo(TbSospesi, kRiga).value(), campo(TbSospesi, kPolizza).asString(),
                               campo(TbSospesi, kQuietanza).asString(), campo(TbSospesi, kEsito).asString()};
    }
    // Without the historical archive there is nothing to mark yet: they wait for it.
    if (sospesi.isEmpty() || !storicoPresente())
        return {};

    QStringList avvisi;
    for (const Sospeso &s : sospesi) {
        try {
            // One of a newer layout is not written: they wait for the program that
            // understands it.
            store::checkWritable(store::Session::instance().connectionFor(kStorico));
            // Marking a title twice does no harm: two desks may complete the same one.
            segnaAnticipo(kStorico, s.polizza, s.quietanza, s.esito);
        } catch (const std::exception &e) {
            // Closed so that a mark failing halfway leaves Anticipi shut before the next one.
            Anticipi.close();
            avvisi << QStringLiteral("Esito \"%1\" non registrato nell'archivio storico per la polizza %2, quietanza %3: "
                                     "%4\nResta in sospeso e verrà registrato al prossimo storno, alla prossima "
                                     "apertura di Rilevo o con il comando lombrivo anticipi.")
                          .arg(s.esito, s.polizza, s.quietanza, QString::fromUtf8(e.what()));
            // The failed row stays in TbSospesi for a later attempt.
            continue;
        }
        ChiudiTutte chiudi{{&TbSospesi}};
        TbSospesi.open();
        // The row is found again by its Riga value; a row already gone is still counted as made.
        if (TbSospesi.locate(kRiga, {s.riga}))
            TbSospesi.remove();
        // Added to the caller's count: three pending with one failing adds 2 and gives one
        // warning.
        if (registrati)
            ++*registrati;
    }
    return avvisi;
}

} // namespace rilevo
