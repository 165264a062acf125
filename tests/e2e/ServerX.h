#pragma once

// A real X server of the test's own (Xvfb, on a display it picks free) and a client of
// it that sees the programs' windows as any other client does and types and clicks into
// them through the XTEST extension, as a user would.

#include <QImage>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

struct xcb_connection_t;

namespace e2e {

class ServerX {
public:
    ServerX();
    ~ServerX();
    ServerX(const ServerX &) = delete;
    ServerX &operator=(const ServerX &) = delete;

    // Whether the server runs and answers; `perche` says why not.
    bool pronto() const { return m_c != nullptr; }
    // Starts a window manager (openbox) on the server and waits until it manages it;
    // false, with `perche`, when it cannot.
    bool avviaGestore();
    bool conGestore() const { return m_gestore.state() != QProcess::NotRunning; }
    QString perche() const { return m_perche; }
    // ":N", for the programs' DISPLAY.
    QString display() const { return m_display; }

    // A shown top-level window with exactly that title, or only beginning with it when
    // `inizio`; 0 when there is none.
    uint32_t finestra(const QString &titolo, bool inizio = false) const;
    // Waits for one to be shown (true) or gone (false).
    bool aspettaFinestra(const QString &titolo, bool mostrata, int ms = 20000, bool inizio = false) const;
    // Where a window's inside lies on the screen.
    QRect geometria(uint32_t finestra) const;
    // The process that shows the window, as its toolkit declares it (_NET_WM_PID); 0 when
    // it declares none.
    qint64 processo(uint32_t finestra) const;

    // The frame the window manager put around a window (its _NET_FRAME_EXTENTS); none on a
    // bare server.
    QMargins cornice(uint32_t finestra) const;
    // Whether the window's caption bar (the frame above its inside, less a border as thick
    // as the frame's side) lies on the screen; on a bare server, whether its inside does.
    bool didascaliaSulloSchermo(uint32_t finestra, QString *dove = nullptr) const;
    // What the window manager lets the user do with a window (_NET_WM_ALLOWED_ACTIONS, as
    // the names after "_NET_WM_ACTION_").
    QStringList azioniPermesse(uint32_t finestra) const;

    // A left click at a point of the screen.
    void clic(const QPoint &punto);
    // Typing: characters (digits and letters), a key by name ("Tab", "Return", "Escape",
    // "F1"), a letter with Alt or Ctrl held.
    void scrivi(const QString &testo);
    void tasto(const char *nome);
    void alt(char lettera);
    void ctrl(char lettera);
    // Whether window `a` stands above window `b` (their frames, under a window manager).
    bool sopra(uint32_t a, uint32_t b) const;
    // What the screen shows.
    QImage schermo() const;

private:
    uint8_t codice(uint32_t keysym, bool &maiuscola) const;
    void premi(uint8_t codice, bool giu);
    void batti(uint32_t keysym, bool conAlt, bool conCtrl = false);
    uint32_t cima(uint32_t finestra) const;

    QProcess m_xvfb;
    QProcess m_gestore;
    xcb_connection_t *m_c = nullptr;
    uint32_t m_root = 0;
    QString m_display;
    QString m_perche;
};

// Waits until the condition holds, giving the event loop its turn; false when it never did.
bool aspetta(const std::function<bool()> &condizione, int ms = 20000);

} // namespace e2e
