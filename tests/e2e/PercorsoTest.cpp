// The typical road with the real programs: the menu, started for real from a folder of
// its own, starts the viewer from that folder; the viewer finds desk 1's first
// registration of a day typed as four digits and reverses it. Everything runs under an
// Xvfb of the test's own and is driven by keys and clicks through the X server.
#include "ServerX.h"

#include "common/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <cmath>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <set>

namespace {

const QString kRicerca = QStringLiteral("Ricerca Movimenti per Rilevo Registrazione");
const QString kRilevo = QStringLiteral("Rilevo Registrazione (Vers.");
const QString kMenu = QStringLiteral("MoraVISTA - Menu Generale (Vers.");
const QString kConvertitore = QStringLiteral("Currency Calc");
// The program's questions and plain boxes carry its application title.
const QString kBoxRilevo = QStringLiteral("Rilevo");

// Where the roads run: on the bare X server, or under a window manager (openbox), which
// frames the windows and decides where they stand and who has the keyboard.
enum class Ambiente { Nudo, Openbox };

// One registration as the archive holds it.
struct Registrazione {
    int numero = 0;
    QDate data;
    double totale = 0;
    bool storno = false, stornato = false;
    int movimentoStornato = 0, movimentoCheStorna = 0;
};

class Percorso : public ::testing::Test {
protected:
    virtual Ambiente dove() const { return Ambiente::Nudo; }

    void SetUp() override
    {
        if (!x.pronto())
            GTEST_SKIP() << "percorso tipico non eseguito: " << x.perche().toStdString();
        if (dove() == Ambiente::Openbox && !x.avviaGestore())
            GTEST_SKIP() << "percorso sotto openbox non eseguito: " << x.perche().toStdString();
        // The menu starts its programs from its own folder: a folder of the test's own
        // with copies of the real programs (a link would resolve to the build folder).
        cartella = QDir(testsupport::home()).absoluteFilePath(QStringLiteral("programmi"));
        ASSERT_TRUE(QDir().mkpath(cartella));
        for (const char *nome : {"Moravista", "Rilevo", "CurrencyCalc", "LedgerFeed"}) {
            const QString da = QDir(QStringLiteral(PROGRAMMI_DIR)).absoluteFilePath(QLatin1String(nome));
            ASSERT_TRUE(QFile::copy(da, QDir(cartella).absoluteFilePath(QLatin1String(nome)))) << nome;
        }
        // The suite's data (the help pages) where an installation keeps it beside the
        // programs' folder: share/moravista.
        ASSERT_TRUE(QDir(testsupport::home()).mkpath(QStringLiteral("share")));
        ASSERT_TRUE(QFile::link(QStringLiteral(DATI_DIR),
                                QDir(testsupport::home()).absoluteFilePath(QStringLiteral("share/moravista"))));
        // The demo archives, made as the README's first command makes them.
        esegui({QStringLiteral("init"), QStringLiteral("--demo")});
        esegui({QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("LombrivoStorico"),
                QStringLiteral("--demo")});
        archivio = QDir(testsupport::home()).absoluteFilePath(QStringLiteral("archives/lombrivo.sqlite"));
        ASSERT_TRUE(QFileInfo::exists(archivio));
    }

    void TearDown() override
    {
        // Every program of the road ends here, before its X server does.
        for (qint64 pid : programmi)
            ::kill(pid_t(pid), SIGTERM);
        for (QProcess *p : {&menu, &rilevo, &transito})
            if (p->state() != QProcess::NotRunning && !p->waitForFinished(5000))
                p->kill();
        QSqlDatabase::removeDatabase(QStringLiteral("percorso"));
    }

    void esegui(const QStringList &argomenti)
    {
        QProcess lombrivo;
        lombrivo.setProcessChannelMode(QProcess::MergedChannels);
        lombrivo.start(QDir(QStringLiteral(PROGRAMMI_DIR)).absoluteFilePath(QStringLiteral("lombrivo")), argomenti);
        ASSERT_TRUE(lombrivo.waitForFinished(60000));
        ASSERT_EQ(lombrivo.exitCode(), 0) << lombrivo.readAll().toStdString();
    }

    // The programs draw on the test's X server.
    QProcessEnvironment ambiente() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    void avvia(QProcess &p, const QString &nome, const QStringList &argomenti = {})
    {
        p.setProcessEnvironment(ambiente());
        p.setWorkingDirectory(testsupport::home());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QDir(cartella).absoluteFilePath(nome), argomenti);
        ASSERT_TRUE(p.waitForStarted(10000)) << nome.toStdString();
    }

    // Waits for a window, notes its program for the end of the test and lets the window
    // take the focus before the test types into it.
    uint32_t aspettaFinestra(const QString &titolo, bool inizio = false)
    {
        if (!x.aspettaFinestra(titolo, true, 30000, inizio))
            return 0;
        const uint32_t w = x.finestra(titolo, inizio);
        if (const qint64 pid = x.processo(w))
            programmi.insert(pid);
        QThread::msleep(400);
        return w;
    }

    QSqlDatabase db()
    {
        QSqlDatabase d = QSqlDatabase::contains(QStringLiteral("percorso"))
            ? QSqlDatabase::database(QStringLiteral("percorso"))
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("percorso"));
        d.setDatabaseName(archivio);
        d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(d.isOpen() || d.open()) << d.lastError().text().toStdString();
        return d;
    }

    QVariant valore(const QString &sql)
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    std::optional<Registrazione> registrazione(int numero)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT NumeroRegistrazione, DataRegistrazione, TotaleOperazione, Storno, Stornato, "
                                 "MovimentoStornato, MovimentoCheStorna FROM Movimenti "
                                 "WHERE Cassa = 1 AND NumeroRegistrazione = ?"));
        q.addBindValue(numero);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        if (!q.next())
            return std::nullopt;
        return Registrazione{q.value(0).toInt(),  QDate::fromString(q.value(1).toString(), Qt::ISODate),
                             q.value(2).toDouble(), q.value(3).toBool(),
                             q.value(4).toBool(), q.value(5).toInt(),
                             q.value(6).toInt()};
    }

    // A main window's caption (the handle to drag it by) is on the screen.
    void didascaliaVisibile(uint32_t finestra, const char *quale)
    {
        QString misure;
        EXPECT_TRUE(x.didascaliaSulloSchermo(finestra, &misure)) << quale << ": " << misure.toStdString();
        if (dove() == Ambiente::Openbox)
            EXPECT_GT(x.cornice(finestra).top(), 0) << quale << ": nessuna cornice sotto openbox";
    }

    // Under the window manager, a dialog that may be neither maximised nor resized.
    void nonIngrandibile(uint32_t finestra)
    {
        if (dove() != Ambiente::Openbox)
            return;
        const QStringList azioni = x.azioniPermesse(finestra);
        EXPECT_FALSE(azioni.contains(QStringLiteral("MAXIMIZE_HORZ"))) << azioni.join(u' ').toStdString();
        EXPECT_FALSE(azioni.contains(QStringLiteral("RESIZE"))) << azioni.join(u' ').toStdString();
    }

    e2e::ServerX x;
    QString cartella, archivio;
    QProcess menu, rilevo, transito;
    std::set<qint64> programmi;
};

// The roads run twice: on the bare server and under openbox.
class PercorsoDoppio : public Percorso, public ::testing::WithParamInterface<Ambiente> {
protected:
    Ambiente dove() const override { return GetParam(); }
};

// The menu's own places: the group button "Sportello &Cassa" and, in its panel centred
// on the window, the entry "Rilevo-Storno Registrazione", the last of seven: 111 pixels
// below the middle of the inside, whose height is what the frame leaves of 574.
const QPoint kSportello(539, 89);
QPoint voceRilevo(const QRect &menu)
{
    return QPoint(400, menu.height() / 2 + 111);
}
// The viewer's "&Uscita", in the bottom panel under the pages.
const QPoint kUscita(750, 509);

TEST_P(PercorsoDoppio, TheMenuStartsTheViewerFromItsOwnFolderAndTheSearchShows)
{
    avvia(menu, QStringLiteral("Moravista"));
    const uint32_t finestraMenu = aspettaFinestra(kMenu, true);
    ASSERT_NE(finestraMenu, 0u) << "il menu non si è aperto";
    // The converter starts beside the menu; it is awaited so that it takes no keys later.
    ASSERT_NE(aspettaFinestra(kConvertitore), 0u);
    didascaliaVisibile(finestraMenu, "menu");
    const QPoint origine = x.geometria(finestraMenu).topLeft();

    // The entry is clicked once its panel is drawn over the spot.
    const QPoint voce = origine + voceRilevo(x.geometria(finestraMenu));
    const QRgb sfondo = x.schermo().pixel(voce);
    x.clic(origine + kSportello);
    ASSERT_TRUE(e2e::aspetta([&] { return x.schermo().pixel(voce) != sfondo; })) << "il pannello non si è aperto";
    QThread::msleep(200);
    x.clic(voce);
    const uint32_t ricerca = aspettaFinestra(kRicerca);
    ASSERT_NE(ricerca, 0u) << "la ricerca del Rilevo non si è aperta";
    EXPECT_NE(x.finestra(kRilevo, true), 0u);
    didascaliaVisibile(x.finestra(kRilevo, true), "Rilevo");
    // The program the menu started: the viewer of its folder, working there, without
    // parameter (the live archive).
    const qint64 pid = x.processo(ricerca);
    ASSERT_GT(pid, 0);
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    EXPECT_EQ(QFileInfo(proc + QStringLiteral("exe")).symLinkTarget(), QDir(cartella).absoluteFilePath("Rilevo"));
    EXPECT_EQ(QFileInfo(proc + QStringLiteral("cwd")).symLinkTarget(), QDir(cartella).absolutePath());
    QFile riga(proc + QStringLiteral("cmdline"));
    ASSERT_TRUE(riga.open(QIODevice::ReadOnly));
    const QList<QByteArray> argomenti = riga.readAll().split('\0');
    // argv[0] and the empty piece after its terminating zero.
    EXPECT_EQ(argomenti.size(), 2) << riga.fileName().toStdString();
    // The menu stays where it was, with the viewer over it.
    EXPECT_EQ(x.finestra(kMenu, true), finestraMenu);
}

TEST_P(PercorsoDoppio, DeskOneAndADayFindTheFirstRegistrationAndStornoReversesIt)
{
    // The desk's working day, typed as day and month: it completes to the current year.
    const QDate giorno = QDate::fromString(valore("SELECT DataDiLavoro FROM IntestazioneAgenzia").toString(), Qt::ISODate);
    ASSERT_TRUE(giorno.isValid());
    ASSERT_EQ(giorno.year(), QDate::currentDate().year());
    const int primo = valore(QStringLiteral("SELECT MIN(NumeroRegistrazione) FROM Movimenti WHERE Cassa = 1 "
                                            "AND DataRegistrazione = '%1'")
                                 .arg(giorno.toString(Qt::ISODate)))
                          .toInt();
    ASSERT_GT(primo, 0) << "nessuna registrazione della cassa 1 nel giorno di lavoro";
    const std::optional<Registrazione> prima = registrazione(primo);
    ASSERT_TRUE(prima);
    ASSERT_FALSE(prima->stornato);
    const int prossimo = valore("SELECT NumRegCassa1 FROM IntestazioneAgenzia").toInt() + 1;
    ASSERT_FALSE(registrazione(prossimo));
    db().close();

    avvia(rilevo, QStringLiteral("Rilevo"));
    ASSERT_NE(aspettaFinestra(kRicerca), 0u) << "la ricerca del Rilevo non si è aperta";
    // The focus starts in the desk field; Enter moves on as Tab does.
    x.scrivi(QStringLiteral("1"));
    x.tasto("Return");
    x.tasto("Tab");
    x.scrivi(giorno.toString(QStringLiteral("ddMM")));
    x.tasto("Tab");
    x.alt('r');
    ASSERT_TRUE(x.aspettaFinestra(kRicerca, false)) << "la ricerca è rimasta aperta";
    QThread::msleep(400);

    x.alt('s');
    const uint32_t domanda = aspettaFinestra(kBoxRilevo);
    ASSERT_NE(domanda, 0u) << "nessuna domanda prima dello storno";
    x.alt('s');
    // The mirror registration is written, then the program says so in a box of its own.
    ASSERT_TRUE(e2e::aspetta([&] {
        const uint32_t w = x.finestra(kBoxRilevo);
        return w != 0 && w != domanda;
    })) << "nessun messaggio dopo lo storno";
    QThread::msleep(300);
    x.tasto("Return");
    ASSERT_TRUE(x.aspettaFinestra(kBoxRilevo, false));
    // Out by a click on "&Uscita": without a window manager nothing gives the keyboard
    // back to the window once the box has gone.
    const QRect finestra = x.geometria(x.finestra(kRilevo, true));
    ASSERT_TRUE(finestra.isValid());
    x.clic(finestra.topLeft() + kUscita);
    if (!rilevo.waitForFinished(20000)) {
        x.schermo().save(QStringLiteral("/tmp/percorso-uscita.png"));
        FAIL() << "il Rilevo non si è chiuso con Uscita (schermo in /tmp/percorso-uscita.png)";
    }
    EXPECT_EQ(rilevo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rilevo.exitCode(), 0);

    // The archive holds the mirror on desk 1 with the next number, cross-linked.
    const std::optional<Registrazione> specchio = registrazione(prossimo);
    ASSERT_TRUE(specchio) << "nessuna registrazione di storno nell'archivio";
    EXPECT_TRUE(specchio->storno);
    EXPECT_EQ(specchio->movimentoStornato, primo);
    EXPECT_DOUBLE_EQ(specchio->totale, -prima->totale);
    EXPECT_EQ(specchio->data, giorno);
    const std::optional<Registrazione> stornata = registrazione(primo);
    ASSERT_TRUE(stornata);
    EXPECT_TRUE(stornata->stornato);
    EXPECT_EQ(stornata->movimentoCheStorna, prossimo);
    EXPECT_EQ(valore("SELECT NumRegCassa1 FROM IntestazioneAgenzia").toInt(), prossimo);
}

// --- the desk as a person meets it ------------------------------------------------------

const QString kTransito = QStringLiteral("Stampa transito Coge");
const QString kGuida = QStringLiteral("Guida di Moravista");
const QString kAnteprima = QStringLiteral("Anteprima di stampa - Registrazioni di Contabilità di Agenzia Generale "
                                          "effettuate dal ");
const QColor kAqua(0, 255, 255);

// A picture of the screen, kept where the build keeps the tests' output, to be looked at.
void schermata(const e2e::ServerX &x, const char *nome, bool openbox)
{
    QDir().mkpath(QStringLiteral(SCHERMATE_DIR));
    x.schermo().save(QStringLiteral(SCHERMATE_DIR "/%1-%2.png").arg(openbox ? "openbox" : "nudo", QLatin1String(nome)));
}

bool coloreVicino(QRgb a, const QColor &b)
{
    return std::abs(qRed(a) - b.red()) < 24 && std::abs(qGreen(a) - b.green()) < 24 && std::abs(qBlue(a) - b.blue()) < 24;
}

// The search: "Data non valida" comes up while Tab takes the focus to the reason; that field
// is entered all the same, and leaving it with a code of three letters keeps the focus
// there, so "Avvia &Ricerca" searches nothing. Then "Aiuto": the help window comes over the
// dialog and is read and closed while the dialog stays modal.
TEST_P(PercorsoDoppio, TheSearchFieldsAroundTheDateMessageAndItsHelp)
{
    const bool openbox = dove() == Ambiente::Openbox;
    avvia(rilevo, QStringLiteral("Rilevo"));
    const uint32_t ricerca = aspettaFinestra(kRicerca);
    ASSERT_NE(ricerca, 0u) << "la ricerca del Rilevo non si è aperta";
    const uint32_t principale = x.finestra(kRilevo, true);
    ASSERT_NE(principale, 0u);
    didascaliaVisibile(principale, "Rilevo");
    schermata(x, "rilevo-ricerca", openbox);
    const QPoint origine = x.geometria(ricerca).topLeft();
    const QPoint causale = origine + QPoint(282 + 38, 90 + 10); // EdCau, right of its text

    x.tasto("Tab");
    x.tasto("Tab");
    x.scrivi(QStringLiteral("3102"));
    x.tasto("Tab");
    const uint32_t scatola = aspettaFinestra(kBoxRilevo);
    ASSERT_NE(scatola, 0u) << "nessun \"Data non valida\"";
    QThread::msleep(300); // drawn
    schermata(x, "ricerca-data-non-valida", openbox);
    x.tasto("Return");
    ASSERT_TRUE(x.aspettaFinestra(kBoxRilevo, false));
    // The reason field has the focus colour: it was entered under the box.
    ASSERT_TRUE(e2e::aspetta([&] { return coloreVicino(x.schermo().pixel(causale), kAqua); }, 5000))
        << "il campo causale non è stato attivato dopo il messaggio";
    schermata(x, "ricerca-dopo-il-messaggio", openbox);
    if (!openbox) // nothing gives the keyboard back on a bare server: a click on a label does
        x.clic(origine + QPoint(100, 97));
    x.scrivi(QStringLiteral("MO0"));
    x.tasto("Tab");
    x.alt('r');
    QThread::msleep(1500);
    EXPECT_EQ(x.finestra(QStringLiteral("Attenzione")), 0u) << "la ricerca è partita con una causale errata";
    EXPECT_NE(x.finestra(kRicerca), 0u);
    EXPECT_TRUE(coloreVicino(x.schermo().pixel(causale), kAqua)) << "il fuoco ha lasciato la causale";

    // "Aiuto": the help window stands over the dialog and takes the keys.
    x.clic(origine + QPoint(386 + 19, 162 + 9));
    const uint32_t guida = aspettaFinestra(kGuida);
    ASSERT_NE(guida, 0u) << "la guida non si è aperta";
    EXPECT_TRUE(x.sopra(guida, ricerca)) << "la guida è dietro la ricerca";
    schermata(x, "ricerca-con-guida", openbox);
    x.alt('c');
    EXPECT_TRUE(x.aspettaFinestra(kGuida, false, 5000)) << "la guida non si chiude mentre la ricerca è aperta";
    EXPECT_NE(x.finestra(kRicerca), 0u);
}

// The transit: a date still being typed when "Stampa" (which takes no focus) is clicked is
// completed as leaving the field would: the run and its title use the dates shown, never
// the zero date. F1 opens the help; the preview is looked at.
TEST_P(PercorsoDoppio, TheTransitRunsOnTheDatesShownCompleted)
{
    const bool openbox = dove() == Ambiente::Openbox;
    const QDate lavoro = QDate::fromString(valore("SELECT DataDiLavoro FROM IntestazioneAgenzia").toString(), Qt::ISODate);
    ASSERT_TRUE(lavoro.isValid());
    db().close();
    avvia(transito, QStringLiteral("LedgerFeed"));
    const uint32_t finestra = aspettaFinestra(kTransito);
    ASSERT_NE(finestra, 0u) << "LedgerFeed non si è aperto";
    didascaliaVisibile(finestra, "LedgerFeed");
    schermata(x, "ledgerfeed", openbox);
    const QPoint origine = x.geometria(finestra).topLeft();

    // F1 opens the window's help page.
    x.clic(origine + QPoint(400 + 60, 41 + 14 + 10)); // into "dal"
    x.tasto("F1");
    ASSERT_NE(aspettaFinestra(kGuida), 0u) << "F1 non apre la guida";
    x.alt('c');
    ASSERT_TRUE(x.aspettaFinestra(kGuida, false, 5000));

    // "dal": everything selected and "0106" typed, then a click on "Stampa".
    x.clic(origine + QPoint(400 + 60, 41 + 14 + 10));
    x.ctrl('a');
    x.scrivi(QStringLiteral("0106"));
    x.clic(origine + QPoint(660 + 53, 41 + 122 + 22));
    const QString titolo = kAnteprima + QStringLiteral("01/06/%1 al %2").arg(lavoro.year()).arg(lavoro.toString(QStringLiteral("dd/MM/yyyy")));
    const uint32_t anteprima = aspettaFinestra(kAnteprima, true);
    ASSERT_NE(anteprima, 0u) << "nessuna anteprima";
    EXPECT_EQ(x.finestra(titolo), anteprima) << "l'anteprima non porta le date mostrate, completate";
    QThread::msleep(500);
    schermata(x, "anteprima", openbox);
    x.tasto("Escape");
    EXPECT_TRUE(x.aspettaFinestra(kAnteprima, false, 10000, true));

    // A trial run asks for the folder first: a dialog described without title-bar buttons,
    // which cannot be maximised nor resized (openbox keeps its minimise and close).
    x.clic(origine + QPoint(146 + 30, 41 + 86 + 50)); // "Stampa di Prova ..."
    x.clic(origine + QPoint(660 + 53, 41 + 122 + 22));
    const uint32_t scelta = aspettaFinestra(QStringLiteral("Scelta Destinazione "));
    ASSERT_NE(scelta, 0u) << "nessuna scelta della cartella";
    schermata(x, "scelta-cartella", openbox);
    nonIngrandibile(scelta);
    x.clic(x.geometria(scelta).topLeft() + QPoint(6 + 30, 258 + 12)); // "Annulla"
    EXPECT_TRUE(x.aspettaFinestra(QStringLiteral("Scelta Destinazione "), false, 10000));
}

// Every program's main window shows its caption on the screen; a second menu says the
// first runs (in a box wide enough for its title) and brings it to the front.
TEST_P(PercorsoDoppio, MainWindowsAndASecondMenu)
{
    const bool openbox = dove() == Ambiente::Openbox;
    avvia(menu, QStringLiteral("Moravista"));
    const uint32_t finestraMenu = aspettaFinestra(kMenu, true);
    ASSERT_NE(finestraMenu, 0u) << "il menu non si è aperto";
    const uint32_t convertitore = aspettaFinestra(kConvertitore);
    ASSERT_NE(convertitore, 0u);
    didascaliaVisibile(finestraMenu, "menu");
    didascaliaVisibile(convertitore, "convertitore");
    QThread::msleep(500);
    schermata(x, "menu", openbox);

    // The converter over the menu, as a user leaves it; then the menu is started again.
    x.clic(x.geometria(convertitore).topLeft() + QPoint(5, 5));
    QProcess secondo;
    avvia(secondo, QStringLiteral("Moravista"));
    const uint32_t scatola = aspettaFinestra(QStringLiteral("Errore apertura programma"));
    ASSERT_NE(scatola, 0u) << "il secondo menu non dice nulla";
    schermata(x, "secondo-menu", openbox);
    // A message box can be closed and moved, not maximised nor resized.
    nonIngrandibile(scatola);
    if (openbox)
        EXPECT_TRUE(x.azioniPermesse(scatola).contains(QStringLiteral("CLOSE")));
    x.tasto("Return");
    ASSERT_TRUE(secondo.waitForFinished(20000));
    EXPECT_EQ(secondo.exitCode(), 0);
    EXPECT_TRUE(e2e::aspetta([&] { return x.sopra(finestraMenu, convertitore); }, 5000))
        << "il menu in esecuzione non è venuto davanti";
}

INSTANTIATE_TEST_SUITE_P(Ambienti, PercorsoDoppio, ::testing::Values(Ambiente::Nudo, Ambiente::Openbox),
                         [](const auto &info) { return info.param == Ambiente::Nudo ? "XNudo" : "Openbox"; });

} // namespace