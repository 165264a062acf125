// lombrivo storno, run as a process: the viewer's checks, question and reversal on the
// terminal, and two desks reversing at the same moment.
#include "common/StoreFixture.h"
#include "LombrivoProcess.h"

#include "platform/Dialogs.h"
#include "store/Session.h"
#include "tools/lombrivo/Commands.h"

using namespace testsupport;
using namespace lombrivotest;

namespace {

const QString L = QStringLiteral("Lombrivo");
const QDate day(2026, 3, 15);

Outcome storno(int cassa, int numero, const QString &data, const QStringList &extra = {}, const QByteArray &input = {})
{
    auto p = start(QStringList{QStringLiteral("storno"), QStringLiteral("--cassa"), QString::number(cassa),
                               QStringLiteral("--numero"), QString::number(numero), QStringLiteral("--data"), data}
                       + extra,
                   input);
    return finish(*p);
}

int counter()
{
    return deskCounter(L, 1);
}

class StornoCommand : public LiveArchiveTest {
protected:
    void prepare() override
    {
        addRow(L, QStringLiteral("IntestazioneAgenzia.DB"),
               {{"CassaOperativa", 1}, {"NumRegCassa1", 100}, {"NumRegCassa2", 10}, {"DataDiLavoro", QDate(2026, 12, 14)},
                {"ValoreEuro", 1936.27}});
        for (int n = 1; n <= 10; ++n) {
            const QVariantMap key{{"Cassa", 2}, {"NumeroRegistrazione", n}, {"DataRegistrazione", day}};
            QVariantMap m = key;
            m.insert("TotaleOperazione", 10.0 * n);
            addRow(L, QStringLiteral("Movimenti.db"), m);
            QVariantMap c = key;
            c.insert({{"Colonna", "AGEN"}, {"ColonnaEntrata", 10.0 * n}});
            addRow(L, QStringLiteral("Colonne.db"), c);
            QVariantMap f = key;
            f.insert({{"ABICAB", "000000001"}, {"NumeroCC", "00000000000000000000"}, {"ContanteEuro", 10.0 * n}});
            addRow(L, QStringLiteral("Finanziario.Db"), f);
        }
        // The processes open the archive themselves.
        store::Session::instance().closeConnections();
    }
};

} // namespace

TEST_P(StornoCommand, AsksRefusesAndReverses)
{
    Outcome r = storno(2, 3, QStringLiteral("15/03/2026"), {}, "n\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Confermi lo storno di questa registrazione? [s/N]"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Storno annullato."))) << r.out.toStdString();
    EXPECT_EQ(counter(), 100);

    r = storno(2, 3, QStringLiteral("15/03/2026"), {}, "s\n");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Registrazione stornata!")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Nuova registrazione: cassa 1 n. 101 del 14/12/2026"))) << r.out.toStdString();
    EXPECT_EQ(counter(), 101);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("Cassa = 1 AND NumeroRegistrazione = 101 AND ColonnaEntrata = -30")), 1);

    r = storno(2, 3, QStringLiteral("15/3/2026"), {QStringLiteral("--si")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Storno impossibile!\nQuesta registrazione risulta già stornata dalla registrazione n. 101.")))
        << r.err.toStdString();
    r = storno(1, 101, QStringLiteral("14/12/2026"), {QStringLiteral("--si")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Questa registrazione è lo storno della registrazione n. 3."))) << r.err.toStdString();
    EXPECT_EQ(counter(), 101);
}

TEST_P(StornoCommand, RunInsideAProgramGivesTheProgramsBoxesBack)
{
    // The command answers the viewer's boxes on the terminal while it runs; afterwards
    // the caller's own responder answers them again.
    platform::ScriptedResponder boxes;
    QString out, err;
    QTextStream o(&out), e(&err);
    lombrivo::Io io{o, e};
    EXPECT_EQ(lombrivo::run({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("2"),
                             QStringLiteral("--numero"), QStringLiteral("3"), QStringLiteral("--data"),
                             QStringLiteral("15/03/2026"), QStringLiteral("--si")},
                            io),
              lombrivo::ExitOk)
        << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Registrazione stornata!"))) << out.toStdString();
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(platform::Dialogs::hasMessageResponder());
    platform::Dialogs::showMessage(QStringLiteral("Dopo lo storno"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Dopo lo storno"));
}

TEST_P(StornoCommand, AMissingRegistrationOrABadLineIsAClearError)
{
    Outcome r = storno(2, 99, QStringLiteral("15/03/2026"), {QStringLiteral("--si")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("la registrazione n. 99 del 15/03/2026 della cassa 2 non esiste nell'archivio")))
        << r.err.toStdString();
    r = storno(2, 3, QStringLiteral("31/02/2026"), {QStringLiteral("--si")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--data vuole una data GG/MM/AAAA valida"))) << r.err.toStdString();
    auto p = start({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("2"), QStringLiteral("--numero"),
                    QStringLiteral("3")});
    r = finish(*p);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("manca l'opzione --data"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Uso: lombrivo storno"))) << r.err.toStdString();
    EXPECT_EQ(counter(), 100);
}

TEST_P(StornoCommand, DesksAtTheSameMomentNeverShareANumber)
{
    // Four processes at once, twice: every reversal takes the desk's next number.
    const int rounds = 2, together = 4;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const QString data = QStringLiteral("15/03/2026");
        std::vector<std::unique_ptr<QProcess>> running;
        for (int k = 0; k < together; ++k)
            running.push_back(start({QStringLiteral("storno"), QStringLiteral("--cassa"), QStringLiteral("2"),
                                     QStringLiteral("--numero"), QString::number(together * round + k + 1),
                                     QStringLiteral("--data"), data, QStringLiteral("--si")}));
        for (auto &p : running) {
            const Outcome r = finish(*p);
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
        }
    }
    const int reversals = rounds * together;
    EXPECT_EQ(counter(), 100 + reversals);
    // Unique and gapless: the numbers 101.. on desk 1, one each, and each reversed
    // registration points at its own.
    const auto numbers = selectRows(L, QStringLiteral("SELECT NumeroRegistrazione FROM Movimenti WHERE Cassa = 1 "
                                                      "ORDER BY NumeroRegistrazione"));
    ASSERT_EQ(int(numbers.size()), reversals);
    for (int i = 0; i < reversals; ++i)
        EXPECT_EQ(numbers.at(i).value(QStringLiteral("NumeroRegistrazione")).toInt(), 101 + i);
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"), QStringLiteral("Cassa = 1 AND Storno = ?"), {QVariant(true)}), reversals);
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"),
                        QStringLiteral("Cassa = 2 AND MovimentoCheStorna IN (SELECT NumeroRegistrazione FROM Movimenti WHERE Cassa = 1)")),
              reversals);
    EXPECT_EQ(countRows(L, QStringLiteral("Movimenti"),
                        QStringLiteral("Cassa = 2 AND MovimentoCheStorna IS NOT NULL")),
              reversals);
    EXPECT_EQ(countRows(L, QStringLiteral("Colonne"), QStringLiteral("Cassa = 1")), reversals);
}

INSTANTIATE_TEST_SUITE_P(Backends, StornoCommand, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });
