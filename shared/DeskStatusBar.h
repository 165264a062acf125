#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

// The status bar of the desk windows: a row of panels, each with its width, text,
// alignment and bevel. The last panel reaches the bar's right edge, whatever its width.
// Assistive technology sees each panel with its text, and a panel that acts on a click
// (the help panel) as a button it can press.
class DeskStatusBar : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { None, Lowered, Raised };

    struct Panel {
        int width = 50;
        QString text;
        Qt::Alignment alignment = Qt::AlignLeft;
        Bevel bevel = Bevel::Lowered;
        bool button = false; // the host acts on a click on it
    };

    explicit DeskStatusBar(QWidget *parent = nullptr);

    // The four panels of a desk window (agency, desk and date, clock, "Aiuto"), in the
    // bold 12-pixel Arial of those windows, 24 pixels high.
    void addDeskPanels();

    int addPanel(int width, const QString &text = QString(),
                 Qt::Alignment alignment = Qt::AlignLeft, Bevel bevel = Bevel::Lowered);
    int panelCount() const { return int(m_panels.size()); }
    const Panel &panel(int index) const { return m_panels.at(index); }

    QString panelText(int index) const { return m_panels.at(index).text; }
    void setPanelText(int index, const QString &text);
    int panelWidth(int index) const { return m_panels.at(index).width; }
    void setPanelWidth(int index, int width);
    Qt::Alignment panelAlignment(int index) const { return m_panels.at(index).alignment; }
    void setPanelAlignment(int index, Qt::Alignment alignment);
    Bevel panelBevel(int index) const { return m_panels.at(index).bevel; }
    void setPanelBevel(int index, Bevel bevel);
    bool panelIsButton(int index) const { return m_panels.at(index).button; }
    void setPanelButton(int index, bool button);

    // A left click in the middle of a panel, as the mouse gives it: what assistive
    // technology's press of the panel does.
    void clickPanel(int index);

    // Where a panel is drawn, and which panel lies under a point (-1: none).
    QRect panelRect(int index) const;
    int panelAt(const QPoint &pos) const;
    // Whether a point lies on the help area that begins at x = `start` (the window's
    // InizioAiuto) and reaches the bar's edges, both included.
    bool onHelpArea(int start, const QPoint &pos) const
    {
        return pos.x() >= start && pos.x() <= width() && pos.y() >= 0 && pos.y() <= height();
    }

    QSize sizeHint() const override;

Q_SIGNALS:
    void mouseMoved(const QPoint &pos);
    void mousePressed(Qt::MouseButton button, const QPoint &pos);
    void mouseReleased(Qt::MouseButton button, const QPoint &pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVector<Panel> m_panels;
};
