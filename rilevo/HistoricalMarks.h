#pragma once

#include "shared/AliasEd.h"
#include "store/Table.h"

#include <QDate>
#include <QStringList>

namespace rilevo {

// The key of a registration.
struct Chiave {
    int cassa = 0;
    int numero = 0;
    QDate data;
};

// The Esito of the titles whose advance a reversal gives back. On the live archive it is
// written with the reversal; the historical archive is another archive, outside the
// reversal's transaction, so its marks are recorded (EsitiInSospeso of the live archive)
// and made once the reversal is committed, or later when they fail then.
class HistoricalMarks {
public:
    HistoricalMarks();
    ~HistoricalMarks();
    HistoricalMarks(const HistoricalMarks &) = delete;
    HistoricalMarks &operator=(const HistoricalMarks &) = delete;

    // Whether the historical archive is configured at all.
    bool storicoPresente();
    // Gives the title `polizza`/`quietanza` of the archive `alias` the Esito.
    void segnaAnticipo(const QString &alias, const QString &polizza, const QString &quietanza,
                       const QString &esito = QStringLiteral("A"));
    // Records a mark of the historical archive for later, in the caller's transaction.
    void rimanda(const Chiave &registrazione, const QString &polizza, const QString &quietanza);
    // Makes the recorded marks: each one made is forgotten, each one that fails again
    // comes back as a warning and stays for later. `registrati`, when given, counts the
    // marks made.
    QStringList completa(int *registrati = nullptr);
    // How many marks are waiting.
    int sospesi();
    // Closes the tables on every way out of a reversal.
    void chiudi();

    store::Table Anticipi;
    store::Table TbSospesi;
    TAliasEditor Lalias;
};

} // namespace rilevo
