#pragma once

// What assistive technology (a screen reader, through Qt's accessibility layer and, on
// Linux, the AT-SPI bus) sees of the suite's own controls: the colour buttons as push
// buttons named by their captions, the records grid and the panel grid as tables of
// cells with their column titles and the current cell.

#include <QString>

#include <functional>

class QAccessibleEvent;
class QWidget;

namespace controls {

// A caption as read aloud: without its accelerator marks ("&&" is an ampersand).
QString withoutMnemonic(const QString &caption);

// Makes the controls above known to Qt's accessibility layer. Idempotent; every such
// control calls it when it is created, so no program has to.
void installAccessibility();

// Whether the reader is to hear of the controls' changes as they happen: an assistive
// technology is active, or a listener is set.
bool accessibleEventsWanted();
// A listener that hears, besides the reader, what the controls tell it (none: empty).
// Qt passes nothing on while no assistive technology is active, as on the offscreen
// platform.
using AccessibleEventListener = std::function<void(QAccessibleEvent &)>;
void setAccessibleEventListener(AccessibleEventListener listener);
// Tells the reader, and the listener, of a change.
void sendAccessibleEvent(QAccessibleEvent &event);

// A grid's rows were read anew (another selection, rows added or removed): its cells are
// forgotten and the reader is told.
void accessibleGridReset(QWidget *grid);
// The current record or column of a grid may have moved: the reader hears of the new
// current cell (focus, while the grid has the focus) and of the grid's value (the
// current record's number). `focusIn`: the grid has just taken the focus.
void accessibleGridMoved(QWidget *grid, bool focusIn = false);

} // namespace controls
