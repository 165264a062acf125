#pragma once

#include <QTabWidget>

// The pages of a desk window under their tabs. Showing or hiding a tab lays the tab bar
// out again and repaints the whole frame around the pages; the frame is painted piece by
// piece, each piece of the repainted area on its own, so that thin strips along a large
// frame cost what the strips cost.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

protected:
    void paintEvent(QPaintEvent *e) override;
};
