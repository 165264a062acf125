// lombrivo init: creates an archive, registers its alias and, on request, fills it with
// the demo agency.
#include "tools/lombrivo/Commands.h"

#include "store/Connection.h"
#include "store/agency/Demo.h"
#include "store/Error.h"
#include "store/Dialect.h"
#include "store/agency/Schema.h"
#include "store/Session.h"

#include "platform/Paths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace lombrivo {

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
    QSqlQuery &q = c.statement(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.resolveTable(QStringLiteral("Movimenti"))));
    c.exec(q);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

// Takes back what a failed creation left: the alias it stored and the file it created.
void undoCreation(const QString &alias, const store::Location &loc, bool newFile)
{
    try {
        if (!storedAliasName(alias).isEmpty())
            store::Session::instance().removePersistentAlias(alias);
    } catch (const std::exception &) {
        // The original error is the one to report.
    }
    if (newFile && loc.scheme == u"sqlite") {
        store::Session::instance().reset(); // closes the file
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(loc.path + QString::fromLatin1(suffix));
    }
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

    store::Session &session = store::Session::instance();
    if (const QString existing = storedAliasName(alias); !existing.isEmpty())
        throw Refusal(QStringLiteral("l'alias '%1' esiste già (%2); per ricrearlo toglierlo prima con "
                                     "'lombrivo alias remove %1'")
                          .arg(existing, session.aliasUrl(existing)));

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
        const QString dir = platform::Paths::ensure(platform::Paths::archiveDir());
        url = QStringLiteral("sqlite:") + QDir(dir).absoluteFilePath(defaultFile(alias));
    }
    const store::Location loc = store::Location::parse(url);

    bool newFile = false;
    if (loc.scheme == u"sqlite") {
        const QFileInfo file(loc.path);
        if (file.isDir())
            throw Failure(QStringLiteral("%1 è una cartella, non un file di archivio").arg(loc.path));
        if (!file.absoluteDir().exists())
            throw Failure(QStringLiteral("la cartella %1 non esiste").arg(file.absolutePath()));
        newFile = !file.exists();
    }
    if (!newFile) {
        // An archive that already holds the agency's tables is never touched.
        store::Connection &c = session.connectionForUrl(url);
        for (const store::TableSchema &t : store::agencySchema())
            if (c.findTable(t.name))
                throw Refusal(QStringLiteral("l'archivio %1 contiene già le tabelle dell'agenzia (%2)")
                                  .arg(url, t.name));
    }

    const int year = QDate::currentDate().year();
    int registrations = 0;
    try {
        store::Connection &c = store::createArchive(alias, url, historical);
        if (a.has(QStringLiteral("demo"))) {
            store::fillDemo(c, historical, year);
            registrations = countRegistrations(c);
        }
    } catch (...) {
        undoCreation(alias, loc, newFile);
        throw;
    }

    io.out << QStringLiteral("Creato l'archivio %1 '%2' in %3\n")
                  .arg(historical ? QStringLiteral("storico") : QStringLiteral("corrente"), alias, url);
    if (a.has(QStringLiteral("demo"))) {
        const QString period = historical ? QStringLiteral("anni %1 e %2").arg(year - 2).arg(year - 1)
                                          : QStringLiteral("anno %1").arg(year);
        io.out << QStringLiteral("Dati dimostrativi caricati: %1 registrazioni (%2)\n").arg(registrations).arg(period);
    }
    return ExitOk;
}

} // namespace lombrivo
