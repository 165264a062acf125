#pragma once

#include "ColorBtns.h"

#include <QMenu>
#include <QPointer>

// The colour button as a windowed control, with two more pictures: `ImagineAttiva`
// replaces the glyph while the mouse is over the button, `ImagineInattiva` after it has
// left (an empty picture leaves the glyph alone). `PopUpMenu` is the menu its owner shows
// for it; the button never opens it by itself: on the focused button the menu key, F10 and
// Shift+F10 click it, as Space and Enter do, and the owner opens the menu.
class TVelColorBtn : public ColorButtonBase {
    Q_OBJECT
    Q_PROPERTY(QImage ImagineAttiva READ ImagineAttiva WRITE setImagineAttiva)
    Q_PROPERTY(QImage ImagineInattiva READ ImagineInattiva WRITE setImagineInattiva)
    Q_PROPERTY(QMenu *PopUpMenu READ PopUpMenu WRITE setPopUpMenu)

public:
    explicit TVelColorBtn(QWidget *parent = nullptr);

    QImage ImagineAttiva() const { return m_attiva; }
    void setImagineAttiva(const QImage &image) { m_attiva = image; }
    QImage ImagineInattiva() const { return m_inattiva; }
    void setImagineInattiva(const QImage &image) { m_inattiva = image; }
    QMenu *PopUpMenu() const { return m_popup; }
    void setPopUpMenu(QMenu *menu) { m_popup = menu; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mouseEnteredGlyph() override;
    void mouseLeftGlyph() override;
    bool paintsWholeRect() const override { return true; }

private:
    QImage m_attiva;
    QImage m_inattiva;
    QPointer<QMenu> m_popup;
};
