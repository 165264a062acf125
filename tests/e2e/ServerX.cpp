/*
 * Runs a private Xvfb for one test and drives it through a single xcb connection. It finds windows
 * by title, reads their geometry, frame, stacking, pid and allowed actions, and fakes pointer and
 * key input through XTEST. The constructor starts Xvfb with -displayfd, connects and checks for
 * XTEST; on failure m_perche holds the reason and m_c is never assigned. Apart from finestra,
 * which returns 0 without a connection, the methods use m_c unchecked, so they need a constructor
 * that succeeded. avviaGestore starts openbox and waits for its EWMH check window. aspetta polls
 * any condition while letting Qt process events.
 */
#include "ServerX.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace e2e {

namespace {

// The key symbols the tests type besides digits and letters.
constexpr uint32_t kTab = 0xff09, kReturn = 0xff0d, kEscape = 0xff1b, kHome = 0xff50, kDown = 0xff54,
                   kShift = 0xffe1, kAlt = 0xffe9, kControl = 0xffe3, kF1 = 0xffbe;

// Owns a reply that xcb allocates with malloc and frees it when the scope ends. A failed request
// gives a null reply, tested through operator bool.
template <typename T>
struct Risposta {
    T *r;
    explicit Risposta(T *reply) : r(reply) {}
    ~Risposta() { std::free(r); }
    T *operator->() const { return r; }
    explicit operator bool() const { return r != nullptr; }
};

xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    // only_if_exists is 0, so an unknown name is created as an atom. NONE is returned only when no
    // reply comes.
    Risposta r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString titolo(xcb_connection_t *c, xcb_window_t w)
{
    // Tries _NET_WM_NAME as UTF8_STRING first, then WM_NAME of any type. Only an 8-bit value that
    // is not empty counts, read up to 256 units, and both are decoded as UTF-8.
    for (const auto &[nome, tipo] : {std::pair{"_NET_WM_NAME", "UTF8_STRING"}, {"WM_NAME", ""}}) {
        const xcb_atom_t t = *tipo ? atomo(c, tipo) : xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY);
        Risposta r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, atomo(c, nome), t, 0, 256), nullptr));
        if (r && r->format == 8 && xcb_get_property_value_length(r.r) > 0)
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r.r)),
                                     xcb_get_property_value_length(r.r));
    }
    return {};
}

} // namespace

// The condition is checked before the deadline, so one that holds at the deadline still returns
// true, and ms = 0 checks once. Each cycle processes events for up to 20 ms, so QProcess and other
// Qt objects keep updating, then sleeps 30 ms.
bool aspetta(const std::function<bool()> &condizione, int ms)
{
    QDeadlineTimer scadenza(ms);
    while (!condizione()) {
        if (scadenza.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(30);
    }
    return true;
}

ServerX::ServerX()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_perche = QStringLiteral("Xvfb non installato");
        return;
    }
    // -displayfd: the server takes the first free display and writes its number.
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray numero;
    if (m_xvfb.waitForStarted(10000))
        while (!numero.contains('\n') && m_xvfb.waitForReadyRead(10000))
            numero += m_xvfb.readAllStandardOutput();
    bool ok = false;
    numero.trimmed().toInt(&ok);
    if (!ok) {
        m_perche = QStringLiteral("Xvfb non si avvia: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(numero.trimmed());
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        m_perche = QStringLiteral("Xvfb non risponde");
        return;
    }
    // XTEST is needed by clic and premi; its absence counts as a failed start.
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!xtest || !xtest->present) {
        xcb_disconnect(c);
        m_perche = QStringLiteral("Xvfb senza l'estensione XTEST");
        return;
    }
    m_c = c;
    // Root window of the first screen; pointer moves, searches and screenshots are all relative to
    // it.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

ServerX::~ServerX()
{
    // Order: window manager first, then this connection, then the server they both use.
    if (m_gestore.state() != QProcess::NotRunning) {
        m_gestore.terminate();
        if (!m_gestore.waitForFinished(5000))
            m_gestore.kill();
        m_gestore.waitForFinished(5000);
    }
    if (m_c)
        xcb_disconnect(m_c);
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
    }
}

namespace {

// Returns up to 256 values. The result is empty when there is no reply or the format is not 32,
// which includes a missing property (format 0). The value length is in bytes, hence /4.
std::vector<uint32_t> leggi32(xcb_connection_t *c, xcb_window_t w, const char *proprieta, xcb_atom_t tipo)
{
    Risposta r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, atomo(c, proprieta), tipo, 0, 256), nullptr));
    if (!r || r->format != 32)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.r));
    return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.r) / 4);
}

QString nomeAtomo(xcb_connection_t *c, xcb_atom_t a)
{
    Risposta r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
    return r ? QString::fromLatin1(xcb_get_atom_name_name(r.r), xcb_get_atom_name_name_length(r.r)) : QString();
}

} // namespace

bool ServerX::avviaGestore()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_perche = QStringLiteral("openbox non installato");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_gestore.setProcessEnvironment(env);
    // stdout goes to the null device, while stderr still reaches the test's output.
    m_gestore.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_gestore.setStandardOutputFile(QProcess::nullDevice());
    m_gestore.start(openbox, {QStringLiteral("--sm-disable")});
    if (!m_gestore.waitForStarted(10000)) {
        m_perche = QStringLiteral("openbox non si avvia");
        return false;
    }
    // Managing once its check window names itself (EWMH).
    const bool pronto = aspetta([&] {
        const auto w = leggi32(m_c, m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
        return w.size() == 1 && leggi32(m_c, w.front(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) == w;
    }, 20000);
    if (!pronto)
        m_perche = QStringLiteral("openbox non gestisce lo schermo");
    return pronto;
}

QMargins ServerX::cornice(uint32_t w) const
{
    const auto v = leggi32(m_c, w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom. For example 1,1,20,1 gives QMargins(1,20,1,1). Without the property the margins are
    // zero.
    return v.size() == 4 ? QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])) : QMargins();
}

bool ServerX::didascaliaSulloSchermo(uint32_t w, QString *dove) const
{
    const QRect dentro = geometria(w);
    const QMargins c = cornice(w);
    // The caption bar: from the frame's top, past a border as thick as its side, down to
    // the inside.
    const QRect barra(dentro.left(), dentro.top() - c.top() + c.left(), dentro.width(), c.top() - c.left());
    if (dove)
        *dove = QStringLiteral("dentro %1,%2 %3x%4, cornice %5/%6/%7/%8")
                    .arg(dentro.x()).arg(dentro.y()).arg(dentro.width()).arg(dentro.height())
                    .arg(c.left()).arg(c.top()).arg(c.right()).arg(c.bottom());
    if (!dentro.isValid() || dentro.left() < 0 || barra.top() < 0)
        return false;
    const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    // The bar's top must also be above the screen's bottom edge, and the inside's left edge must
    // be before its right edge.
    return barra.top() < s->height_in_pixels && dentro.left() < s->width_in_pixels;
}

QStringList ServerX::azioniPermesse(uint32_t w) const
{
    QStringList out;
    // Strips the EWMH prefix, so _NET_WM_ACTION_MOVE becomes "MOVE".
    for (uint32_t a : leggi32(m_c, w, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM))
        out << nomeAtomo(m_c, a).remove(QStringLiteral("_NET_WM_ACTION_"));
    return out;
}

uint32_t ServerX::finestra(const QString &cercato, bool inizio) const
{
    if (!m_c)
        return 0;
    // Top-level windows first, front to back; under a window manager they stand in its
    // frames, one or two levels down.
    std::function<uint32_t(xcb_window_t, int)> cerca = [&](xcb_window_t padre, int livello) -> uint32_t {
        Risposta albero(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, padre), nullptr));
        if (!albero)
            return 0;
        const xcb_window_t *figli = xcb_query_tree_children(albero.r);
        const int n = xcb_query_tree_children_length(albero.r);
        std::vector<xcb_window_t> dentro;
        for (int i = n - 1; i >= 0; --i) {
            Risposta a(xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, figli[i]), nullptr));
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const QString t = titolo(m_c, figli[i]);
            if (!t.isEmpty() && (inizio ? t.startsWith(cercato) : t == cercato))
                return figli[i];
            if (t.isEmpty())
                dentro.push_back(figli[i]);
        }
        if (livello < 3)
            for (xcb_window_t w : dentro)
                if (const uint32_t trovata = cerca(w, livello + 1))
                    return trovata;
        return 0;
    };
    return cerca(m_root, 1);
}

bool ServerX::aspettaFinestra(const QString &titolo, bool mostrata, int ms, bool inizio) const
{
    // With mostrata false, this waits for the window to disappear.
    return aspetta([&] { return (finestra(titolo, inizio) != 0) == mostrata; }, ms);
}

QRect ServerX::geometria(uint32_t w) const
{
    Risposta g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr));
    // get_geometry's x and y are relative to the parent, which under a manager is its frame.
    // Translating (0,0) to the root gives screen coordinates.
    Risposta t(xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr));
    if (!g || !t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

qint64 ServerX::processo(uint32_t w) const
{
    // Reads a single 32-bit value; 0 when the property is missing.
    Risposta r(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, w, atomo(m_c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.r) < 4)
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(r.r));
}

void ServerX::clic(const QPoint &p)
{
    // Moves the pointer to an absolute root position, then presses and releases button 1. A pause
    // follows each event so clients receive them in order.
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(p.x()), int16_t(p.y()), 0);
    xcb_flush(m_c);
    QThread::msleep(60);
    for (uint8_t tipo : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
        xcb_test_fake_input(m_c, tipo, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
        QThread::msleep(60);
    }
}

uint8_t ServerX::codice(uint32_t keysym, bool &maiuscola) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_c);
    // The mapping is fetched on every call, covering every keycode from min to max.
    const int primo = setup->min_keycode, n = setup->max_keycode - setup->min_keycode + 1;
    Risposta mappa(xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, uint8_t(primo), uint8_t(n)), nullptr));
    if (!mappa)
        return 0;
    const xcb_keysym_t *simboli = xcb_get_keyboard_mapping_keysyms(mappa.r);
    const int perTasto = mappa->keysyms_per_keycode;
    // Only the first two columns are checked: plain, then shifted. A match in the second sets
    // maiuscola. When nothing matches, 0 is returned and maiuscola is left as it was.
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < perTasto && j < 2; ++j)
            if (simboli[k * perTasto + j] == keysym) {
                maiuscola = j == 1;
                return uint8_t(primo + k);
            }
    return 0;
}

void ServerX::premi(uint8_t tasto, bool giu)
{
    xcb_test_fake_input(m_c, giu ? XCB_KEY_PRESS : XCB_KEY_RELEASE, tasto, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
    QThread::msleep(25);
}

void ServerX::batti(uint32_t keysym, bool conAlt, bool conCtrl)
{
    bool maiuscola = false, nessuna = false;
    const uint8_t k = codice(keysym, maiuscola);
    const uint8_t shift = codice(kShift, nessuna), alt = codice(kAlt, nessuna), ctrl = codice(kControl, nessuna);
    // Modifiers are pressed as Ctrl, Alt, Shift and released in the reverse order, wrapped around
    // the key itself.
    if (conCtrl)
        premi(ctrl, true);
    if (conAlt)
        premi(alt, true);
    if (maiuscola)
        premi(shift, true);
    premi(k, true);
    premi(k, false);
    if (maiuscola)
        premi(shift, false);
    if (conAlt)
        premi(alt, false);
    if (conCtrl)
        premi(ctrl, false);
}

void ServerX::scrivi(const QString &testo)
{
    // Latin-1 keysyms equal their character codes. 'A' gives 0x41, found in the shifted column of
    // the 'a' key, so Shift is held.
    for (QChar ch : testo)
        batti(ch.toLatin1(), false);
}

void ServerX::tasto(const char *nome)
{
    const std::pair<const char *, uint32_t> tasti[] = {
        {"Tab", kTab}, {"Return", kReturn}, {"Escape", kEscape}, {"Home", kHome}, {"Down", kDown}, {"F1", kF1}};
    // An unknown name types nothing.
    for (const auto &[n, simbolo] : tasti)
        if (std::strcmp(n, nome) == 0)
            batti(simbolo, false);
}

void ServerX::alt(char lettera)
{
    // Alt with the letter's keysym. An uppercase letter also holds Shift, through batti.
    batti(uint32_t(lettera), true);
}

void ServerX::ctrl(char lettera)
{
    batti(uint32_t(lettera), false, true);
}

uint32_t ServerX::cima(uint32_t w) const
{
    // The ancestor that is a child of the root: the window manager's frame, or the window.
    for (xcb_window_t corrente = w;;) {
        // Climbs parents until one is the root. A query that fails, for example on a window that
        // is gone, gives 0.
        Risposta albero(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, corrente), nullptr));
        if (!albero)
            return 0;
        if (albero->parent == m_root || albero->parent == XCB_WINDOW_NONE)
            return corrente;
        corrente = albero->parent;
    }
}

bool ServerX::sopra(uint32_t a, uint32_t b) const
{
    // Compares top-level ancestors, so under a manager the frames are compared.
    const uint32_t ca = cima(a), cb = cima(b);
    Risposta albero(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
    if (!albero || !ca || !cb)
        return false;
    // The root's children go from the bottom of the stack to its top.
    const xcb_window_t *figli = xcb_query_tree_children(albero.r);
    int ia = -1, ib = -1;
    for (int i = 0; i < xcb_query_tree_children_length(albero.r); ++i) {
        if (figli[i] == ca)
            ia = i;
        if (figli[i] == cb)
            ib = i;
    }
    // A higher index is higher in the stack. The result is false when either window is missing or
    // both share one top-level ancestor.
    return ia >= 0 && ib >= 0 && ia > ib;
}

QImage ServerX::schermo() const
{
    const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    Risposta r(xcb_get_image_reply(m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, s->width_in_pixels,
                                                      s->height_in_pixels, ~0u),
                                   nullptr));
    if (!r)
        return {};
    // copy() detaches the pixels from the reply buffer, which Risposta frees on return.
    return QImage(xcb_get_image_data(r.r), s->width_in_pixels, s->height_in_pixels, QImage::Format_RGB32).copy();
}

} // namespace e2e
