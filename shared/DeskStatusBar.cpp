/*
 * Draws a status bar of panels laid side by side from the left, each with its own width, an
 * optional bevel and clipped single-line text; the last panel stretches to the bar's right edge.
 * Mouse moves, presses and releases are re-emitted as signals in bar coordinates, and clickPanel
 * emits the same press and release at a panel's centre. An accessibility factory, installed at the
 * first construction, exposes the bar with one child per panel. Button panels offer a press action
 * that goes through clickPanel.
 */
#include "DeskStatusBar.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// A panel of the bar: its text, and for a button panel the press action.
class AccessiblePanel : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessiblePanel(DeskStatusBar *bar, int index) : m_bar(bar), m_index(index) {}

    // Panels are addressed only by position: the interface is invalid once the bar is destroyed,
    // because the QPointer goes null, or when its index is not below the bar's panel count.
    bool isValid() const override { return m_bar && m_index < m_bar->panelCount(); }
    // A panel is not a QObject, so it has no object of its own.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_bar); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return m_bar->panelText(m_index).trimmed();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_bar->panelRect(m_index);
        // panelRect is in bar coordinates and is mapped to the screen here; a panel too narrow to
        // draw reports an empty rectangle.
        return r.width() > 0 ? QRect(m_bar->mapToGlobal(r.topLeft()), r.size()) : QRect();
    }
    QAccessible::Role role() const override
    {
        return isValid() && m_bar->panelIsButton(m_index) ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Hidden when the bar is hidden or the panel has no area on screen.
        s.invisible = !m_bar->isVisible() || rect().isEmpty();
        s.disabled = !m_bar->isEnabled();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Only button panels expose the press action.
        if (t == QAccessible::ActionInterface && isValid() && m_bar->panelIsButton(m_index))
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name != pressAction() || !isValid())
            return;
        // Later, not inside the reader's call: what the host opens may be modal.
        QTimer::singleShot(0, m_bar, [bar = m_bar, i = m_index] {
            // Checked again because the bar may be gone, or its panels changed, by the time the
            // timer fires.
            if (bar && i < bar->panelCount())
                bar->clickPanel(i);
        });
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<DeskStatusBar> m_bar;
    int m_index;
};

// The bar with its panels as children.
class AccessibleStatusBar : public QAccessibleWidget {
public:
    explicit AccessibleStatusBar(DeskStatusBar *bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    // Panel interfaces are registered with the accessibility system, so they are deleted by id
    // when the bar's interface goes.
    ~AccessibleStatusBar() override
    {
        for (QAccessible::Id id : std::as_const(m_panels))
            QAccessible::deleteAccessibleInterface(id);
    }

    DeskStatusBar *bar() const { return static_cast<DeskStatusBar *>(widget()); }

    int childCount() const override { return bar()->panelCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= bar()->panelCount())
            return nullptr;
        // A cached id is reused only while its interface still exists; otherwise a new panel
        // interface is registered and its id replaces the stale entry.
        if (const auto it = m_panels.constFind(index); it != m_panels.constEnd())
            if (QAccessibleInterface *iface = QAccessible::accessibleInterface(*it))
                return iface;
        auto *panel = new AccessiblePanel(bar(), index);
        m_panels.insert(index, QAccessible::registerAccessibleInterface(panel));
        return panel;
    }
    // Searches only the cache, so a panel that child() has never handed out is not found and gives
    // -1.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = m_panels.constBegin(); it != m_panels.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Readers give screen coordinates; panelAt returns -1 above or below the bar, and then
        // there is no child.
        const int i = bar()->panelAt(bar()->mapFromGlobal(QPoint(x, y)));
        return i >= 0 ? child(i) : nullptr;
    }

private:
    mutable QHash<int, QAccessible::Id> m_panels;
};

// Other class names and objects get nullptr, which leaves them to other factories or to the
// default interfaces.
QAccessibleInterface *statusBarFactory(const QString &classname, QObject *object)
{
    if (classname == QLatin1String("DeskStatusBar"))
        if (auto *bar = qobject_cast<DeskStatusBar *>(object))
            return new AccessibleStatusBar(bar);
    return nullptr;
}

} // namespace

DeskStatusBar::DeskStatusBar(QWidget *parent)
    : QWidget(parent)
{
    // Tracking lets mouseMoved fire even with no button held.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The static's initialiser runs once per process, so the factory is installed only at the
    // first construction.
    static const bool accessible = [] {
        QAccessible::installFactory(statusBarFactory);
        return true;
    }();
    Q_UNUSED(accessible);
}

// Appends the desk layout: bold 12-pixel Arial on a 24-pixel bar, panels of 30, 30 and 700 pixels,
// then a centred, raised "Aiuto" button panel that stretches to the right edge as long as it stays
// last.
void DeskStatusBar::addDeskPanels()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(true);
    setFont(f);
    setFixedHeight(24);
    addPanel(30);
    addPanel(30);
    addPanel(700);
    const int aiuto = addPanel(50, QStringLiteral("Aiuto"), Qt::AlignHCenter, Bevel::Raised);
    setPanelButton(aiuto, true);
}

// The whole bar is repainted because the panel that was last until now loses its stretch to the
// right edge.
int DeskStatusBar::addPanel(int width, const QString &text, Qt::Alignment alignment, Bevel bevel)
{
    m_panels.append(Panel{width, text, alignment, bevel});
    update();
    return int(m_panels.size()) - 1;
}

// The index is not checked and must be a valid position. Unchanged text skips the repaint, and
// only this panel's area is redrawn.
void DeskStatusBar::setPanelText(int index, const QString &text)
{
    if (m_panels[index].text == text)
        return;
    m_panels[index].text = text;
    update(panelRect(index));
}

void DeskStatusBar::setPanelWidth(int index, int width)
{
    // Negative widths become 0. Every panel to the right moves, so the whole bar is repainted.
    m_panels[index].width = std::max(0, width);
    update();
}

void DeskStatusBar::setPanelAlignment(int index, Qt::Alignment alignment)
{
    m_panels[index].alignment = alignment;
    update();
}

void DeskStatusBar::setPanelBevel(int index, Bevel bevel)
{
    m_panels[index].bevel = bevel;
    update();
}

void DeskStatusBar::setPanelButton(int index, bool button)
{
    // Here only the accessible role and press action read this flag, so nothing is repainted.
    m_panels[index].button = button;
}

// Listeners get the same pair of signals as a real left click at the panel's centre; an
// out-of-range index or a disabled bar does nothing.
void DeskStatusBar::clickPanel(int index)
{
    if (index < 0 || index >= panelCount() || !isEnabled())
        return;
    const QPoint middle = panelRect(index).center();
    Q_EMIT mousePressed(Qt::LeftButton, middle);
    Q_EMIT mouseReleased(Qt::LeftButton, middle);
}

// The left edge is the sum of the earlier widths. With panels of 30, 30, 700 and 50 on a bar 900
// wide and 24 high, the last one starts at 760 and runs to the bar's width, giving x 760 to 897
// and y 2 to 23.
QRect DeskStatusBar::panelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels.at(i).width;
    const int right = index == panelCount() - 1 ? width() : left + m_panels.at(index).width;
    // Two pixels of the bar show between neighbouring panels and above them.
    return QRect(QPoint(left, 2), QPoint(right - 3, height() - 1));
}

// Uses the same edges as panelRect but counts the gap pixels, so a point in a gap belongs to the
// panel on its left; with no panels the answer is -1.
int DeskStatusBar::panelAt(const QPoint &pos) const
{
    if (pos.y() < 0 || pos.y() >= height())
        return -1;
    int left = 0;
    for (int i = 0; i < panelCount(); ++i) {
        const int right = i == panelCount() - 1 ? width() : left + m_panels.at(i).width;
        if (pos.x() >= left && pos.x() < right)
            return i;
        left = right;
    }
    return -1;
}

// At least 100 wide, and font height plus 8 but at least 20 high; a fixed height set by
// addDeskPanels takes precedence.
QSize DeskStatusBar::sizeHint() const
{
    int w = 0;
    for (const Panel &p : m_panels)
        w += p.width;
    return QSize(std::max(w, 100), std::max(fontMetrics().height() + 8, 20));
}

void DeskStatusBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    for (int i = 0; i < panelCount(); ++i) {
        const Panel &panel = m_panels.at(i);
        const QRect r = panelRect(i);
        // A panel 2 pixels wide or less leaves no rectangle to draw.
        if (r.width() <= 0)
            continue;
        if (panel.bevel != Bevel::None) {
            // The classic desktop bevel: grey shadow, white light.
            const QColor dark(0x80, 0x80, 0x80);
            const QColor light(0xFF, 0xFF, 0xFF);
            // Lowered draws grey top and left edges with white bottom and right edges, and Raised
            // draws the reverse.
            const QColor topLeft = panel.bevel == Bevel::Lowered ? dark : light;
            const QColor bottomRight = panel.bevel == Bevel::Lowered ? light : dark;
            p.setPen(topLeft);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        // The text is inset inside the bevel and clipped so long text covers neither the bevel nor
        // its neighbour. Only the horizontal alignment is kept, and text is always vertically
        // centred on one line.
        const QRect textRect = r.adjusted(3, 1, -2, -1);
        p.setPen(pal.color(QPalette::WindowText));
        p.setClipRect(r.adjusted(1, 1, -1, -1));
        Qt::Alignment a = panel.alignment & Qt::AlignHorizontal_Mask;
        p.drawText(textRect, int(a | Qt::AlignVCenter | Qt::TextSingleLine), panel.text);
        // Clipping is turned off so it does not carry over to the next panel.
        p.setClipping(false);
    }
}

void DeskStatusBar::mouseMoveEvent(QMouseEvent *event)
{
    // Position is in bar coordinates; the event then goes to the base class as usual.
    Q_EMIT mouseMoved(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void DeskStatusBar::mousePressEvent(QMouseEvent *event)
{
    // Reports which button was pressed, with the position, before the base class handling.
    Q_EMIT mousePressed(event->button(), event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void DeskStatusBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Reports the released button and its position the same way as a press.
    Q_EMIT mouseReleased(event->button(), event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}
