// lombrivo storno: reverses a registration of the live archive through the viewer's own
// code (the checks of its button, the question, the reversal), with no window: its boxes
// become lines on the terminal.
#include "tools/lombrivo/Commands.h"

#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "rilevo/Storno.h"
#include "rilevo/UDmRilevo.h"
#include "store/Filter.h"
#include "store/agency/Sql.h"

#include <cstdio>

namespace lombrivo {

namespace {

bool yes(const QString &answer)
{
    const QString a = answer.trimmed().toLower();
    return a == u"s" || a == u"si" || a == u"sì" || a == u"y" || a == u"yes";
}

} // namespace

int stornoCommand(const QStringList &args, Io &io)
{
    const Args a = Args::parse(args, {{QStringLiteral("cassa"), true}, {QStringLiteral("numero"), true},
                                      {QStringLiteral("data"), true}, {QStringLiteral("si"), false}});
    if (a.help()) {
        io.out << commandUsage(*findCommand(QStringLiteral("storno")));
        return ExitOk;
    }
    a.expectPositional(0);
    for (const char *o : {"cassa", "numero", "data"})
        if (!a.has(QString::fromLatin1(o)))
            throw UsageError(QStringLiteral("manca l'opzione --%1").arg(QString::fromLatin1(o)));
    const int cassa = digitsOption(a, QStringLiteral("cassa"));
    const int numero = digitsOption(a, QStringLiteral("numero"));
    const QDate data = dateOption(a, QStringLiteral("data"));

    // The boxes of the viewer, on the terminal.
    const bool answerYes = a.has(QStringLiteral("si"));
    QTextStream in(stdin);
    platform::Dialogs::MessageResponder previous = platform::Dialogs::setMessageResponder([&](const platform::MessageRequest &r) {
        if (r.buttons.testFlag(QMessageBox::Yes)) {
            if (answerYes)
                return QMessageBox::Yes;
            io.out << r.text << " [s/N] ";
            io.out.flush();
            return yes(in.readLine()) ? QMessageBox::Yes : QMessageBox::No;
        }
        QTextStream &to = (r.icon == QMessageBox::Warning || r.icon == QMessageBox::Critical) ? io.err : io.out;
        to << r.text << '\n';
        to.flush();
        return QMessageBox::Ok;
    });
    // The responder that was there before (a test's, say) is back when the command ends.
    struct Restore {
        platform::Dialogs::MessageResponder previous;
        ~Restore() { platform::Dialogs::setMessageResponder(std::move(previous)); }
    } restore{std::move(previous)};

    // Booked on the operating desk of the agency header, as the viewer does.
    TDmRilevo dm({});
    const QString giorno = platform::Regional::current().shortDate(data);
    dm.TbMovimenti.setFilter(AGENCY_SQL("Cassa =%1 and NumeroRegistrazione =%2 and DataRegistrazione =%3")
                                 .arg(store::quoteFilterLiteral(QString::number(cassa)),
                                      store::quoteFilterLiteral(QString::number(numero)),
                                      store::quoteFilterLiteral(giorno)));
    dm.TbMovimenti.setFiltered(true);
    dm.ApriTabelle();
    if (dm.TbMovimenti.isEmpty())
        throw Failure(QStringLiteral("la registrazione n. %1 del %2 della cassa %3 non esiste nell'archivio")
                          .arg(numero).arg(giorno).arg(cassa));

    TDmRilevo::EsitoStorno esito;
    switch (rilevo::requestReversal(dm, &esito)) {
    case rilevo::ReversalOutcome::Done:
        // Committed: a success, also when the historical archive's marks were left for
        // later (the warnings above say which).
        io.out << QStringLiteral("Nuova registrazione: cassa %1 n. %2 del %3")
                      .arg(esito.nuova.cassa)
                      .arg(esito.nuova.numero)
                      .arg(platform::Regional::current().shortDate(esito.nuova.data))
               << '\n';
        return ExitOk;
    case rilevo::ReversalOutcome::Declined:
        io.out << QStringLiteral("Storno annullato.") << '\n';
        return ExitRefused;
    default:
        return ExitRefused;
    }
}

} // namespace lombrivo
