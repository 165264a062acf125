// lombrivo transito, run as a process on each backend: the three print types, the PDF
// report, and the refusals with their exit codes.
#include "LombrivoProcess.h"

#include "../ledgerfeed/TransitoFixture.h"

#include "store/agency/Schema.h"

#include <QProcess>

using namespace transitotest;
using namespace lombrivotest;

namespace {

Outcome transito(const QString &tipo, const QStringList &extra = {}, const QString &dal = QStringLiteral("01/03/2026"),
                 const QString &al = QStringLiteral("31/03/2026"))
{
    return lombrivo(QStringList{QStringLiteral("transito"), QStringLiteral("--dal"), dal, QStringLiteral("--al"), al,
                                QStringLiteral("--tipo"), tipo}
                    + extra);
}

class TransitoCommand : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        createLiveArchive(GetParam());
        header();
        coge(1, 10, QDate(2026, 3, 2), 1);
        coge(4, 11, QDate(2026, 3, 31), 1);
        coge(1, 12, QDate(2026, 3, 1), 1, {{"DescrizioneCausale", QStringLiteral("CAFFÈ")}});
        coge(1, 13, QDate(2026, 4, 1), 1);
        dest = folder();
        // The processes open the archive themselves.
        store::Session::instance().closeConnections();
    }
    QString dest;
};

TEST_P(TransitoCommand, ReportOnlyToPdfChangesNothing)
{
    const QString pdf = QDir(home()).absoluteFilePath(QStringLiteral("stampa.pdf"));
    const Outcome r = transito(QStringLiteral("stampa"), {QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Stampa di 3 righe (1 pagina) salvata in %1\n").arg(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput())
                    .contains(QStringLiteral("Registrazioni di Contabilità di Agenzia Generale effettuate dal 01/03/2026 al 31/03/2026")));
    EXPECT_EQ(unmarked(), 4);
    EXPECT_TRUE(filesIn(dest).isEmpty());
}

TEST_P(TransitoCommand, TrialThenDefinitiveThenNothingLeft)
{
    Outcome r = transito(QStringLiteral("prova"), {QStringLiteral("--dest"), dest});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Righe da trasferire nel periodo: 3\n"
                                    "Proseguo generando il file Coge in %1/? Sì\n"
                                    "Generazione effettuata!\n").arg(dest));
    EXPECT_EQ(cogeIn(dest).size(), 3 * 153);
    EXPECT_TRUE(cogeIn(dest).contains("CAFF\xC8"));
    EXPECT_EQ(unmarked(), 4);

    r = transito(QStringLiteral("definitiva"), {QStringLiteral("--dest"), dest});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Generazione effettuata!\nRighe segnate come trasferite: 3\n")));
    EXPECT_EQ(unmarked(), 1);

    for (const char *tipo : {"stampa", "prova", "definitiva"}) {
        const QString t = QString::fromLatin1(tipo);
        r = transito(t, t == u"stampa" ? QStringList() : QStringList{QStringLiteral("--dest"), dest});
        EXPECT_EQ(r.code, 1) << tipo;
        EXPECT_EQ(r.err, QStringLiteral("lombrivo: Nessuna registrazione da trasferire con gli elementi indicati!\n")) << tipo;
    }
}

TEST_P(TransitoCommand, RefusalsAndErrors)
{
    struct Case {
        QStringList args;
        int code;
        const char *err;
    };
    const QString missing = QDir(home()).absoluteFilePath(QStringLiteral("manca"));
    const Case cases[] = {
        {{"--dal", "02/03/2026", "--al", "01/03/2026", "--tipo", "stampa"}, 1,
         "lombrivo: La data finale non può essere inferiore alla data iniziale!"},
        {{"--dal", "01/03/2026", "--al", "31/03/2026", "--tipo", "prova"}, 2, "lombrivo: manca l'opzione --dest"},
        {{"--dal", "01/03/2026", "--al", "31/03/2026", "--tipo", "stampa", "--dest", "/tmp"}, 2,
         "lombrivo: --dest vale solo per prova e definitiva"},
        {{"--dal", "31/02/2026", "--al", "31/03/2026", "--tipo", "stampa"}, 2, "lombrivo: --dal vuole una data GG/MM/AAAA"},
        {{"--dal", " 01/03/2026", "--al", "31/03/2026", "--tipo", "definitiva", "--dest", "/tmp"}, 2,
         "lombrivo: --dal vuole una data GG/MM/AAAA"},
        {{"--dal", "01/03/2026", "--al", "+31/03/2026", "--tipo", "definitiva", "--dest", "/tmp"}, 2,
         "lombrivo: --al vuole una data GG/MM/AAAA"},
        {{"--dal", "01/03/2026", "--al", "31/03/2026", "--tipo", "tutto"}, 2, "lombrivo: --tipo vuole stampa, prova o definitiva"},
        {{"--dal", "01/03/2026", "--al", "31/03/2026", "--tipo", "prova", "--dest", missing}, 2,
         "lombrivo: la cartella "},
    };
    for (const Case &k : cases) {
        const Outcome r = lombrivo(QStringList{QStringLiteral("transito")} + k.args);
        EXPECT_EQ(r.code, k.code) << k.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(k.err))) << r.err.toStdString();
    }
    EXPECT_EQ(unmarked(), 4);
}

TEST_P(TransitoCommand, LineThatDoesNotFitIsRefusedWithNothingWrittenOrMarked)
{
    coge(12, 14, QDate(2026, 3, 3), 1);
    const Outcome r = transito(QStringLiteral("definitiva"), {QStringLiteral("--dest"), dest});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nella registrazione n. 14 del 03/03/2026 della cassa 12 il campo Cassa (12)")))
        << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Generazione effettuata!")));
    EXPECT_TRUE(filesIn(dest).isEmpty());
    EXPECT_EQ(unmarked(), 5);
}

TEST_P(TransitoCommand, AnArchiveOfANewerVersionOrWithTwoHeadersIsNotMarked)
{
    struct Damage {
        const char *name;
        const char *apply;
        QString undo;
        const char *message;
    };
    const Damage damages[] = {
        {"versione 99", "UPDATE SchemaInfo SET Valore = '99' WHERE Chiave = 'Versione'",
         QStringLiteral("UPDATE SchemaInfo SET Valore = '%1' WHERE Chiave = 'Versione'").arg(store::kSchemaVersion),
         "lombrivo: errore dell'archivio: archivio creato da una versione più recente: 'Lombrivo' ("},
        {"due intestazioni", "INSERT INTO IntestazioneAgenzia (CassaOperativa) VALUES (7)",
         QStringLiteral("DELETE FROM IntestazioneAgenzia WHERE CassaOperativa = 7"),
         "ha 2 righe invece di una"},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        sql(QString::fromLatin1(d.apply));
        store::Session::instance().closeConnections();
        for (const char *tipo : {"stampa", "definitiva"}) {
            const QString t = QString::fromLatin1(tipo);
            const Outcome r = transito(t, t == u"stampa" ? QStringList() : QStringList{QStringLiteral("--dest"), dest});
            EXPECT_EQ(r.code, 2) << tipo;
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(d.message))) << r.err.toStdString();
        }
        EXPECT_EQ(unmarked(), 4);
        EXPECT_TRUE(filesIn(dest).isEmpty());
        sql(d.undo);
        store::Session::instance().closeConnections();
    }
    // Mended, the run goes through.
    EXPECT_EQ(transito(QStringLiteral("definitiva"), {QStringLiteral("--dest"), dest}).code, 0);
    EXPECT_EQ(unmarked(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, TransitoCommand, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
