#pragma once

#include "store/DataSource.h"
#include "store/Table.h"

namespace rilevo {

// The code tables of the live archive the search looks codes up in (reasons, zones,
// agents), and the reasons' descriptions the browser shows. The search opens each one
// when it first needs it; `LeCausali` opens with the first description asked for.
struct Lookups {
    Lookups();
    ~Lookups();
    Lookups(const Lookups &) = delete;
    Lookups &operator=(const Lookups &) = delete;

    // The description of a ledger reason, or "MOVIMENTO NON CODIFICATO!" for an unknown one.
    QString descrizioneCausale(const QString &causale);

    store::Table TbCausali, LeCausali, TbZone, TbProduttori;
    store::DataSource dsCausali, DsZone, dsProduttori;
};

} // namespace rilevo
