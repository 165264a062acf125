// The page control paints its frame as the tab widget does, whole or in pieces after a tab
// was shown or hidden.
#include "ControlsFixture.h"
#include "PageControl.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QScreen>

using namespace controlstest;

namespace {

// Gives both controls the same geometry height, South tabs and three pages, so their grabs can be
// compared pixel for pixel; only the x offset differs, 10 or 420.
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

// Converts every grab to one format, so QImage equality compares pixels and not how each pixmap
// was stored.
QImage image(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// A frame painted with see-through pixels and beyond its rectangle.
class Velata : public QProxyStyle {
public:
    // The outer band reaches 2 pixels beyond the frame rectangle and has alpha 90, so each time it
    // is painted it blends with what is already there. A frame repainted only in pieces, or twice
    // over the same pixels, then comes out different from the tab widget's.
    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const override
    {
        if (pe != PE_FrameTabWidget)
            return QProxyStyle::drawPrimitive(pe, opt, p, w);
        p->fillRect(opt->rect.adjusted(-2, -2, 2, 2), QColor(200, 0, 0, 90));
        p->fillRect(opt->rect.adjusted(3, 3, -3, -3), QColor(0, 0, 200, 255));
    }
};

// An opaque frame with a notch where the current tab is.
class Incavata : public QProxyStyle {
public:
    // The white notch follows selectedTabRect, so the frame's pixels change with the current tab,
    // and any part of the frame left unrepainted would keep the old notch.
    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const override
    {
        if (pe != PE_FrameTabWidget)
            return QProxyStyle::drawPrimitive(pe, opt, p, w);
        p->fillRect(opt->rect, QColor(0, 128, 0));
        if (const auto *f = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(opt))
            p->fillRect(QRect(f->selectedTabRect.x(), opt->rect.bottom() - 3, f->selectedTabRect.width(), 4), Qt::white);
    }
};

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
    // Pending events are processed first so that queued repaints have run, then the widget's area
    // is grabbed from the screen, background included under see-through pixels.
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

    // The frame follows the colours, the size and the style.
    QPalette colori = pages->palette();
    colori.setColor(QPalette::Window, QColor(255, 255, 128));
    colori.setColor(QPalette::Dark, QColor(0, 0, 128));
    // The frame is taken before the palette change, so the next check proves that the colours
    // reach the painting.
    const QImage prima = onScreen(pages);
    for (QTabWidget *w : {static_cast<QTabWidget *>(pages), plain})
        w->setPalette(colori);
    EXPECT_NE(onScreen(pages), prima);
    EXPECT_EQ(onScreen(pages), onScreen(plain)) << "other colours";
    for (QTabWidget *w : {static_cast<QTabWidget *>(pages), plain})
        w->resize(380, 200);
    EXPECT_EQ(onScreen(pages), onScreen(plain)) << "smaller";
    Velata velata;
    Incavata incavata;
    // For each style, current tab 0 and then 2, with tab 1 hidden and then shown: 2 × 2 × 2 = 8
    // comparisons.
    for (QStyle *stile : std::initializer_list<QStyle *>{&velata, &incavata}) {
        for (QTabWidget *w : {static_cast<QTabWidget *>(pages), plain})
            w->setStyle(stile);
        for (const int scheda : {0, 2}) {
            pages->setCurrentIndex(scheda);
            plain->setCurrentIndex(scheda);
            for (const bool visible : {false, true}) {
                pages->setTabVisible(1, visible);
                plain->setTabVisible(1, visible);
                EXPECT_EQ(onScreen(pages), onScreen(plain))
                    << (stile == &velata ? "see-through" : "notched") << " frame, current tab " << scheda
                    << ", tab shown: " << visible;
            }
        }
    }
    // velata and incavata are declared after form and so are destroyed before it, which is why the
    // widgets go back to the application style here.
    for (QTabWidget *w : {static_cast<QTabWidget *>(pages), plain})
        w->setStyle(nullptr);
}
