#pragma once

#include <QColor>
#include <QLabel>

class QTimer;

// A label that, while active, changes at a fixed interval: it blinks, scrolls its text
// like a banner, takes random colours, or combines these.
class TVelBlinkLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(TBlinkMode BlinkMode READ BlinkMode WRITE setBlinkMode)
    Q_PROPERTY(bool VisibleOnStop READ VisibleOnStop WRITE setVisibleOnStop)
    Q_PROPERTY(int Interval READ Interval WRITE setInterval)

public:
    enum TBlinkMode {
        bmBlink,
        bmBanner,
        bmRandomColor,
        bmBlinkBanner,
        bmBlinkColor,
        bmBannerColor,
        bmAll,
    };
    Q_ENUM(TBlinkMode)

    explicit TVelBlinkLabel(QWidget *parent = nullptr);
    explicit TVelBlinkLabel(const QString &text, QWidget *parent = nullptr);

    bool Active() const { return m_active; }
    void setActive(bool active);
    TBlinkMode BlinkMode() const { return m_mode; }
    void setBlinkMode(TBlinkMode mode) { m_mode = mode; }
    bool VisibleOnStop() const { return m_visibleOnStop; }
    void setVisibleOnStop(bool visible);
    int Interval() const;
    void setInterval(int ms);

    // The font colour the label shows now.
    QColor fontColor() const;
    void setFontColor(const QColor &c);

    // The sixteen colours a random pick chooses from, in their order.
    static const QList<QColor> &randomColors();

public Q_SLOTS:
    void Start() { setActive(true); }
    void Stop() { setActive(false); }
    // One step of the animation, as the timer does it every Interval.
    void tick();

private:
    void init();
    void toggleVisibility();
    void moveFirstCharacter();
    void randomColor();

    QTimer *m_timer = nullptr;
    bool m_active = false;
    TBlinkMode m_mode = bmBlink;
    bool m_visibleOnStop = true;
    bool m_started = false;
    QColor m_savedColor;
};
