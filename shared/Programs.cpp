/*
 * Holds the suite's program table and the start-up step each program's main runs. programs builds
 * the table once as a function-local static and returns the same reference on every call. program
 * looks up an entry by exact name and throws std::logic_error for an unknown one. prepareProgram
 * looks the program up and lets platform::answerStandardOptions handle the standard options. Only
 * when nothing was answered does it set the application name and desktop file name from the entry.
 */
#include "Programs.h"

#include <QGuiApplication>

#include <stdexcept>

namespace suite {

const QList<platform::ProgramInfo> &programs()
{
    // The static is built on the first call, and C++11 makes that initialization thread-safe. The
    // returned reference stays valid until the program exits.
    static const QList<platform::ProgramInfo> table = {
        {QStringLiteral("Moravista"),
         QStringLiteral("menu generale della suite di cassa dell'agenzia"),
         QStringLiteral(
             "Avvia ogni procedura della suite dalla propria cartella, come menu a finestra o come\n"
             "barra applicazioni secondo il modo scelto in \"Sistema\", \"Modo Visualizzazione Menu\"\n"
             "(vale dall'avvio successivo). Invia le richieste al supporto tecnico per posta\n"
             "elettronica, registra e mostra l'ultimo aggiornamento, formatta i dischetti.\n"
             "All'avvio apre il convertitore CurrencyCalc; se il convertitore è già aperto il menu\n"
             "non parte.\n"
             "\n"
             "Un aggiornamento si annuncia con il file DatiRegistro.dat (versione nei caratteri 1-5,\n"
             "data nei caratteri 6-15), cercato nella cartella dei programmi, nella cartella dei dati\n"
             "dell'utente e in quella dell'amministratore (/var/lib/moravista)."),
         {},
         QStringLiteral("it.moravista.Moravista")},
        {QStringLiteral("Rilevo"),
         QStringLiteral("rilevo e storno delle registrazioni di cassa"),
         QStringLiteral(
             "Trova le registrazioni per cassa, numero, data, causale, zona o agente e ne mostra una\n"
             "con le righe delle colonne, i titoli, il giroconto finanziario e gli assegni, con i\n"
             "totali e la squadratura. Con \"Storno\" scrive la registrazione che la storna."),
         {{QStringLiteral("S"),
           QStringLiteral("mostra l'archivio storico (alias LombrivoStorico), senza storno")}},
         QStringLiteral("it.moravista.Rilevo")},
        {QStringLiteral("LedgerFeed"),
         QStringLiteral("transito delle righe di contabilità al Coge"),
         QStringLiteral(
             "Per un periodo stampa le righe di contabilità generale non ancora trasferite e, a\n"
             "richiesta, scrive il file di trasferimento \"Coge\" nella cartella scelta; il transito\n"
             "definitivo segna come trasferite le righe scritte."),
         {},
         QStringLiteral("it.moravista.LedgerFeed")},
        {QStringLiteral("CurrencyCalc"),
         QStringLiteral("convertitore lire/euro al cambio dell'agenzia"),
         QStringLiteral(
             "Converte importi tra lire ed euro al cambio dell'agenzia (ValoreEuro dell'archivio\n"
             "Lombrivo). Il menu generale lo apre all'avvio."),
         {},
         QStringLiteral("it.moravista.CurrencyCalc")},
    };
    return table;
}

const platform::ProgramInfo &program(const QString &name)
{
    // A linear search over the four entries; the name comparison is exact and case-sensitive.
    for (const platform::ProgramInfo &p : programs())
        if (p.name == name)
            return p;
    // It throws rather than returning a fallback, since the result must be a reference to a table
    // entry. The message carries the unknown name.
    throw std::logic_error("programma della suite sconosciuto: " + name.toStdString());
}

std::optional<int> prepareProgram(const QString &name, int argc, char **argv)
{
    const platform::ProgramInfo &info = program(name);
    // A returned code means the option has been answered, and the caller ends with it before any
    // further application setup.
    if (const std::optional<int> answered = platform::answerStandardOptions(argc, argv, info))
        return answered;
    // The window class follows the application name, whatever name started the program.
    QCoreApplication::setApplicationName(info.name);
    QGuiApplication::setDesktopFileName(info.desktopId);
    return std::nullopt;
}

} // namespace suite
