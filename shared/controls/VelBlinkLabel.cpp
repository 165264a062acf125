#include "VelBlinkLabel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>

TVelBlinkLabel::TVelBlinkLabel(QWidget *parent)
    : QLabel(parent)
{
    init();
}

TVelBlinkLabel::TVelBlinkLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    init();
}

void TVelBlinkLabel::init()
{
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TVelBlinkLabel::tick);
}

const QList<QColor> &TVelBlinkLabel::randomColors()
{
    // Silver is there twice and lime not at all: the table the desk has always used.
    static const QList<QColor> colours{
        QColor(0, 0, 0),       // black
        QColor(255, 0, 0),     // red
        QColor(0, 0, 128),     // navy
        QColor(255, 255, 255), // white
        QColor(0, 255, 255),   // aqua
        QColor(0, 128, 0),     // green
        QColor(0, 0, 255),     // blue
        QColor(255, 255, 0),   // yellow
        QColor(255, 0, 255),   // fuchsia
        QColor(192, 192, 192), // silver
        QColor(0, 128, 128),   // dark cyan
        QColor(128, 0, 128),   // purple
        QColor(192, 192, 192), // silver
        QColor(128, 0, 0),     // maroon
        QColor(128, 128, 0),   // olive
        QColor(128, 128, 128), // gray
    };
    return colours;
}

QColor TVelBlinkLabel::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TVelBlinkLabel::setFontColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void TVelBlinkLabel::setActive(bool active)
{
    if (active) {
        m_savedColor = fontColor();
        m_started = true;
        m_active = true;
        m_timer->start();
        return;
    }
    setVisible(m_visibleOnStop);
    if (m_started)
        setFontColor(m_savedColor);
    m_active = false;
    m_timer->stop();
}

void TVelBlinkLabel::setVisibleOnStop(bool visible)
{
    m_visibleOnStop = visible;
    // A label never started shows itself according to it from the start.
    if (!m_started && !m_active)
        setVisible(visible);
}

int TVelBlinkLabel::Interval() const
{
    return m_timer->interval();
}

void TVelBlinkLabel::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

void TVelBlinkLabel::toggleVisibility()
{
    setVisible(isHidden());
}

void TVelBlinkLabel::moveFirstCharacter()
{
    const QString t = text();
    if (t.size() > 1)
        setText(t.mid(1) + t.left(1));
}

void TVelBlinkLabel::randomColor()
{
    // Seeded afresh from the clock at every pick.
    QRandomGenerator gen(quint32(QDateTime::currentMSecsSinceEpoch()));
    const auto &colours = randomColors();
    setFontColor(colours.at(int(gen.bounded(quint32(colours.size())))));
}

void TVelBlinkLabel::tick()
{
    switch (m_mode) {
    case bmBlink: toggleVisibility(); break;
    case bmBanner: moveFirstCharacter(); break;
    case bmRandomColor: randomColor(); break;
    case bmBlinkBanner: toggleVisibility(); moveFirstCharacter(); break;
    case bmBlinkColor: toggleVisibility(); randomColor(); break;
    case bmBannerColor: moveFirstCharacter(); randomColor(); break;
    case bmAll: toggleVisibility(); moveFirstCharacter(); randomColor(); break;
    }
    // Painted at once, even while the program is busy. Input waits for the program:
    // a click handled here could start a second run inside the first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
