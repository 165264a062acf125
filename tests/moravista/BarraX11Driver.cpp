// The application bar under a real X server without a window manager: what the desktop
// reads of it (window type, reserved strip, geometry, state) and its order above the
// other windows. Run by BarraXvfbTest under an Xvfb of its own, with the xcb platform.
#include "MenuFixture.h"

#include "moravista/UDemoBar.h"

#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace menutest;
using platform::ScriptedResponder;

namespace {

// The test's own connection to the server: it sees the bar as any other client does.
class Server {
public:
    // Connects to the display that DISPLAY names. If the connect fails, the root stays
    // XCB_WINDOW_NONE and the size stays empty, and ok() reports the failure so that SetUp stops
    // before any query is sent.
    Server()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        // Only the first screen is used. Its root is the parent of every window that the tests
        // compare in the stack.
        const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = s->root;
        m_size = QSize(s->width_in_pixels, s->height_in_pixels);
    }
    ~Server() { xcb_disconnect(m_c); }

    bool ok() const { return !xcb_connection_has_error(m_c); }
    QSize size() const { return m_size; }
    xcb_connection_t *c() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char *name) const
    {
        // With only_if_exists set to 0, a name the server doesn't know yet is created instead of
        // giving NONE. A missing reply gives XCB_ATOM_NONE. Every call is a round trip.
        auto *r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    std::vector<uint32_t> property(xcb_window_t w, const char *name, xcb_atom_t type) const
    {
        // Reads up to 64 32-bit units from offset 0, which is enough for the twelve values of the
        // partial strut. Only a format-32 reply of the requested type fills the vector, so a
        // property that is absent or of another type comes back empty. The tests rely on that to
        // see the strip given back.
        auto *r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, atom(name), type, 0, 64), nullptr);
        std::vector<uint32_t> out;
        if (r && r->format == 32 && r->type == type) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
            // The value length is counted in bytes here, so dividing by 4 gives the number of
            // 32-bit values.
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }
    bool hasAtom(xcb_window_t w, const char *property, const char *value) const
    {
        // Matches when the value is any one of the listed atoms, so other state atoms set at the
        // same time don't affect the result.
        for (uint32_t a : this->property(w, property, XCB_ATOM_ATOM))
            if (a == atom(value))
                return true;
        return false;
    }
    // Where the window is on the screen, as the server has it.
    QRect geometry(xcb_window_t w) const
    {
        auto *g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        // The geometry reply gives x and y relative to the parent, so the window's origin is
        // translated to the root to get screen coordinates. If either reply fails, the result is a
        // null QRect, which equals none of the expected rectangles.
        auto *t = xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
        const QRect r = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
        std::free(g);
        std::free(t);
        return r;
    }
    bool mapped(xcb_window_t w) const
    {
        auto *a = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        // Only VIEWABLE counts. A window that is unmapped, or mapped under an unmapped parent,
        // reads as false.
        const bool m = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return m;
    }
    // The root's children from the bottom of the stack to the top.
    std::vector<xcb_window_t> stack() const
    {
        // The X protocol lists the children in stacking order, bottom first, so a larger index
        // means a higher window.
        auto *r = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        std::vector<xcb_window_t> out;
        if (r) {
            const xcb_window_t *w = xcb_query_tree_children(r);
            out.assign(w, w + xcb_query_tree_children_length(r));
        }
        std::free(r);
        return out;
    }
    // An ordinary window of another program, over the whole screen.
    xcb_window_t mapWindow()
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        // The window is created on top of its siblings and has no event mask or attributes. With
        // no window manager to intercept it, the map is applied directly and the window lands
        // above the bar.
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, uint16_t(m_size.width()),
                          uint16_t(m_size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          0, nullptr);
        xcb_map_window(m_c, w);
        // Flushed so that the map reaches the server before the test starts polling.
        xcb_flush(m_c);
        return w;
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    QSize m_size;
};

// Returns the window's index in the stack. A window that isn't found gives pila.size(), one past
// the top, so callers check against the size before comparing.
std::ptrdiff_t posto(const std::vector<xcb_window_t> &pila, xcb_window_t w)
{
    return std::find(pila.begin(), pila.end(), w) - pila.begin();
}

class BarraX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Server connection can query the bar only if winId() is an X window id, which holds
        // only on the xcb platform.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(server.ok());
        creaArchivio();
    }
    void apri()
    {
        bar = std::make_unique<TDemoBar>();
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
        // Waits for the slide to end before reading the window id, so every geometry check sees
        // the final position.
        fermo();
        finestra = xcb_window_t(bar->winId());
    }
    // The bar once its slide is over and the server has caught up.
    void fermo()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !bar->isSliding(); }, 5000));
        // qWaitFor only watches the widget side, so a fixed pause follows for the last geometry
        // and property requests.
        QTest::qWait(100);
    }
    template <typename F>
    bool attendi(F condizione)
    {
        // Polls for up to 5 seconds, the same limit as fermo, and returns false on timeout so that
        // an EXPECT reports the failure instead of hanging.
        return QTest::qWaitFor([&] { return condizione(); }, 5000);
    }

    Server server;
    std::unique_ptr<TDemoBar> bar;
    xcb_window_t finestra = XCB_WINDOW_NONE;
};

TEST_F(BarraX11, ADockAcrossTheScreenAtTheBottomThenAtTheTopAfterTheProperties)
{
    apri();
    const int w = server.size().width();
    const int h = server.size().height();
    EXPECT_EQ(server.property(finestra, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
              std::vector<uint32_t>{server.atom("_NET_WM_WINDOW_TYPE_DOCK")});
    EXPECT_TRUE(server.mapped(finestra));
    // The bar is 40 pixels high along the bottom edge. A 1024x768 screen, for example, would give
    // QRect(0, 728, 1024, 40).
    EXPECT_EQ(server.geometry(finestra), QRect(0, h - 40, w, 40));
    // Under EWMH the strut order is left, right, top, bottom. The partial form then adds start and
    // end pairs for each edge, so the last two values make the bottom strip span x from 0 to w -
    // 1.
    EXPECT_EQ(server.property(finestra, "_NET_WM_STRUT", XCB_ATOM_CARDINAL), (std::vector<uint32_t>{0, 0, 0, 40}));
    EXPECT_EQ(server.property(finestra, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL),
              (std::vector<uint32_t>{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, uint32_t(w - 1)}));
    EXPECT_FALSE(server.hasAtom(finestra, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    EXPECT_FALSE(server.hasAtom(finestra, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));

    ScriptedResponder r;
    // The handler runs when the properties dialog appears. It picks the top edge, turns on
    // always-on-top, and applies the change.
    r.onForm([](QDialog &d) {
        QTest::mouseClick(d.findChild<QRadioButton *>(QStringLiteral("optEdgeTop")), Qt::LeftButton, {}, QPoint(6, 8));
        QTest::mouseClick(d.findChild<QCheckBox *>(QStringLiteral("chkAlwaysOnTop")), Qt::LeftButton, {}, QPoint(6, 8));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnApply")), Qt::LeftButton);
    });
    clicca(trova(*bar, QStringLiteral("BtnProperties")));
    fermo();
    EXPECT_EQ(r.formsShown(), 1);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(server.geometry(finestra), QRect(0, 0, w, 40));
    // The 40 moves to the top slot. In the partial form the top span, 0 to w - 1, sits at the
    // ninth and tenth values.
    EXPECT_EQ(server.property(finestra, "_NET_WM_STRUT", XCB_ATOM_CARDINAL), (std::vector<uint32_t>{0, 0, 40, 0}));
    EXPECT_EQ(server.property(finestra, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL),
              (std::vector<uint32_t>{0, 0, 40, 0, 0, 0, 0, 0, 0, uint32_t(w - 1), 0, 0}));
    EXPECT_TRUE(server.hasAtom(finestra, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));

    // The task entry given up, and the strip given back when the bar closes.
    bar->setTaskEntry(TAppBarSettings::abtHide);
    // The state change reaches the server asynchronously, so the check polls instead of reading
    // once.
    bar->UpdateBar();
    EXPECT_TRUE(attendi([&] { return server.hasAtom(finestra, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"); }));
    clicca(trova(*bar, QStringLiteral("VelColorBtn1")));
    EXPECT_TRUE(attendi([&] { return !server.mapped(finestra); }));
    // Once the bar is unmapped, both strut properties read empty, so the reserved strip is removed
    // rather than set to zeros.
    EXPECT_TRUE(server.property(finestra, "_NET_WM_STRUT", XCB_ATOM_CARDINAL).empty());
    EXPECT_TRUE(server.property(finestra, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL).empty());
}

TEST_F(BarraX11, AlwaysOnTopKeepsTheBarAboveOtherWindowsWithoutAWindowManager)
{
    apri();
    // Stacked as usual: a window mapped later covers it.
    const xcb_window_t prima = server.mapWindow();
    ASSERT_TRUE(attendi([&] { return server.mapped(prima); }));
    QTest::qWait(200);
    auto pila = server.stack();
    // Without always-on-top the bar keeps ordinary stacking, and the window mapped later sits at a
    // higher index.
    EXPECT_GT(posto(pila, prima), posto(pila, finestra));

    bar->setAlwaysOnTop(true);
    // The restacking is asynchronous, so the order is polled until the bar's index passes that of
    // the other window.
    bar->UpdateBar();
    EXPECT_TRUE(attendi([&] {
        const auto p = server.stack();
        return posto(p, finestra) > posto(p, prima);
    }));
    // And again when another window comes up or is raised.
    const xcb_window_t dopo = server.mapWindow();
    EXPECT_TRUE(attendi([&] {
        const auto p = server.stack();
        // The first condition waits until the new window is in the tree, because before that its
        // index would be the stack size.
        return posto(p, dopo) < std::ptrdiff_t(p.size()) && posto(p, finestra) > posto(p, dopo);
    }));
    const uint32_t sopra = XCB_STACK_MODE_ABOVE;
    // Raises the other window from the test's own connection. With no window manager, the bar has
    // to climb back to the very top index, size - 1.
    xcb_configure_window(server.c(), prima, XCB_CONFIG_WINDOW_STACK_MODE, &sopra);
    xcb_flush(server.c());
    EXPECT_TRUE(attendi([&] {
        const auto p = server.stack();
        return posto(p, finestra) == std::ptrdiff_t(p.size()) - 1;
    }));
    xcb_destroy_window(server.c(), prima);
    xcb_destroy_window(server.c(), dopo);
    xcb_flush(server.c());
}

TEST_F(BarraX11, SavedAlwaysOnTopHoldsFromTheFirstMap)
{
    TAppBarSettings sopra;
    sopra.bAlwaysOnTop = true;
    platform::Registry reg;
    // The settings record with bAlwaysOnTop is stored before the bar is created, so the bar starts
    // from it.
    ASSERT_TRUE(reg.openKey(QString::fromLatin1(TDemoBar::kKeyName), true));
    reg.writeBinaryData(QString(), sopra.toRecord());
    apri();
    // The above state is already present after the first map, with no UpdateBar call.
    EXPECT_TRUE(server.hasAtom(finestra, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    const xcb_window_t altra = server.mapWindow();
    EXPECT_TRUE(attendi([&] {
        const auto p = server.stack();
        return posto(p, altra) < std::ptrdiff_t(p.size()) && posto(p, finestra) > posto(p, altra);
    }));
    xcb_destroy_window(server.c(), altra);
    xcb_flush(server.c());
}

} // namespace
