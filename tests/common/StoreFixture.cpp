/*
 * Test helpers that give each engine test a backend, an archive on it, and ways to read the
 * archive back for checks. A backend is a name plus a function that turns an archive name into a
 * connection URL. For SQLite that is a file under the test's home; for PostgreSQL it is
 * MORAVISTA_PG_URL with a fresh schema, or empty when the variable is unset. The fixtures chain
 * their SetUp calls: EngineTest registers the session reset and sets up the process, BackendTest
 * skips on an empty probe URL, and LiveArchiveTest then creates the live archive and calls
 * prepare. The query helpers turn engine errors into test failures instead of letting them
 * propagate.
 */
#include "StoreFixture.h"
#include "common/TestSupport.h"

#include "store/Connection.h"
#include "store/Error.h"
#include "store/agency/Process.h"
#include "store/agency/Schema.h"
#include "store/Session.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace testsupport {

using store::Connection;

Backend sqliteBackend()
{
    // The archives folder is made on every call so that the file's directory exists: archive
    // "lombrivo" gives "sqlite:" followed by <home>/archives/lombrivo.sqlite.
    return {"SQLite", [](const QString &archive) {
                QDir(home()).mkpath(QStringLiteral("archives"));
                return QStringLiteral("sqlite:") + QDir(home()).absoluteFilePath(QStringLiteral("archives/") + archive + QStringLiteral(".sqlite"));
            }};
}

Backend postgresBackend()
{
    return {"PostgreSQL", [](const QString &archive) {
                const QString base = qEnvironmentVariable("MORAVISTA_PG_URL");
                // An empty URL marks the backend as unavailable; BackendTest::SetUp skips the case
                // when it sees one.
                if (base.isEmpty())
                    return QString();
                // One schema per test and archive, so tests never see each other's rows.
                const QString schema = QStringLiteral("t_%1_%2").arg(archive.toLower(),
                    QUuid::createUuid().toString(QUuid::Id128).left(12));
                // The schema is added as one more query parameter: "…/db" becomes
                // "…/db?schema=t_lombrivo_<12 hex digits>", and a URL that already has "?" gets
                // "&schema=…" instead. Id128 gives the UUID as 32 hex digits without braces or
                // dashes, and the first 12 of them are kept.
                return base + (base.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?"))
                       + QStringLiteral("schema=") + schema;
            }};
}

std::vector<Backend> allBackends()
{
    return {sqliteBackend(), postgresBackend()};
}

void PrintTo(const Backend &b, std::ostream *os)
{
    *os << b.name;
}

void useFreshEngineSession()
{
    // hooks() only grows and every registered hook runs before and after every test. The static
    // flag keeps the session reset from being registered again on each call.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    addResetHook([] { store::Session::instance().reset(); });
}

store::Connection &createLiveArchive(const Backend &b)
{
    return store::createArchive(QStringLiteral("Lombrivo"), b.freshUrl(QStringLiteral("lombrivo")), false);
}

store::Connection &createHistoricalArchive(const Backend &b)
{
    return store::createArchive(QStringLiteral("LombrivoStorico"), b.freshUrl(QStringLiteral("storico")), true);
}

void addRow(const QString &alias, const QString &table, const QVariantMap &values)
{
    store::Table t;
    t.setObjectName(QStringLiteral("Fixture"));
    t.setDatabaseName(alias);
    t.setTableName(table);
    // If open, append, a field assignment or post throws, the remaining steps are skipped and only
    // a failure is recorded, so the test goes on running.
    try {
        t.open();
        t.append();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            t.fieldByName(it.key()).setValue(it.value());
        t.post();
        t.close();
    } catch (const store::DatabaseError &e) {
        ADD_FAILURE() << "fixture row for " << table.toStdString() << ": " << e.message().toStdString();
    }
}

// Desk 3 reads the field NumRegCassa3. Unlike addRow, an engine error here is not caught and
// reaches the caller.
int deskCounter(const QString &alias, int desk)
{
    store::Table t;
    t.setObjectName(QStringLiteral("TbAgenzia"));
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("IntestazioneAgenzia.DB"));
    t.open();
    return t.fieldByName(QStringLiteral("NumRegCassa%1").arg(desk)).asInteger();
}

QString archiveText(store::Connection &c)
{
    QString out;
    // Tables of the agency schema that this archive lacks are skipped. findTable gives the name
    // under which the table exists in this connection.
    for (const store::TableSchema &t : store::agencySchema()) {
        const auto name = c.findTable(t.name);
        if (!name)
            continue;
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        // Ordering by the table's identity column makes the text independent of each backend's
        // storage order. A statement that fails is reported, and next() then yields no rows for
        // it.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(*name, c.tableInfo(*name).identity)))
            ADD_FAILURE() << "dump of " << name->toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next()) {
            // Each row becomes "Table:v1|v2|…|" followed by a newline, with a separator after
            // every value, the last one included.
            out += *name + u':';
            for (int i = 0; i < q.record().count(); ++i)
                out += q.value(i).toString() + u'|';
            out += u'\n';
        }
    }
    return out;
}

QString archiveText(const QString &alias)
{
    return archiveText(store::Session::instance().connectionFor(alias));
}

namespace {

// A server folds unquoted names to lower case: a column comes back under the name the
// agency's tables declare, whatever the backend.
QString declaredColumnName(const QString &name)
{
    // Built on first use: each declared field name of every agency table, keyed by its lower-case
    // form, plus the hidden identity column.
    static const QHash<QString, QString> declared = [] {
        QHash<QString, QString> out;
        for (const store::TableSchema &t : store::agencySchema())
            for (const store::FieldDef &f : t.fields)
                out.insert(f.name.toLower(), f.name);
        out.insert(store::Dialect::hiddenIdentity().toLower(), store::Dialect::hiddenIdentity());
        return out;
    }();
    // Names that no table declares come back as the server gave them, for example the N alias that
    // countRows selects.
    return declared.value(name.toLower(), name);
}

} // namespace

QList<QVariantMap> selectRows(const QString &alias, const QString &sql, const QVariantList &binds)
{
    QList<QVariantMap> rows;
    try {
        store::Connection &c = store::Session::instance().connectionFor(alias);
        const auto q = c.prepare(sql);
        c.bindAll(*q, binds);
        c.exec(*q);
        while (q->next()) {
            QVariantMap row;
            const QSqlRecord rec = q->record();
            for (int i = 0; i < rec.count(); ++i)
                row.insert(declaredColumnName(rec.fieldName(i)), q->value(i));
            rows << row;
        }
        // finish() releases the statement's remaining results before the connection is used again.
        q->finish();
    } catch (const store::DatabaseError &e) {
        ADD_FAILURE() << "the archive refused a query of the test: " << e.message().toStdString()
                      << "\n  statement: " << sql.toStdString();
        // Rows read before the error are discarded, so a failing statement always gives an empty
        // list.
        return {};
    }
    return rows;
}

int countRows(const QString &alias, const QString &table, const QString &where, const QVariantList &binds)
{
    // A table "X" with the condition "A = ?" gives "SELECT COUNT(*) AS N FROM <base name of X>
    // WHERE A = ?". An empty condition leaves out the WHERE clause.
    const QList<QVariantMap> rows = selectRows(
        alias, QStringLiteral("SELECT COUNT(*) AS N FROM %1%2")
                   .arg(Connection::baseTableName(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
        binds);
    // -1 means the query failed, and selectRows has already failed the test. The map holds only
    // the count's column, so its first value is taken whatever case the server used for N.
    return rows.isEmpty() ? -1 : rows.first().cbegin().value().toInt();
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const store::DatabaseError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

void freshEngine()
{
    // The reset hook is registered before setUpProcess runs, so the state this process sets up is
    // also cleared after the test.
    useFreshEngineSession();
    store::setUpProcess();
}

void EngineTest::SetUp()
{
    freshEngine();
}

void BackendTest::SetUp()
{
    EngineTest::SetUp();
    // The probe URL is only checked for emptiness. For PostgreSQL it names a schema that nothing
    // here creates.
    if (GetParam().freshUrl(QStringLiteral("probe")).isEmpty())
        GTEST_SKIP() << GetParam().name << " not configured (MORAVISTA_PG_URL)";
}

void LiveArchiveTest::SetUp()
{
    BackendTest::SetUp();
    // GTEST_SKIP leaves only BackendTest::SetUp, so the skip has to be checked here before an
    // archive is created on a missing backend.
    if (IsSkipped())
        return;
    createLiveArchive(GetParam());
    // prepare runs only once the live archive exists, so a fixture can add rows to it.
    prepare();
}

} // namespace testsupport
