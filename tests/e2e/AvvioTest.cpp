// Every program of the suite started over settings and archives it cannot work with: it
// says why in its message box and ends with exit code 1, never by a signal; what it does
// not need at start does not stop it. The real programs run offscreen with nobody at the
// desk (MORAVISTA_START_CHECK): their boxes come on standard error, "[title] text".
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

QString programma(const char *nome)
{
    return QDir(QStringLiteral(PROGRAMMI_DIR)).absoluteFilePath(QLatin1String(nome));
}

// The demo archives, made once by lombrivo as the README's first command makes them.
QString archiviDimostrativi()
{
    static QTemporaryDir cartella;
    static const bool fatti = [] {
        for (const QStringList &argomenti : {QStringList{QStringLiteral("init"), QStringLiteral("--demo")},
                                             QStringList{QStringLiteral("init"), QStringLiteral("--alias"),
                                                         QStringLiteral("LombrivoStorico"), QStringLiteral("--demo")}}) {
            QProcess lombrivo;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MORAVISTA_HOME"), cartella.path());
            lombrivo.setProcessEnvironment(env);
            lombrivo.start(programma("lombrivo"), argomenti);
            if (!lombrivo.waitForFinished(120000) || lombrivo.exitStatus() != QProcess::NormalExit || lombrivo.exitCode() != 0) {
                ADD_FAILURE() << "lombrivo " << argomenti.join(u' ').toStdString() << ": "
                              << lombrivo.readAllStandardError().toStdString();
                return false;
            }
        }
        return true;
    }();
    return fatti ? cartella.path() : QString();
}

QString inCasa(const QString &relativo)
{
    return QDir(testsupport::home()).absoluteFilePath(relativo);
}

void scrivi(const QString &file, const QByteArray &testo)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    f.write(testo);
}

void aliasi(const QString &corrente, const QString &storico = QString())
{
    QByteArray testo = "[Aliases]\nLombrivo=" + corrente.toUtf8() + '\n';
    if (!storico.isEmpty())
        testo += "LombrivoStorico=" + storico.toUtf8() + '\n';
    scrivi(inCasa(QStringLiteral("engine.ini")), testo);
}

QString corrente() { return inCasa(QStringLiteral("archives/lombrivo.sqlite")); }
QString storico() { return inCasa(QStringLiteral("archives/storico.sqlite")); }

// An SQL statement of the test on an archive file, outside the programs.
void sql(const QString &file, const QString &statement)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("avvio-test"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString() << "\n  " << statement.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("avvio-test"));
}

enum Programma { Moravista, Rilevo, RilevoS, LedgerFeed, CurrencyCalc, Programmi };
const char *const kNomi[Programmi] = {"Moravista", "Rilevo", "Rilevo S", "LedgerFeed", "CurrencyCalc"};

// What a program does at start.
enum Esito {
    Parte,        // starts, no box (exit code 0)
    Si_ferma,     // one box saying the case's message, exit code 1
    Avvisa_parte, // one box saying the case's message, then starts (exit code 0)
};

struct Caso {
    const char *nome;
    // Spoils the sound installation the case starts from (both demo archives and their
    // aliases in place).
    std::function<void()> guasta;
    std::array<Esito, Programmi> esiti;
    const char *messaggio;
};

void PrintTo(const Caso &c, std::ostream *os)
{
    *os << c.nome;
}

class Avvio : public ::testing::TestWithParam<Caso> {};

TEST_P(Avvio, SaysWhyAndEndsWithOneOrStarts)
{
    const Caso &caso = GetParam();
    const QString demo = archiviDimostrativi();
    ASSERT_FALSE(demo.isEmpty());
    QDir().mkpath(inCasa(QStringLiteral("archives")));
    ASSERT_TRUE(QFile::copy(QDir(demo).absoluteFilePath(QStringLiteral("archives/lombrivo.sqlite")), corrente()));
    ASSERT_TRUE(QFile::copy(QDir(demo).absoluteFilePath(QStringLiteral("archives/storico.sqlite")), storico()));
    aliasi(QStringLiteral("sqlite:") + corrente(), QStringLiteral("sqlite:") + storico());
    caso.guasta();

    for (int k = 0; k < Programmi; ++k) {
        SCOPED_TRACE(kNomi[k]);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MORAVISTA_START_CHECK"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(testsupport::home());
        const QString nome = QString::fromLatin1(kNomi[k]).section(u' ', 0, 0);
        p.start(programma(nome.toLatin1().constData()), k == RilevoS ? QStringList{QStringLiteral("S")} : QStringList{});
        ASSERT_TRUE(p.waitForStarted());
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "still running after a minute: " << p.readAllStandardError().toStdString();
            continue;
        }
        const QString errori = QString::fromUtf8(p.readAllStandardError());
        // Never by a signal: an exception that escaped would end it by SIGABRT.
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << "signal " << p.exitCode() << "\n" << errori.toStdString();
        const Esito atteso = caso.esiti[size_t(k)];
        EXPECT_EQ(p.exitCode(), atteso == Si_ferma ? 1 : 0) << errori.toStdString();
        QStringList riquadri;
        for (const QString &riga : errori.split(u'\n'))
            if (riga.startsWith(u'['))
                riquadri << riga;
        // A start that gets through says when its first window has been shown.
        EXPECT_EQ(errori.contains(u"\nfinestra: ") || errori.startsWith(u"finestra: "), atteso != Si_ferma)
            << errori.toStdString();
        if (atteso == Parte) {
            EXPECT_TRUE(riquadri.isEmpty()) << errori.toStdString();
        } else {
            ASSERT_EQ(riquadri.size(), 1) << errori.toStdString();
            EXPECT_TRUE(riquadri.first().contains(QString::fromUtf8(caso.messaggio))) << errori.toStdString();
        }
    }
}

const std::array<Esito, Programmi> kTutti = {Si_ferma, Si_ferma, Si_ferma, Si_ferma, Si_ferma};
const std::array<Esito, Programmi> kNessuno = {Parte, Parte, Parte, Parte, Parte};
// The viewer and the transit cannot work without their archive; the menu says what is
// wrong with it and still starts the other procedures; the converter uses the legal rate.
const std::array<Esito, Programmi> kChiUsaLArchivio = {Avvisa_parte, Si_ferma, Si_ferma, Si_ferma, Parte};
// An archive that opens but that the viewer and the transit do not understand: the menu
// only reads the ledger switch of its header.
const std::array<Esito, Programmi> kNonCompreso = {Parte, Si_ferma, Si_ferma, Si_ferma, Parte};

void impostazione(const char *chiave, const char *valore)
{
    scrivi(inCasa(QStringLiteral("moravista.ini")),
           QByteArray("[Regional]\n") + chiave + '=' + valore + '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Casi, Avvio,
    ::testing::Values(
        Caso{"Sano", [] {}, kNessuno, ""},
        Caso{"DataBreveVuota", [] { impostazione("ShortDate", ""); }, kTutti,
             "Impostazione Regional/ShortDate non utilizzabile ('')"},
        Caso{"DataBreveSoloAnno", [] { impostazione("ShortDate", "yyyy"); }, kTutti,
             "Impostazione Regional/ShortDate non utilizzabile ('yyyy')"},
        Caso{"DataBreveDueSeparatori", [] { impostazione("ShortDate", "dd.MM/yyyy"); }, kTutti,
             "Impostazione Regional/ShortDate non utilizzabile ('dd.MM/yyyy')"},
        Caso{"NessunAlias", [] { QFile::remove(inCasa(QStringLiteral("engine.ini"))); }, kChiUsaLArchivio,
             "Alias 'Lombrivo' non definito"},
        Caso{"ConfigurazioneIllegibile",
             [] { scrivi(inCasa(QStringLiteral("engine.ini")), QByteArray("\x00\xff[Ali\x01ases\nLombrivo\xfe", 20)); },
             kChiUsaLArchivio, "Alias 'Lombrivo' non definito"},
        Caso{"IndirizzoNonValido", [] { aliasi(QStringLiteral("nessuno"), QStringLiteral("sqlite:") + storico()); },
             kChiUsaLArchivio, "Indirizzo dell'archivio non valido"},
        Caso{"SchemaNonValido",
             [] { aliasi(QStringLiteral("postgresql://cassa@127.0.0.1:1/agenzia?schema=a-b"), QStringLiteral("sqlite:") + storico()); },
             kChiUsaLArchivio, "Nome di schema non valido"},
        Caso{"FileMancante", [] { QFile::remove(corrente()); }, kChiUsaLArchivio, "il file non esiste"},
        Caso{"FileVuoto", [] { scrivi(corrente(), QByteArray()); }, kChiUsaLArchivio, "il file è vuoto"},
        Caso{"NonUnArchivio", [] { scrivi(corrente(), QByteArray("Appunti della cassa, non un archivio.\n").repeated(300)); },
             kChiUsaLArchivio, "il file non è un archivio"},
        Caso{"SenzaIntestazione", [] { sql(corrente(), QStringLiteral("DROP TABLE IntestazioneAgenzia")); },
             kChiUsaLArchivio, "IntestazioneAgenzia"},
        Caso{"DueIntestazioni",
             [] { sql(corrente(), QStringLiteral("INSERT INTO IntestazioneAgenzia (CassaOperativa) VALUES (2)")); },
             kNonCompreso, "ha 2 righe invece di una"},
        Caso{"VersionePiuRecente",
             [] { sql(corrente(), QStringLiteral("UPDATE SchemaInfo SET Valore = '99' WHERE Chiave = 'Versione'")); },
             kNonCompreso, "archivio creato da una versione più recente: 'Lombrivo' ("},
        Caso{"StoricoPiuRecente",
             [] { sql(storico(), QStringLiteral("UPDATE SchemaInfo SET Valore = '99' WHERE Chiave = 'Versione'")); },
             (std::array<Esito, Programmi>{Parte, Parte, Si_ferma, Parte, Parte}), "archivio creato da una versione più recente: 'LombrivoStorico' ("}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
