#include "DeskStatusBar.h"

#include <QMouseEvent>
#include <QPainter>

DeskStatusBar::DeskStatusBar(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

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
    addPanel(50, QStringLiteral("Aiuto"), Qt::AlignHCenter, Bevel::Raised);
}

int DeskStatusBar::addPanel(int width, const QString &text, Qt::Alignment alignment, Bevel bevel)
{
    m_panels.append(Panel{width, text, alignment, bevel});
    update();
    return int(m_panels.size()) - 1;
}

void DeskStatusBar::setPanelText(int index, const QString &text)
{
    if (m_panels[index].text == text)
        return;
    m_panels[index].text = text;
    update(panelRect(index));
}

void DeskStatusBar::setPanelWidth(int index, int width)
{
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

QRect DeskStatusBar::panelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels.at(i).width;
    const int right = index == panelCount() - 1 ? width() : left + m_panels.at(index).width;
    // Two pixels of the bar show between neighbouring panels and above them.
    return QRect(QPoint(left, 2), QPoint(right - 3, height() - 1));
}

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
        if (r.width() <= 0)
            continue;
        if (panel.bevel != Bevel::None) {
            // The classic desktop bevel: grey shadow, white light.
            const QColor dark(0x80, 0x80, 0x80);
            const QColor light(0xFF, 0xFF, 0xFF);
            const QColor topLeft = panel.bevel == Bevel::Lowered ? dark : light;
            const QColor bottomRight = panel.bevel == Bevel::Lowered ? light : dark;
            p.setPen(topLeft);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        const QRect textRect = r.adjusted(3, 1, -2, -1);
        p.setPen(pal.color(QPalette::WindowText));
        p.setClipRect(r.adjusted(1, 1, -1, -1));
        Qt::Alignment a = panel.alignment & Qt::AlignHorizontal_Mask;
        p.drawText(textRect, int(a | Qt::AlignVCenter | Qt::TextSingleLine), panel.text);
        p.setClipping(false);
    }
}

void DeskStatusBar::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT mouseMoved(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void DeskStatusBar::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT mousePressed(event->button(), event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void DeskStatusBar::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT mouseReleased(event->button(), event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}
