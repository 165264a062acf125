#pragma once

// A small agency for the transit: the header and ledger lines of a period, a destination
// folder, and readers for the file and the flags.
#include "common/StoreFixture.h"

#include "ledgerfeed/TransitiInCorso.h"
#include "ledgerfeed/UDMTransitoCoge.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "store/Connection.h"
#include "store/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <tuple>

namespace transitotest {

using namespace testsupport;

const QString L = QStringLiteral("Lombrivo");
const QDate today(2026, 3, 20);

// A fresh live archive on SQLite for the test, in the state a program starts with.
inline void freshArchive()
{
    freshEngine();
    createLiveArchive(sqliteBackend());
}

inline void header(const QVariantMap &extra = {})
{
    QVariantMap v{{"CassaOperativa", 1}, {"DescrizioneAG", "Agenzia Prova"}, {"DataDiLavoro", today},
                  {"DataCassa4", QDate(2026, 3, 18)}, {"DataCassa9", QDate(2026, 3, 19)}, {"FlagCoge", "SI"},
                  {"ValoreEuro", 1936.27}};
    v.insert(extra);
    addRow(L, QStringLiteral("IntestazioneAgenzia.DB"), v);
}

// A ledger line not yet transferred; `extra` replaces any default.
inline void coge(int cassa, int numero, const QDate &data, const QVariant &riga, const QVariantMap &extra = {})
{
    QVariantMap v{{"Cassa", cassa}, {"NumeroRegistrazione", numero}, {"DataRegistrazione", data}, {"Riga", riga},
                  {"Conto", "10100001"}, {"NumeroDocumento", QString::number(numero)}, {"DataDocumento", data},
                  {"Riferimento", "CASSA 1"}, {"Anno", "2026"}, {"Causale", "INC"},
                  {"DescrizioneCausale", "INCASSO PREMI"}, {"DescrizioneAggiuntiva", "CASSA CONTANTI"},
                  {"DaAvConto", "d"}, {"DaAvContropartita", "a"}, {"ImportoEntrata", 100.0},
                  {"ImportoUscita", 0.0}, {"Contropartita", "20100001"}, {"Abbuono", ""}, {"Varie", 0.0},
                  {"Flag", 0}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    addRow(L, QStringLiteral("Coge.DB"), v);
}

inline void sql(const QString &statement, const QVariantList &binds = {})
{
    store::Session::instance().connectionFor(L).execute(statement, binds);
}

inline int unmarked() { return countRows(L, QStringLiteral("Coge.DB"), QStringLiteral("Flag = 0")); }
inline int marked() { return countRows(L, QStringLiteral("Coge.DB"), QStringLiteral("Flag = 1")); }

// The flag of one line.
inline int flagOf(int cassa, int numero)
{
    return countRows(L, QStringLiteral("Coge.DB"), QStringLiteral("Cassa = ? and NumeroRegistrazione = ? and Flag = 1"),
                     {cassa, numero});
}

// A folder of the test's home, created.
inline QString folder(const QString &name = QStringLiteral("dest"))
{
    const QString path = QDir(home()).absoluteFilePath(name);
    QDir().mkpath(path);
    return path;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline QByteArray cogeIn(const QString &dir) { return readFile(QDir(dir).absoluteFilePath(QStringLiteral("Coge"))); }

// The records of a file, without their line ends.
inline QList<QByteArray> records(const QByteArray &file)
{
    QList<QByteArray> out = file.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray &r : out)
        if (r.endsWith('\r'))
            r.chop(1);
    return out;
}

// Tests on each backend and on each case of a table of their own: the agency's header on a
// fresh live archive and a destination folder, or skipped when the backend is not there.
template <typename Case>
class BackendCaseTest : public ::testing::TestWithParam<std::tuple<Backend, Case>> {
protected:
    void SetUp() override
    {
        const Backend &b = std::get<0>(this->GetParam());
        freshEngine();
        if (b.freshUrl(QStringLiteral("probe")).isEmpty())
            GTEST_SKIP() << b.name << " not configured (MORAVISTA_PG_URL)";
        createLiveArchive(b);
        header();
        dest = folder();
        prepare();
    }
    virtual void prepare() {}
    const Case &theCase() const { return std::get<1>(this->GetParam()); }

    QString dest;
};

// The definitive runs the archive records as not finished yet.
inline int runsInProgress() { return countRows(L, QStringLiteral("TransitiInCorso")); }

// A run's record as a killed definitive run leaves it: `stato` "A" (started, nothing
// marked) or "M" (its lines marked, its file still under the temporary name).
struct RunRecord {
    QString stato = QStringLiteral("M");
    QString cartella;
    QString temporaneo = QStringLiteral(".Coge-Tmp001");
    QString impronta;
    qint64 righe = 0;
    QString idPostazione;   // this machine's when empty
    QString postazione = QStringLiteral("desk-1");
    QDate dal = QDate(2026, 3, 1), al = QDate(2026, 3, 31);
};

inline void addRun(const RunRecord &r)
{
    addRow(L, QStringLiteral("TransitiInCorso"),
           {{"Stato", r.stato}, {"IdPostazione", r.idPostazione.isEmpty() ? ledgerfeed::idPostazione() : r.idPostazione},
            {"Postazione", r.postazione}, {"Cartella", r.cartella}, {"NomeFile", "Coge"},
            {"NomeTemporaneo", r.temporaneo}, {"Dal", r.dal}, {"Al", r.al},
            {"Avvio", QDateTime(QDate(2026, 3, 20), QTime(9, 30))}, {"Righe", r.righe}, {"Impronta", r.impronta}});
}

// Every file of a folder (a temporary left behind shows here).
inline QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

inline void putFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

} // namespace transitotest
