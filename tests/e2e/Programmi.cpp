/*
 * Sets up and tears down the real programs an end-to-end test runs against its own X server, plus
 * an accessibility bus on a D-Bus session private to the test. On Programmi, prepara must come
 * first: it fills m_cartella and makes the demo archives. avvia then starts programs from that
 * folder with m_ambiente and keeps ownership of them in m_avviati, while pids handed to segui are
 * ended by signal in the destructor. BusAccessibilita starts dbus-daemon, reads its address,
 * starts at-spi-bus-launcher on it and polls until org.a11y.Bus answers; aggiungiA passes that
 * address to a program's environment, and albero asks a Python script for the tree as JSON.
 * Shutdown reads /proc to find the children each process left behind.
 */
#include "Programmi.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

namespace e2e {

namespace {

// The processes below a process (children first in the list's tail), read from /proc.
QList<qint64> discendenti(qint64 pid)
{
    // Breadth-first over a list that grows while it is walked: index i reaches entries appended by
    // earlier passes, so grandchildren turn up in later passes. Each pass rescans the whole of
    // /proc.
    QList<qint64> tutti{pid};
    for (qsizetype i = 0; i < tutti.size(); ++i) {
        const QStringList voci = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &v : voci) {
            bool numero = false;
            const qint64 figlio = v.toLongLong(&numero);
            if (!numero)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(figlio));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (comm) state ppid ...: the command may hold blanks, the ')' closes it.
            const QByteArray riga = stat.readAll();
            // After ") " the fields are state, then ppid, so campi[1] is the parent. For example
            // "123 (my prog) S 45 ..." gives "S 45 ...", and campi[1] is "45".
            const QList<QByteArray> campi = riga.mid(riga.lastIndexOf(')') + 2).split(' ');
            // The contains check keeps a process from being appended twice.
            if (campi.size() > 1 && campi.at(1).toLongLong() == tutti.at(i) && !tutti.contains(figlio))
                tutti << figlio;
        }
    }
    // Drops the starting pid, so only descendants remain; a process with no children yields an
    // empty list.
    tutti.removeFirst();
    return tutti;
}

// Whether a process has ended (gone, or a zombie left for its parent to collect).
bool finito(qint64 pid)
{
    // A /proc entry that cannot be opened counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray riga = stat.readAll();
    // The state is the single character after ") ". A zombie stays in /proc until its parent
    // collects it, so it counts as ended here.
    return riga.mid(riga.lastIndexOf(')') + 2, 1) == "Z";
}

// Ends a process that a process of the test started: asked first, then forced.
void finisci(qint64 pid)
{
    ::kill(pid_t(pid), SIGTERM);
    // Polls every 20 ms. SIGKILL follows after 100 polls (about 2 s), and the loop gives up after
    // 200 polls (about 4 s) whether or not the process ended.
    for (int i = 0; i < 200 && !finito(pid); ++i) {
        if (i == 100)
            ::kill(pid_t(pid), SIGKILL);
        QThread::msleep(20);
    }
}

// Only for processes a QProcess owns: terminate, kill if still running after 5 s, then wait once
// more so QProcess sees the exit. A process that is not running is skipped.
void termina(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000))
        p.kill();
    p.waitForFinished(5000);
}

} // namespace

// --- Programmi -------------------------------------------------------------------------------

Programmi::Programmi(const ServerX &x)
    : m_display(x.display())
    , m_ambiente(QProcessEnvironment::systemEnvironment())
{
    // DISPLAY points programs at the test's Xvfb, and QT_QPA_PLATFORM makes Qt use xcb whatever
    // the surrounding session would choose.
    m_ambiente.insert(QStringLiteral("DISPLAY"), x.display());
    m_ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

Programmi::~Programmi()
{
    // Followed pids have no QProcess, so they are ended by signal first; the owned processes come
    // after.
    for (qint64 pid : m_seguiti)
        finisci(pid);
    for (auto &p : m_avviati)
        termina(*p);
}

bool Programmi::prepara(const QStringList &programmi)
{
    // The folder lies under testsupport::home(), so each test's copies stay in its own home.
    m_cartella = QDir(testsupport::home()).absoluteFilePath(QStringLiteral("programmi"));
    if (!QDir().mkpath(m_cartella)) {
        m_errore = QStringLiteral("cartella dei programmi non creata");
        return false;
    }
    for (const QString &nome : programmi) {
        const QString da = QDir(QStringLiteral(PROGRAMMI_DIR)).absoluteFilePath(nome);
        // QFile::copy does not overwrite, so a name already in the folder fails here. prepara
        // stops at the first failure and leaves earlier copies in place.
        if (!QFile::copy(da, QDir(m_cartella).absoluteFilePath(nome))) {
            m_errore = QStringLiteral("programma non copiato: ") + da;
            return false;
        }
    }
    // lombrivo runs from the build folder, not from the copy. It runs twice: a plain demo init,
    // then one with the alias LombrivoStorico.
    const QString lombrivo = QDir(QStringLiteral(PROGRAMMI_DIR)).absoluteFilePath(QStringLiteral("lombrivo"));
    for (const QStringList &argomenti : {QStringList{QStringLiteral("init"), QStringLiteral("--demo")},
                                         QStringList{QStringLiteral("init"), QStringLiteral("--alias"),
                                                     QStringLiteral("LombrivoStorico"), QStringLiteral("--demo")}}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(lombrivo, argomenti);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            m_errore = QStringLiteral("lombrivo %1: %2").arg(argomenti.join(u' '), QString::fromLocal8Bit(p.readAll()));
            return false;
        }
    }
    return true;
}

void Programmi::daiTastiera(uint32_t finestra)
{
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (!xcb_connection_has_error(c)) {
        // With POINTER_ROOT as the revert target, focus falls back to the pointer's root if the
        // window goes away.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, finestra, XCB_CURRENT_TIME);
        xcb_flush(c);
        // Answered once the server has done it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

// The returned pointer stays owned by m_avviati until destruction. If the program does not start
// within 10 s, the result is nullptr with the reason in errore(), and the QProcess is destroyed
// with p.
QProcess *Programmi::avvia(const QString &nome, const QStringList &argomenti)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(m_ambiente);
    p->setWorkingDirectory(m_cartella);
    // The program's output goes straight to the test's own stdout and stderr.
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QDir(m_cartella).absoluteFilePath(nome), argomenti);
    if (!p->waitForStarted(10000)) {
        m_errore = QStringLiteral("%1 non si avvia").arg(nome);
        return nullptr;
    }
    m_avviati.push_back(std::move(p));
    return m_avviati.back().get();
}

// --- BusAccessibilita ----------------------------------------------------------------------

BusAccessibilita::BusAccessibilita()
{
    // The daemon is looked up on PATH, while the launcher has a fixed path.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (daemon.isEmpty() || !QFileInfo(launcher).isExecutable()) {
        m_errore = QStringLiteral("dbus-daemon o at-spi-bus-launcher mancanti (scripts/setup.sh li installa)");
        return;
    }
    // A session bus that only this test knows: the address it prints on its first line.
    m_sessione.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // Reads stdout until a newline arrives or 10 s pass with nothing new. An empty result means
    // the session did not start.
    QByteArray indirizzo;
    if (m_sessione.waitForStarted(10000))
        while (!indirizzo.contains('\n') && m_sessione.waitForReadyRead(10000))
            indirizzo += m_sessione.readAllStandardOutput();
    m_indirizzo = QString::fromLocal8Bit(indirizzo.trimmed());
    if (m_indirizzo.isEmpty()) {
        m_errore = QStringLiteral("la sessione D-Bus non parte: ") + QString::fromLocal8Bit(m_sessione.readAllStandardError());
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_indirizzo);
    // Removed so that an inherited value cannot send the launcher to some other accessibility bus.
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    m_launcher.setProcessEnvironment(env);
    m_launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    m_launcher.start(launcher, {QStringLiteral("--launch-immediately")});
    if (!m_launcher.waitForStarted(10000)) {
        m_errore = QStringLiteral("at-spi-bus-launcher non parte");
        return;
    }
    // Ready once the accessibility bus answers on the session.
    QProcess chiedi;
    // Up to 100 tries, each waiting up to 5 s plus a 100 ms pause. The first dbus-send that exits
    // with 0 returns with m_errore empty, so pronto() is true.
    for (int i = 0; i < 100; ++i) {
        chiedi.setProcessEnvironment(env);
        chiedi.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                  QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                  QStringLiteral("org.a11y.Bus.GetAddress")});
        if (chiedi.waitForFinished(5000) && chiedi.exitCode() == 0)
            return;
        QThread::msleep(100);
    }
    m_errore = QStringLiteral("il bus dell'accessibilità non risponde");
}

BusAccessibilita::~BusAccessibilita()
{
    ferma();
}

// Safe to call again: processes that are not running are skipped.
void BusAccessibilita::ferma()
{
    // The launcher, then what it started (the accessibility bus and its registry), then
    // the session.
    for (QProcess *p : {&m_launcher, &m_sessione}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        // Descendants are read before the parent ends; after that they are reparented and no
        // longer match its pid as ppid. The reverse walk ends the deepest ones first.
        const QList<qint64> figli = discendenti(p->processId());
        termina(*p);
        for (qsizetype i = figli.size() - 1; i >= 0; --i)
            finisci(figli.at(i));
    }
}

void BusAccessibilita::aggiungiA(QProcessEnvironment &env) const
{
    // Same session address the launcher got, so programs find its accessibility bus. The two Qt
    // variables turn accessibility on in the programs.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_indirizzo);
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
}

// env should already hold aggiungiA's variables. On a two-minute timeout the script is killed and
// the result is empty. On a nonzero exit or output that is not a JSON object, errore() gets the
// exit code, any "error" field the script printed, and its stderr.
QJsonObject BusAccessibilita::albero(qint64 pid, const QProcessEnvironment &env)
{
    QProcess python;
    python.setProcessEnvironment(env);
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ATSPI_ALBERO), QString::number(pid)});
    if (!python.waitForFinished(120000)) {
        python.kill();
        python.waitForFinished(5000);
        m_errore = QStringLiteral("la lettura dell'albero non finisce");
        return {};
    }
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &e);
    if (python.exitCode() != 0 || !doc.isObject()) {
        m_errore = QStringLiteral("albero non letto (%1): %2 %3")
                       .arg(python.exitCode())
                       .arg(doc.object().value(QStringLiteral("error")).toString(),
                            QString::fromLocal8Bit(python.readAllStandardError()));
        return {};
    }
    return doc.object();
}

} // namespace e2e
