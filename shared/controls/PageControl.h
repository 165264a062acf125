#pragma once

#include <QPixmap>
#include <QTabWidget>

#include <utility>
#include <vector>

class QStyleOptionTabWidgetFrame;

// The pages of a desk window under their tabs. Showing or hiding a tab lays the tab bar
// out again and repaints the whole frame around the pages, which happens on most moves of
// the viewer: the frame is painted once into a picture kept for as long as it looks the
// same, and each repaint copies the pieces asked for.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    // The frame as the style paints it, or a null picture when the style paints it with
    // see-through pixels, outside its rectangle or after the tabs (then it is painted
    // every time).
    const QPixmap &cornice(const QStyleOptionTabWidgetFrame &opt);

    struct Chiave {
        QSize size;
        int state = 0, shape = 0;
        qint64 palette = 0;
        const void *style = nullptr;
        qreal dpr = 0;
        bool operator==(const Chiave &) const = default;
    };
    std::vector<std::pair<Chiave, QPixmap>> m_cornici; // the latest used last
};
