// lombrivo importa: an agency moving in brings its existing Paradox tables into an
// archive created beforehand.
#include "tools/lombrivo/Commands.h"

#include "platform/Regional.h"
#include "store/agency/Import.h"
#include "store/agency/Paradox.h"
#include "store/Connection.h"
#include "store/Session.h"

#include <QFileInfo>

namespace lombrivo {

namespace {

// Long tables tell how far they are, a line every tenth.
constexpr qint64 kLongTable = 100000;

} // namespace

// The folder is made absolute before import so the report names the same path whatever the working
// directory was. Paradox errors with reason Protected and any ImportRefused become a Refusal;
// every other ParadoxError becomes a Failure, and nothing is printed unless the import returns.
int importaCommand(const QStringList &words, Io &io)
{
    const Args a = Args::parse(words, {{QStringLiteral("sostituisci"), false}, {QStringLiteral("prova"), false}});
    if (a.help()) {
        io.out << commandUsage(*findCommand(QStringLiteral("importa")));
        return ExitOk;
    }
    a.expectPositional(2);
    const QString folder = QFileInfo(a.positional().at(0)).absoluteFilePath();
    const QString alias = aliasOrRefuse(a.positional().at(1));
    store::Session &session = store::Session::instance();
    store::Connection &target = session.connectionFor(alias);

    store::ImportOptions options;
    options.replace = a.has(QStringLiteral("sostituisci"));
    options.trial = a.has(QStringLiteral("prova"));
    // Progress state shared by the callback below: `current` is the file being read and `tenth`
    // the last tenth already reported, both reset when a new file starts.
    int tenth = 0;
    QString current;
    options.progress = [&](const QString &file, qint64 read, qint64 total) {
        if (file != current) {
            current = file;
            tenth = 0;
        }
        // Tables under kLongTable records stay silent. For total 250000 and read 50000,
        // read*10/total is 2, which exceeds tenth 0, so one line is printed and tenth becomes 2. A
        // jump across several tenths prints a single line.
        if (total < kLongTable)
            return;
        const int now = int(read * 10 / total);
        if (now > tenth) {
            tenth = now;
            io.err << QStringLiteral("%1: %2 record letti di %3\n").arg(file).arg(read).arg(total);
            // Flushed each time so progress reaches the terminal while the import is still
            // running.
            io.err.flush();
        }
    };

    store::ImportReport report;
    try {
        report = store::importParadoxFolder(folder, target, options);
    } catch (const store::ParadoxError &e) {
        if (e.reason() == store::ParadoxError::Reason::Protected)
            throw Refusal(e.message());
        throw Failure(e.message());
    } catch (const store::ImportRefused &e) {
        throw Refusal(e.message());
    }

    const platform::Regional &regional = platform::Regional::current();
    const QString where = QStringLiteral("'%1' (%2)").arg(alias, session.aliasUrl(alias));
    // A trial run reaches this point only if the whole import succeeded. It prints the same table,
    // but says that the archive was left unchanged.
    if (options.trial)
        io.out << QStringLiteral("Prova di importazione della cartella %1 nell'archivio %2: riuscita, nessuna "
                                 "modifica all'archivio\n")
                      .arg(folder, where);
    else
        io.out << QStringLiteral("Importata la cartella %1 nell'archivio %2\n").arg(folder, where);
    io.out << QStringLiteral("Tabella\tLette\tScritte\n");
    // Each table shows rows read and rows written, then per field the sum read against the sum
    // written. Fields the import skipped are listed after them.
    for (const store::ImportedTable &t : report.tables) {
        io.out << QStringLiteral("%1\t%2 righe\t%3 righe\n").arg(t.name).arg(t.readRows).arg(t.writtenRows);
        for (const auto &s : t.sums)
            io.out << QStringLiteral("  somma %1\t%2\t%3\n")
                          .arg(s.field, regional.formatFloat(QStringLiteral("#,##0.00"), s.read),
                               regional.formatFloat(QStringLiteral("#,##0.00"), s.written));
        for (const QString &f : t.skippedFields)
            io.out << QStringLiteral("  campo ignorato\t%1\n").arg(f);
    }
    for (const QString &n : report.notes)
        io.out << QStringLiteral("Nota: %1\n").arg(n);
    return ExitOk;
}

} // namespace lombrivo
