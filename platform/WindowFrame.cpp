/*
 * Asks the X11 window manager about the frames it draws, over the toolkit's own XCB connection.
 * X11 wraps that connection and the root window, interns atoms and reads 32-bit properties.
 * extents() reads a window's frame thickness from its properties, or asks the manager for an
 * estimate and waits for it; placeByFrame() builds on it to position a window by its frame's outer
 * corner. setTitleButtons() stores the wanted buttons as a widget property, which
 * writeTitleButtons() turns into Motif hints: at once when the native window exists, and again
 * through an event filter whenever the widget is shown. Off X11, extents() returns empty margins
 * and no hints are written.
 */
#include "WindowFrame.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Owns a reply that XCB allocates with malloc: the destructor frees it with std::free, also when
// the reply is null.
template <typename T>
struct Reply {
    T *p;
    explicit Reply(T *reply) : p(reply) {}
    ~Reply() { std::free(p); }
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

struct X11 {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;

    // Empty (false) when there is no application or it does not run on X11, as on the offscreen
    // platform; otherwise the connection and the root of the first screen the server lists.
    static X11 of()
    {
        X11 x;
        auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!app || !app->connection())
            return x;
        x.c = app->connection();
        x.root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
        return x;
    }
    explicit operator bool() const { return c != nullptr; }

    // Creates the atom if the server does not know it yet (only_if_exists is 0). Each call is one
    // round trip, and it gives XCB_ATOM_NONE when the reply fails.
    xcb_atom_t atom(const char *name) const
    {
        Reply r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // Reads at most 64 values of the given type. A failed reply or any format other than 32 bits
    // gives an empty vector. The value length is in bytes, hence the division by four.
    std::vector<uint32_t> read32(xcb_window_t w, const char *property, xcb_atom_t type) const
    {
        Reply r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(property), type, 0, 64), nullptr));
        if (!r || r->format != 32)
            return {};
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.p));
        return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.p) / 4);
    }
    // A window manager that says it runs (EWMH check window naming itself).
    bool managed() const
    {
        const auto w = read32(root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
        if (w.size() != 1)
            return false;
        // The check window must carry the same property naming itself; otherwise the root's
        // property alone does not count as a running manager.
        const auto echo = read32(w.front(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
        return echo.size() == 1 && echo.front() == w.front();
    }
};

// EWMH orders the values left, right, top, bottom, while QMargins takes left, top, right, bottom:
// {4, 4, 24, 4} becomes left 4, top 24, right 4, bottom 4. Any count other than four gives zero
// margins.
QMargins marginsOf(const std::vector<uint32_t> &v)
{
    // left, right, top, bottom
    return v.size() == 4 ? QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])) : QMargins();
}

// Motif hints: the frame functions and decorations a window asks of the manager.
constexpr uint32_t kHintFunctions = 1, kHintDecorations = 2;
constexpr uint32_t kFunctionMove = 4, kFunctionClose = 32;
constexpr uint32_t kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16;

const char *const kButtonsProperty = "platformTitleButtons";

void writeTitleButtons(QWidget *w)
{
    const QVariant v = w->property(kButtonsProperty);
    const X11 x = X11::of();
    // Nothing to write until setTitleButtons() has stored a value and the native window exists;
    // off X11 there is no manager to tell.
    if (!v.isValid() || !x || !w->windowHandle())
        return;
    const bool close = WindowFrame::TitleButtons(v.toInt()) == WindowFrame::TitleButtons::CloseOnly;
    // The five words are flags, functions, decorations and two zeros. CloseOnly gives functions 36
    // (move and close) and decorations 26 (border, title, menu); None gives 4 and 10.
    const uint32_t hints[5] = {kHintFunctions | kHintDecorations, kFunctionMove | (close ? kFunctionClose : 0),
                               kDecorBorder | kDecorTitle | (close ? kDecorMenu : 0), 0, 0};
    const xcb_atom_t motif = x.atom("_MOTIF_WM_HINTS");
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, xcb_window_t(w->windowHandle()->winId()), motif, motif, 32, 5,
                        hints);
    // Flushed so the property change is sent now rather than whenever the connection is next
    // flushed.
    xcb_flush(x.c);
}

// The toolkit writes its own hints when it creates the window: ours follow, just before
// the window is shown.
class ButtonsKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show && watched->isWidgetType())
            writeTitleButtons(static_cast<QWidget *>(watched));
        // Returns false so the show event still reaches the widget.
        return false;
    }
};

} // namespace

QMargins WindowFrame::extents(QWidget *window)
{
    // Works on the top-level window, whatever widget is passed.
    window = window->window();
    const X11 x = X11::of();
    if (!x || !x.managed())
        return {};
    // Creates the native window if there is none yet, so that a handle and an id exist to read
    // from.
    window->winId();
    QWindow *handle = window->windowHandle();
    if (!handle)
        return {};
    const xcb_window_t id = xcb_window_t(handle->winId());
    const std::vector<uint32_t> known = x.read32(id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (known.size() == 4)
        return marginsOf(known);
    // A window that is already mapped has been framed, so the toolkit's own frame margins are
    // used.
    if (Reply a(xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, id), nullptr));
        a && a->map_state != XCB_MAP_STATE_UNMAPPED)
        return handle->frameMargins();

    // Not framed yet: the manager estimates the frame it will put around the window.
    xcb_client_message_event_t ask;
    std::memset(&ask, 0, sizeof ask);
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = x.atom("_NET_REQUEST_FRAME_EXTENTS");
    // Sent to the root with both substructure masks, where the manager listens for client
    // requests.
    xcb_send_event(x.c, 0, x.root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&ask));
    xcb_flush(x.c);
    // Polls every 10 ms for up to a second until the manager writes the property; with no answer
    // the frame counts as none.
    QDeadlineTimer deadline(1000);
    while (!deadline.hasExpired()) {
        const std::vector<uint32_t> v = x.read32(id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        if (v.size() == 4)
            return marginsOf(v);
        QThread::msleep(10);
    }
    return {};
}

void WindowFrame::placeByFrame(QWidget *window, QPoint outer)
{
    window = window->window();
    const QMargins frame = extents(window);
    // The frame's side is as thick as its border above the caption: that much may stand
    // off the screen, no more.
    QRect screen;
    // The window's screen, or else the primary screen; with neither, the screen rectangle stays
    // empty, at (0, 0).
    if (const QScreen *s = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        screen = s->geometry();
    // Example: a frame of 4 on the sides and 24 at the top, outer (-50, -30), screen at (0, 0).
    // Then left = max(-50, -4) = -4 and top = max(-30, -4) = -4. The inside goes to (0, 20), so
    // only the 4-pixel border is off the screen.
    const int border = frame.left();
    const int left = std::max(outer.x(), screen.left() - border);
    const int top = std::max(outer.y(), screen.top() - border);
    // setGeometry places the window's inside, so the frame is added back to the outer corner; the
    // size is kept.
    window->setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), window->size()));
}

void WindowFrame::setTitleButtons(QWidget *window, TitleButtons buttons)
{
    window = window->window();
    window->setProperty(kButtonsProperty, int(buttons));
    // One keeper for the whole application, made on first use and owned by it.
    static ButtonsKeeper *keeper = new ButtonsKeeper(qApp);
    // Removing first leaves a window that is set twice with a single registration of the keeper.
    window->removeEventFilter(keeper);
    window->installEventFilter(keeper);
    if (window->windowHandle())
        writeTitleButtons(window);
}

} // namespace platform
