// lombrivo init: creates an archive, registers its alias and, on request, fills it with
// the demo agency.
#include "tools/lombrivo/Commands.h"

#include "store/Connection.h"
#include "store/agency/Demo.h"
#include "store/Error.h"
#include "store/Dialect.h"
#include "store/agency/Schema.h"
#include "store/agency/Fields.h"
#include "store/Session.h"

#include "platform/Paths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace lombrivo {

using namespace store::agency;
namespace {

const QString kLive = QStringLiteral("Lombrivo");
const QString kHistorical = QStringLiteral("LombrivoStorico");

QString defaultFile(const QString &alias)
{
    if (alias == kLive)
        return QStringLiteral("lombrivo.sqlite");
    if (alias == kHistorical)
        return QStringLiteral("storico.sqlite");
    return alias.toLower() + QStringLiteral(".sqlite");
}

int countRegistrations(store::Connection &c)
{
    QSqlQuery &q = c.statement(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.resolveTable(kMovimenti)));
    c.exec(q);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

// An archive at the place of the new one: never overwritten. When it is the complete
// archive of an init that was stopped before it stored the alias it asked for, the
// registration is completed; anything else is refused.
int existingArchive(const QString &alias, const QString &url, Io &io)
{
    store::Session &session = store::Session::instance();
    store::Connection &c = session.connectionForUrl(url);
    if (!c.findTable(kMovimenti))
        throw Refusal(QStringLiteral("il file %1 esiste già: lombrivo init crea solo archivi nuovi")
                          .arg(store::Location::parse(url).path));
    if (store::pendingAlias(c) != alias)
        throw Refusal(QStringLiteral("l'archivio %1 contiene già le tabelle dell'agenzia").arg(store::Location::redacted(url)));
    session.closeConnection(url);
    store::completeRegistration(alias, url);
    io.out << QStringLiteral("L'archivio %1, costruito da un init interrotto, era completo: registrato l'alias '%2'\n")
                  .arg(store::Location::redacted(url), alias);
    return ExitOk;
}

// The alias is stored already. When it is this init's own, stopped after it stored the
// alias, its archive is complete and only its mark is left to clear: finished here.
// Anything else is refused.
int storedAlias(const QString &existing, const QString &url, Io &io)
{
    store::Session &session = store::Session::instance();
    const QString storedUrl = session.aliasUrl(existing);
    const auto refuse = [&] {
        return Refusal(QStringLiteral("l'alias '%1' esiste già (%2); per ricrearlo toglierlo prima con "
                                      "'lombrivo alias remove %1'")
                           .arg(existing, store::Location::redacted(storedUrl)));
    };
    if (storedUrl != url)
        throw refuse();
    store::Connection *c = nullptr;
    try {
        // By location, so that what is done here is said here.
        c = &session.connectionForUrl(url);
    } catch (const store::DatabaseError &) {
        // No archive there to finish: the alias stands for something else.
        throw refuse();
    }
    c->setAliasName(existing);
    if (!store::finishPendingCreation(*c))
        throw refuse();
    io.out << QStringLiteral("L'archivio %1, costruito da un init interrotto dopo la registrazione dell'alias, era "
                             "completo: ora è pronto\n")
                  .arg(c->archiveLabel());
    return ExitOk;
}

} // namespace

int initCommand(const QStringList &words, Io &io)
{
    const Args a = Args::parse(words, {{QStringLiteral("alias"), true},
                                       {QStringLiteral("path"), true},
                                       {QStringLiteral("url"), true},
                                       {QStringLiteral("demo"), false}});
    if (a.help()) {
        io.out << commandUsage(*findCommand(QStringLiteral("init")));
        return ExitOk;
    }
    a.expectPositional(0);
    if (a.has(QStringLiteral("path")) && a.has(QStringLiteral("url")))
        throw UsageError(QStringLiteral("--path e --url non si possono usare insieme"));

    QString alias = a.has(QStringLiteral("alias")) ? a.value(QStringLiteral("alias")) : kLive;
    checkAliasName(alias);
    // The suite's two aliases keep their own spelling, however they were typed.
    if (alias.compare(kLive, Qt::CaseInsensitive) == 0)
        alias = kLive;
    const bool historical = alias.compare(kHistorical, Qt::CaseInsensitive) == 0;
    if (historical)
        alias = kHistorical;

    QString url;
    if (a.has(QStringLiteral("url"))) {
        try {
            url = normalizedUrl(a.value(QStringLiteral("url")));
        } catch (const store::DatabaseError &e) {
            throw UsageError(e.message());
        }
    } else if (a.has(QStringLiteral("path"))) {
        url = QStringLiteral("sqlite:") + QFileInfo(a.value(QStringLiteral("path"))).absoluteFilePath();
    } else {
        const QString dir = platform::Paths::ensureArchiveDir(platform::Paths::archiveDir());
        url = QStringLiteral("sqlite:") + QDir(dir).absoluteFilePath(defaultFile(alias));
    }
    const store::Location loc = store::Location::parse(url);

    if (const QString existing = storedAliasName(alias); !existing.isEmpty())
        return storedAlias(existing, url, io);
    if (loc.scheme == u"sqlite") {
        const QFileInfo file(loc.path);
        if (file.isDir())
            throw Failure(QStringLiteral("%1 è una cartella, non un file di archivio").arg(loc.path));
        if (!file.absoluteDir().exists())
            throw Failure(QStringLiteral("la cartella %1 non esiste").arg(file.absolutePath()));
        if (file.exists())
            return existingArchive(alias, url, io);
    } else {
        // A server keeps no file to look at: the schema tells whether an archive stands
        // there already (one an interrupted init left waiting for its alias, say).
        store::Connection &c = store::Session::instance().connectionForUrl(url);
        const bool tables = c.findTable(kMovimenti).has_value();
        store::Session::instance().closeConnection(url);
        if (tables)
            return existingArchive(alias, url, io);
    }

    const int year = QDate::currentDate().year();
    int registrations = 0;
    const bool demo = a.has(QStringLiteral("demo"));
    store::createArchive(alias, url, historical, [&](store::Connection &c) {
        if (demo) {
            store::fillDemo(c, historical, year);
            registrations = countRegistrations(c);
        }
    });

    io.out << QStringLiteral("Creato l'archivio %1 '%2' in %3\n")
                  .arg(historical ? QStringLiteral("storico") : QStringLiteral("corrente"), alias, url);
    if (demo) {
        const QString period = historical ? QStringLiteral("anni %1 e %2").arg(year - 2).arg(year - 1)
                                          : QStringLiteral("anno %1").arg(year);
        io.out << QStringLiteral("Dati dimostrativi caricati: %1 registrazioni (%2)\n").arg(registrations).arg(period);
    }
    return ExitOk;
}

} // namespace lombrivo
