/*
 * Checks how TColor95Button and TVelColorBtn paint and behave: face styles per look, caption
 * colour and fitting, glyph placement and per-state images, property defaults, mouse, keyboard,
 * sounds and hover pictures. Buttons are painted with grab() into ARGB32 images and probed pixel
 * by pixel. Expected colours are given as ColorButtonBase::shifted offsets from the face colour.
 * Input goes as synthetic events sent straight to the button, so only the keyboard test needs an
 * active window. Sounds are caught by the sink SoundLog installs, fed with small 8-bit mono wave
 * files written under the test home directory.
 */
#include "ColorBtns.h"
#include "VelColorBtns.h"

#include "common/TestSupport.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QColor steelBlue(46, 109, 156); // the desk windows' 10251566
const QColor navy(0, 0, 128);
const QColor silver(192, 192, 192);
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);
const QColor magenta(255, 0, 255);

// Shades are computed by the button's own shifted(), so the tests check where each shade lands,
// not the shifting arithmetic.
QColor sh(const QColor &c, int n)
{
    return ColorButtonBase::shifted(c, n);
}

QImage shot(QWidget &w)
{
    // grab() renders the widget even if it was never shown; converting to ARGB32 gives pixel() one
    // format in every test.
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor px(const QImage &img, int x, int y)
{
    return QColor::fromRgba(img.pixel(x, y));
}

std::string name(const QColor &c)
{
    // Compared as text so that a failure prints all four channels.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()).toStdString();
}

#define EXPECT_PIXEL(img, x, y, colour) \
    EXPECT_EQ(name(px(img, x, y)), name(colour)) << "pixel " << (x) << "," << (y)

void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Move events carry no button of their own while press and release name the left one; buttons
    // is the set held after the event, so release passes none.
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void press(QWidget *w, QPoint pos) { mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton); }
void moveTo(QWidget *w, QPoint pos) { mouse(w, QEvent::MouseMove, pos, Qt::LeftButton); }
void release(QWidget *w, QPoint pos) { mouse(w, QEvent::MouseButtonRelease, pos, Qt::NoButton); }

void enter(QWidget *w)
{
    // (5,5) lies inside every button these tests build.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A glyph of one colour; its bottom-left pixel (the transparent key) in magenta.
QImage solidGlyph(const QColor &c, int w = 10, int h = 10)
{
    // RGB32 has no alpha, so only the magenta key can make glyph pixels disappear.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    img.setPixelColor(0, h - 1, magenta);
    return img;
}

// Several solid images side by side.
QImage strip(const QList<QColor> &colours, int side = 10)
{
    QImage img(side * int(colours.size()), side, QImage::Format_RGB32);
    QPainter p(&img);
    for (int i = 0; i < colours.size(); ++i)
        p.fillRect(i * side, 0, side, side, colours.at(i));
    p.end();
    // Only the first cell carries the key pixel, at the strip's own bottom-left.
    img.setPixelColor(0, side - 1, magenta);
    return img;
}

// The bounding box of the pixels of one colour (inside `within` when given).
QRect boxOf(const QImage &img, const QColor &c, const QRect &within = QRect())
{
    QRect box;
    // A default QRect is null, meaning the whole image.
    const QRect r = within.isNull() ? img.rect() : within;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (px(img, x, y) == c)
                box |= QRect(x, y, 1, 1);
    return box;
}

QString writeWave(const QString &fileName)
{
    QByteArray wav("RIFF");
    const QByteArray samples(80, char(0x80));
    // Little-endian, as RIFF requires.
    auto u32 = [](quint32 v) { QByteArray b(4, 0); for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i)); return b; };
    auto u16 = [](quint16 v) { QByteArray b(2, 0); b[0] = char(v); b[1] = char(v >> 8); return b; };
    // A PCM RIFF header: chunk size 36 plus the data, a 16-byte fmt block for format 1, one
    // channel, 8000 Hz, 8000 bytes per second, block align 1, 8 bits per sample, then 80 samples
    // of 0x80, the midpoint of unsigned 8-bit audio.
    wav += u32(36 + samples.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000)
        + u32(8000) + u16(1) + u16(8) + "data" + u32(samples.size()) + samples;
    const QString path = QDir(testsupport::home()).filePath(fileName);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(wav);
    return path;
}

// Collects the sounds the buttons play.
struct SoundLog {
    QStringList played;
    SoundLog()
    {
        // The sink receives each played sound's name; the destructor clears it so later tests keep
        // the normal path.
        platform::Sound::setSinkForTesting([this](const QString &n, platform::Sound::Source, const QByteArray &) {
            played << n;
        });
    }
    ~SoundLog() { platform::Sound::setSinkForTesting({}); }
};

// --- faces ---------------------------------------------------------------------------

enum class Look { Rest, Hovered, Pressed };

struct PixelExpect {
    int x, y;
    // For example, shift 12 on steelBlue expects sh(steelBlue, 12).
    int shift; // the expected colour is c + shift
};

struct FaceCase {
    const char *label;
    ColorButtonBase::TClr95ButtonStyle style;
    QColor colour;
    Look look;
    std::vector<PixelExpect> pixels;
};

void PrintTo(const FaceCase &c, std::ostream *os) { *os << c.label; }

class ColorButtonFace : public ::testing::TestWithParam<FaceCase> {};

// A 40 x 30 button without glyph or caption, so every pixel is face.
TEST_P(ColorButtonFace, PaintsTheStyleToThePixel)
{
    const FaceCase &c = GetParam();
    QWidget form;
    form.resize(100, 100);
    TColor95Button btn(&form);
    btn.setGeometry(10, 10, 40, 30);
    btn.setStyle(c.style);
    btn.setColor(c.colour);
    if (c.look == Look::Hovered)
        enter(&btn);
    // Entered then pressed, so the pressed look is checked with the hover flag also set.
    if (c.look == Look::Pressed) {
        enter(&btn);
        press(&btn, QPoint(20, 15));
    }
    const QImage img = shot(btn);
    for (const PixelExpect &e : c.pixels)
        EXPECT_PIXEL(img, e.x, e.y, sh(c.colour, e.shift)) << " shift " << e.shift;
}

// bsNew on steelBlue: outer frame +12 on top and left, -100 on the last column and row; inner
// frame +60 and -48; face 0 at rest, +24 hovered. Pressed turns the frames dark above (-96, -48)
// and light below (+64, +48) with the face at 0. bsGradient frames end at column 38 and row 28:
// +24 light, -96 dark, reversed when pressed. Its bands run from +24 at top to -48 at bottom, and
// from 0 to -64 when pressed.
INSTANTIATE_TEST_SUITE_P(Styles, ColorButtonFace, ::testing::Values(
    // bsNew: two frames, filled with c.
    FaceCase{"new_rest", ColorButtonBase::bsNew, steelBlue, Look::Rest,
             {{0, 0, 12}, {38, 0, 12}, {0, 28, 12}, {39, 0, -100}, {0, 29, -100}, {39, 29, -100},
              {1, 1, 60}, {37, 1, 60}, {38, 1, -48}, {38, 28, -48}, {1, 28, -48},
              {2, 2, 0}, {20, 15, 0}, {37, 27, 0}}},
    FaceCase{"new_hovered", ColorButtonBase::bsNew, steelBlue, Look::Hovered,
             {{0, 0, 12}, {39, 29, -100}, {1, 1, 60}, {38, 28, -48},
              {2, 2, 24}, {20, 15, 24}, {37, 27, 24}}},
    FaceCase{"new_pressed", ColorButtonBase::bsNew, steelBlue, Look::Pressed,
             {{0, 0, -96}, {39, 0, 64}, {39, 29, 64}, {1, 1, -48}, {38, 28, 48},
              {2, 2, 0}, {20, 15, 0}, {37, 27, 0}}},
    // bsGradient: one frame short of the last column and row, bands two pixels high.
    FaceCase{"gradient_rest", ColorButtonBase::bsGradient, navy, Look::Rest,
             {{0, 0, 24}, {37, 0, 24}, {0, 27, 24}, {38, 0, -96}, {0, 28, -96}, {38, 28, -96},
              {1, 1, 24}, {37, 2, 24}, {20, 27, -48}}},
    FaceCase{"gradient_hovered", ColorButtonBase::bsGradient, navy, Look::Hovered,
             {{0, 0, 24}, {38, 28, -96}, {1, 27, -48}, {2, 2, 24}, {20, 15, 24}, {37, 27, 24}}},
    FaceCase{"gradient_pressed", ColorButtonBase::bsGradient, navy, Look::Pressed,
             {{0, 0, -96}, {38, 28, 24}, {1, 1, 0}, {20, 2, 0}, {20, 27, -64}}},
    FaceCase{"gradient_silver", ColorButtonBase::bsGradient, silver, Look::Rest,
             {{0, 0, 24}, {38, 28, -96}, {5, 1, 24}, {5, 27, -48}}}));

TEST(ColorButtonGradient, BandsAreTwoPixelsHighAndDarkenDownwards)
{
    QWidget form;
    TColor95Button btn(&form);
    btn.resize(60, 44);
    btn.setColor(navy);
    btn.setStyle(ColorButtonBase::bsGradient);
    const QImage img = shot(btn);
    // Inner rows 1..40: bands (1,2), (3,4), ...
    for (int y = 1; y + 1 <= 40; y += 2) {
        EXPECT_EQ(px(img, 30, y), px(img, 30, y + 1)) << "band at " << y;
        if (y + 2 <= 40) {
            // Navy has only a blue channel, so blue alone orders the bands: none is lighter than
            // the one above.
            EXPECT_GE(px(img, 30, y).blue(), px(img, 30, y + 2).blue()) << "band at " << y;
        }
    }
    // Rows 2 and 3 fall in different bands, because bands start on odd rows.
    EXPECT_NE(px(img, 30, 2), px(img, 30, 3));
    // The last column and row belong to the parent.
    const QColor parent = form.palette().color(QPalette::Window);
    EXPECT_PIXEL(img, 59, 10, parent);
    EXPECT_PIXEL(img, 10, 43, parent);
}

TEST(ColorButtonGradient, WindowedButtonFillsItsLastColumnAndRowWithItsColour)
{
    TVelColorBtn btn;
    btn.resize(40, 30);
    btn.setColor(navy);
    btn.setStyle(ColorButtonBase::bsGradient);
    const QImage img = shot(btn);
    // Unlike TColor95Button on a form, this parentless TVelColorBtn paints its last column and row
    // in its own colour.
    EXPECT_PIXEL(img, 39, 10, navy);
    EXPECT_PIXEL(img, 10, 29, navy);
    EXPECT_PIXEL(img, 0, 0, sh(navy, 24));
}

// --- caption -------------------------------------------------------------------------

struct CaptionCase {
    QColor face;
    // True when the caption must be white.
    bool wantWhite;
};

void PrintTo(const CaptionCase &c, std::ostream *os) { *os << name(c.face); }

class ColorButtonCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(ColorButtonCaption, IsBlackOnALightFaceAndWhiteOnADarkOne)
{
    const auto &c = GetParam();
    TColor95Button btn;
    btn.resize(80, 30);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(18);
    f.setBold(true);
    btn.setFont(f);
    btn.setColor(c.face);
    btn.setCaption(QStringLiteral("MW"));
    const QImage img = shot(btn);
    // darkest is the least of each pixel's largest channel and brightest the greatest of each
    // pixel's smallest. A pixel (255,255,255) gives brightest 255; one (0,0,0) gives darkest 0.
    int darkest = 255, brightest = 0;
    for (int y = 3; y < 27; ++y)
        for (int x = 3; x < 77; ++x) {
            const QColor p = px(img, x, y);
            darkest = std::min(darkest, std::max({p.red(), p.green(), p.blue()}));
            brightest = std::max(brightest, std::min({p.red(), p.green(), p.blue()}));
        }
    if (c.wantWhite) {
        EXPECT_GE(brightest, 230);
    } else {
        EXPECT_LE(darkest, 25);
        EXPECT_LE(brightest, 192); // nothing lighter than the silver face
    }
}

// Silver and yellow faces are light and want black; navy and steelBlue are dark and want white.
INSTANTIATE_TEST_SUITE_P(Faces, ColorButtonCaption, ::testing::Values(
    CaptionCase{silver, false}, CaptionCase{navy, true}, CaptionCase{steelBlue, true},
    CaptionCase{QColor(255, 255, 0), false}));

// A caption wider than its button ("Ripristino Salvataggi da chiusura" on a panel entry of
// the menu) is printed smaller until it fits: no letter on or past the button's border. A
// caption that fits keeps its size.
TEST(ColorButtonCaption, ALongCaptionShrinksToFitInsideTheBorder)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    // The columns the caption paints on a button of that width: where the button differs
    // from the same button without one.
    auto inchiostro = [&f](const QString &caption, int larghezza) {
        auto bottone = [&](const QString &testo) {
            TColor95Button btn;
            btn.resize(larghezza, 25);
            btn.setFont(f);
            btn.setColor(navy);
            btn.setOptions(ColorButtonBase::boAutoBlackWhiteText);
            btn.setCaption(testo);
            return shot(btn);
        };
        const QImage con = bottone(caption), senza = bottone(QString());
        int primo = con.width(), ultimo = -1;
        for (int y = 0; y < con.height(); ++y)
            for (int x = 0; x < con.width(); ++x)
                if (con.pixel(x, y) != senza.pixel(x, y)) {
                    primo = std::min(primo, x);
                    ultimo = std::max(ultimo, x);
                }
        return std::make_pair(primo, ultimo);
    };
    const QString lunga = QStringLiteral("Ripristino Salvataggi da chiusura");
    // Makes sure the caption at 11 px is wider than 161 minus 6, so shrinking is really exercised.
    ASSERT_GT(QFontMetrics(f).horizontalAdvance(lunga), 161 - 6);
    const auto [primo, ultimo] = inchiostro(lunga, 161);
    ASSERT_LE(primo, ultimo);
    EXPECT_GE(primo, 3);
    // All ink must lie between columns 3 and 157 of the 161-wide button.
    EXPECT_LE(ultimo, 161 - 4);
    // A caption that fits is as wide as on a wider button: not made smaller.
    const auto [p1, u1] = inchiostro(QStringLiteral("Supporto tecnico"), 161);
    const auto [p2, u2] = inchiostro(QStringLiteral("Supporto tecnico"), 300);
    // Equal ink widths at 161 and 300 show the caption that fits kept its size.
    EXPECT_EQ(u1 - p1, u2 - p2);
}

TEST(ColorButtonCaption, DisabledCaptionIsEngraved)
{
    TColor95Button btn;
    btn.resize(80, 30);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(18);
    f.setBold(true);
    btn.setFont(f);
    btn.setColor(silver);
    btn.setCaption(QStringLiteral("MW"));
    btn.setEnabled(false);
    // Engraved means light c+96 and dark c-96 pixels of silver, and no black anywhere inside the
    // frames.
    const QImage img = shot(btn);
    bool light = false, dark = false;
    for (int y = 3; y < 27; ++y)
        for (int x = 3; x < 77; ++x) {
            const QColor p = px(img, x, y);
            light |= p == sh(silver, 96);
            dark |= p == sh(silver, -96);
            EXPECT_FALSE(p == QColor(Qt::black)) << x << "," << y;
        }
    EXPECT_TRUE(light);
    EXPECT_TRUE(dark);
}

// --- glyph placement ------------------------------------------------------------------

struct PlacementCase {
    const char *label;
    ColorButtonBase::TButtonLayout layout;
    int margin;
    bool pressed;
    QPoint glyphAt; // top-left of the 10 x 10 glyph in a 40 x 30 button
};

void PrintTo(const PlacementCase &c, std::ostream *os) { *os << c.label; }

class ColorButtonPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ColorButtonPlacement, PutsTheGlyphByLayoutAndMargin)
{
    const auto &c = GetParam();
    TColor95Button btn;
    btn.resize(40, 30);
    btn.setColor(silver);
    btn.setGlyph(solidGlyph(red));
    btn.setLayout(c.layout);
    btn.setMargin(c.margin);
    if (c.pressed)
        press(&btn, QPoint(20, 15));
    EXPECT_EQ(boxOf(shot(btn), red), QRect(c.glyphAt, QSize(10, 10)));
}

// In 40x30 with a 10x10 glyph, margin -1 centres it: (40-10)/2 = 15 and (30-10)/2 = 10. Margin 3
// sits 2+3 = 5 from the chosen side, so right is 40-5-10 = 25 and bottom 30-5-10 = 15. Pressing
// moves a left glyph one pixel right but leaves a centred one in place.
INSTANTIATE_TEST_SUITE_P(Layouts, ColorButtonPlacement, ::testing::Values(
    PlacementCase{"centred", ColorButtonBase::blGlyphLeft, -1, false, {15, 10}},
    PlacementCase{"centred_top", ColorButtonBase::blGlyphTop, -1, false, {15, 10}},
    PlacementCase{"left", ColorButtonBase::blGlyphLeft, 3, false, {5, 10}},
    PlacementCase{"right", ColorButtonBase::blGlyphRight, 3, false, {25, 10}},
    PlacementCase{"top", ColorButtonBase::blGlyphTop, 3, false, {15, 5}},
    PlacementCase{"bottom", ColorButtonBase::blGlyphBottom, 3, false, {15, 15}},
    PlacementCase{"left_pressed", ColorButtonBase::blGlyphLeft, 3, true, {6, 10}},
    PlacementCase{"centred_pressed", ColorButtonBase::blGlyphLeft, -1, true, {15, 10}}));

TEST(ColorButtonPlacement, CentresGlyphAndCaptionTogetherWithTheSpacing)
{
    TColor95Button btn;
    btn.resize(99, 63);
    btn.setColor(silver);
    btn.setGlyph(solidGlyph(red));
    btn.setCaption(QStringLiteral("Cassa"));
    btn.setLayout(ColorButtonBase::blGlyphTop);
    const int th = btn.fontMetrics().height();
    // Area 95 x 59 from (2,2): the pair 10 + 4 + th high, centred.
    const int margin = (59 - 10 - 4 - th + 1) / 2;
    // Column 2+43 leaves 43 columns of the 95-wide area left of the glyph and 42 right of it.
    EXPECT_EQ(boxOf(shot(btn), red), QRect(QPoint(2 + 43, 2 + margin), QSize(10, 10)));

    btn.setSpacing(10);
    // Spacing 10 takes the place of the default 4 in the same formula.
    const int margin2 = (59 - 10 - 10 - th + 1) / 2;
    EXPECT_EQ(boxOf(shot(btn), red).topLeft(), QPoint(2 + 43, 2 + margin2));
}

TEST(ColorButtonGlyph, BottomLeftPixelIsTransparent)
{
    QImage glyph(10, 10, QImage::Format_RGB32);
    glyph.fill(magenta);
    QPainter(&glyph).fillRect(3, 3, 4, 4, red);
    TColor95Button btn;
    btn.resize(40, 30);
    btn.setColor(silver);
    btn.setGlyph(glyph);
    btn.setMargin(3);
    const QImage img = shot(btn);
    EXPECT_EQ(boxOf(img, magenta), QRect());
    // Margin 3 puts the glyph at (5,10), so its red square at (3,3) lands at (8,13).
    EXPECT_EQ(boxOf(img, red), QRect(8, 13, 4, 4));
    // Every magenta pixel goes transparent, not only the key one, so the glyph's own corner shows
    // the face.
    EXPECT_PIXEL(img, 5, 10, silver);
}

TEST(ColorButtonGlyph, DisabledWithOneImageIsEmbossed)
{
    QImage glyph(10, 10, QImage::Format_RGB32);
    glyph.fill(magenta);
    QPainter(&glyph).fillRect(3, 3, 4, 4, Qt::black);
    TColor95Button btn;
    btn.resize(40, 30);
    btn.setColor(silver);
    btn.setGlyph(glyph);
    btn.setMargin(3);
    btn.setEnabled(false);
    const QImage img = shot(btn);
    // The shape in c-48, its shadow one pixel right and down in c+96 (inside the frames,
    // which have c-48 of their own).
    EXPECT_EQ(boxOf(img, sh(silver, -48), QRect(2, 2, 36, 26)), QRect(8, 13, 4, 4));
    // (12,17) is one right and one down from the shape's last pixel (11,16), and (12,14) is the
    // shadow along its right edge.
    EXPECT_PIXEL(img, 12, 17, sh(silver, 96));
    EXPECT_PIXEL(img, 12, 14, sh(silver, 96));
    EXPECT_EQ(boxOf(img, Qt::black), QRect());
}

struct ImageCase {
    int numGlyphs;
    ColorButtonBase::ButtonState state;
    QColor expected;
};

void PrintTo(const ImageCase &c, std::ostream *os)
{
    // These names assume the enum values run from 0 to 3 in this order.
    static const char *const states[] = {"up", "disabled", "pressed", "down"};
    *os << c.numGlyphs << "_images_" << states[int(c.state)];
}

class ColorButtonGlyphImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ColorButtonGlyphImages, ShowsTheImageOfTheState)
{
    const auto &c = GetParam();
    const QList<QColor> colours{red, green, blue, QColor(255, 255, 0)};
    TColor95Button btn;
    btn.resize(40, 30);
    btn.setColor(silver);
    // mid keeps the first numGlyphs colours, so the strip is 10*n wide and the button counts n
    // images from its width, as the ASSERT checks.
    btn.setGlyph(strip(colours.mid(0, c.numGlyphs)));
    ASSERT_EQ(btn.NumGlyphs(), c.numGlyphs);
    if (c.state == ColorButtonBase::ButtonState::Disabled)
        btn.setEnabled(false);
    if (c.state == ColorButtonBase::ButtonState::Pressed)
        press(&btn, QPoint(20, 15));
    ASSERT_EQ(btn.state(), c.state);
    const QImage img = shot(btn);
    EXPECT_EQ(boxOf(img, c.expected).size(), QSize(10, 10));
}

// With two images a pressed button shows the first; with three or four it shows the third, blue.
INSTANTIATE_TEST_SUITE_P(States, ColorButtonGlyphImages, ::testing::Values(
    ImageCase{2, ColorButtonBase::ButtonState::Up, red},
    ImageCase{2, ColorButtonBase::ButtonState::Disabled, green},
    ImageCase{2, ColorButtonBase::ButtonState::Pressed, red},
    ImageCase{3, ColorButtonBase::ButtonState::Pressed, blue},
    ImageCase{4, ColorButtonBase::ButtonState::Pressed, blue}));

TEST(ColorButtonProperties, DefaultsAndRefusedValues)
{
    QWidget form;
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(10, 20, 30));
    form.setPalette(pal);
    TColor95Button onForm(&form);
    EXPECT_EQ(onForm.size(), QSize(25, 25));
    // A button on a form takes the form's Window colour; the TVelColorBtn on a panel below is
    // black.
    EXPECT_EQ(onForm.Color(), QColor(10, 20, 30));
    EXPECT_EQ(onForm.Style(), ColorButtonBase::bsNew);
    EXPECT_EQ(onForm.Layout(), ColorButtonBase::blGlyphLeft);
    EXPECT_EQ(onForm.Margin(), -1);
    EXPECT_EQ(onForm.Spacing(), 4);
    EXPECT_EQ(onForm.Options(), ColorButtonBase::boShowMouseFocus | ColorButtonBase::boDitherPattern
                                    | ColorButtonBase::boAutoBlackWhiteText);

    QWidget panel(&form);
    TVelColorBtn onPanel(&panel);
    EXPECT_EQ(onPanel.Color(), QColor(Qt::black));

    // Below -1 is refused and the old value kept.
    onForm.setMargin(-2);
    EXPECT_EQ(onForm.Margin(), -1);
    onForm.setMargin(0);
    EXPECT_EQ(onForm.Margin(), 0);
    onForm.setNumGlyphs(7);
    // 7 is capped at 4.
    EXPECT_EQ(onForm.NumGlyphs(), 4);
    onForm.setGlyph(strip({red, green, blue}));
    EXPECT_EQ(onForm.NumGlyphs(), 3);
    onForm.setGlyph(QImage(50, 10, QImage::Format_RGB32)); // five times: left as it was
    EXPECT_EQ(onForm.NumGlyphs(), 3);
    // Set through its property name, so Style is a Qt property whose enum travels in a QVariant.
    onForm.setProperty("Style", QVariant::fromValue(ColorButtonBase::bsGradient));
    EXPECT_EQ(onForm.Style(), ColorButtonBase::bsGradient);
}

// --- mouse and keyboard ------------------------------------------------------------------

TEST(ColorButtonMouse, PressDragOutAndReleaseGivesNoClick)
{
    QWidget form;
    TColor95Button btn(&form);
    btn.setGeometry(0, 0, 40, 30);
    btn.setColor(steelBlue);
    QSignalSpy clicks(&btn, &ColorButtonBase::clicked);

    press(&btn, QPoint(10, 10));
    // Pressed look, -96 at the corner as in new_pressed.
    EXPECT_PIXEL(shot(btn), 0, 0, sh(steelBlue, -96));
    moveTo(&btn, QPoint(40, 10)); // one past the right edge
    EXPECT_EQ(btn.state(), ColorButtonBase::ButtonState::Up);
    EXPECT_PIXEL(shot(btn), 0, 0, sh(steelBlue, 12));
    moveTo(&btn, QPoint(39, 29)); // back inside, at the far corner
    EXPECT_EQ(btn.state(), ColorButtonBase::ButtonState::Pressed);
    moveTo(&btn, QPoint(10, -1));
    release(&btn, QPoint(10, -1));
    // Released outside after leaving, so no click.
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(btn.state(), ColorButtonBase::ButtonState::Up);
    EXPECT_PIXEL(shot(btn), 0, 0, sh(steelBlue, 12));

    press(&btn, QPoint(10, 10));
    moveTo(&btn, QPoint(50, 10));
    moveTo(&btn, QPoint(20, 10));
    release(&btn, QPoint(20, 10));
    // Leaving and coming back before the release still gives one click.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(btn.state(), ColorButtonBase::ButtonState::Up);
}

TEST(ColorButtonKeyboard, AltAndTheMarkedLetterClicksAnEnabledButton)
{
    QWidget form;
    form.resize(200, 100);
    TColor95Button send(&form);
    send.setGeometry(4, 4, 91, 43);
    send.setCaption(QStringLiteral("&Invia"));
    TVelColorBtn cancel(&form);
    cancel.setGeometry(100, 4, 95, 41);
    cancel.setCaption(QStringLiteral("&Annulla"));
    form.show();
    form.activateWindow();
    // Shortcuts reach only the active window, so the test waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QSignalSpy sendClicks(&send, &ColorButtonBase::clicked);
    QSignalSpy cancelClicks(&cancel, &ColorButtonBase::clicked);

    QTest::keyClick(&form, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(sendClicks.count(), 1);
    EXPECT_EQ(cancelClicks.count(), 0);
    QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(cancelClicks.count(), 1);
    // The n in Annulla is not the marked letter, so Alt+N clicks nothing.
    QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(sendClicks.count() + cancelClicks.count(), 2);

    send.setEnabled(false);
    QTest::keyClick(&form, Qt::Key_I, Qt::AltModifier);
    // A disabled button ignores its accelerator.
    EXPECT_EQ(sendClicks.count(), 1);

    // A new caption moves the accelerator.
    cancel.setCaption(QStringLiteral("&Chiudi"));
    QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    // Alt+A no longer clicks cancel; only Alt+C does, raising its count to 2.
    EXPECT_EQ(cancelClicks.count(), 2);
}

TEST(ColorButtonSound, HoverAndClickPlayTheirSoundsOnlyWhenEnabled)
{
    SoundLog log;
    const QString over = writeWave(QStringLiteral("over.wav"));
    const QString click = writeWave(QStringLiteral("click.wav"));
    QWidget form;
    TColor95Button btn(&form);
    btn.setGeometry(0, 0, 40, 30);
    btn.setColor(steelBlue);
    btn.setSoundMouseOver(over);
    btn.setSoundClick(click);

    enter(&btn);
    EXPECT_TRUE(btn.isHovered());
    EXPECT_EQ(log.played, QStringList{over});
    enter(&btn); // already hovered: nothing more
    EXPECT_EQ(log.played, QStringList{over});
    press(&btn, QPoint(5, 5));
    release(&btn, QPoint(5, 5));
    // Release inside plays the click sound after the hover one.
    EXPECT_EQ(log.played, (QStringList{over, click}));
    leave(&btn);
    EXPECT_FALSE(btn.isHovered());

    log.played.clear();
    btn.setEnabled(false);
    QSignalSpy clicks(&btn, &ColorButtonBase::clicked);
    enter(&btn);
    // A disabled button takes no hover, plays nothing and emits no click.
    EXPECT_FALSE(btn.isHovered());
    press(&btn, QPoint(5, 5));
    release(&btn, QPoint(5, 5));
    EXPECT_TRUE(log.played.isEmpty());
    EXPECT_EQ(clicks.count(), 0);
    // No highlight on the disabled face.
    EXPECT_PIXEL(shot(btn), 2, 2, steelBlue);
}

TEST(ColorButtonSound, WithoutShowMouseFocusThereIsNoHover)
{
    SoundLog log;
    TColor95Button btn;
    btn.resize(40, 30);
    btn.setColor(navy);
    btn.setSoundMouseOver(writeWave(QStringLiteral("over.wav")));
    // Options without boShowMouseFocus: entering gives no hover, no sound and no highlight at
    // (2,2).
    btn.setOptions(ColorButtonBase::boAutoBlackWhiteText);
    enter(&btn);
    EXPECT_FALSE(btn.isHovered());
    EXPECT_TRUE(log.played.isEmpty());
    EXPECT_PIXEL(shot(btn), 2, 2, navy);
}

// --- hover pictures --------------------------------------------------------------------

struct HoverPictureCase {
    const char *label;
    bool attiva;
    bool inattiva;
    QColor whileOver;
    QColor afterLeave;
};

void PrintTo(const HoverPictureCase &c, std::ostream *os) { *os << c.label; }

class VelColorBtnHover : public ::testing::TestWithParam<HoverPictureCase> {};

TEST_P(VelColorBtnHover, SwapsTheGlyphOnlyForThePicturesThatAreSet)
{
    const auto &c = GetParam();
    TVelColorBtn btn;
    btn.resize(40, 30);
    btn.setColor(navy);
    btn.setStyle(ColorButtonBase::bsGradient);
    btn.setGlyph(solidGlyph(red));
    if (c.attiva)
        btn.setImagineAttiva(solidGlyph(green));
    if (c.inattiva)
        btn.setImagineInattiva(solidGlyph(blue));
    EXPECT_EQ(boxOf(shot(btn), red).size(), QSize(10, 10));
    enter(&btn);
    EXPECT_EQ(boxOf(shot(btn), c.whileOver).size(), QSize(10, 10));
    leave(&btn);
    EXPECT_EQ(boxOf(shot(btn), c.afterLeave).size(), QSize(10, 10));
}

// An unset picture leaves the current glyph in place: with only attiva, green stays after leaving;
// with only inattiva, red stays while over and blue comes after.
INSTANTIATE_TEST_SUITE_P(Pictures, VelColorBtnHover, ::testing::Values(
    HoverPictureCase{"none", false, false, red, red},
    HoverPictureCase{"both", true, true, green, blue},
    HoverPictureCase{"attiva_only", true, false, green, green},
    HoverPictureCase{"inattiva_only", false, true, red, blue}));

TEST(VelColorBtn, DisabledButtonKeepsItsGlyphOnHover)
{
    TVelColorBtn btn;
    btn.resize(40, 30);
    btn.setGlyph(solidGlyph(red));
    btn.setImagineAttiva(solidGlyph(green));
    btn.setEnabled(false);
    enter(&btn);
    // Glyph() is unchanged, so hover swapped nothing on a disabled button.
    EXPECT_EQ(btn.Glyph(), solidGlyph(red));
}

TEST(VelColorBtn, CarriesItsPopupMenu)
{
    QWidget form;
    auto *menu = new QMenu(&form);
    TVelColorBtn btn(&form);
    btn.setProperty("PopUpMenu", QVariant::fromValue(menu));
    EXPECT_EQ(btn.PopUpMenu(), menu);
    QSignalSpy clicks(&btn, &ColorButtonBase::clicked);
    press(&btn, QPoint(5, 5));
    release(&btn, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(menu->isVisible()); // the owner shows it, never the button
    delete menu;
    // After the menu is deleted the button is expected to return nullptr, not the dead pointer.
    EXPECT_EQ(btn.PopUpMenu(), nullptr);
}

} // namespace
