#pragma once

#include "common/TestSupport.h"
#include "store/Connection.h"
#include "store/Table.h"

#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// A backend the engine tests run on. The server backend is given by MORAVISTA_PG_URL
// (a database the tests may create schemas in); without it its cases are skipped.
struct Backend {
    const char *name;
    // Location of a fresh, empty archive; empty when the backend is not available.
    std::function<QString(const QString &archive)> freshUrl;
};

Backend sqliteBackend();
Backend postgresBackend();
std::vector<Backend> allBackends();

void PrintTo(const Backend &b, std::ostream *os);

// Registers the engine's session reset between tests (idempotent).
void useFreshEngineSession();
// The process state a program starts with (store::setUpProcess), reset again after the
// test: what every test on archives starts from.
void freshEngine();

// Tests that work on archives: each starts from the process state a program starts with
// (store::setUpProcess: regional formats, a fresh engine session, the agency's display
// formats), in the test's own MORAVISTA_HOME.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Creates the live archive (alias Lombrivo) and, when asked, the historical one
// (LombrivoStorico) on the backend; returns the live connection.
store::Connection &createLiveArchive(const Backend &b);
store::Connection &createHistoricalArchive(const Backend &b);

// Appends one row to a table of an alias, field by field; returns nothing, fails the
// test on an engine error.
void addRow(const QString &alias, const QString &table, const QVariantMap &values);

// The registration counter NumRegCassa<desk> of the agency header of an alias.
int deskCounter(const QString &alias, int desk);

// Every row of every table of the agency in an archive, as text, in the order of the rows'
// identities: two archives with the same text hold the same data.
QString archiveText(store::Connection &c);
QString archiveText(const QString &alias);

// The rows an SQL statement of a test selects on the archive of an alias, the values
// bound in order ('?'), as stored (column name -> value). A statement that fails fails
// the test with the engine's message and the statement, and gives no row.
QList<QVariantMap> selectRows(const QString &alias, const QString &sql, const QVariantList &binds = {});

// The message of the engine's error that `f` raises; "<no error>" when it raises none.
QString errorOf(const std::function<void()> &f);

// Counts the rows of a table of an alias matching an SQL condition (for checks).
int countRows(const QString &alias, const QString &table, const QString &where = QString(),
              const QVariantList &binds = {});

// Engine tests: parameterised on the backend, skipped when it is not available.
class BackendTest : public EngineTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override;
};

// Tests on the live archive (alias Lombrivo) of the backend, created empty before each
// test; a fixture adds what it needs in `prepare` (not called when the test is skipped).
class LiveArchiveTest : public BackendTest {
protected:
    void SetUp() override;
    virtual void prepare() {}
};

} // namespace testsupport
