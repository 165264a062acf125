#pragma once

#include <QMargins>
#include <QPoint>

class QWidget;

namespace platform {

// The frame the window manager draws around the suite's windows. Its thickness is asked
// of the window manager (EWMH frame extents), never assumed: openbox's is not the
// desktop's of old. Without a window manager (a bare X server, the offscreen platform of
// the tests) a window has no frame.
class WindowFrame {
public:
    // The frame's thickness on each side of the window's inside. For a window not shown
    // yet the window manager is asked for its estimate.
    static QMargins extents(QWidget *window);

    // Places a top-level window by the outer corner of its frame, as the desk windows are
    // described. Only the frame's border may go past the screen's edge: the caption (and
    // the handle to drag the window by) always stays on the screen, whatever the frame's
    // size.
    static void placeByFrame(QWidget *window, QPoint outer);

    // The buttons of the title bar of a dialog described with fewer than the window
    // manager's usual ones: none at all, or only the close box. Asked of the window
    // manager before the window is shown; it takes away what it is willing to (openbox
    // keeps minimise and close on every dialog, the maximise button and the resizing
    // handle go).
    enum class TitleButtons { None, CloseOnly };
    static void setTitleButtons(QWidget *window, TitleButtons buttons);
};

} // namespace platform
