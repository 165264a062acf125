// lombrivo copia: copies the archive of one alias into the one of another, whatever their
// backends (an agency moving its archive to a server, or back).
#include "tools/lombrivo/Commands.h"

#include "platform/Regional.h"
#include "store/agency/Copy.h"
#include "store/Connection.h"
#include "store/Dialect.h"
#include "store/Error.h"
#include "store/Session.h"

namespace lombrivo {

int copiaCommand(const QStringList &words, Io &io)
{
    const Args a = Args::parse(words, {{QStringLiteral("sostituisci"), false}});
    if (a.help()) {
        io.out << commandUsage(*findCommand(QStringLiteral("copia")));
        return ExitOk;
    }
    a.expectPositional(2);
    const QString from = aliasOrRefuse(a.positional().at(0));
    const QString to = aliasOrRefuse(a.positional().at(1));
    store::Session &session = store::Session::instance();
    store::Connection &source = session.connectionFor(from);
    store::Connection &target = session.connectionFor(to);
    // Two spellings of one file ("/./", a link) or of one server schema are one archive.
    if (&source == &target || source.archiveIdentity() == target.archiveIdentity())
        throw Refusal(QStringLiteral("gli alias '%1' e '%2' indicano lo stesso archivio (%3)")
                          .arg(from, to, store::Location::redacted(session.aliasUrl(from))));
    QList<store::CopiedTable> copied;
    try {
        copied = store::copyArchive(source, target, a.has(QStringLiteral("sostituisci")));
    } catch (const store::CopyRefused &e) {
        throw Refusal(e.message());
    }

    const platform::Regional &regional = platform::Regional::current();
    io.out << QStringLiteral("Copiato l'archivio '%1' (%2) in '%3' (%4)\n")
                  .arg(from, session.aliasUrl(from), to, session.aliasUrl(to));
    io.out << QStringLiteral("%1\t%2\t%3\n").arg(QStringLiteral("Tabella"), from, to);
    for (const store::CopiedTable &t : copied) {
        io.out << QStringLiteral("%1\t%2 righe\t%3 righe\n").arg(t.name).arg(t.sourceRows).arg(t.targetRows);
        for (const auto &s : t.sums)
            io.out << QStringLiteral("  somma %1\t%2\t%3\n")
                          .arg(s.field, regional.formatFloat(QStringLiteral("#,##0.00"), s.source),
                               regional.formatFloat(QStringLiteral("#,##0.00"), s.target));
    }
    return ExitOk;
}

} // namespace lombrivo
