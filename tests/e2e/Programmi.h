#pragma once

// The suite's real programs for a test under its own X server: copied into a folder of
// the test's own (the menu starts its siblings from its own folder), on the demo
// archives, started with the test's display; and, for a screen reader's view, an
// accessibility bus of the test's own on a D-Bus session of its own.

#include "ServerX.h"

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <vector>

namespace e2e {

class Programmi {
public:
    explicit Programmi(const ServerX &x);
    // Ends every program it started or followed, before the X server goes.
    ~Programmi();
    Programmi(const Programmi &) = delete;
    Programmi &operator=(const Programmi &) = delete;

    // Copies the named programs from the build folder (a link would resolve there and
    // the menu would start the build folder's programs); makes the demo archives, live
    // and historical, as the README's first command makes them. False with the reason
    // in errore().
    bool prepara(const QStringList &programmi);
    QString cartella() const { return m_cartella; }
    QString errore() const { return m_errore; }

    // What the programs run with: the test's display and MORAVISTA_HOME.
    QProcessEnvironment &ambiente() { return m_ambiente; }

    // Starts a program of the folder, working there.
    QProcess *avvia(const QString &nome, const QStringList &argomenti = {});
    // A program that another one started (seen by its window): ended at the end too.
    void segui(qint64 pid) { m_seguiti.insert(pid); }

    // Gives a window the keyboard, as a window manager does with a window it maps: on a
    // bare X server nothing else does it for a window that is not modal.
    void daiTastiera(uint32_t finestra);

private:
    QString m_display;
    QString m_cartella;
    QString m_errore;
    QProcessEnvironment m_ambiente;
    std::vector<std::unique_ptr<QProcess>> m_avviati;
    std::set<qint64> m_seguiti;
};

// A D-Bus session of the test's own with the accessibility bus of the desktop
// (at-spi-bus-launcher and its registry), as a screen reader finds it; the programs
// started with ambiente() put their windows on it.
class BusAccessibilita {
public:
    BusAccessibilita();
    // Stops the launcher, the buses and the registry it started.
    ~BusAccessibilita();
    BusAccessibilita(const BusAccessibilita &) = delete;
    BusAccessibilita &operator=(const BusAccessibilita &) = delete;

    bool pronto() const { return m_errore.isEmpty(); }
    QString errore() const { return m_errore; }

    // The variables a program needs to join the bus with its accessibility always on.
    void aggiungiA(QProcessEnvironment &env) const;

    // The tree the reader walks for the application of a process (see atspi_albero.py):
    // an object with "role", "name", "states", "actions", "children" and, for a table,
    // "table". Empty, with the reason in errore(), when it cannot be read.
    QJsonObject albero(qint64 pid, const QProcessEnvironment &env);

private:
    void ferma();

    QString m_errore;
    QString m_indirizzo;
    QProcess m_sessione;
    QProcess m_launcher;
};

} // namespace e2e
