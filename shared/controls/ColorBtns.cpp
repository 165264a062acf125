/*
 * Paints and drives the suite's colour push button. Mouse, key, shortcut and focus events change
 * m_state, m_hover and the window-wide keyboard cues, and each change calls update(). paintEvent
 * then lays out the face, glyph and caption from that state. A click from the mouse, from Space or
 * Enter, or from the caption's accelerator always ends in click(), which plays the click sound and
 * raises clicked(). keyboardClickNow() wraps click() so that keyboardClick() is true only while
 * clicked()'s slots run. Every face colour comes from m_color through shifted(), so changing Color
 * restyles the frame, gradient, highlight, emboss and caption together.
 */
#include "ColorBtns.h"

#include "Accessibility.h"

#include "platform/Sound.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <algorithm>
#include <cmath>

namespace {

// Room kept free between a caption and the button's edge, and the smallest size a caption
// is shrunk to (pixels).
constexpr int kCaptionMargin = 3;
constexpr int kSmallestCaption = 7;

int clampChannel(int v)
{
    return std::clamp(v, 0, 255);
}

// Each channel is rounded to the nearest integer and alpha is not mixed, so the result is opaque.
// f = 0 gives a and f = 1 gives b; a red of 100 towards 200 at f = 0.25 gives 125.
QColor lerp(const QColor &a, const QColor &b, double f)
{
    auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// A 1-pixel frame on r (inclusive corners): top and left in `topLeft`, bottom and right
// in `bottomRight`, which also owns the top-right and bottom-left corners.
void frame3D(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    // An empty rectangle paints nothing, so the inner frames of a very small button are simply
    // skipped.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // The top row stops one pixel short of the right edge and the left column one short of the
    // bottom, so the bottomRight strokes painted after them own those corners; std::max keeps a
    // 1-pixel-wide or 1-pixel-high rectangle from turning inverted.
    p.fillRect(QRect(QPoint(l, t), QPoint(std::max(l, rt - 1), t)), topLeft);
    p.fillRect(QRect(QPoint(l, t), QPoint(l, std::max(t, b - 1))), topLeft);
    p.fillRect(QRect(QPoint(rt, t), QPoint(rt, b)), bottomRight);
    p.fillRect(QRect(QPoint(l, b), QPoint(rt, b)), bottomRight);
}

// The image's pixels that equal `key` become transparent.
QImage keyed(const QImage &src, QRgb key)
{
    // Converting to ARGB32 lets each pixel be read and written as a single QRgb through scanLine.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    // Only the RGB of the key is compared, so its alpha does not matter; pixels that are already
    // fully transparent are also zeroed, so every transparent pixel ends up as 0.
    key &= 0x00FFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == key || qAlpha(line[x]) == 0)
                line[x] = 0;
    }
    return img;
}

// The shape of a glyph for its embossed (disabled) look: every pixel that is neither
// transparent nor light, painted in one colour.
QImage shape(const QImage &keyedImage, const QColor &colour)
{
    // Light pixels (greyValue of 128 or more) and transparent ones stay transparent and the rest
    // become `colour`, opaque, so only the dark parts of a glyph form the silhouette.
    QImage img(keyedImage.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < img.height(); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(keyedImage.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(src[x]) != 0 && !ColorButtonBase::isLight(QColor(src[x])))
                dst[x] = colour.rgb();
    }
    return img;
}

// Assistive technology hears of the pressed state as it changes.
void notifyPressed(QWidget *w, bool)
{
    // The bool argument is not read: the event carries only which state flag changed, the pressed
    // one.
    if (!controls::accessibleEventsWanted())
        return;
    QAccessible::State changed;
    changed.pressed = true;
    QAccessibleStateChangeEvent ev(w, changed);
    controls::sendAccessibleEvent(ev);
}

} // namespace

ColorButtonBase::ColorButtonBase(QWidget *parent)
    : QWidget(parent)
{
    // A button owned by a form takes the form's colour; any other owner gives black.
    m_color = parent && parent->isWindow() ? parent->palette().color(QPalette::Window)
                                           : QColor(Qt::black);
    // With hover and mouse tracking off, mouseMoveEvent arrives only while a mouse button is held,
    // which is all the press tracking needs; NoFocus means the button takes focus only if its
    // owner gives it a policy.
    setAttribute(Qt::WA_Hover, false);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    resize(25, 25);
    controls::installAccessibility();
}

ColorButtonBase::~ColorButtonBase() = default;

QColor ColorButtonBase::shifted(const QColor &c, int n)
{
    // Each channel is moved by n and clamped to 0..255, and alpha is dropped: (250, 10, 128)
    // shifted by 24 gives (255, 34, 152).
    return QColor(clampChannel(c.red() + n), clampChannel(c.green() + n), clampChannel(c.blue() + n));
}

int ColorButtonBase::greyValue(const QColor &c)
{
    // The channels are weighted 20/50/30 and rounded: (200, 100, 50) gives (4000 + 5000 + 1500) /
    // 100 = 105, so isLight() calls it dark.
    return int(std::lround((20.0 * c.red() + 50.0 * c.green() + 30.0 * c.blue()) / 100.0));
}

void ColorButtonBase::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // The old accelerator is released before the new one is grabbed, so a renamed button no longer
    // answers to its former letter. A caption without "&x" leaves m_shortcutId at 0, which event()
    // reads as no shortcut.
    if (m_shortcutId) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    const QKeySequence seq = QKeySequence::mnemonic(caption);
    if (!seq.isEmpty())
        m_shortcutId = grabShortcut(seq);
    update();
    if (controls::accessibleEventsWanted()) {
        QAccessibleEvent ev(this, QAccessible::NameChanged);
        controls::sendAccessibleEvent(ev);
    }
}

void ColorButtonBase::setMnemonicIndex(int index)
{
    // An index outside the caption is stored as -1 (none): for "Salva", which has 5 characters,
    // index 5 becomes -1.
    if (index < -1 || index >= m_caption.size())
        index = -1;
    if (index == m_mnemonicIndex)
        return;
    m_mnemonicIndex = index;
    update();
}

QChar ColorButtonBase::mnemonicLetter() const
{
    // The letter given apart wins; otherwise the first single '&' followed by a character is used.
    // For "A&&B &Cancel" the pair at 1 is skipped as a literal ampersand and the '&' at 5 yields
    // 'C'. A trailing '&' has no letter and is ignored.
    if (m_mnemonicIndex >= 0 && m_mnemonicIndex < m_caption.size())
        return m_caption.at(m_mnemonicIndex).toUpper();
    for (qsizetype i = 0; i + 1 < m_caption.size(); ++i) {
        if (m_caption.at(i) != u'&')
            continue;
        if (m_caption.at(i + 1) != u'&')
            return m_caption.at(i + 1).toUpper();
        ++i; // "&&" is an ampersand
    }
    return {};
}

QString ColorButtonBase::plainCaption() const
{
    return controls::withoutMnemonic(m_caption);
}

void ColorButtonBase::setKeyboardCues(QWidget *window, bool on)
{
    // The cues are a dynamic property on the window, so every button in it shares them; setting
    // the same value again does nothing.
    if (!window || window->property("keyboardCues").toBool() == on)
        return;
    window->setProperty("keyboardCues", on);
    // Only the buttons that look different with the cues are repainted: the focused one and those
    // with a letter given apart.
    for (ColorButtonBase *b : window->findChildren<ColorButtonBase *>())
        if (b->hasFocus() || b->m_mnemonicIndex >= 0)
            b->update();
}

bool ColorButtonBase::keyboardCues(const QWidget *w)
{
    return w && w->window()->property("keyboardCues").toBool();
}

bool ColorButtonBase::showsFocus() const
{
    return hasFocus() && keyboardCues(this);
}

void ColorButtonBase::setGlyph(const QImage &glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    // A strip whose width is a whole multiple of its height, with 1 to 4 frames, sets the frame
    // count: 64×16 gives 4. Any other shape keeps the current NumGlyphs.
    if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
        const int n = glyph.width() / glyph.height();
        if (n >= 1 && n <= 4)
            m_numGlyphs = n;
    }
    update();
}

void ColorButtonBase::setNumGlyphs(int n)
{
    // Counts below 1 are ignored and counts above 4 become 4, because paintGlyph picks among at
    // most four frames.
    if (n < 1)
        return;
    n = std::min(n, 4);
    if (n == m_numGlyphs)
        return;
    m_numGlyphs = n;
    update();
}

void ColorButtonBase::setLayout(TButtonLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    update();
}

void ColorButtonBase::setMargin(int margin)
{
    // -1 is the smallest margin allowed, and paintEvent takes it to mean centred.
    if (margin < -1 || margin == m_margin)
        return;
    m_margin = margin;
    update();
}

void ColorButtonBase::setSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    update();
}

void ColorButtonBase::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorButtonBase::setStyle(TClr95ButtonStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void ColorButtonBase::setOptions(TButtonOptions options)
{
    if (options == m_options)
        return;
    m_options = options;
    update();
}

void ColorButtonBase::setSoundClick(const QString &name)
{
    m_soundClick = name;
}

void ColorButtonBase::setSoundMouseOver(const QString &name)
{
    m_soundMouseOver = name;
}

void ColorButtonBase::click()
{
    platform::Sound::play(m_soundClick);
    Q_EMIT clicked();
}

void ColorButtonBase::keyboardClickNow()
{
    m_keyboardClick = true;
    // The guard clears the flag when the scope ends, even if a slot of clicked() throws, so
    // keyboardClick() is true only during this click.
    struct Fine {
        bool &flag;
        ~Fine() { flag = false; }
    } fine{m_keyboardClick};
    click();
}

bool ColorButtonBase::event(QEvent *e)
{
    if (e->type() == QEvent::Shortcut) {
        auto *se = static_cast<QShortcutEvent *>(e);
        // The accelerator is consumed even by a disabled button, so it reaches no other handler;
        // only an enabled button clicks.
        if (m_shortcutId && se->shortcutId() == m_shortcutId) {
            if (isEnabled())
                keyboardClickNow();
            return true;
        }
    }
    return QWidget::event(e);
}

void ColorButtonBase::mousePressEvent(QMouseEvent *e)
{
    // Any mouse press ends the keyboard cues for the whole window.
    setKeyboardCues(window(), false);
    if (e->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(e);
        return;
    }
    // A latched (Down) button keeps its look; m_tracking is set either way, so the release is
    // still handled.
    if (m_state != ButtonState::Down) {
        m_state = ButtonState::Pressed;
        update();
        notifyPressed(this, true);
    }
    m_tracking = true;
}

void ColorButtonBase::mouseMoveEvent(QMouseEvent *e)
{
    // Dragging out of the button shows it up, and dragging back in shows it pressed again, so
    // releasing outside cancels the click.
    if (!m_tracking || m_state == ButtonState::Down)
        return;
    const QPoint pos = e->position().toPoint();
    const ButtonState s = rect().contains(pos) ? ButtonState::Pressed : ButtonState::Up;
    if (s != m_state) {
        m_state = s;
        update();
        notifyPressed(this, s == ButtonState::Pressed);
    }
}

void ColorButtonBase::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_tracking)
        return;
    m_tracking = false;
    const bool inside = rect().contains(e->position().toPoint());
    const bool wasPressed = m_state == ButtonState::Pressed;
    // Down stays latched; any other state returns to Up, or to Disabled if the button was disabled
    // during the press. A click needs the release to happen inside an enabled button.
    if (m_state != ButtonState::Down)
        m_state = isEnabled() ? ButtonState::Up : ButtonState::Disabled;
    update();
    if (wasPressed && m_state != ButtonState::Pressed)
        notifyPressed(this, false);
    if (inside && isEnabled())
        click();
}

void ColorButtonBase::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    // m_hover guards against a second enter without a leave. The light-up and the hover sound need
    // boShowMouseFocus and an enabled button, while leaveEvent clears the hover whatever the
    // options.
    if (!(m_options & boShowMouseFocus) || !isEnabled() || m_hover)
        return;
    mouseEnteredGlyph();
    m_hover = true;
    platform::Sound::play(m_soundMouseOver);
    update();
}

void ColorButtonBase::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    if (!m_hover)
        return;
    mouseLeftGlyph();
    m_hover = false;
    update();
}

void ColorButtonBase::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        // Enabling or disabling resets the visual state and drops any press in progress, so a
        // later release does not click.
        m_state = isEnabled() ? ButtonState::Up : ButtonState::Disabled;
        m_tracking = false;
        update();
    } else if (e->type() == QEvent::FontChange) {
        update();
    }
    QWidget::changeEvent(e);
}

void ColorButtonBase::keyPressEvent(QKeyEvent *e)
{
    // Only a button that takes the focus sees keys: Space and Enter click it.
    const bool plain = !(e->modifiers() & ~(Qt::KeypadModifier));
    if (plain && !e->isAutoRepeat() && isEnabled()
        && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->accept();
        keyboardClickNow();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ColorButtonBase::focusInEvent(QFocusEvent *e)
{
    // Focus moved by Tab, Shift+Tab or an accelerator turns the window's cues on, a mouse focus
    // turns them off, and any other reason leaves them as they were.
    switch (e->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        setKeyboardCues(window(), true);
        break;
    case Qt::MouseFocusReason:
        setKeyboardCues(window(), false);
        break;
    default:
        break;
    }
    update();
    QWidget::focusInEvent(e);
}

void ColorButtonBase::focusOutEvent(QFocusEvent *e)
{
    update();
    QWidget::focusOutEvent(e);
}

QSize ColorButtonBase::glyphSize() const
{
    if (m_glyph.isNull() || m_glyph.height() <= 0)
        return QSize(0, 0);
    // Each frame is the strip's width divided by the frame count: 64×16 with 4 frames gives 16×16.
    return QSize(m_glyph.width() / m_numGlyphs, m_glyph.height());
}

QSize ColorButtonBase::captionSize() const
{
    if (m_caption.isEmpty())
        return QSize(0, 0);
    // Measured with TextShowMnemonic, so a single '&' takes no width.
    return fontMetrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, m_caption);
}

void ColorButtonBase::paintFace(QPainter &p, bool pressedLook)
{
    const QColor c = m_color;
    const int w = width(), h = height();
    // The bsNew face is filled whole and gets two nested frames; the pressed look moves the dark
    // edges to the top-left, so the face looks sunk.
    if (m_style == bsNew) {
        p.fillRect(rect(), c);
        if (pressedLook) {
            frame3D(p, rect(), shifted(c, -96), shifted(c, 64));
            frame3D(p, rect().adjusted(1, 1, -1, -1), shifted(c, -48), shifted(c, 48));
        } else {
            frame3D(p, rect(), shifted(c, 12), shifted(c, -100));
            frame3D(p, rect().adjusted(1, 1, -1, -1), shifted(c, 60), shifted(c, -48));
        }
        return;
    }

    // Gradient: the frame leaves the last column and row out.
    if (paintsWholeRect())
        p.fillRect(rect(), c);
    // QRect(0, 0, w - 1, h - 1) has right() = w - 2 and bottom() = h - 2, so the last column and
    // row stay unpainted and the parent shows there unless paintsWholeRect() filled them.
    const QRect frame(0, 0, w - 1, h - 1);
    if (pressedLook)
        frame3D(p, frame, shifted(c, -96), shifted(c, 24));
    else
        frame3D(p, frame, shifted(c, 24), shifted(c, -96));
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    const QList<QColor> stops = pressedLook
        ? QList<QColor>{c, shifted(c, -24), shifted(c, -64)}
        : QList<QColor>{shifted(c, 24), c, shifted(c, -24), shifted(c, -48)};
    const int segments = int(stops.size()) - 1;
    // The inner area is painted in 2-pixel bands, the last one 1 pixel high when the height is
    // odd. With 4 stops (3 segments) and 10 bands, k = 3 gives pos = 1.0, which is plain c, and k
    // = 9 gives pos = 3, clamped to segment 2 at fraction 1, which is the last stop.
    const int bands = (inner.height() + 1) / 2;
    for (int k = 0; k < bands; ++k) {
        const double t = bands > 1 ? double(k) / (bands - 1) : 0.0;
        const double pos = t * segments;
        const int s = std::min(int(pos), segments - 1);
        const QColor band = lerp(stops.at(s), stops.at(s + 1), pos - s);
        const int y = inner.top() + 2 * k;
        const int bandHeight = std::min(2, inner.bottom() - y + 1);
        p.fillRect(QRect(inner.left(), y, inner.width(), bandHeight), band);
    }
}

QFont ColorButtonBase::fittedFont(const QString &caption, int room) const
{
    // A caption wider than the button is printed smaller until it fits, never into the
    // button's border.
    QFont f = font();
    auto wide = [&] { return QFontMetrics(f).size(Qt::TextSingleLine | Qt::TextShowMnemonic, caption).width(); };
    // Pixel-sized fonts shrink by 1 pixel down to 7 and point-sized ones by 0.5 point down to 5.25
    // (7 × 0.75); a room of 0 or less leaves the font as it is. A 9-point caption tries 8.5, 8 and
    // so on until it fits or reaches the floor.
    while (room > 0 && wide() > room) {
        if (f.pixelSize() > 0) {
            if (f.pixelSize() <= kSmallestCaption)
                break;
            f.setPixelSize(f.pixelSize() - 1);
        } else {
            if (f.pointSizeF() <= kSmallestCaption * 0.75)
                break;
            f.setPointSizeF(f.pointSizeF() - 0.5);
        }
    }
    return f;
}

void ColorButtonBase::paintGlyph(QPainter &p, const QPoint &at, bool pressedLook)
{
    const QSize gs = glyphSize();
    if (gs.isEmpty())
        return;
    // The transparent colour is the bottom-left pixel of the whole strip, and it applies to every
    // frame.
    const QRgb key = m_glyph.pixel(0, m_glyph.height() - 1);
    auto image = [&](int index) { return keyed(m_glyph.copy(index * gs.width(), 0, gs.width(), gs.height()), key); };

    // Frames are ordered up, disabled, pressed, down, matching the states in that order.
    int index = 0;
    switch (m_state) {
    case ButtonState::Up: index = 0; break;
    case ButtonState::Disabled: index = 1; break;
    case ButtonState::Pressed: index = 2; break;
    case ButtonState::Down: index = 3; break;
    }
    if (index == 1 && m_numGlyphs < 2) {
        // No picture of its own for the disabled look: the up picture embossed.
        const QImage up = image(0);
        // A light copy offset one pixel down and right, under a dark copy, gives the etched look.
        p.drawImage(at + QPoint(1, 1), shape(up, shifted(m_color, 96)));
        p.drawImage(at, shape(up, shifted(m_color, -48)));
        return;
    }
    // A state with no frame of its own falls back to the up frame: Down with 3 frames, or Pressed
    // with 2, draws frame 0.
    if (index >= m_numGlyphs)
        index = 0;
    p.drawImage(at, image(index));
    Q_UNUSED(pressedLook);
}

void ColorButtonBase::paintCaption(QPainter &p, const QRect &r)
{
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // A letter given apart from the caption shows as the caption's own accelerator would,
    // while the keyboard cues are on; the text itself is the same.
    QString caption = m_caption;
    // Inserting '&' before the letter makes drawText underline it; without keyboard cues the
    // caption is drawn unchanged.
    if (m_mnemonicIndex >= 0 && keyboardCues(this))
        caption.insert(m_mnemonicIndex, u'&');
    // The room is the caption rectangle's width less kCaptionMargin on each side.
    p.setFont(fittedFont(caption, r.width() - 2 * kCaptionMargin));
    if (!isEnabled()) {
        // A disabled caption is drawn twice, light and offset by one pixel first, then dark on
        // top, like the embossed glyph.
        p.setPen(shifted(m_color, 96));
        p.drawText(r.translated(1, 1), flags, caption);
        p.setPen(shifted(m_color, -96));
        p.drawText(r, flags, caption);
        return;
    }
    QColor text = palette().color(foregroundRole());
    if (m_options & boAutoBlackWhiteText)
        text = isLight(m_color) ? QColor(Qt::black) : QColor(Qt::white);
    p.setPen(text);
    p.drawText(r, flags, caption);
}

void ColorButtonBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool pressedLook = m_state == ButtonState::Pressed || m_state == ButtonState::Down;
    paintFace(p, pressedLook);

    // The content moves one pixel further in when pressed, so glyph and caption seem to sink with
    // the face.
    const int inset = pressedLook ? 3 : 2;
    const QRect area = rect().adjusted(inset, inset, -inset, -inset);
    // The focus reached from the keyboard shows as the mouse's highlight does.
    if ((m_hover || showsFocus()) && isEnabled() && !pressedLook && !area.isEmpty())
        p.fillRect(area, shifted(m_color, 24));

    const QSize g = glyphSize();
    const QSize t = captionSize();
    const int W = area.width(), H = area.height();
    const bool horizontal = m_layout == blGlyphLeft || m_layout == blGlyphRight;
    const int glyphAlong = horizontal ? g.width() : g.height();
    const int textAlong = horizontal ? t.width() : t.height();
    const int areaAlong = horizontal ? W : H;
    const int spacing = (m_caption.isEmpty() || g.isEmpty()) ? 0 : m_spacing;
    // Margin -1 centres glyph, spacing and caption along the layout's axis, rounding up: an area
    // 21 wide, a 16-wide glyph and no caption give (21 - 16 + 1) / 2 = 3. Spacing counts only when
    // both a glyph and a caption are present.
    const int margin = m_margin == -1 ? (areaAlong - glyphAlong - spacing - textAlong + 1) / 2 : m_margin;

    int glyphPos, textPos;
    // Left and top layouts count glyphPos from the start edge and put the caption after the glyph;
    // right and bottom layouts count from the far edge and put the caption before it.
    if (m_layout == blGlyphLeft || m_layout == blGlyphTop) {
        glyphPos = margin;
        textPos = glyphPos + glyphAlong + spacing;
    } else {
        glyphPos = areaAlong - margin - glyphAlong;
        textPos = glyphPos - spacing - textAlong;
    }
    QPoint glyphAt, textAt;
    if (horizontal) {
        glyphAt = QPoint(glyphPos, (H - g.height() + 1) / 2);
        textAt = QPoint(textPos, (H - t.height() + 1) / 2);
    } else {
        glyphAt = QPoint((W - g.width() + 1) / 2, glyphPos);
        textAt = QPoint((W - t.width() + 1) / 2, textPos);
    }
    paintGlyph(p, area.topLeft() + glyphAt, pressedLook);
    if (!m_caption.isEmpty())
        paintCaption(p, QRect(area.topLeft() + textAt, t));
}

TColor95Button::TColor95Button(QWidget *parent)
    : ColorButtonBase(parent)
{
}
