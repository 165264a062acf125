/*
 * Opens the live archive's code tables and looks up ledger reason descriptions; TbCausali and
 * LeCausali read the same file through separate tables.
 */
#include "Lookups.h"

#include "DataSets.h"

using namespace store::agency;

namespace rilevo {

Lookups::Lookups()
{
    tabella(TbCausali, "TbCausali", kLombrivo, "CausaliMastrino.DB");
    tabella(LeCausali, "LeCausali", kLombrivo, "CausaliMastrino.DB");
    tabella(TbZone, "TbZone", kLombrivo, "Zone.db");
    tabella(TbProduttori, "TbProduttori", kLombrivo, "Produttori.DB");
    dsCausali.setDataSet(&TbCausali);
    DsZone.setDataSet(&TbZone);
    dsProduttori.setDataSet(&TbProduttori);
}

Lookups::~Lookups()
{
    // Each table is closed even when closing another one throws.
    ChiudiTutte chiudi{{&TbCausali, &LeCausali, &TbZone, &TbProduttori}};
}

QString Lookups::descrizioneCausale(const QString &causale)
{
    if (!LeCausali.active())
        LeCausali.open();
    // LeCausali stays open, so later lookups skip the open.
    if (LeCausali.findKey({causale}))
        return campo(LeCausali, kDescrizione).asString();
    return QStringLiteral("MOVIMENTO NON CODIFICATO!");
}

} // namespace rilevo
