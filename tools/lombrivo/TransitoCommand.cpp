// lombrivo transito: the transit run of LedgerFeed without its window, through the same
// data module, writer and report. The period and the print type come from the options,
// the folder from --dest, the report goes to --pdf when asked, and the question before
// the file is answered yes.
#include "tools/lombrivo/Commands.h"

#include "ledgerfeed/FileCoge.h"
#include "ledgerfeed/TransitiInCorso.h"
#include "ledgerfeed/UDMTransitoCoge.h"
#include "ledgerfeed/UQRStampaCoge.h"
#include "platform/Regional.h"
#include "platform/ReplacingFile.h"

#include <QDir>
#include <QFileInfo>

namespace lombrivo {

namespace {

// Picks singular only for exactly one: count(1, "riga", "righe") gives "1 riga", and 0 gives "0
// righe".
QString count(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

int transitoCommand(const QStringList &args, Io &io)
{
    const Args a = Args::parse(args, {{QStringLiteral("dal"), true}, {QStringLiteral("al"), true},
                                      {QStringLiteral("tipo"), true}, {QStringLiteral("dest"), true},
                                      {QStringLiteral("pdf"), true}});
    if (a.help()) {
        io.out << commandUsage(*findCommand(QStringLiteral("transito")));
        return ExitOk;
    }
    a.expectPositional(0);
    // dal, al and tipo are required; dest and pdf are optional, and dest is checked against the
    // type below.
    for (const char *o : {"dal", "al", "tipo"})
        if (!a.has(QString::fromLatin1(o)))
            throw UsageError(QStringLiteral("manca l'opzione --%1").arg(QString::fromLatin1(o)));
    const QDate dal = dateOption(a, QStringLiteral("dal"));
    const QDate al = dateOption(a, QStringLiteral("al"));
    const QStringList tipi{QStringLiteral("stampa"), QStringLiteral("prova"), QStringLiteral("definitiva")};
    // The index in `tipi` is the print type: stampa 0, prova 1, definitiva 2. Any other word gives
    // -1 and is refused. Types above 0 write the Coge file, and only 2 is passed as definitive to
    // GeneraFileCoge.
    const int tipo = int(tipi.indexOf(a.value(QStringLiteral("tipo"))));
    if (tipo < 0)
        throw UsageError(QStringLiteral("--tipo vuole stampa, prova o definitiva, non '%1'").arg(a.value(QStringLiteral("tipo"))));
    const bool conFile = tipo > 0;
    // --dest is required exactly when a file is written, and refused otherwise.
    if (conFile && !a.has(QStringLiteral("dest")))
        throw UsageError(QStringLiteral("manca l'opzione --dest: la stampa di %1 scrive il file Coge").arg(tipi.at(tipo)));
    if (!conFile && a.has(QStringLiteral("dest")))
        throw UsageError(QStringLiteral("--dest vale solo per prova e definitiva"));

    // The period is checked before the data module is built, so a reversed range touches no
    // archive.
    if (dal > al)
        throw Refusal(QStringLiteral("La data finale non può essere inferiore alla data iniziale!"));
    QString cartella;
    if (conFile) {
        const QFileInfo dest(a.value(QStringLiteral("dest")));
        // The destination must already exist as a folder; its absolute path is what GeneraFileCoge
        // receives.
        if (!dest.isDir())
            throw Failure(QStringLiteral("la cartella %1 non esiste").arg(QDir::toNativeSeparators(dest.filePath())));
        cartella = dest.absoluteFilePath();
    }

    const platform::Regional &reg = platform::Regional::current();
    TDmTransitoCoge dm;
    // A definitive run a kill left unfinished is completed or undone first, and said.
    for (const QString &detto : dm.CompletaTransitiInterrotti())
        io.out << detto << '\n';
    // Flushed so the lines about interrupted runs appear before the selection, which may take
    // time.
    io.out.flush();
    if (!dm.ApriSelezione(dal, al))
        throw Refusal(QStringLiteral("Nessuna registrazione da trasferire con gli elementi indicati!"));
    // The row count is taken once from the selection; the PDF line, the row line and the final
    // count of marked rows all use it.
    const int righe = dm.QCoge.recordCount();
    try {
        if (a.has(QStringLiteral("pdf"))) {
            TQRStampaCoge stampa(dm);
            stampa.setReportTitle(TitoloStampaCoge(reg.shortDate(dal), reg.shortDate(al)));
            const QString pdf = QFileInfo(a.value(QStringLiteral("pdf"))).absoluteFilePath();
            // SalvaPdf returns the number of pages written, which is reported next to the row
            // count.
            const int pagine = stampa.SalvaPdf(pdf);
            io.out << QStringLiteral("Stampa di %1 (%2) salvata in %3")
                          .arg(count(righe, "riga", "righe"), count(pagine, "pagina", "pagine"),
                               QDir::toNativeSeparators(pdf))
                   << '\n';
        } else {
            io.out << QStringLiteral("Righe da trasferire nel periodo: %1").arg(righe) << '\n';
        }
        // A plain stampa ends here with only the report or the row count.
        if (!conFile)
            return ExitOk;

        const QString destinazione = QDir::toNativeSeparators(cartella + u'/');
        // The window's question is echoed with its answer already given as yes; no input is read.
        io.out << QStringLiteral("Proseguo generando il file Coge in %1? Sì").arg(destinazione) << '\n';
        io.out.flush();
        dm.GeneraFileCoge(cartella, tipo == 2);
    } catch (const ledgerfeed::RecordRifiutato &e) {
        throw Refusal(e.message());
    } catch (const ledgerfeed::MarcaturaNonEseguita &e) {
        throw Failure(e.message());
    } catch (const ledgerfeed::FileNonConsegnato &e) {
        throw Failure(e.message());
    } catch (const platform::FileError &e) {
        throw Failure(e.message());
    }
    // Warnings collected by the data module during generation are printed before the success line.
    for (const QString &avviso : dm.Avvisi())
        io.out << avviso << '\n';
    io.out << QStringLiteral("Generazione effettuata!") << '\n';
    // Only a definitiva run marks rows as transferred, and their number is the one counted from
    // the selection.
    if (tipo == 2)
        io.out << QStringLiteral("Righe segnate come trasferite: %1").arg(righe) << '\n';
    return ExitOk;
}

} // namespace lombrivo
