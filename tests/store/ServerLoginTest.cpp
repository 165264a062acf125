// Logging in to the server: the password comes only from the user's password file (or a
// service), and a refused login says which archive and which server, never a password.
// Server-only cases: the embedded archive has no login.
#include "common/StoreFixture.h"

#include "store/Connection.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/postgres/PostgresDialect.h"

#include <QSqlError>

#include <QDir>
#include <QFile>
#include <QUrl>

using namespace testsupport;

namespace {

class ServerLogin : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_base = qEnvironmentVariable("MORAVISTA_PG_URL");
        if (m_base.isEmpty())
            GTEST_SKIP() << "PostgreSQL not configured (MORAVISTA_PG_URL)";
        m_passFile = qEnvironmentVariable("PGPASSFILE");
        m_hadPassFile = qEnvironmentVariableIsSet("PGPASSFILE");
    }
    void TearDown() override
    {
        store::Session::instance().reset();
        if (m_hadPassFile)
            qputenv("PGPASSFILE", m_passFile.toLocal8Bit());
        else
            qunsetenv("PGPASSFILE");
    }

    // A password file of the test's own with `line`, of the given permissions.
    void usePassFile(const QByteArray &line, QFile::Permissions permissions)
    {
        const QString path = QDir(home()).absoluteFilePath(QStringLiteral("pgpass"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(line + '\n');
        f.close();
        ASSERT_TRUE(f.setPermissions(permissions));
        qputenv("PGPASSFILE", path.toLocal8Bit());
    }
    // The line of the real password file that lets the tests in.
    QByteArray realLine() const
    {
        QFile f(m_passFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readLine().trimmed();
    }
    QString openError()
    {
        store::Session::instance().addAlias(QStringLiteral("Lombrivo"), m_base);
        return errorOf([] { store::Session::instance().connectionFor(QStringLiteral("Lombrivo")); });
    }

    QString m_base, m_passFile;
    bool m_hadPassFile = false;
};

TEST_F(ServerLogin, ARefusedLoginNamesAliasAndServerButNeverThePassword)
{
    const QByteArray real = realLine();
    ASSERT_FALSE(real.isEmpty()) << "the run's password file gives no line";
    const QUrl url(m_base);
    const QString server = QStringLiteral("%1:%2").arg(url.host()).arg(url.port(5432));
    // The wrong password: the server refuses it.
    const QByteArray wrongPassword = "sbagliata-" + QByteArray::number(qHash(real));
    QByteArray wrong = real.left(real.lastIndexOf(':') + 1) + wrongPassword;
    usePassFile(wrong, QFile::ReadOwner | QFile::WriteOwner);
    QString e = openError();
    EXPECT_TRUE(e.startsWith(QStringLiteral("Impossibile aprire l'archivio 'Lombrivo' ("))) << e.toStdString();
    EXPECT_TRUE(e.contains(QStringLiteral("Il server PostgreSQL ") + server + QStringLiteral(" ha rifiutato l'accesso (utente ")
                           + url.userName()))
        << e.toStdString();
    EXPECT_TRUE(e.contains(QStringLiteral(".pgpass"))) << e.toStdString();
    EXPECT_FALSE(e.contains(QString::fromLatin1(wrongPassword))) << e.toStdString();
    EXPECT_FALSE(e.contains(QString::fromLatin1(real.mid(real.lastIndexOf(':') + 1)))) << e.toStdString();

    // The right password in a file others can read: libpq ignores the file, so no login.
    store::Session::instance().reset();
    usePassFile(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    e = openError();
    EXPECT_TRUE(e.contains(QStringLiteral("ha rifiutato l'accesso"))) << e.toStdString();
    EXPECT_FALSE(e.contains(QString::fromLatin1(real.mid(real.lastIndexOf(':') + 1)))) << e.toStdString();

    // The same file kept to its owner: the archive opens.
    store::Session::instance().reset();
    usePassFile(real, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(openError(), QStringLiteral("<no error>"));
}

TEST_F(ServerLogin, AnUnreachableServerIsNotALoginRefusal)
{
    // A port where nothing listens (the test cluster's own, plus a thousand).
    QUrl url(m_base);
    url.setPort(url.port(5432) + 1000);
    url.setQuery(QStringLiteral("connect_timeout=2"));
    store::Session::instance().addAlias(QStringLiteral("Lombrivo"), url.toString());
    const QString e = errorOf([] { store::Session::instance().connectionFor(QStringLiteral("Lombrivo")); });
    EXPECT_TRUE(e.startsWith(QStringLiteral("Impossibile aprire l'archivio 'Lombrivo' ("))) << e.toStdString();
    EXPECT_TRUE(e.contains(QStringLiteral("Impossibile collegarsi al server PostgreSQL %1:%2").arg(url.host()).arg(url.port())))
        << e.toStdString();
    EXPECT_FALSE(e.contains(QStringLiteral("ha rifiutato l'accesso"))) << e.toStdString();
}

// The server's disk full comes as its SQLSTATE 53100 (no test can fill the disk of a
// server whose role is no superuser): said plainly, with the archive's name.
TEST(ServerErrors, ADiskFullOnTheServerIsSaidPlainly)
{
    const store::PostgresDialect dialect;
    const QSqlError full(QStringLiteral("QPSQL: Unable to create query"),
                         QStringLiteral("could not extend file \"base/16384/16385\": No space left on device"),
                         QSqlError::StatementError, QStringLiteral("53100"));
    const store::Dialect::ErrorText t = dialect.describeError(full);
    EXPECT_TRUE(t.environment);
    EXPECT_TRUE(t.text.startsWith(QStringLiteral("disco pieno"))) << t.text.toStdString();
    const QSqlError other(QString(), QStringLiteral("syntax error"), QSqlError::StatementError, QStringLiteral("42601"));
    EXPECT_FALSE(dialect.describeError(other).environment);
}

} // namespace
