/*
 * Marks a top-level widget as an EWMH dock on X11, talking to the display through xcb directly.
 * The constructor creates the native window, interns the atoms and sets the dock type while the
 * window is still unmapped. reserve() and release() write and delete the strut properties.
 * setAlwaysOnTop() and setTaskEntry() go through setState(), which either sends a client message
 * to a running window manager or edits _NET_WM_STATE itself. Without a manager, an always-on-top
 * window installs Filtro and selects substructure events on the root so it can raise itself. m_x
 * stays null off X11 or when the geometry query fails, and every call that would touch the display
 * then returns early.
 */
#include "DockWindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QToolTip>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// A reply of xcb, freed with the block it owns.
template <typename T>
struct Risposta {
    // Owns a reply that xcb allocates with malloc, hence std::free; the pointer is null when the
    // request failed.
    T *p = nullptr;
    explicit Risposta(T *reply) : p(reply) {}
    ~Risposta() { std::free(p); }
    Risposta(const Risposta &) = delete;
    Risposta &operator=(const Risposta &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// A synchronous round trip. only_if_exists is 0, so a missing atom is created; NONE comes back
// only when no reply arrives.
xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    Risposta r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The values of a 32-bit property (atoms, windows, cardinals); empty when it is absent.
std::vector<uint32_t> leggi32(xcb_connection_t *c, xcb_window_t w, xcb_atom_t proprieta, xcb_atom_t tipo)
{
    // Reads at most 1024 32-bit units from offset 0; a reply with any other format or type counts
    // as absent. The value length is in bytes, hence the division by 4.
    Risposta r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, proprieta, tipo, 0, 1024), nullptr));
    if (!r || r->format != 32 || r->type != tipo)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.p));
    return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.p) / 4);
}

void scrivi32(xcb_connection_t *c, xcb_window_t w, xcb_atom_t proprieta, xcb_atom_t tipo,
              const std::vector<uint32_t> &valori)
{
    // An empty list deletes the property instead of writing a zero-length one; setState relies on
    // this when it removes the last state.
    if (valori.empty())
        xcb_delete_property(c, w, proprieta);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, proprieta, tipo, 32, uint32_t(valori.size()),
                            valori.data());
}

// The event mask that this client has selected on the window, or 0 when the query fails.
uint32_t maschera(xcb_connection_t *c, xcb_window_t w)
{
    Risposta r(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return r ? r->your_event_mask : 0;
}

} // namespace

// Per-window X11 state: the connection is borrowed from the toolkit, and the atoms are interned
// once in the constructor.
struct DockWindow::X11 {
    xcb_connection_t *c = nullptr;
    xcb_window_t finestra = XCB_WINDOW_NONE;
    xcb_window_t radice = XCB_WINDOW_NONE;
    xcb_atom_t tipo = XCB_ATOM_NONE, tipoDock = XCB_ATOM_NONE;
    xcb_atom_t strut = XCB_ATOM_NONE, strutParziale = XCB_ATOM_NONE;
    xcb_atom_t stato = XCB_ATOM_NONE, supportati = XCB_ATOM_NONE, controlloWm = XCB_ATOM_NONE;
    uint32_t mascheraRadice = 0; // what the program asked of the root before us

    // The window manager's check window, when one runs and says so (EWMH).
    xcb_window_t gestore() const
    {
        // The EWMH check: the root's property must name exactly one window, and that window's own
        // property must name itself. Any mismatch counts as no manager.
        const auto w = leggi32(c, radice, controlloWm, XCB_ATOM_WINDOW);
        if (w.size() != 1)
            return XCB_WINDOW_NONE;
        const auto eco = leggi32(c, w.front(), controlloWm, XCB_ATOM_WINDOW);
        return eco.size() == 1 && eco.front() == w.front() ? w.front() : xcb_window_t(XCB_WINDOW_NONE);
    }
    bool supporta(xcb_atom_t a) const
    {
        if (gestore() == XCB_WINDOW_NONE)
            return false;
        // A linear scan of _NET_SUPPORTED, read only once a manager has passed the check.
        for (uint32_t s : leggi32(c, radice, supportati, XCB_ATOM_ATOM))
            if (s == a)
                return true;
        return false;
    }
    bool mappata() const
    {
        // Both the viewable and the unviewable states count as mapped.
        Risposta r(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, finestra), nullptr));
        return r && r->map_state != XCB_MAP_STATE_UNMAPPED;
    }
    QSize dimensioniRadice() const
    {
        Risposta r(xcb_get_geometry_reply(c, xcb_get_geometry(c, radice), nullptr));
        return r ? QSize(r->width, r->height) : QSize();
    }
};

// Without a window manager nobody keeps the order: the window raises itself when
// another ordinary window comes up or is restacked.
class DockWindow::Filtro : public QAbstractNativeEventFilter {
public:
    explicit Filtro(DockWindow *dock) : m_dock(dock) {}

    bool nativeEventFilter(const QByteArray &tipo, void *messaggio, qintptr *) override
    {
        // Returns false for every event, so nothing is swallowed. It only acts while always-on-top
        // is requested and X11 is available.
        if (tipo != "xcb_generic_event_t" || !m_dock->m_above || !m_dock->m_x)
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(messaggio);
        const X11 &x = *m_dock->m_x;
        bool altro = false;
        // The high bit marks events delivered through SendEvent, so it is masked off before the
        // type is compared.
        switch (e->response_type & ~0x80) {
        case XCB_MAP_NOTIFY: {
            const auto *m = reinterpret_cast<const xcb_map_notify_event_t *>(e);
            // Root-level notifications about some other window. Override-redirect windows, which
            // are not ordinary windows, are ignored.
            altro = m->event == x.radice && m->window != x.finestra && !m->override_redirect;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *m = reinterpret_cast<const xcb_configure_notify_event_t *>(e);
            altro = m->event == x.radice && m->window != x.finestra && !m->override_redirect;
            break;
        }
        default:
            break;
        }
        // The program's own menus and tips open over the bar for a moment: left alone.
        if (altro && !QApplication::activePopupWidget() && !QToolTip::isVisible())
            m_dock->raiseAboveOthers();
        return false;
    }

private:
    DockWindow *m_dock;
};

DockWindow::DockWindow(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // The X11 native interface exists only on the xcb platform, so offscreen or other platforms
    // leave m_x null.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !x11->connection())
        return;
    m_x = std::make_unique<X11>();
    X11 &x = *m_x;
    x.c = x11->connection();
    // winId() creates the native window now, before the first show.
    x.finestra = xcb_window_t(window->winId());
    {
        // The query also confirms that the window exists and gives its root.
        Risposta g(xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, x.finestra), nullptr));
        if (!g) {
            m_x.reset();
            return;
        }
        x.radice = g->root;
    }
    x.tipo = atomo(x.c, "_NET_WM_WINDOW_TYPE");
    x.tipoDock = atomo(x.c, "_NET_WM_WINDOW_TYPE_DOCK");
    x.strut = atomo(x.c, "_NET_WM_STRUT");
    x.strutParziale = atomo(x.c, "_NET_WM_STRUT_PARTIAL");
    x.stato = atomo(x.c, "_NET_WM_STATE");
    x.supportati = atomo(x.c, "_NET_SUPPORTED");
    x.controlloWm = atomo(x.c, "_NET_SUPPORTING_WM_CHECK");
    // Saved so that watchRestacking can restore exactly what the program had selected on the root.
    x.mascheraRadice = maschera(x.c, x.radice);

    // Set while unmapped: the toolkit keeps the types it finds when it shows the window.
    scrivi32(x.c, x.finestra, x.tipo, XCB_ATOM_ATOM, {x.tipoDock});
    xcb_flush(x.c);
}

DockWindow::~DockWindow()
{
    watchRestacking(false);
}

bool DockWindow::isX11() const
{
    return m_x != nullptr;
}

bool DockWindow::windowManagerHonoursDocks() const
{
    // Support for either strut property is enough.
    return m_x && (m_x->supporta(m_x->strutParziale) || m_x->supporta(m_x->strut));
}

void DockWindow::reserve(Edge edge, const QRect &strip)
{
    if (!m_x || !m_window)
        return;
    X11 &x = *m_x;
    // The hints count in device pixels from the edges of the whole X screen.
    const qreal dpr = m_window->devicePixelRatioF();
    const QRect r(QPoint(qRound(strip.left() * dpr), qRound(strip.top() * dpr)),
                  QSize(qRound(strip.width() * dpr), qRound(strip.height() * dpr)));
    const QSize radice = x.dimensioniRadice();
    // left, right, top, bottom, then the start and end of each side's strip.
    std::array<uint32_t, 12> parziale{};
    if (edge == Edge::Top) {
        parziale[2] = uint32_t(std::max(0, r.bottom() + 1));
        parziale[8] = uint32_t(std::max(0, r.left()));
        parziale[9] = uint32_t(std::max(0, r.right()));
    } else {
        // A bottom strip is measured up from the root's bottom edge; e.g. a root 2160 high and a
        // strip top of 2100 reserve 60. When the root size is unknown the value is clamped to 0.
        parziale[3] = uint32_t(std::max(0, radice.height() - r.top()));
        parziale[10] = uint32_t(std::max(0, r.left()));
        parziale[11] = uint32_t(std::max(0, r.right()));
    }
    // _NET_WM_STRUT takes only the first four values. Both properties are written, so a manager
    // that reads only one of them still sees the strip.
    scrivi32(x.c, x.finestra, x.strut, XCB_ATOM_CARDINAL,
             std::vector<uint32_t>(parziale.begin(), parziale.begin() + 4));
    scrivi32(x.c, x.finestra, x.strutParziale, XCB_ATOM_CARDINAL,
             std::vector<uint32_t>(parziale.begin(), parziale.end()));
    xcb_flush(x.c);
}

void DockWindow::release()
{
    if (!m_x)
        return;
    xcb_delete_property(m_x->c, m_x->finestra, m_x->strut);
    xcb_delete_property(m_x->c, m_x->finestra, m_x->strutParziale);
    xcb_flush(m_x->c);
}

// Precondition: m_x is set, and every caller checks it. The state atom is interned on each call.
void DockWindow::setState(const char *nome, bool on)
{
    X11 &x = *m_x;
    const xcb_atom_t a = atomo(x.c, nome);
    // Under EWMH a mapped window's state belongs to the manager, so changes must be requested from
    // it; data32[2], the optional second state, stays 0.
    if (x.gestore() != XCB_WINDOW_NONE && x.mappata()) {
        // A mapped window asks the window manager, which owns the property then.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = x.finestra;
        m.type = x.stato;
        m.data.data32[0] = on ? 1 : 0; // add, remove
        m.data.data32[1] = a;
        m.data.data32[3] = 1; // from an application
        // Sent to the root with the substructure masks, so that the manager selecting them
        // receives it; propagate is off.
        xcb_send_event(x.c, 0, x.radice,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&m));
        return;
    }
    // Unmapped, or nobody to ask: the property itself, read by a manager at the next map.
    std::vector<uint32_t> stati = leggi32(x.c, x.finestra, x.stato, XCB_ATOM_ATOM);
    // Removing the atom before adding it keeps it in the list at most once.
    std::erase(stati, a);
    if (on)
        stati.push_back(a);
    scrivi32(x.c, x.finestra, x.stato, XCB_ATOM_ATOM, stati);
}

void DockWindow::setAlwaysOnTop(bool on)
{
    // Recorded even off X11, so that alwaysOnTop() reports the request.
    m_above = on;
    if (!m_x)
        return;
    setState("_NET_WM_STATE_ABOVE", on);
    // The filter is needed only when no manager enforces ABOVE. Turning on while a manager runs
    // also removes any filter installed earlier.
    const bool senzaGestore = m_x->gestore() == XCB_WINDOW_NONE;
    watchRestacking(on && senzaGestore);
    if (on && senzaGestore)
        raiseAboveOthers();
    xcb_flush(m_x->c);
}

void DockWindow::setTaskEntry(bool shown)
{
    if (!m_x)
        return;
    setState("_NET_WM_STATE_SKIP_TASKBAR", !shown);
    setState("_NET_WM_STATE_SKIP_PAGER", !shown);
    xcb_flush(m_x->c);
}

void DockWindow::raiseAboveOthers()
{
    if (!m_x)
        return;
    // A stack-mode change with no sibling puts the window at the top of the stacking order.
    const uint32_t sopra = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_x->c, m_x->finestra, XCB_CONFIG_WINDOW_STACK_MODE, &sopra);
    xcb_flush(m_x->c);
}

void DockWindow::watchRestacking(bool on)
{
    // Does nothing when the requested state already holds, so repeated calls neither install a
    // second filter nor touch the root again.
    if (!m_x || !qApp || on == (m_filtro != nullptr))
        return;
    X11 &x = *m_x;
    // The root's mask is the program's own: ours is added to it and taken off again.
    uint32_t mask = x.mascheraRadice;
    if (on) {
        m_filtro = std::make_unique<Filtro>(this);
        qApp->installNativeEventFilter(m_filtro.get());
        mask |= XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    } else {
        qApp->removeNativeEventFilter(m_filtro.get());
        m_filtro.reset();
    }
    xcb_change_window_attributes(x.c, x.radice, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.c);
}

} // namespace platform
