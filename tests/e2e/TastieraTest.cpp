// The window menu worked from the keyboard alone, with the real programs under an X
// server of the test's own: a group opened by Alt and its letter takes the focus on its
// first entry, the arrows and an entry's own letter choose, Enter starts.
//
// The test gives the menu's window the keyboard once, as a window manager does when it
// maps a window. The converter is not in the programs' folder here: the menu starts it at
// its own start (and carries on without it), and nothing on a bare X server would give
// the keyboard back to the menu from the converter's window.
#include "Programmi.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using e2e::Programmi;
using e2e::ServerX;

const QString kMenu = QStringLiteral("MoraVISTA - Menu Generale (Vers.");

class Tastiera : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.pronto())
            GTEST_SKIP() << "percorso dalla tastiera non eseguito: " << x.perche().toStdString();
        ASSERT_TRUE(programmi.prepara({QStringLiteral("Moravista"), QStringLiteral("Rilevo"),
                                       QStringLiteral("LedgerFeed")}))
            << programmi.errore().toStdString();
        ASSERT_TRUE(programmi.avvia(QStringLiteral("Moravista"))) << programmi.errore().toStdString();
        ASSERT_TRUE(x.aspettaFinestra(kMenu, true, 30000, true)) << "il menu non si è aperto";
        QThread::msleep(300);
        programmi.daiTastiera(x.finestra(kMenu, true));
        QThread::msleep(300);
    }

    // The program's window that the menu started: from the menu's folder.
    void avviatoDalMenu(const QString &titolo, const QString &programma, bool inizio = false)
    {
        if (!x.aspettaFinestra(titolo, true, 30000, inizio)) {
            const QString schermo = QStringLiteral("/tmp/tastiera-%1.png")
                                        .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
            x.schermo().save(schermo);
            FAIL() << titolo.toStdString() << " non si è aperto (schermo in " << schermo.toStdString() << ")";
        }
        const qint64 pid = x.processo(x.finestra(titolo, inizio));
        ASSERT_GT(pid, 0);
        programmi.segui(pid);
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(),
                  QDir(programmi.cartella()).absoluteFilePath(programma));
    }

    ServerX x;
    Programmi programmi{x};
};

TEST_F(Tastiera, RilevoStornoRegistrazioneFromSportelloCassaByTheArrows)
{
    // "Sportello &Cassa": its panel, the focus on "Incasso Quietanze"; the seventh entry
    // is six steps down.
    x.alt('c');
    QThread::msleep(300);
    for (int i = 0; i < 6; ++i)
        x.tasto("Down");
    x.tasto("Return");
    avviatoDalMenu(QStringLiteral("Ricerca Movimenti per Rilevo Registrazione"), QStringLiteral("Rilevo"));
}

TEST_F(Tastiera, StampaTrasferimentoAlCogeFromGestioneTabelleByItsLetter)
{
    // "&Gestione Tabelle" with the ledger on (the demo agency's): "S" is the letter of
    // "Stampa-Trasferimento al Coge", the only entry of the group that begins with it.
    x.alt('g');
    QThread::msleep(300);
    x.scrivi(QStringLiteral("s"));
    avviatoDalMenu(QStringLiteral("Stampa transito Coge"), QStringLiteral("LedgerFeed"), true);
}

TEST_F(Tastiera, EscapeClosesThePanelAndTabGoesRoundItsEntries)
{
    // Esc gives the focus back to "&Gestione Tabelle"; Enter on it opens the panel again,
    // and Tab round its ten entries comes back to the first, from where the transit is
    // nine steps down.
    x.alt('g');
    QThread::msleep(300);
    x.tasto("Escape");
    QThread::msleep(200);
    x.tasto("Return");
    QThread::msleep(300);
    for (int i = 0; i < 10; ++i)
        x.tasto("Tab");
    // From the first entry again: nine down is the tenth, the transit.
    for (int i = 0; i < 9; ++i)
        x.tasto("Down");
    x.tasto("Return");
    avviatoDalMenu(QStringLiteral("Stampa transito Coge"), QStringLiteral("LedgerFeed"), true);
}

} // namespace
