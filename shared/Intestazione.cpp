/*
 * Reads the agency header into an Intestazione value and formats the desk text the status bar
 * shows. Each call opens the table, copies the first row's fields and closes it. An empty table
 * leaves presente false and every other field at its default.
 */
#include "Intestazione.h"

#include "NordaLib.h"

#include "platform/Regional.h"
#include "store/Table.h"
#include "store/agency/Fields.h"

namespace suite {

QString Intestazione::testoCassa() const
{
    return QStringLiteral("Cassa ") + QString::number(cassaOperativa) + QStringLiteral(" - ")
        + platform::Regional::current().shortDate(dataLavoro);
}

Intestazione LeggiIntestazione(bool conDataLavoro)
{
    store::Table tabella;
    tabella.setObjectName(QStringLiteral("TbAgenzia"));
    tabella.setDatabaseName(QStringLiteral("Lombrivo"));
    tabella.setTableName(QStringLiteral("IntestazioneAgenzia.DB"));
    tabella.open();
    Intestazione h;
    if (!tabella.isEmpty()) {
        h.presente = true;
        h.descrizione = tabella.fieldByName(store::agency::kDescrizioneAG).asString();
        h.cassaOperativa = tabella.fieldByName(store::agency::kCassaOperativa).asInteger();
        h.valoreEuro = tabella.fieldByName(store::agency::kValoreEuro).asFloat();
        // DataLavoroCassa closes tabella, reopens it and closes it again on return, so the other
        // fields are read before this call.
        if (conDataLavoro)
            h.dataLavoro = DataLavoroCassa(tabella, h.cassaOperativa);
    }
    tabella.close();
    return h;
}

} // namespace suite
