// The real programs under an X server of the test's own, seen from outside as a screen
// reader sees them: through the accessibility bus of a D-Bus session of the test's own.
// The colour buttons are push buttons named by their captions, every control that takes
// the focus has a name, the records grid is a table of rows and cells.
#include "Programmi.h"

#include "common/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

using e2e::BusAccessibilita;
using e2e::Programmi;
using e2e::ServerX;

// Every object of a tree, depth first.
void ognuno(const QJsonObject &nodo, const std::function<void(const QJsonObject &)> &f)
{
    // Calls f on the node before its children, so the walk is pre-order from the root. A node
    // without a "children" key yields an empty array, which ends the recursion there.
    f(nodo);
    for (const QJsonValue &v : nodo.value(QStringLiteral("children")).toArray())
        ognuno(v.toObject(), f);
}

bool ha(const QJsonObject &nodo, const char *stato)
{
    // A missing "states" key gives an empty array, so the answer is false. Otherwise the state
    // must match one entry exactly, as a string.
    return nodo.value(QStringLiteral("states")).toArray().contains(QJsonValue(QLatin1String(stato)));
}

QString nome(const QJsonObject &nodo)
{
    return nodo.value(QStringLiteral("name")).toString();
}

QString ruolo(const QJsonObject &nodo)
{
    return nodo.value(QStringLiteral("role")).toString();
}

// The controls that take the focus but have no name, by role.
QStringList focalizzabiliSenzaNome(const QJsonObject &radice)
{
    QStringList senza;
    ognuno(radice, [&](const QJsonObject &n) {
        // The name is trimmed, so a name of only spaces counts as no name. Each unnamed node adds
        // its role once: two unnamed push buttons give "push button" twice. The tests compare the
        // result with an empty list, so a failure prints the offending roles.
        if (ha(n, "focusable") && nome(n).trimmed().isEmpty())
            senza << ruolo(n);
    });
    return senza;
}

QStringList nomiDi(const QJsonObject &radice, const QString &r)
{
    QStringList nomi;
    ognuno(radice, [&](const QJsonObject &n) {
        // Names come in depth-first order and duplicates are kept. A node of the role with no name
        // adds an empty string.
        if (ruolo(n) == r)
            nomi << nome(n);
    });
    return nomi;
}

QJsonObject trova(const QJsonObject &radice, const QString &r, const QString &n)
{
    QJsonObject trovato;
    ognuno(radice, [&](const QJsonObject &o) {
        // The isEmpty check keeps only the first match in pre-order and ignores later ones. When
        // nothing matches, the result stays an empty object, which callers test with isEmpty.
        if (trovato.isEmpty() && ruolo(o) == r && nome(o) == n)
            trovato = o;
    });
    return trovato;
}

QStringList azioni(const QJsonObject &nodo, QStringList *tasti = nullptr)
{
    QStringList nomi;
    // Each action's keys are appended to tasti in the same order as its name, so tasti[i] belongs
    // to nomi[i]. tasti is appended to and never cleared.
    for (const QJsonValue &v : nodo.value(QStringLiteral("actions")).toArray()) {
        nomi << v.toObject().value(QStringLiteral("name")).toString();
        if (tasti)
            *tasti << v.toObject().value(QStringLiteral("keys")).toString();
    }
    return nomi;
}

const QString kPulsante = QStringLiteral("push button");

class LettoreSchermo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable X server the test is skipped rather than failed. Once the server is
        // ready, the bus and the prepared programs are required, and the test fails without them.
        if (!x.pronto())
            GTEST_SKIP() << "lettore di schermo non provato: " << x.perche().toStdString();
        ASSERT_TRUE(bus.pronto()) << bus.errore().toStdString();
        ASSERT_TRUE(programmi.prepara({QStringLiteral("Moravista"), QStringLiteral("Rilevo"),
                                       QStringLiteral("LedgerFeed"), QStringLiteral("CurrencyCalc")}))
            << programmi.errore().toStdString();
        bus.aggiungiA(programmi.ambiente());
    }

    // Starts a program and waits for its window; 0 when it never shows.
    qint64 avvia(const QString &programma, const QString &titolo, bool inizio = false)
    {
        QProcess *p = programmi.avvia(programma);
        // A process that did not start and a window that never shows within 30000 ms both give 0.
        // Every test asserts that the pid is greater than 0.
        if (!p || !x.aspettaFinestra(titolo, true, 30000, inizio))
            return 0;
        return p->processId();
    }

    // The tree of the program's windows, once it shows what is awaited.
    QJsonObject albero(qint64 pid, const std::function<bool(const QJsonObject &)> &pronto)
    {
        QJsonObject a;
        // Polls up to 20 times, 500 ms apart, so roughly ten seconds plus the query time. Both an
        // empty tree and a tree that does not yet satisfy pronto are retried.
        for (int volta = 0; volta < 20; ++volta) {
            a = bus.albero(pid, programmi.ambiente());
            if (!a.isEmpty() && pronto(a))
                return a;
            QThread::msleep(500);
        }
        // The failure is non-fatal and the last tree is still returned, possibly empty. The
        // caller's own expectations then fail with their more specific messages.
        ADD_FAILURE() << "albero incompleto: " << bus.errore().toStdString();
        return a;
    }

    ServerX x;
    BusAccessibilita bus;
    // Members are built in declaration order, so x already exists when programmi is constructed
    // from it.
    Programmi programmi{x};
};

TEST_F(LettoreSchermo, TheMenusButtonsArePushButtonsNamedByTheirCaptions)
{
    const qint64 pid = avvia(QStringLiteral("Moravista"), QStringLiteral("MoraVISTA - Menu Generale"), true);
    ASSERT_GT(pid, 0) << "il menu non si è aperto";
    // The converter the menu starts beside it ends with the test.
    if (x.aspettaFinestra(QStringLiteral("Currency Calc"), true, 10000))
        programmi.segui(x.processo(x.finestra(QStringLiteral("Currency Calc"))));
    // Twelve buttons is only the readiness threshold for stopping the wait. All fourteen names
    // below are still checked, so missing ones fail there.
    const QJsonObject a = albero(pid, [](const QJsonObject &t) { return nomiDi(t, kPulsante).size() >= 12; });
    const QStringList pulsanti = nomiDi(a, kPulsante);
    for (const char *n : {"Gestione Tabelle", "Utilità", "Sportello Cassa", "Sistema", "Quadratura", "Soccorso",
                          "Chiusura", "Stampe Storico", "Stampe Obbligat.", "Stampe Assegni", "Stampe Controllo",
                          "Uscita", "Rilevo-Storno Registrazione", "Stampa-Trasferimento al Coge"})
        EXPECT_TRUE(pulsanti.contains(QString::fromUtf8(n))) << n << " in " << pulsanti.join(", ").toStdString();
    EXPECT_EQ(focalizzabiliSenzaNome(a), QStringList());

    // Pressed by the reader as by Alt and its letter.
    QStringList tasti;
    const QJsonObject tabelle = trova(a, kPulsante, QStringLiteral("Gestione Tabelle"));
    EXPECT_TRUE(azioni(tabelle, &tasti).contains(QStringLiteral("Press")));
    // The keys of all actions are joined with spaces, so "Alt+G" is found whichever action carries
    // it.
    EXPECT_TRUE(tasti.join(u' ').contains(QStringLiteral("Alt+G"))) << tasti.join(u' ').toStdString();
    EXPECT_TRUE(ha(tabelle, "focusable"));
}

TEST_F(LettoreSchermo, RilevoNamesItsSearchFieldsAndShowsTheRegistrationsAsATable)
{
    const qint64 pid = avvia(QStringLiteral("Rilevo"), QStringLiteral("Ricerca Movimenti per Rilevo Registrazione"));
    ASSERT_GT(pid, 0) << "la ricerca del Rilevo non si è aperta";
    QJsonObject a = albero(pid, [](const QJsonObject &t) { return nomiDi(t, kPulsante).contains("Avvia Ricerca"); });
    const QStringList campi = nomiDi(a, QStringLiteral("text"));
    for (const char *n : {"CASSA N.", "REG. N.", "DATA", "CAUSALE DEL MASTRINO", "COD. ZONA", "COD. AGENTE"})
        EXPECT_TRUE(campi.contains(QString::fromUtf8(n))) << n << " in " << campi.join(", ").toStdString();
    EXPECT_TRUE(nomiDi(a, kPulsante).contains(QStringLiteral("Annulla")));
    EXPECT_EQ(focalizzabiliSenzaNome(a), QStringList());

    // "&Annulla" of the start: the browser opens on every registration.
    QThread::msleep(300);
    // Alt+A presses "&Annulla". The false argument then waits for the search window to be gone
    // rather than shown.
    x.alt('a');
    ASSERT_TRUE(x.aspettaFinestra(QStringLiteral("Ricerca Movimenti per Rilevo Registrazione"), false))
        << "la ricerca è rimasta aperta";
    a = albero(pid, [](const QJsonObject &t) { return !trova(t, QStringLiteral("table"), "Movimenti").isEmpty(); });
    const QJsonObject movimenti = trova(a, QStringLiteral("table"), QStringLiteral("Movimenti"));
    ASSERT_FALSE(movimenti.isEmpty());
    // The row, column and header data sit in a nested "table" object on the node. This is separate
    // from the node's role, which is also "table".
    const QJsonObject tabella = movimenti.value(QStringLiteral("table")).toObject();
    EXPECT_GT(tabella.value(QStringLiteral("rows")).toInt(), 0);
    EXPECT_EQ(tabella.value(QStringLiteral("columns")).toInt(), 6);
    EXPECT_EQ(tabella.value(QStringLiteral("headers")).toArray().toVariantList(),
              QVariantList({"Cassa", "Data", "Numero", "Descrizione Operazione", "Movimento", "Importo Operazione"}));
    const QJsonArray prima = tabella.value(QStringLiteral("first_row")).toArray();
    // This is fatal, so the at(0) and at(1) reads below are always in range.
    ASSERT_EQ(prima.size(), 6);
    EXPECT_FALSE(prima.at(0).toString().isEmpty()); // the desk
    EXPECT_FALSE(prima.at(1).toString().isEmpty()); // the date
    for (const char *n : {"Storno", "Ricerca", "Uscita"})
        EXPECT_TRUE(nomiDi(a, kPulsante).contains(QString::fromUtf8(n))) << n;
    EXPECT_TRUE(azioni(trova(a, kPulsante, QStringLiteral("Aiuto"))).contains(QStringLiteral("Press")))
        << "il pannello Aiuto della barra di stato";
    EXPECT_EQ(focalizzabiliSenzaNome(a), QStringList());
}

TEST_F(LettoreSchermo, LedgerFeedAndTheConverterNameEveryControl)
{
    const qint64 transito = avvia(QStringLiteral("LedgerFeed"), QStringLiteral("Stampa transito Coge"), true);
    ASSERT_GT(transito, 0) << "il transito non si è aperto";
    const QJsonObject a = albero(transito, [](const QJsonObject &t) { return nomiDi(t, kPulsante).contains("Stampa"); });
    for (const char *n : {"Stampa", "Uscita", "Aiuto"})
        EXPECT_TRUE(nomiDi(a, kPulsante).contains(QString::fromUtf8(n))) << n;
    // A text field named "al" must exist among the controls of the transit window.
    EXPECT_TRUE(nomiDi(a, QStringLiteral("text")).contains(QStringLiteral("al")));
    EXPECT_EQ(focalizzabiliSenzaNome(a), QStringList());

    const qint64 convertitore = avvia(QStringLiteral("CurrencyCalc"), QStringLiteral("Currency Calc"));
    ASSERT_GT(convertitore, 0) << "il convertitore non si è aperto";
    // At least two push buttons are taken as the sign that the converter's tree is complete. Its
    // two fields are then checked by name.
    const QJsonObject c = albero(convertitore, [](const QJsonObject &t) { return nomiDi(t, kPulsante).size() >= 2; });
    const QStringList campi = nomiDi(c, QStringLiteral("text"));
    EXPECT_TRUE(campi.contains(QStringLiteral("Lire")) && campi.contains(QStringLiteral("Euro")))
        << campi.join(", ").toStdString();
    EXPECT_EQ(focalizzabiliSenzaNome(c), QStringList());
}

} // namespace
