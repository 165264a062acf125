// The lombrivo executable, run as a process the way scripts run it: exit codes, messages,
// the engine configuration it writes and the archives it creates.
#include "common/StoreFixture.h"
#include "LombrivoProcess.h"

#include "store/Connection.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/agency/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

using namespace lombrivotest;

QString inHome(const QString &relative)
{
    return QDir(home()).absoluteFilePath(relative);
}

QString engineIni()
{
    return inHome(QStringLiteral("engine.ini"));
}

QStringList aliasLines()
{
    const Outcome r = lombrivo({QStringLiteral("alias"), QStringLiteral("list")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.out.split(u'\n', Qt::SkipEmptyParts);
}

// The URL engine.ini stores for an alias, empty when none.
QString storedAliasUrl(const QString &alias)
{
    return store::Session::instance().persistentAliases().value(alias);
}

QString fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QString();
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// On SQLite only: these cases are about the settings file and the archive files that init
// creates (modes, building aside, kills half-way); init --url on a server is run by the
// copy's test on both backends.
class Lombrivo : public EngineTest {};

// --- bad command lines: exit 2, the reason and the usage on standard error, nothing written

struct BadLine {
    QStringList args;
    const char *message;
    const char *usage; // the usage that follows the message
};

void PrintTo(const BadLine &c, std::ostream *os)
{
    *os << '[' << c.args.join(u' ').toStdString() << ']';
}

class BadCommandLine : public Lombrivo, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadCommandLine, ExitsWithTwoAndExplains)
{
    const Outcome r = lombrivo(GetParam().args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().usage))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(engineIni()));
    const QDir archives(inHome(QStringLiteral("archives")));
    EXPECT_TRUE(!archives.exists() || archives.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(
        BadLine{{}, "Uso: lombrivo <comando>", "lombrivo alias add NOME URL"},
        BadLine{{"rifai"}, "comando sconosciuto: rifai", "Uso: lombrivo <comando>"},
        BadLine{{"init", "--bogus"}, "opzione sconosciuta: --bogus", "Uso: lombrivo init"},
        BadLine{{"init", "-x"}, "opzione sconosciuta: -x", "Uso: lombrivo init"},
        BadLine{{"init", "--path"}, "manca il valore dell'opzione --path", "Uso: lombrivo init"},
        BadLine{{"init", "--alias="}, "il valore dell'opzione --alias è vuoto", "Uso: lombrivo init"},
        BadLine{{"init", "--demo=si"}, "l'opzione --demo non vuole un valore", "Uso: lombrivo init"},
        BadLine{{"init", "--demo", "--demo"}, "l'opzione --demo è ripetuta", "Uso: lombrivo init"},
        BadLine{{"init", "--path", "a.sqlite", "--url", "sqlite:b.sqlite"}, "--path e --url non si possono usare insieme",
                "Uso: lombrivo init"},
        BadLine{{"init", "archivio"}, "argomento in più: archivio", "Uso: lombrivo init"},
        BadLine{{"init", "--alias", "../su"}, "nome di alias non valido: '../su'", "Uso: lombrivo init"},
        BadLine{{"init", "--alias", "a=b"}, "nome di alias non valido", "Uso: lombrivo init"},
        BadLine{{"init", "--url", "ftp://host/archivio"}, "Tipo di archivio sconosciuto: 'ftp'", "Uso: lombrivo init"},
        BadLine{{"init", "--alias", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}, "un alias ha da 1 a 64 caratteri", "Uso: lombrivo init"},
        BadLine{{"alias", "add", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "sqlite:/srv/a.sqlite"}, "un alias ha da 1 a 64 caratteri",
                "lombrivo alias add NOME URL"},
        BadLine{{"alias", "add", "Server", "postgresql://cassa@server/agenzia?schema=x;drop"},
                "Nome di schema non valido nell'indirizzo dell'archivio: 'x;drop' (lettere, cifre e _ soltanto",
                "lombrivo alias add NOME URL"},
        BadLine{{"alias", "add", "Server", "postgresql://cassa@server/agenzia?schema=1lombrivo"},
                "Nome di schema non valido nell'indirizzo dell'archivio: '1lombrivo'", "lombrivo alias add NOME URL"},
        BadLine{{"alias", "add", "Server", "postgresql://cassa@server/agenzia?schema=ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss"},
                "(lettere, cifre e _ soltanto, al più 63", "lombrivo alias add NOME URL"},
        BadLine{{"init", "--url", "postgresql://cassa@server/agenzia?schema=a%20b"},
                "Nome di schema non valido nell'indirizzo dell'archivio: 'a b'", "Uso: lombrivo init"},
        BadLine{{"alias"}, "manca l'operazione: list, add o remove", "Uso: lombrivo alias list"},
        BadLine{{"alias", "rename", "A", "B"}, "operazione sconosciuta: rename", "lombrivo alias remove NOME"},
        BadLine{{"alias", "add", "Prova"}, "mancano degli argomenti", "lombrivo alias add NOME URL"},
        BadLine{{"alias", "add", "Prova", "nessuno"}, "Indirizzo dell'archivio non valido", "lombrivo alias add NOME URL"},
        BadLine{{"alias", "add", "Server", "postgresql://cassa:segreta@server/agenzia?schema=lombrivo"},
                "l'indirizzo contiene una password", "lombrivo alias add NOME URL"},
        BadLine{{"init", "--url", "postgresql://cassa:segreta@server/agenzia"}, "file .pgpass", "Uso: lombrivo init"},
        BadLine{{"alias", "list", "tutti"}, "argomento in più: tutti", "Uso: lombrivo alias list"},
        BadLine{{"alias", "remove"}, "mancano degli argomenti", "lombrivo alias remove NOME"},
        BadLine{{"help", "rifai"}, "comando sconosciuto: rifai", "Uso: lombrivo <comando>"}));

TEST_F(Lombrivo, HelpGoesToStandardOutput)
{
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"--help"}, "Uso: lombrivo <comando>"},
        {{"help"}, "Uso: lombrivo <comando>"},
        {{"help", "init"}, "Uso: lombrivo init [--alias NOME] [--path FILE | --url URL] [--demo]"},
        {{"init", "--help"}, "--demo        riempie l'archivio"},
        {{"alias", "-h"}, "Uso: lombrivo alias list"},
    };
    for (const auto &[args, text] : cases) {
        const Outcome r = lombrivo(args);
        EXPECT_EQ(r.code, 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.contains(text)) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(engineIni()));
}

// --- init ----------------------------------------------------------------------------------

TEST_F(Lombrivo, InitCreatesTheLiveArchiveAndStoresItsAlias)
{
    const Outcome r = lombrivo({QStringLiteral("init")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString file = inHome(QStringLiteral("archives/lombrivo.sqlite"));
    EXPECT_TRUE(r.out.contains(file)) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_TRUE(QFile::exists(file));

    const QStringList lines = aliasLines();
    ASSERT_EQ(lines, QStringList{QStringLiteral("Lombrivo\tsqlite:") + file});
    // The start script looks for the live alias this way.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Lombrivo\\b")).match(lines.first()).hasMatch());

    // The engine of this process finds the same archive through the stored alias: every
    // table, the browsing index, no rows.
    store::Connection &c = store::Session::instance().connectionFor(QStringLiteral("Lombrivo"));
    for (const char *table : {"Movimenti", "Colonne", "Finanziario", "Assegni", "Titoli", "Coge", "IntestazioneAgenzia",
                              "CausaliMastrino", "Zone", "Produttori", "DsColonne"})
        EXPECT_TRUE(c.findTable(QString::fromLatin1(table)).has_value()) << table;
    bool browsingIndex = false;
    for (const store::IndexDef &idx : c.indexes(*c.findTable(QStringLiteral("Movimenti"))))
        browsingIndex = browsingIndex || idx.fieldList() == u"DataRegistrazione;Cassa;NumeroRegistrazione";
    EXPECT_TRUE(browsingIndex);
    EXPECT_EQ(countRows(QStringLiteral("Lombrivo"), QStringLiteral("Movimenti.db")), 0);
}

struct Placement {
    QStringList args;
    const char *alias;    // as stored
    const char *file;     // relative to MORAVISTA_HOME
    bool historical;
};

void PrintTo(const Placement &c, std::ostream *os)
{
    *os << '[' << c.args.join(u' ').toStdString() << ']';
}

class InitPlacement : public Lombrivo, public ::testing::WithParamInterface<Placement> {};

TEST_P(InitPlacement, StoresTheAliasForTheFileItCreates)
{
    QDir(home()).mkpath(QStringLiteral("dati"));
    const Outcome r = lombrivo(GetParam().args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString file = inHome(QString::fromLatin1(GetParam().file));
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(aliasLines(), QStringList{QString::fromLatin1(GetParam().alias) + QStringLiteral("\tsqlite:") + file});

    store::Connection &c = store::Session::instance().connectionFor(QString::fromLatin1(GetParam().alias));
    EXPECT_TRUE(c.findTable(QStringLiteral("Movimenti")).has_value());
    // The historical archive holds the registration tables only and gets its browsing
    // index from the viewer.
    EXPECT_EQ(c.findTable(QStringLiteral("IntestazioneAgenzia")).has_value(), !GetParam().historical);
    bool browsingIndex = false;
    for (const store::IndexDef &idx : c.indexes(*c.findTable(QStringLiteral("Movimenti"))))
        browsingIndex = browsingIndex || idx.name == u"IdxRilevo";
    EXPECT_EQ(browsingIndex, !GetParam().historical);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitPlacement,
    ::testing::Values(Placement{{"init", "--alias", "LombrivoStorico"}, "LombrivoStorico", "archives/storico.sqlite", true},
                      Placement{{"init", "--alias", "lombrivostorico"}, "LombrivoStorico", "archives/storico.sqlite", true},
                      Placement{{"init", "--alias", "LOMBRIVO"}, "Lombrivo", "archives/lombrivo.sqlite", false},
                      Placement{{"init", "--alias", "Prova"}, "Prova", "archives/prova.sqlite", false},
                      Placement{{"init", "--alias=Prova", "--path", "dati/p.sqlite"}, "Prova", "dati/p.sqlite", false},
                      Placement{{"init", "--url", "sqlite:dati/u.sqlite"}, "Lombrivo", "dati/u.sqlite", false},
                      Placement{{"init", "--alias", "LombrivoStorico", "--url=sqlite:dati/s.sqlite"}, "LombrivoStorico",
                                "dati/s.sqlite", true}));

TEST_F(Lombrivo, InitRefusesAnAliasOrAnArchiveThatExists)
{
    ASSERT_EQ(lombrivo({QStringLiteral("init")}).code, 0);
    const QString file = inHome(QStringLiteral("archives/lombrivo.sqlite"));
    const QStringList before = aliasLines();

    // The alias, whatever its case.
    for (const QStringList &args : {QStringList{"init"}, QStringList{"init", "--alias", "lombrivo", "--path", "altro.sqlite"}}) {
        const Outcome r = lombrivo(args);
        EXPECT_EQ(r.code, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("l'alias 'Lombrivo' esiste già (sqlite:") + file)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Uso:")));
    }
    EXPECT_EQ(aliasLines(), before);
    EXPECT_FALSE(QFile::exists(inHome(QStringLiteral("altro.sqlite"))));

    // The file, under another alias or after the alias went.
    const QString bytes = fileBytes(file);
    Outcome r = lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("Copia"), QStringLiteral("--path"), file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("contiene già le tabelle dell'agenzia"))) << r.err.toStdString();
    ASSERT_EQ(lombrivo({QStringLiteral("alias"), QStringLiteral("remove"), QStringLiteral("Lombrivo")}).code, 0);
    r = lombrivo({QStringLiteral("init"), QStringLiteral("--demo")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("contiene già le tabelle dell'agenzia"))) << r.err.toStdString();
    EXPECT_TRUE(aliasLines().isEmpty());
    EXPECT_EQ(fileBytes(file), bytes);
}

TEST_F(Lombrivo, InitThatCannotCreateTheArchiveLeavesNothingBehind)
{
    // Not an archive at all: an engine error, and the file is left as it was.
    const QString notes = inHome(QStringLiteral("appunti.sqlite"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Appunti della cassa, non un archivio.\n").repeated(200));
    }
    const QString bytes = fileBytes(notes);
    Outcome r = lombrivo({QStringLiteral("init"), QStringLiteral("--path"), notes, QStringLiteral("--demo")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("errore dell'archivio"))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(notes), bytes);

    // A folder that does not exist.
    r = lombrivo({QStringLiteral("init"), QStringLiteral("--path"), inHome(QStringLiteral("manca/lombrivo.sqlite"))});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("la cartella ") + inHome(QStringLiteral("manca")) + QStringLiteral(" non esiste")))
        << r.err.toStdString();
    EXPECT_FALSE(QDir(inHome(QStringLiteral("manca"))).exists());
    EXPECT_TRUE(aliasLines().isEmpty());
}

TEST_F(Lombrivo, InitDemoFillsTheLiveAndTheHistoricalArchive)
{
    const int year = QDate::currentDate().year();
    Outcome r = lombrivo({QStringLiteral("init"), QStringLiteral("--demo")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Dati dimostrativi caricati: "))) << r.out.toStdString();
    r = lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("LombrivoStorico"), QStringLiteral("--demo")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    store::Table h;
    h.setObjectName(QStringLiteral("TbAgenzia"));
    h.setDatabaseName(QStringLiteral("Lombrivo"));
    h.setTableName(QStringLiteral("IntestazioneAgenzia.DB"));
    h.open();
    EXPECT_EQ(h.fieldByName("AnnoDiLavoro").asString(), QString::number(year));
    EXPECT_EQ(h.fieldByName("DataDiLavoro").asDate().year(), year);
    const int live = countRows(QStringLiteral("Lombrivo"), QStringLiteral("Movimenti.db"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("anni %1 e %2").arg(year - 2).arg(year - 1))) << r.out.toStdString();
    EXPECT_EQ(h.fieldByName("NumRegCassa1").asInteger() + 1,
              countRows(QStringLiteral("Lombrivo"), QStringLiteral("Movimenti.db"), QStringLiteral("Cassa = 1")));
    EXPECT_GT(live, 300);

    const QString histYears = QStringLiteral("DataRegistrazione < ? or DataRegistrazione > ?");
    EXPECT_EQ(countRows(QStringLiteral("LombrivoStorico"), QStringLiteral("Movimenti.db"), histYears,
                        {QStringLiteral("%1-01-01").arg(year - 2), QStringLiteral("%1-12-31").arg(year - 1)}),
              0);
    EXPECT_GT(countRows(QStringLiteral("LombrivoStorico"), QStringLiteral("Movimenti.db")), 300);
}

TEST_F(Lombrivo, TwoDemoArchivesAreIdentical)
{
    for (const char *name : {"A", "B"})
        ASSERT_EQ(lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), QString::fromLatin1(name),
                            QStringLiteral("--path"), QString::fromLatin1(name).toLower() + QStringLiteral(".sqlite"),
                            QStringLiteral("--demo")})
                      .code,
                  0);
    const auto content = [](const QString &alias) {
        store::Connection &c = store::Session::instance().connectionFor(alias);
        QString out;
        for (const QString &table : c.db().tables()) {
            QSqlQuery q(c.db());
            q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
            while (q.next())
                for (int k = 0; k < q.record().count(); ++k)
                    out += q.value(k).toString() + u'|';
            out += u'\n';
        }
        return out;
    };
    const QString a = content(QStringLiteral("A"));
    EXPECT_GT(a.size(), 100000);
    EXPECT_EQ(a, content(QStringLiteral("B")));
}

// --- alias -----------------------------------------------------------------------------------

TEST_F(Lombrivo, AliasAddStoresAFileByItsAbsolutePlainPath)
{
    // Whatever folder the command ran from, every program finds the same file.
    QDir(home()).mkpath(QStringLiteral("cassa/sotto"));
    const QString sotto = inHome(QStringLiteral("cassa/sotto"));
    Outcome r = lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Relativo"),
                          QStringLiteral("sqlite:../rel.sqlite")},
                         sotto);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Punti"),
                  QStringLiteral("sqlite:") + inHome(QStringLiteral("cassa/./sotto/../p.sqlite"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QString(64, u'B'), QStringLiteral("sqlite:/srv/b.sqlite")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(aliasLines(), (QStringList{QString(64, u'B') + QStringLiteral("\tsqlite:/srv/b.sqlite"),
                                          QStringLiteral("Punti\tsqlite:") + inHome(QStringLiteral("cassa/p.sqlite")),
                                          QStringLiteral("Relativo\tsqlite:") + inHome(QStringLiteral("cassa/rel.sqlite"))}));
}

TEST_F(Lombrivo, AliasAddListAndRemove)
{
    Outcome r = lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Prova"),
                      QStringLiteral("sqlite:/srv/archivi/prova.sqlite")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A relative file is taken from the working folder, so every program finds it.
    r = lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Bozza"), QStringLiteral("sqlite:bozza.sqlite")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(aliasLines(), (QStringList{QStringLiteral("Bozza\tsqlite:") + inHome(QStringLiteral("bozza.sqlite")),
                                          QStringLiteral("Prova\tsqlite:/srv/archivi/prova.sqlite")}));

    r = lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("PROVA"), QStringLiteral("sqlite:/tmp/x.sqlite")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'alias 'Prova' esiste già (sqlite:/srv/archivi/prova.sqlite)"))) << r.err.toStdString();

    r = lombrivo({QStringLiteral("alias"), QStringLiteral("remove"), QStringLiteral("prova")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tolto l'alias 'Prova'"))) << r.out.toStdString();
    r = lombrivo({QStringLiteral("alias"), QStringLiteral("remove"), QStringLiteral("Prova")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'alias 'Prova' non esiste"))) << r.err.toStdString();
    EXPECT_EQ(aliasLines(), QStringList{QStringLiteral("Bozza\tsqlite:") + inHome(QStringLiteral("bozza.sqlite"))});
}

// The administrator's aliases (/etc/xdg/moravista/engine.ini) are every account's: listed,
// taken by init and add as existing, and left alone by remove, which changes only the
// user's configuration.
TEST_F(Lombrivo, TheAdministratorsAliasesAreListedButNotChangedHere)
{
    const QString admin = inHome(QStringLiteral("etc-xdg/moravista/engine.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(admin).path()));
    {
        QFile f(admin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Aliases]\nLombrivo=sqlite:/srv/agenzia/lombrivo.sqlite\n");
    }
    EXPECT_EQ(aliasLines(), QStringList{QStringLiteral("Lombrivo\tsqlite:/srv/agenzia/lombrivo.sqlite")});
    Outcome r = lombrivo({QStringLiteral("alias"), QStringLiteral("remove"), QStringLiteral("lombrivo")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'alias 'Lombrivo' è dell'amministratore (%1)").arg(admin))) << r.err.toStdString();
    r = lombrivo({QStringLiteral("init")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(inHome(QStringLiteral("archives/lombrivo.sqlite"))));
    EXPECT_EQ(aliasLines(), QStringList{QStringLiteral("Lombrivo\tsqlite:/srv/agenzia/lombrivo.sqlite")});
}

TEST_F(Lombrivo, AliasAddRefusesEveryAddressThatCarriesAPassword)
{
    const char *withSecret[] = {
        "postgresql://cassa:segreta@server/agenzia",
        "postgresql://cassa@server/agenzia?password=segreta",
        "postgresql://cassa@server/agenzia?schema=lombrivo&password=segreta",
        "postgresql://cassa@server/agenzia?sslpassword=segreta",
        "postgresql:cassa:segreta@server/agenzia",
    };
    for (const char *url : withSecret) {
        SCOPED_TRACE(url);
        const Outcome r = lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Server"), QString::fromLatin1(url)});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("contiene una password"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("segreta"))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("segreta"))) << r.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(engineIni()));

    // One written into the file by hand is never printed.
    {
        QFile ini(engineIni());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Aliases]\nServer=\"postgresql://cassa:segreta@server/agenzia?sslpassword=altra\"\n");
    }
    EXPECT_EQ(aliasLines(), QStringList{QStringLiteral("Server\tpostgresql://cassa:***@server/agenzia?sslpassword=***")});
    const Outcome r = lombrivo({QStringLiteral("alias"), QStringLiteral("remove"), QStringLiteral("Server")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("segreta")) || r.out.contains(QStringLiteral("altra"))) << r.out.toStdString();
}

TEST_F(Lombrivo, AReadOnlyConfigurationIsNeverReportedAsChanged)
{
    ASSERT_EQ(lombrivo({QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Prova"),
                        QStringLiteral("sqlite:/srv/archivi/prova.sqlite")})
                  .code,
              0);
    const QString before = fileBytes(engineIni());
    ASSERT_TRUE(QFile::setPermissions(engineIni(), QFileDevice::ReadOwner));
    const QStringList attempts[] = {
        {QStringLiteral("alias"), QStringLiteral("remove"), QStringLiteral("Prova")},
        {QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Altro"), QStringLiteral("sqlite:/srv/archivi/altro.sqlite")},
        {QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("Nuovo"), QStringLiteral("--path"), inHome(QStringLiteral("nuovo.sqlite"))},
    };
    for (const QStringList &args : attempts) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Outcome r = lombrivo(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("La configurazione %1 è in sola lettura: nessuna modifica fatta").arg(engineIni())))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(fileBytes(engineIni()), before);
    }
    // The archive whose alias could not be stored went too.
    EXPECT_FALSE(QFile::exists(inHome(QStringLiteral("nuovo.sqlite"))));
    EXPECT_EQ(aliasLines(), QStringList{QStringLiteral("Prova\tsqlite:/srv/archivi/prova.sqlite")});
}

// --- output ---------------------------------------------------------------------------------

TEST_F(Lombrivo, OutputThatCannotBeWrittenIsAFailure)
{
    const QStringList add{QStringLiteral("alias"), QStringLiteral("add"), QStringLiteral("Prova"),
                          QStringLiteral("sqlite:/srv/archivi/prova.sqlite")};
    // Standard output closed: nothing is done, since nothing could be told.
    Outcome r = finish(*start(add, {}, {}, [](QProcess &p) { p.setChildProcessModifier([] { ::close(STDOUT_FILENO); }); }));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'uscita standard è chiusa: nessuna operazione eseguita"))) << r.err.toStdString();
    EXPECT_TRUE(aliasLines().isEmpty());

    // A full disk behind it: the change is made, and the command says it could not tell so.
    r = finish(*start(add, {}, {}, [](QProcess &p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); }));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("impossibile scrivere sull'uscita standard (spazio esaurito); "
                                              "l'operazione è stata comunque eseguita")))
        << r.err.toStdString();
    EXPECT_EQ(aliasLines(), QStringList{QStringLiteral("Prova\tsqlite:/srv/archivi/prova.sqlite")});
    r = finish(*start({QStringLiteral("alias"), QStringLiteral("list")}, {}, {},
                      [](QProcess &p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); }));
    EXPECT_EQ(r.code, 2);
}

// --- the files it creates -------------------------------------------------------------------

class InitUmask : public Lombrivo, public ::testing::WithParamInterface<int> {};

TEST_P(InitUmask, TheFilesItCreatesAreTheOwners)
{
    const mode_t mask = mode_t(GetParam());
    const Outcome r = finish(*start({QStringLiteral("init"), QStringLiteral("--demo")}, {}, {},
                                    [mask](QProcess &p) { p.setChildProcessModifier([mask] { ::umask(mask); }); }));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(modeOf(engineIni()), 0600);
    EXPECT_EQ(modeOf(inHome(QStringLiteral("archives"))), 0700);
    EXPECT_EQ(modeOf(inHome(QStringLiteral("archives/lombrivo.sqlite"))), 0600);
    for (const QString &f : QDir(inHome(QStringLiteral("archives"))).entryList(QDir::Files))
        EXPECT_EQ(modeOf(inHome(QStringLiteral("archives/") + f)), 0600) << f.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Umasks, InitUmask, ::testing::Values(0, 022),
                         [](const auto &info) { return "umask" + std::to_string(info.param); });

// --- init killed ----------------------------------------------------------------------------

TEST_F(Lombrivo, AnInitKilledAtAnyMomentLeavesNothingOrACompleteArchive)
{
    const QString file = inHome(QStringLiteral("archives/lombrivo.sqlite"));
    const QStringList init{QStringLiteral("init"), QStringLiteral("--demo")};
    const auto registered = [] {
        for (const QString &line : aliasLines())
            if (line.startsWith(QStringLiteral("Lombrivo\t")))
                return true;
        return false;
    };
    const auto registrations = [] {
        const int n = countRows(QStringLiteral("Lombrivo"), QStringLiteral("Movimenti.db"));
        store::Session::instance().closeConnections();
        return n;
    };
    const auto cleanUp = [&] {
        store::Session::instance().closeConnections();
        if (registered()) {
            ASSERT_EQ(lombrivo({QStringLiteral("alias"), QStringLiteral("remove"), QStringLiteral("Lombrivo")}).code, 0);
        }
        for (const QString &f : QDir(inHome(QStringLiteral("archives"))).entryList(QDir::Files))
            QFile::remove(inHome(QStringLiteral("archives/") + f));
    };

    // A run to the end gives the complete archive to compare with.
    ASSERT_EQ(lombrivo(init).code, 0);
    const int complete = registrations();
    ASSERT_GT(complete, 300);
    cleanUp();

    // Killed after a pause, or as soon as a file of the build shows.
    struct Moment {
        int pauseMs;
        const char *showing; // kill when this file exists, or after the pause
    };
    const Moment moments[] = {{0, nullptr},   {15, nullptr},  {40, nullptr},  {70, nullptr},  {100, nullptr},
                              {140, nullptr}, {180, nullptr}, {230, nullptr}, {300, nullptr}, {0, ".init"},
                              {0, ".init-wal"}, {0, ""}};
    for (const Moment &m : moments) {
        SCOPED_TRACE(std::to_string(m.pauseMs) + (m.showing ? std::string(" showing ") + m.showing : std::string()));
        auto p = start(init);
        if (m.showing) {
            const QString watched = file + QString::fromLatin1(m.showing);
            for (int i = 0; i < 20000 && p->state() == QProcess::Running && !QFile::exists(watched); ++i)
                QThread::usleep(50);
        } else {
            QThread::msleep(m.pauseMs);
        }
        ::kill(pid_t(p->processId()), SIGKILL);
        p->waitForFinished();

        // Either no archive at its place and no alias, or the whole archive.
        const bool there = QFile::exists(file);
        const bool aliased = registered();
        if (aliased) {
            EXPECT_TRUE(there);
        }
        if (there) {
            store::Session::instance().addAlias(QStringLiteral("Controllo"), QStringLiteral("sqlite:") + file);
            const int n = countRows(QStringLiteral("Controllo"), QStringLiteral("Movimenti.db"));
            store::Session::instance().closeConnections();
            EXPECT_EQ(n, complete);
        }

        // One stopped just after it stored the alias still waits for it.
        bool waiting = false;
        if (aliased) {
            store::Session::instance().addAlias(QStringLiteral("Controllo"), QStringLiteral("sqlite:") + file);
            waiting = !store::pendingAlias(store::Session::instance().connectionFor(QStringLiteral("Controllo"))).isEmpty();
            store::Session::instance().reset();
        }

        // And init works again: it builds the archive, or finishes the one that was
        // complete, or says the alias is there when that init had finished.
        const Outcome r = lombrivo(init);
        EXPECT_EQ(r.code, aliased && !waiting ? 1 : 0) << r.err.toStdString();
        EXPECT_TRUE(registered());
        EXPECT_EQ(registrations(), complete);
        EXPECT_TRUE(QDir(inHome(QStringLiteral("archives"))).entryList({QStringLiteral("*.init*")}, QDir::Files).isEmpty());
        cleanUp();
    }
}

// --- init stopped at its steps, on both backends ---------------------------------------------

class InitStopped : public BackendTest {};

TEST_P(InitStopped, TheNextInitFinishesOrRedoesItAndSaysSo)
{
    const auto withFault = [](const char *point) {
        return [point](QProcess &p) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MORAVISTA_FAULT"), QString::fromLatin1(point));
            p.setProcessEnvironment(env);
        };
    };
    const auto demoInit = [&](const QString &alias, const QString &url) {
        return QStringList{QStringLiteral("init"), QStringLiteral("--alias"), alias, QStringLiteral("--url"), url,
                           QStringLiteral("--demo")};
    };
    // The archive an init run to its end makes.
    ASSERT_EQ(lombrivo(demoInit(QStringLiteral("Riferimento"), GetParam().freshUrl(QStringLiteral("rif")))).code, 0);
    const QString complete = archiveText(QStringLiteral("Riferimento"));
    ASSERT_GT(complete.size(), 10000);
    store::Session::instance().reset();

    struct Step {
        const char *point;
        bool aliasStored; // when the process stops
    };
    int n = 0;
    for (const Step step : {Step{"init-built", false}, Step{"init-published", false}, Step{"init-alias-stored", true}}) {
        SCOPED_TRACE(step.point);
        const QString alias = QStringLiteral("Fermato%1").arg(++n);
        const QStringList args = demoInit(alias, GetParam().freshUrl(alias.toLower()));
        auto p = start(args, {}, QString(), withFault(step.point));
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p->exitCode(), SIGKILL);
        EXPECT_EQ(!storedAliasUrl(alias).isEmpty(), step.aliasStored);

        // The same init again: a complete archive that waits is finished, said as such;
        // one that never got to its place is built again.
        const Outcome r = lombrivo(args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        if (QString::fromLatin1(step.point) != u"init-built" || args.at(4).startsWith(u"postgresql")) {
            EXPECT_TRUE(r.out.contains(QStringLiteral("init interrotto"))) << r.out.toStdString();
        }
        store::Session::instance().reset();
        store::Connection &c = store::Session::instance().connectionForUrl(args.at(4));
        EXPECT_EQ(store::pendingAlias(c), QString());
        EXPECT_EQ(storedAliasUrl(alias), args.at(4));
        EXPECT_TRUE(archiveText(c) == complete);
        store::Session::instance().reset();
        // And then it is an archive like any other: init again is refused.
        EXPECT_EQ(lombrivo(args).code, 1);
    }

    // Stopped after its alias was stored, then opened by a program: the program finishes it.
    const QStringList args = demoInit(QStringLiteral("Aperto"), GetParam().freshUrl(QStringLiteral("aperto")));
    finish(*start(args, {}, QString(), withFault("init-alias-stored")));
    freshEngine();
    store::Connection &c = store::Session::instance().connectionFor(QStringLiteral("Aperto"));
    EXPECT_EQ(store::pendingAlias(c), QString());
    EXPECT_TRUE(archiveText(c) == complete);
}

INSTANTIATE_TEST_SUITE_P(Backends, InitStopped, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
