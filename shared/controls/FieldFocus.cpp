#include "FieldFocus.h"

#include <QApplication>
#include <QHash>

namespace {

// For each window, the field entered there and not left yet.
QHash<const QWidget *, FieldFocus *> &entered()
{
    static QHash<const QWidget *, FieldFocus *> map;
    return map;
}

// The focus may go to a control that is no field (a grid, a radio button) while the
// window was inactive: the field left then learns it from the application.
void watchApplication()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        if (now)
            FieldFocus::focusMoved(now);
    });
}

} // namespace

FieldFocus::FieldFocus(QWidget *field, std::function<void()> enter, std::function<void()> exit)
    : m_field(field)
    , m_enter(std::move(enter))
    , m_exit(std::move(exit))
{
    watchApplication();
}

FieldFocus::~FieldFocus()
{
    for (auto it = entered().begin(); it != entered().end();)
        it = it.value() == this ? entered().erase(it) : std::next(it);
}

void FieldFocus::focusMoved(QWidget *now)
{
    QWidget *window = now->window();
    FieldFocus *f = entered().value(window);
    if (f && f->m_field != now && window->focusWidget() != f->m_field)
        f->leave();
}

void FieldFocus::focusIn()
{
    if (m_inside)
        return;
    QWidget *window = m_field->window();
    focusMoved(m_field);
    // The field left may have taken the focus back (a check that failed).
    if (window->focusWidget() != m_field)
        return;
    m_inside = true;
    m_window = window;
    entered().insert(window, this);
    if (m_enter)
        m_enter();
}

void FieldFocus::focusOut()
{
    if (!m_inside)
        return;
    // The window's focus still here: the window lost the focus, not the field.
    if (m_field->window()->focusWidget() == m_field)
        return;
    leave();
}

void FieldFocus::leave()
{
    m_inside = false;
    if (m_window && entered().value(m_window) == this)
        entered().remove(m_window);
    m_window = nullptr;
    if (m_exit)
        m_exit();
}

bool CompletaCampoAttivo(const QWidget *w)
{
    if (!w)
        return true;
    QWidget *focus = w->window()->focusWidget();
    if (auto *campo = dynamic_cast<TCampoCompletabile *>(focus))
        return campo->Completa();
    return true;
}
