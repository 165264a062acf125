#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// When a field is entered and left, for every field of the suite (the focus-colour edits,
// the date edits, the data-aware edits).
//
// A field is entered when its window's focus comes to it, and left when its window's focus
// goes to another control of the window, or to none. The window itself losing the focus
// for a while (another window, a popup, a message box) is neither, whatever reason the
// toolkit gives for the change: what counts is where the window's own focus stands. So a
// focus change made while a modal box is open still enters and leaves the fields it
// concerns. A move the window could not report while it was inactive (the focus set to
// another control under a message box) is made up when the window's focus shows again:
// the field left runs its exit before the next one is entered.
class FieldFocus {
public:
    FieldFocus(QWidget *field, std::function<void()> enter, std::function<void()> exit);
    ~FieldFocus();
    FieldFocus(const FieldFocus &) = delete;
    FieldFocus &operator=(const FieldFocus &) = delete;

    // The field calls these from its focus events, after its base class has seen them.
    void focusIn();
    void focusOut();

    // Entered and not left yet.
    bool inside() const { return m_inside; }

    // A window's focus has come to `now`: the field entered there before, which no longer
    // has the window's focus, is left.
    static void focusMoved(QWidget *now);

private:
    void leave();

    QWidget *m_field;
    std::function<void()> m_enter;
    std::function<void()> m_exit;
    QPointer<QWidget> m_window; // where the field was entered
    bool m_inside = false;
};

// A field whose leaving completes what was typed (a partial date, a minus sign typed
// last). Completing runs that work without leaving the field, so that an action that
// reads the field while the focus stays in it (a button that takes no focus, a key, a
// menu) reads the same value that leaving it would give.
class TCampoCompletabile {
public:
    virtual ~TCampoCompletabile() = default;
    // False when the text could not be completed; the field has then said so (its
    // message) and shows what it put in its place.
    virtual bool Completa() = 0;
};

// Completes the field that has the focus in the window of `w`, when it is one that
// completes; true when there is nothing to complete or the completion succeeded.
bool CompletaCampoAttivo(const QWidget *w);
