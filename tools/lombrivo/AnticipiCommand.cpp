// lombrivo anticipi: gives the titles of the historical archive the Esito that reversals
// could not give them at the time (the historical archive locked, missing or read-only).
#include "tools/lombrivo/Commands.h"

#include "rilevo/UDmRilevo.h"

namespace lombrivo {

int anticipiCommand(const QStringList &args, Io &io)
{
    const Args a = Args::parse(args, {});
    if (a.help()) {
        io.out << commandUsage(*findCommand(QStringLiteral("anticipi")));
        return ExitOk;
    }
    a.expectPositional(0);
    // The data module makes them as it starts, as the viewer does.
    TDmRilevo dm({});
    const int rimasti = dm.EsitiSospesi();
    if (rimasti == 0) {
        if (dm.EsitiRegistratiApertura == 0)
            io.out << QStringLiteral("Nessun esito in sospeso per l'archivio storico.\n");
        else
            io.out << QStringLiteral("Registrati nell'archivio storico %1 esiti rimasti in sospeso.\n")
                          .arg(dm.EsitiRegistratiApertura);
        return ExitOk;
    }
    for (const QString &avviso : dm.AvvisiApertura)
        io.err << avviso << '\n';
    if (dm.AvvisiApertura.isEmpty())
        throw Failure(QStringLiteral("%1 esiti in sospeso attendono l'archivio storico: l'alias LombrivoStorico "
                                     "non è definito")
                          .arg(rimasti));
    throw Failure(QStringLiteral("%1 esiti restano in sospeso per l'archivio storico").arg(rimasti));
}

} // namespace lombrivo
