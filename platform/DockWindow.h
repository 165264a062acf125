#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class QWidget;

namespace platform {

// The desktop side of a window docked along a screen edge, on X11: the dock window type,
// the strip it reserves so that maximised windows keep clear of it, its order above the
// other windows and its entry in task bars. Placing the window is the caller's business,
// which works with or without a window manager. Off X11 (the offscreen platform of the
// tests, for one) every call does nothing.
class DockWindow : public QObject {
    Q_OBJECT
public:
    enum class Edge { Top, Bottom };

    // `window` is a top-level widget that is not shown yet: its native window is made
    // here, so that a window manager sees a dock from the first map.
    explicit DockWindow(QWidget *window);
    ~DockWindow() override;

    // Whether the window lives on an X11 display.
    bool isX11() const;
    // Whether a window manager runs that reserves the strips of docks.
    bool windowManagerHonoursDocks() const;

    // Reserves `strip` (in desktop coordinates, across the edge's whole width or a part
    // of it) along the edge; replaces the strip reserved before.
    void reserve(Edge edge, const QRect &strip);
    // Gives the strip back to the desktop.
    void release();

    // Kept above every other window, or stacked as usual. Without a window manager the
    // window raises itself whenever another ordinary window is mapped or restacked.
    void setAlwaysOnTop(bool on);
    bool alwaysOnTop() const { return m_above; }
    // Whether the window has its entry in task bars and pagers.
    void setTaskEntry(bool shown);

private:
    class Filtro;
    struct X11;

    void setState(const char *state, bool on);
    void raiseAboveOthers();
    void watchRestacking(bool on);

    QPointer<QWidget> m_window;
    std::unique_ptr<X11> m_x;
    std::unique_ptr<Filtro> m_filtro;
    bool m_above = false;
};

} // namespace platform
