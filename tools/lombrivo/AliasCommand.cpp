// lombrivo alias list|add|remove: the aliases of the engine configuration.
#include "tools/lombrivo/Commands.h"

#include "store/Dialect.h"
#include "store/Error.h"
#include "store/Session.h"

#include "platform/Paths.h"

namespace lombrivo {

namespace {

// The operation word is positional 0, so "list" takes no further words; each URL is shown through
// Location::redacted.
int list(const Args &a, Io &io)
{
    a.expectPositional(1);
    const auto stored = store::Session::instance().persistentAliases();
    // A secret written into the file by hand is not shown.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        io.out << it.key() << '\t' << store::Location::redacted(it.value()) << '\n';
    return ExitOk;
}

int add(const Args &a, Io &io)
{
    // "add NAME URL": the operation word plus two.
    a.expectPositional(3);
    const QString name = a.positional().at(1);
    checkAliasName(name);
    QString url;
    try {
        url = normalizedUrl(a.positional().at(2));
    } catch (const store::DatabaseError &e) {
        // A URL that normalizedUrl rejects is treated as bad arguments, so it exits 2 and prints
        // the alias usage, not an engine error.
        throw UsageError(e.message());
    }
    try {
        store::Session::instance().addPersistentAlias(name, url);
    } catch (const store::AliasExistsError &e) {
        // The refusal names the stored alias that clashes, e.existing(), with its URL.
        throw Refusal(QStringLiteral("l'alias '%1' esiste già (%2)")
                          .arg(e.existing(), store::Session::instance().aliasUrl(e.existing())));
    }
    io.out << QStringLiteral("Registrato l'alias '%1': %2\n").arg(name, url);
    return ExitOk;
}

int remove(const Args &a, Io &io)
{
    a.expectPositional(2);
    const QString name = a.positional().at(1);
    // The lookup ignores case, so the name used from here on is the stored spelling.
    const QString existing = storedAliasName(name);
    if (existing.isEmpty())
        throw Refusal(QStringLiteral("l'alias '%1' non esiste").arg(name));
    // The URL is read before the removal so the closing message can still show it.
    const QString url = store::Location::redacted(store::Session::instance().aliasUrl(existing));
    const QString source = store::Session::instance().aliasSource(existing);
    // Only an alias whose source is the user's engine configuration file can be removed; one that
    // comes from another file is refused with exit 1.
    if (source != platform::Paths::engineConfigFile())
        throw Refusal(QStringLiteral("l'alias '%1' è dell'amministratore (%2): lombrivo cambia solo la configurazione "
                                     "dell'utente").arg(existing, source));
    store::Session::instance().removePersistentAlias(existing);
    io.out << QStringLiteral("Tolto l'alias '%1'; l'archivio %2 resta dov'è\n").arg(existing, url);
    return ExitOk;
}

} // namespace

int aliasCommand(const QStringList &words, Io &io)
{
    const Args a = Args::parse(words, {});
    if (a.help()) {
        io.out << commandUsage(*findCommand(QStringLiteral("alias")));
        return ExitOk;
    }
    if (a.positional().isEmpty())
        throw UsageError(QStringLiteral("manca l'operazione: list, add o remove"));
    const QString op = a.positional().first();
    if (op == u"list")
        return list(a, io);
    if (op == u"add")
        return add(a, io);
    if (op == u"remove")
        return remove(a, io);
    throw UsageError(QStringLiteral("operazione sconosciuta: %1").arg(op));
}

} // namespace lombrivo
