// The page control paints its frame as the tab widget does, whole or in pieces after a tab
// was shown or hidden.
#include "ControlsFixture.h"
#include "PageControl.h"

#include <QScreen>

using namespace controlstest;

namespace {

void fill(QTabWidget &pages, int x)
{
    pages.setGeometry(x, 10, 400, 220);
    pages.setTabPosition(QTabWidget::South);
    for (const char *name : {"Movimenti", "Colonne", "Titoli"}) {
        auto *page = new QWidget;
        page->setAutoFillBackground(true);
        pages.addTab(page, QString::fromLatin1(name));
    }
}

QImage image(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(PageControl, PaintsItsFrameAsTheTabWidgetDoesAfterEveryTabChange)
{
    // Side by side on one window, on the same background.
    Form form;
    form.resize(830, 240);
    auto *pages = new TPageControl(&form);
    fill(*pages, 10);
    auto *plain = new QTabWidget(&form);
    fill(*plain, 420);
    form.showActive();
    const auto onScreen = [&](QWidget *w) {
        QCoreApplication::processEvents();
        return image(form.screen()->grabWindow(form.winId(), w->x(), w->y(), w->width(), w->height()));
    };
    EXPECT_EQ(onScreen(pages), onScreen(plain));
    for (const bool visible : {false, true}) {
        pages->setTabVisible(1, visible);
        plain->setTabVisible(1, visible);
        EXPECT_EQ(onScreen(pages), onScreen(plain)) << "tab shown: " << visible;
    }
    pages->setCurrentIndex(2);
    plain->setCurrentIndex(2);
    EXPECT_EQ(onScreen(pages), onScreen(plain));
}
