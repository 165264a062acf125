// Draws the suite's pictures: the menu's background photograph (a rendered lake at
// dusk, written as JPEG), its central picture, the buttons' glyphs, the help picture,
// the support form's button pictures, the application bar's button pictures and the viewer's,
// and the programs' icons for the desktop.
// Everything is painted here; no outside artwork.
//
//   moravista_artwork <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <map>

#include <jpeglib.h>

namespace {

// A small deterministic generator: the pictures come out the same at every build.
class Caso {
public:
    // The seed becomes the whole state; a zero seed would stay zero at every step and give 0.0
    // forever, so callers pass a non-zero value such as 2026.
    explicit Caso(quint32 seme) : m_stato(seme) {}
    // Three xorshift steps (13, 17, 5) scramble the 32-bit state, then the low 24 bits are divided
    // by 2^24, so the result lies in [0, 1) and never reaches 1. For example, low bits 0x800000
    // give exactly 0.5.
    double reale()
    {
        m_stato ^= m_stato << 13;
        m_stato ^= m_stato >> 17;
        m_stato ^= m_stato << 5;
        return (m_stato & 0xFFFFFF) / double(0x1000000);
    }

private:
    // Each call to reale() advances this state, so a sequence depends on the order of calls. In
    // sfondo the grain follows the row-major scan, which is why the same seed repeats the same
    // picture.
    quint32 m_stato;
};

// Smooth value noise, for hills, clouds and ripples.
double rumore(double x, double y, quint32 seme)
{
    // Maps a lattice corner and the seed to a value in [0, 1]: 16 bits divided by 65535, so both
    // ends can be reached. Unsigned arithmetic wraps, so negative corners are well defined.
    auto hash = [seme](int i, int j) {
        quint32 h = quint32(i) * 374761393u + quint32(j) * 668265263u + seme * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    };
    // floor rather than a cast, so negative coordinates take the cell to their left: x = -0.3
    // gives xi = -1 and fx = 0.7, keeping fx in [0, 1).
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    // Smoothstep 3t²−2t³ gives zero slope at each cell edge, so neighbouring cells join without
    // creases. For example fx = 0.25 gives 0.0625 × 2.5 = 0.15625, and fx = 0.5 stays 0.5.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hash(xi, yi), b = hash(xi + 1, yi), c = hash(xi, yi + 1), d = hash(xi + 1, yi + 1);
    // Bilinear blend of the four corners with the smoothed weights: top edge a→b by sx, bottom
    // edge c→d by sx, then top toward bottom by sy. The result stays within the corners' range.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Each octave doubles the frequency and halves the amplitude, and uses seed + i so the layers
// differ. With 5 octaves the weights sum to 0.96875, so the result lies in [0, 0.96875]; with 3
// octaves it lies in [0, 0.875].
double frattale(double x, double y, quint32 seme, int ottave = 5)
{
    double somma = 0, ampiezza = 0.5, frequenza = 1;
    for (int i = 0; i < ottave; ++i) {
        somma += ampiezza * rumore(x * frequenza, y * frequenza, seme + i);
        frequenza *= 2;
        ampiezza *= 0.5;
    }
    return somma;
}

// Per-channel linear blend in floating point. t is clamped, so callers may pass raw products such
// as exponentials or noise differences. fromRgbF takes full alpha by default, so the result is
// always opaque.
QColor mescola(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// RGB888 packs three bytes per pixel, the layout libjpeg expects from input_components = 3 and
// JCS_RGB. The return value reflects only opening and closing the file.
bool scriviJpeg(const QImage &immagine, const QString &file, int qualita)
{
    const QImage rgb = immagine.convertToFormat(QImage::Format_RGB888);
    FILE *out = std::fopen(QFile::encodeName(file).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space to choose its defaults, so the colour space must be
    // set before this call.
    jpeg_set_defaults(&cinfo);
    // Quality is on libjpeg's 0–100 scale; TRUE keeps the quantisation tables baseline-compatible.
    jpeg_set_quality(&cinfo, qualita, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // JSAMPROW is a non-const pointer type, hence the cast; compression only reads the row.
        // Each pass writes one scanline and advances next_scanline, which ends the loop.
        JSAMPROW riga = const_cast<uchar *>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &riga, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffered output can fail only when flushed, so the result of fclose decides success.
    return std::fclose(out) == 0;
}

// --- The background photograph: a lake among hills at dusk --------------------------

QImage sfondo(int w, int h)
{
    // Two passes: the first computes each pixel's scene colour, the second darkens it by the
    // vignette and adds grain.
    QImage img(w, h, QImage::Format_RGB32);
    // For the 540-pixel height used by main, the horizon falls at int(302.4) = 302.
    const int orizzonte = int(h * 0.56);
    const QColor cieloAlto(12, 20, 64), cieloMedio(54, 72, 140), cieloBasso(236, 150, 92);
    const QColor sole(255, 214, 150);
    // The sun sits 5% of the height above the horizon; at 792 × 540 that is (491.04, 275).
    const QPointF centroSole(w * 0.62, orizzonte - h * 0.05);

    // Hills in three layers, farther ones paler in the haze.
    struct Collina { double base, ampiezza, scala; quint32 seme; QColor colore; };
    // Listed far to near; the loop below paints each matching layer over the previous one, so the
    // nearest hill wins. Bases move down the picture layer by layer: for h = 540 they are about
    // 232, 264 and 294.
    const Collina colline[] = {
        {orizzonte - h * 0.13, h * 0.10, 0.006, 11, QColor(84, 86, 138)},
        {orizzonte - h * 0.07, h * 0.09, 0.009, 23, QColor(46, 48, 96)},
        {orizzonte - h * 0.015, h * 0.05, 0.014, 37, QColor(20, 24, 52)},
    };

    for (int y = 0; y < h; ++y) {
        auto *riga = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            QColor c;
            // Below the horizon the ripple is noise centred near zero (a 3-octave value minus
            // 0.5), times 14, growing to double at the bottom. It therefore spans about −7 to +5
            // rows at the horizon and −14 to +10.5 at the bottom.
            const bool acqua = y >= orizzonte;
            // The water mirrors the sky, darker, broken by ripples.
            const double increspatura = acqua ? (frattale(x * 0.02, (y - orizzonte) * 0.25, 5, 3) - 0.5)
                    * 14.0 * (1.0 + (y - orizzonte) / double(h - orizzonte)) : 0.0;
            // Row orizzonte + k reads sky row orizzonte − k, shifted by the ripple. The clamp
            // keeps deep rows from reading above the top row. At y = 400 with h = 540, the
            // reflected row is 204 − ripple.
            const int ys = acqua ? std::max(0, 2 * orizzonte - y - int(increspatura)) : y;
            // t runs from 0 at the top to 1 at the horizon. A negative ripple can push a water
            // row's ys past the horizon and t above 1; mescola clamps that case.
            const double t = double(ys) / orizzonte;
            // Two-stop sky: the top colour blends to the middle one over the first 55%, then to
            // the warm low colour. For example, t = 0.775 sits halfway between cieloMedio and
            // cieloBasso.
            c = t < 0.55 ? mescola(cieloAlto, cieloMedio, t / 0.55) : mescola(cieloMedio, cieloBasso, (t - 0.55) / 0.45);
            // Thin clouds lit from below.
            const double nuvola = frattale(x * 0.004, ys * 0.012, 3);
            // Clouds only in the upper 80% of sky rows, and only where the noise exceeds 0.55,
            // weighted by t so they fade toward the top. For example, noise 0.8 at t = 0.5 gives a
            // weight of 0.25 × 1.6 × 0.5 = 0.2.
            if (ys < orizzonte * 0.8)
                c = mescola(c, QColor(190, 120, 130), std::max(0.0, nuvola - 0.55) * 1.6 * t);
            // The glow of the setting sun.
            const double d = std::hypot(x - centroSole.x(), (ys - centroSole.y()) * 1.6);
            // The glow decays exponentially. At w = 792 its length is about 55 pixels; at that
            // distance the weight is 0.9 / e ≈ 0.33.
            c = mescola(c, sole, std::exp(-d / (w * 0.07)) * 0.9);
            // Hills are tested against ys, not y, so the water rows reflect them too.
            for (const Collina &k : colline) {
                // Each column's crest comes from one-dimensional noise (y fixed at 0.5), rising up
                // to about twice the amplitude above the base.
                const double cresta = k.base - frattale(x * k.scala, 0.5, k.seme) * k.ampiezza * 2.0;
                if (ys >= cresta) {
                    // Right at the crest the colour is the hill mixed 25% toward the low sky. It
                    // reaches the hill's own colour 8% of the height below the crest, which gives
                    // each ridge a hazy edge.
                    const double nebbia = std::clamp((ys - cresta) / (h * 0.08), 0.0, 1.0);
                    c = mescola(k.colore, mescola(k.colore, cieloBasso, 0.25), 1.0 - nebbia);
                }
            }
            if (acqua) {
                // Depth runs from 0 at the horizon to 1 at the bottom; the water darkens toward
                // navy by 35% to 80%.
                const double profondita = double(y - orizzonte) / (h - orizzonte);
                c = mescola(c, QColor(8, 14, 40), 0.35 + 0.45 * profondita);
                // The sun's path on the water.
                const double scia = std::exp(-std::abs(x - centroSole.x()) / (w * 0.03))
                    * std::max(0.0, std::sin(y * 0.9 + increspatura)) * (1.0 - profondita);
                // The sun's path is a narrow column under the sun (falloff w × 0.03). The sine of
                // the row cuts it into bands, negative half-waves add nothing, and it fades with
                // depth.
                c = mescola(c, sole, scia * 0.6);
            }
            riga[x] = c.rgb();
        }
    }

    // Grain and a soft vignette, as a photograph has.
    Caso caso(2026);
    // The grain values come from caso in row-major order, so reordering these loops would change
    // the picture.
    for (int y = 0; y < h; ++y) {
        auto *riga = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // dx and dy run from −1 to 1 from the centre, so their squares sum to 2 at a corner.
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            // The factor is 1 at the centre, 0.65 in the corners and about 0.85 at the middle of
            // each edge (0.35 × 0.5^1.2 ≈ 0.15).
            const double vignetta = 1.0 - 0.35 * std::pow(std::min(1.0, (dx * dx + dy * dy) / 2.0), 1.2);
            // The same offset, within ±5, goes to all three channels, so the grain changes
            // brightness, not hue.
            const double grana = (caso.reale() - 0.5) * 10.0;
            // The clamp keeps darkened or grained channels within 0–255.
            auto canale = [&](int v) { return std::clamp(int(v * vignetta + grana), 0, 255); };
            riga[x] = qRgb(canale(qRed(riga[x])), canale(qGreen(riga[x])), canale(qBlue(riga[x])));
        }
    }
    return img;
}

// --- The central picture: the suite's name on a glass plate --------------------------

void disegnaMora(QPainter &p, const QPointF &centro, double r)
{
    // A blackberry: a cluster of drupelets with a green calyx.
    p.save();
    // Eleven drupelet offsets in units of r, drawn in list order, so later drupelets overlap
    // earlier ones.
    const QPointF punti[] = {{0, -1.6}, {-1, -0.9}, {1, -0.9}, {-1.6, 0.1}, {0, 0},
                             {1.6, 0.1}, {-1, 1}, {1, 1}, {0, 1.9}, {-0.5, -0.4}, {0.6, 0.5}};
    for (const QPointF &d : punti) {
        const QPointF c = centro + d * r;
        // The gradient's centre and the white highlight are both offset up and to the left, so
        // every drupelet is lit from the same side.
        QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.1);
        g.setColorAt(0, QColor(150, 90, 190));
        g.setColorAt(0.5, QColor(70, 20, 100));
        g.setColorAt(1, QColor(25, 5, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(c - QPointF(r * 0.35, r * 0.35), r * 0.22, r * 0.22);
    }
    p.setBrush(QColor(60, 150, 60));
    // Five sepals fan from −60° to +60° in 30° steps around a point 2.5 r above the centre. The
    // save/restore per sepal keeps the rotations from accumulating.
    for (int i = 0; i < 5; ++i) {
        p.save();
        p.translate(centro + QPointF(0, -2.5 * r));
        p.rotate(-60 + i * 30);
        p.drawEllipse(QPointF(0, -r * 0.7), r * 0.35, r * 0.9);
        p.restore();
    }
    // Restores the caller's pen, brush and transform.
    p.restore();
}

QImage centrale(int w, int h)
{
    // The plate leaves clear margins at the sides, where the side buttons overlap the
    // picture: the photograph shows through them.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // Starting transparent keeps everything outside the plate clear in the PNG.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel origin centres strokes on pixels. At width 395 the plate spans x 20.5–379.5,
    // leaving margins of about 20 pixels on the left and 15 on the right.
    const QRectF lastra(20.5, 2.5, w - 36, h - 5);
    QLinearGradient fondo(0, 0, 0, h);
    fondo.setColorAt(0, QColor(22, 52, 120));
    fondo.setColorAt(0.5, QColor(10, 26, 84));
    fondo.setColorAt(1, QColor(4, 10, 48));
    QPainterPath forma;
    forma.addRoundedRect(lastra, 12, 12);
    p.fillPath(forma, fondo);
    // Glass highlight on the upper half, and a gold frame.
    QPainterPath lucido;
    // Covers the plate's upper part: at h = 122 the highlight runs from y 5.5 to about 56.
    lucido.addRoundedRect(lastra.adjusted(4, 3, -4, -h * 0.52), 10, 10);
    p.fillPath(lucido, QColor(255, 255, 255, 28));
    p.setPen(QPen(QColor(214, 176, 80), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(forma);
    p.setPen(QPen(QColor(120, 150, 220, 120), 1));
    p.drawRoundedRect(lastra.adjusted(5, 5, -5, -5), 8, 8);

    // The berry sits left of the name; at r = 9.5 its calyx is centred 23.75 pixels above the
    // cluster.
    disegnaMora(p, QPointF(72, h / 2.0 + 10), 9.5);

    QFont nome(QStringLiteral("Liberation Serif"));
    nome.setPixelSize(48);
    nome.setBold(true);
    nome.setItalic(true);
    p.setFont(nome);
    // The name area starts at x = 112, clear of the berry, and ends at w − 38.
    const QRectF areaNome(112, 10, w - 150, 64);
    p.setPen(QColor(0, 0, 0, 140));
    // The dark copy, shifted by 3 pixels, is drawn first so the gold text covers it and it shows
    // as a shadow.
    p.drawText(areaNome.translated(3, 3), Qt::AlignCenter, QStringLiteral("MoraVISTA"));
    // The gradient spans y 20–70, matching the text's rows, so the gold darkens from top to bottom
    // of the letters.
    QLinearGradient oro(0, 20, 0, 70);
    oro.setColorAt(0, QColor(255, 240, 170));
    oro.setColorAt(0.5, QColor(236, 190, 70));
    oro.setColorAt(1, QColor(170, 120, 30));
    // Text is filled with the pen, so the gradient goes into the pen's brush, not the painter's
    // brush.
    p.setPen(QPen(QBrush(oro), 1));
    p.drawText(areaNome, Qt::AlignCenter, QStringLiteral("MoraVISTA"));

    QFont sotto(QStringLiteral("Liberation Sans"));
    sotto.setPixelSize(16);
    sotto.setBold(true);
    sotto.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(sotto);
    p.setPen(QColor(220, 230, 255));
    p.drawText(QRectF(112, 76, w - 150, 24), Qt::AlignCenter, QStringLiteral("MENU GENERALE"));
    p.setPen(QPen(QColor(214, 176, 80), 1.5));
    p.drawLine(QPointF(140, 103), QPointF(w - 62, 103));
    return img;
}

// --- Glyphs ------------------------------------------------------------------------

// A drawing on the 32 × 32 grid, painted smooth at `lato` pixels on a clear canvas.
QImage liscio(int lato, const std::function<void(QPainter &)> &disegno)
{
    // Drawn four times larger, then scaled down smoothly, which softens the edges beyond plain
    // antialiasing.
    const int scala = 4;
    QImage grande(lato * scala, lato * scala, QImage::Format_ARGB32_Premultiplied);
    grande.fill(Qt::transparent);
    {
        // The painter lives in its own block, so painting ends before the image is scaled.
        QPainter p(&grande);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit grid onto lato × 4 pixels: lato 24 gives a factor of 3.
        p.scale(scala * lato / 32.0, scala * lato / 32.0);
        disegno(p);
    }
    // Non-premultiplied output lets glifo read coverage and colour straight from pixel().
    return grande.scaled(lato, lato, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// A glyph is drawn smooth on a clear canvas and then laid on the key colour that the
// buttons take as transparent (the bottom-left pixel), its edges blended into the
// button's face (the menu's navy unless told) so that no fringe shows.
QImage glifo(int lato, const std::function<void(QPainter &)> &disegno, const QColor &faccia = QColor(16, 16, 110))
{
    const QImage morbido = liscio(lato, disegno);
    // Magenta is the key colour that stands for transparency in the buttons.
    const QColor chiave(255, 0, 255), navy = faccia;
    QImage out(lato, lato, QImage::Format_RGB32);
    for (int y = 0; y < lato; ++y)
        for (int x = 0; x < lato; ++x) {
            const QRgb s = morbido.pixel(x, y);
            const double a = qAlpha(s) / 255.0;
            // Pixels under 25% coverage become the key. The rest blend from the face colour toward
            // the drawing, with coverage boosted by 15%, so 87% coverage or more shows the drawing
            // fully. For example, a = 0.5 gives a weight of 0.575.
            out.setPixel(x, y, a < 0.25 ? chiave.rgb()
                                        : mescola(navy, QColor(qRed(s), qGreen(s), qBlue(s)), std::min(1.0, a * 1.15)).rgb());
        }
    // The bottom-left pixel is forced to the key so readers of that pixel, such as striscia, find
    // it even where a drawing reaches the corner.
    out.setPixel(0, lato - 1, chiave.rgb());
    return out;
}

QPen tratto(const QColor &c, double w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QLinearGradient verticale(double y0, double y1, const QColor &a, const QColor &b)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// Every entry draws on the 32-unit grid. The keys name the output files in main and are looked up
// by the bar's table.
std::map<QString, std::function<void(QPainter &)>> disegniPulsanti()
{
    std::map<QString, std::function<void(QPainter &)>> d;
    d["glifo"] = [](QPainter &p) {
        // At rest: a quiet silver gem.
        QPainterPath gemma;
        gemma.moveTo(16, 5);
        gemma.lineTo(27, 16);
        gemma.lineTo(16, 27);
        gemma.lineTo(5, 16);
        gemma.closeSubpath();
        p.setPen(tratto(QColor(70, 80, 120), 1.2));
        p.setBrush(verticale(5, 27, QColor(235, 238, 250), QColor(120, 130, 165)));
        p.drawPath(gemma);
        p.setPen(tratto(QColor(255, 255, 255, 170), 1));
        p.drawLine(QPointF(16, 7), QPointF(25, 16));
    };
    d["tabelle"] = [](QPainter &p) {
        p.setPen(tratto(QColor(30, 50, 110), 1.2));
        p.setBrush(QColor(250, 250, 255));
        p.drawRect(QRectF(4, 6, 24, 20));
        p.fillRect(QRectF(4.6, 6.6, 22.8, 5), QColor(70, 130, 220));
        p.setPen(tratto(QColor(90, 110, 170), 1));
        for (double y : {16.0, 21.0})
            p.drawLine(QPointF(4, y), QPointF(28, y));
        for (double x : {12.0, 20.0})
            p.drawLine(QPointF(x, 6), QPointF(x, 26));
    };
    d["utilita"] = [](QPainter &p) {
        p.save();
        p.translate(16, 16);
        // The key is drawn upright, then turned 45° about the centre of the grid.
        p.rotate(-45);
        QPainterPath chiave;
        chiave.addRoundedRect(QRectF(-2.5, -4, 5, 17), 2, 2);
        chiave.addEllipse(QPointF(0, -8), 6.5, 6.5);
        QPainterPath bocca;
        bocca.addRect(QRectF(-2.2, -15, 4.4, 8));
        p.setPen(tratto(QColor(60, 60, 70), 1.2));
        p.setBrush(verticale(-15, 13, QColor(240, 240, 245), QColor(140, 145, 160)));
        // Subtracting the slot cuts the bit out of the bow and shank in one path.
        p.drawPath(chiave.subtracted(bocca));
        p.restore();
    };
    d["sportello"] = [](QPainter &p) {
        // Four coins from the bottom (top at y 21) up to y 7.5, drawn bottom first so each coin
        // overlaps the one below.
        for (int i = 0; i < 4; ++i) {
            const QRectF r(7, 21 - i * 4.5, 18, 6);
            p.setPen(tratto(QColor(120, 80, 10), 1));
            p.setBrush(verticale(r.top(), r.bottom(), QColor(255, 226, 120), QColor(200, 150, 30)));
            p.drawEllipse(r);
        }
        p.setPen(tratto(QColor(120, 80, 10), 1.2));
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 7, QFont::Bold));
        p.drawText(QRectF(7, 7.5, 18, 6), Qt::AlignCenter, QStringLiteral("€"));
    };
    d["sistema"] = [](QPainter &p) {
        QPainterPath ruota;
        // Eight teeth at 45° steps, reaching from radius 7 to 13. simplified() merges them with
        // the disc before the hole is cut, so no inner outlines are stroked.
        for (int i = 0; i < 8; ++i) {
            QPainterPath dente;
            dente.addRect(QRectF(-2.5, -13, 5, 6));
            ruota.addPath(QTransform().translate(16, 16).rotate(i * 45).map(dente));
        }
        ruota.addEllipse(QPointF(16, 16), 9, 9);
        QPainterPath foro;
        foro.addEllipse(QPointF(16, 16), 3.5, 3.5);
        p.setPen(tratto(QColor(50, 55, 70), 1.1));
        p.setBrush(verticale(3, 29, QColor(230, 232, 240), QColor(130, 135, 155)));
        p.drawPath(ruota.simplified().subtracted(foro));
    };
    d["quadratura"] = [](QPainter &p) {
        p.setPen(tratto(QColor(230, 190, 70), 2));
        p.drawLine(QPointF(16, 5), QPointF(16, 26));
        p.drawLine(QPointF(5, 9), QPointF(27, 9));
        p.drawLine(QPointF(10, 27), QPointF(22, 27));
        p.setPen(tratto(QColor(230, 190, 70), 1));
        for (double x : {7.0, 25.0}) {
            p.drawLine(QPointF(x, 9), QPointF(x - 4, 18));
            p.drawLine(QPointF(x, 9), QPointF(x + 4, 18));
            p.setBrush(QColor(255, 220, 110));
            // Angles are in sixteenths of a degree: starting at 180° with a 180° span gives the
            // lower half, the scale's pan.
            p.drawChord(QRectF(x - 5, 14, 10, 8), 180 * 16, 180 * 16);
        }
    };
    d["soccorso"] = [](QPainter &p) {
        for (int i = 0; i < 4; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(i % 2 ? QColor(245, 245, 245) : QColor(220, 40, 40));
            // Four quarters starting at 45°: top and bottom red, left and right white.
            p.drawPie(QRectF(4, 4, 24, 24), (45 + i * 90) * 16, 90 * 16);
        }
        // The centre takes the menu's navy so it reads as a hole through the buoy.
        p.setBrush(QColor(16, 16, 110));
        p.setPen(tratto(QColor(80, 20, 20), 1));
        p.drawEllipse(QPointF(16, 16), 6, 6);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 16), 12, 12);
    };
    d["chiusura"] = [](QPainter &p) {
        p.setPen(tratto(QColor(190, 195, 210), 3));
        p.setBrush(Qt::NoBrush);
        // An upper half-ellipse forms the shackle; the two short lines carry it down into the
        // body.
        p.drawArc(QRectF(9.5, 4, 13, 16), 0, 180 * 16);
        p.drawLine(QPointF(9.5, 12), QPointF(9.5, 15));
        p.drawLine(QPointF(22.5, 12), QPointF(22.5, 15));
        p.setPen(tratto(QColor(120, 80, 10), 1.2));
        p.setBrush(verticale(14, 28, QColor(255, 220, 100), QColor(200, 140, 20)));
        p.drawRoundedRect(QRectF(6, 14, 20, 14), 2, 2);
        p.setBrush(QColor(60, 40, 10));
        p.drawEllipse(QPointF(16, 20), 2, 2);
    };
    d["storico"] = [](QPainter &p) {
        p.setPen(tratto(QColor(90, 60, 20), 1.2));
        p.setBrush(verticale(11, 28, QColor(225, 180, 110), QColor(170, 120, 60)));
        p.drawRect(QRectF(6, 12, 20, 16));
        p.setBrush(verticale(6, 12, QColor(240, 200, 130), QColor(190, 140, 70)));
        p.drawRect(QRectF(4, 7, 24, 5));
        p.setBrush(QColor(250, 245, 230));
        p.drawRoundedRect(QRectF(12, 15, 8, 4), 1, 1);
    };
    d["obbligatorie"] = [](QPainter &p) {
        p.setPen(tratto(QColor(40, 40, 60), 1.1));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(9, 4, 14, 10));
        p.setBrush(verticale(12, 24, QColor(210, 214, 228), QColor(120, 124, 145)));
        p.drawRoundedRect(QRectF(4, 12, 24, 12), 2, 2);
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(9, 20, 14, 9));
        p.setPen(tratto(QColor(120, 120, 140), 1));
        p.drawLine(QPointF(11, 23.5), QPointF(21, 23.5));
        p.drawLine(QPointF(11, 26), QPointF(19, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 220, 90));
        p.drawEllipse(QPointF(24.5, 15.5), 1.3, 1.3);
    };
    d["assegni"] = [](QPainter &p) {
        p.setPen(tratto(QColor(30, 90, 50), 1.1));
        p.setBrush(verticale(8, 24, QColor(215, 245, 215), QColor(160, 215, 165)));
        p.drawRect(QRectF(3, 9, 26, 15));
        p.setPen(tratto(QColor(40, 110, 60), 1));
        p.drawLine(QPointF(6, 14), QPointF(18, 14));
        p.drawLine(QPointF(6, 19), QPointF(14, 19));
        p.setPen(tratto(QColor(30, 60, 150), 1.2));
        p.drawPolyline(QPolygonF({QPointF(17, 20), QPointF(19, 17), QPointF(21, 20), QPointF(23, 17), QPointF(26, 19)}));
    };
    d["controllo"] = [](QPainter &p) {
        p.setPen(tratto(QColor(120, 80, 30), 4));
        p.drawLine(QPointF(19, 19), QPointF(27, 27));
        QRadialGradient vetro(QPointF(11, 10), 10);
        vetro.setColorAt(0, QColor(210, 240, 255));
        vetro.setColorAt(1, QColor(80, 150, 230));
        p.setPen(tratto(QColor(200, 205, 215), 2.5));
        p.setBrush(vetro);
        p.drawEllipse(QPointF(13, 13), 8, 8);
    };
    d["uscita"] = [](QPainter &p) {
        p.setPen(tratto(QColor(80, 40, 20), 1.2));
        p.setBrush(verticale(4, 28, QColor(190, 120, 70), QColor(120, 70, 35)));
        p.drawRect(QRectF(6, 4, 14, 24));
        p.setBrush(QColor(255, 220, 100));
        p.drawEllipse(QPointF(17, 16), 1.3, 1.3);
        p.setPen(tratto(QColor(240, 60, 50), 3));
        p.drawLine(QPointF(16, 16), QPointF(28, 16));
        p.drawLine(QPointF(24, 12), QPointF(28, 16));
        p.drawLine(QPointF(24, 20), QPointF(28, 16));
    };
    d["invia"] = [](QPainter &p) {
        p.setPen(tratto(QColor(60, 60, 80), 1.2));
        p.setBrush(verticale(8, 26, QColor(255, 255, 255), QColor(215, 220, 235)));
        p.drawRect(QRectF(3, 8, 26, 18));
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(16, 19), QPointF(29, 8)}));
        p.setPen(tratto(QColor(220, 40, 40), 1.5));
        p.drawLine(QPointF(3, 26), QPointF(12, 18));
        p.drawLine(QPointF(29, 26), QPointF(20, 18));
    };
    d["annulla"] = [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(verticale(4, 28, QColor(255, 110, 100), QColor(190, 20, 20)));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(tratto(QColor(255, 255, 255), 3.2));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
    };
    return d;
}

// The viewer's pictures: the reversal (a registration sent back by a red arrow), the
// search (a lens over the list of registrations), the exit (the menu's door) and the
// lens of the search dialog's code buttons.
std::map<QString, std::function<void(QPainter &)>> disegniRilevo()
{
    std::map<QString, std::function<void(QPainter &)>> d;
    // A ruled sheet shared by the reversal and the search: lines every 4 units from 5 below its
    // top.
    auto foglio = [](QPainter &p, const QRectF &r) {
        p.setPen(tratto(QColor(50, 60, 90), 1.1));
        p.setBrush(verticale(r.top(), r.bottom(), QColor(255, 255, 255), QColor(210, 216, 232)));
        p.drawRect(r);
        p.setPen(tratto(QColor(110, 130, 180), 1));
        for (double y = r.top() + 5; y < r.bottom() - 2; y += 4)
            p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    };
    d["storno"] = [foglio](QPainter &p) {
        foglio(p, QRectF(3, 3, 17, 22));
        // The arrow turns back over the sheet: the amounts come back with the opposite sign.
        p.setPen(tratto(QColor(120, 10, 10), 5));
        p.setBrush(Qt::NoBrush);
        // Negative spans run clockwise in Qt: 250° clockwise from twelve o'clock. The wide dark
        // pass, then the narrow bright pass on the same arc, outlines the arrow.
        p.drawArc(QRectF(9, 9, 18, 18), 90 * 16, -250 * 16);
        p.setPen(tratto(QColor(235, 50, 40), 3));
        p.drawArc(QRectF(9, 9, 18, 18), 90 * 16, -250 * 16);
        p.setPen(tratto(QColor(120, 10, 10), 1));
        p.setBrush(QColor(235, 50, 40));
        // The arrowhead sits at the arc's start, at the top.
        p.drawPolygon(QPolygonF({QPointF(12, 5), QPointF(20, 9), QPointF(12, 13.5)}));
    };
    d["ricerca"] = [foglio](QPainter &p) {
        foglio(p, QRectF(3, 3, 19, 24));
        p.setPen(tratto(QColor(110, 70, 25), 4));
        p.drawLine(QPointF(21, 21), QPointF(29, 29));
        QRadialGradient vetro(QPointF(16, 14), 9);
        vetro.setColorAt(0, QColor(230, 248, 255, 230));
        vetro.setColorAt(1, QColor(90, 160, 235, 230));
        p.setPen(tratto(QColor(235, 235, 240), 2.2));
        p.setBrush(vetro);
        p.drawEllipse(QPointF(17, 16), 6.5, 6.5);
    };
    // Reuses the menu's exit drawing, so both exits stay identical; this builds the whole menu map
    // to take one entry.
    d["uscita"] = disegniPulsanti().at(QStringLiteral("uscita"));
    d["lente"] = [](QPainter &p) {
        p.setPen(tratto(QColor(90, 55, 20), 5));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        QRadialGradient vetro(QPointF(10, 10), 12);
        vetro.setColorAt(0, QColor(235, 250, 255));
        vetro.setColorAt(1, QColor(70, 140, 225));
        p.setPen(tratto(QColor(40, 45, 60), 2.6));
        p.setBrush(vetro);
        p.drawEllipse(QPointF(13, 13), 9.5, 9.5);
    };
    return d;
}

// The bar's own button: a screen with its bar docked at the edge and the arrow that
// moves it to the other one.
void disegnaProprieta(QPainter &p)
{
    p.setPen(tratto(QColor(40, 44, 60), 1.2));
    p.setBrush(verticale(4, 24, QColor(150, 200, 255), QColor(60, 110, 200)));
    p.drawRoundedRect(QRectF(3, 4, 26, 19), 1.5, 1.5);
    // The dark band along the screen's bottom is the docked bar; the yellow arrow points up toward
    // the other edge.
    p.fillRect(QRectF(4, 18.5, 24, 4), QColor(20, 30, 90));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(12, 23, 8, 3));
    p.drawRect(QRectF(8, 26, 16, 2));
    p.setPen(tratto(QColor(255, 230, 90), 2));
    p.drawLine(QPointF(16, 7), QPointF(16, 16));
    p.drawLine(QPointF(12.5, 10.5), QPointF(16, 7));
    p.drawLine(QPointF(19.5, 10.5), QPointF(16, 7));
}

// A glyph strip of three images side by side: up, disabled (the shape in greys) and
// pressed (one pixel down and to the right, a little darker). The key colour stays.
QImage striscia(const QImage &su)
{
    const int l = su.height();
    // The key is read from the bottom-left pixel, which glifo always sets.
    const QRgb chiave = su.pixel(0, l - 1);
    QImage out(l * 3, l, QImage::Format_RGB32);
    // Filling with the key first leaves every unpainted pixel transparent in all three frames,
    // including the column and row the pressed frame vacates.
    out.fill(chiave);
    for (int y = 0; y < l; ++y)
        for (int x = 0; x < l; ++x) {
            const QRgb c = su.pixel(x, y);
            if (c == chiave)
                continue;
            out.setPixel(x, y, c);
            // Greys are lifted into 110–237 so the disabled shape stays faint. For example, grey
            // 200 becomes 210.
            const int grigio = std::min(255, 110 + qGray(c) / 2);
            out.setPixel(l + x, y, qRgb(grigio, grigio, grigio));
            // The pressed copy shifts by one pixel; pixels on the last row or column fall outside
            // and are dropped.
            if (x + 1 < l && y + 1 < l)
                out.setPixel(2 * l + x + 1, y + 1, QColor(c).darker(118).rgb());
        }
    // Reasserts the key at the strip's own bottom-left.
    out.setPixel(0, l - 1, chiave);
    return out;
}

// The help picture: a lifebuoy-coloured question mark over the label it covers.
QImage aiuto(int lato)
{
    QImage img(lato, lato, QImage::Format_RGB32);
    // The background is opaque navy, not the key, so this picture has no transparent pixels.
    img.fill(QColor(0, 0, 128));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(4, 4, lato - 8, lato - 8);
    QRadialGradient g(r.center() - QPointF(lato * 0.12, lato * 0.12), lato * 0.55);
    g.setColorAt(0, QColor(255, 250, 170));
    g.setColorAt(0.7, QColor(240, 200, 40));
    g.setColorAt(1, QColor(180, 130, 0));
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(g);
    p.drawEllipse(r);
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(int(lato * 0.62));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 128));
    // The mark is raised by 10% of the side, 6.4 pixels at 64, leaving room for the label beneath
    // it.
    p.drawText(r.adjusted(0, 0, 0, -lato * 0.10), Qt::AlignCenter, QStringLiteral("?"));
    QFont piccolo(QStringLiteral("Liberation Sans"));
    // The label is never smaller than 8 pixels; at 64 it is 9.
    piccolo.setPixelSize(std::max(8, lato / 7));
    piccolo.setBold(true);
    p.setFont(piccolo);
    p.drawText(QRectF(r.left(), r.bottom() - lato * 0.28, r.width(), lato * 0.2), Qt::AlignCenter,
               QStringLiteral("HELP"));
    return img;
}

// --- The programs' icons ------------------------------------------------------------

// A tile of the program's colour on the 32 × 32 grid, with a light rim, under its drawing.
void piastrella(QPainter &p, const QColor &alto, const QColor &basso)
{
    QPainterPath forma;
    // Inset by 1.5 units so the rounded edge stays inside the canvas.
    forma.addRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    p.fillPath(forma, verticale(1.5, 30.5, alto, basso));
    p.setPen(tratto(QColor(255, 255, 255, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 5, 5);
}

// The desktop's icons of the four programs, by their desktop entry's name.
std::map<QString, std::function<void(QPainter &)>> disegniIcone()
{
    std::map<QString, std::function<void(QPainter &)>> d;
    // Built once; the search drawing is copied into the lambda below, so the icons do not depend
    // on this map afterwards.
    const auto rilevo = disegniRilevo();
    d["it.moravista.Moravista"] = [](QPainter &p) {
        // The suite's blackberry on the menu's navy, in its gold frame.
        piastrella(p, QColor(22, 52, 120), QColor(4, 10, 48));
        p.setPen(QPen(QColor(214, 176, 80), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
        disegnaMora(p, QPointF(16, 18.5), 3.1);
    };
    d["it.moravista.Rilevo"] = [ricerca = rilevo.at(QStringLiteral("ricerca"))](QPainter &p) {
        // The viewer's steel blue with its search: a registration under the lens.
        piastrella(p, QColor(0x4A, 0x8C, 0xBE), QColor(0x1E, 0x4D, 0x72));
        p.save();
        // Shifting by 3 and scaling to 0.85 brings the drawing, which reaches 29 units, to at most
        // about 27.7, inside the tile's edge at 30.5.
        p.translate(3, 2.5);
        p.scale(0.85, 0.85);
        ricerca(p);
        p.restore();
    };
    d["it.moravista.LedgerFeed"] = [](QPainter &p) {
        // A ledger sheet whose lines leave for the general ledger along a green arrow.
        piastrella(p, QColor(60, 140, 90), QColor(20, 70, 45));
        p.setPen(tratto(QColor(40, 50, 70), 1.1));
        p.setBrush(verticale(5, 27, QColor(255, 255, 255), QColor(215, 222, 235)));
        p.drawRect(QRectF(5, 5, 15, 21));
        p.setPen(tratto(QColor(100, 120, 170), 1));
        for (double y = 9; y < 25; y += 3.5)
            p.drawLine(QPointF(7.5, y), QPointF(17.5, y));
        p.setPen(tratto(QColor(20, 60, 30), 1));
        p.setBrush(QColor(250, 215, 80));
        p.drawPolygon(QPolygonF({QPointF(15, 14), QPointF(22, 14), QPointF(22, 9.5), QPointF(29, 17.5),
                                 QPointF(22, 25.5), QPointF(22, 21), QPointF(15, 21)}));
    };
    d["it.moravista.CurrencyCalc"] = [](QPainter &p) {
        // A gold coin with the euro sign on teal: the lire/euro converter.
        piastrella(p, QColor(40, 130, 140), QColor(10, 60, 70));
        QRadialGradient oro(QPointF(13, 12), 14);
        oro.setColorAt(0, QColor(255, 240, 170));
        oro.setColorAt(0.6, QColor(230, 180, 60));
        oro.setColorAt(1, QColor(160, 110, 20));
        p.setPen(tratto(QColor(110, 70, 10), 1.2));
        p.setBrush(oro);
        p.drawEllipse(QPointF(16, 16), 11, 11);
        p.setPen(tratto(QColor(110, 70, 10), 2.2));
        p.setBrush(Qt::NoBrush);
        // An arc from 50° to 310°, open on the right, forms the euro sign's C; the two bars cross
        // it.
        p.drawArc(QRectF(10.5, 9.5, 12, 13), 50 * 16, 260 * 16);
        p.setPen(tratto(QColor(110, 70, 10), 1.6));
        p.drawLine(QPointF(8.5, 14.5), QPointF(17.5, 14.5));
        p.drawLine(QPointF(8.5, 17.5), QPointF(17.5, 17.5));
    };
    return d;
}

bool salva(const QImage &img, const QDir &dir, const QString &nome)
{
    // Writes PNG whatever the name's suffix; a failure names the file on standard error and
    // returns false.
    if (img.save(dir.absoluteFilePath(nome), "PNG"))
        return true;
    std::fprintf(stderr, "moravista_artwork: impossibile scrivere %s\n", qPrintable(nome));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and painting only; no window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application is created before the arguments are checked, because painting text needs it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: moravista_artwork CARTELLA\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the output folder and any missing parents; it succeeds if they already
    // exist.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "moravista_artwork: cartella non valida\n");
        return 2;
    }
    bool ok = scriviJpeg(sfondo(792, 540), dir.absoluteFilePath(QStringLiteral("sfondo.jpg")), 88);
    // The call comes before && ok, so a failure does not stop the files after it from being
    // written.
    ok = salva(centrale(395, 122), dir, QStringLiteral("centrale.png")) && ok;
    ok = salva(aiuto(64), dir, QStringLiteral("aiuto.png")) && ok;
    for (const auto &[nome, disegno] : disegniPulsanti()) {
        // The form's two buttons are 24 pixels and keep their bare names; "glifo" also stays bare.
        // All others become "attiva_<name>.png" at 32 pixels.
        const bool modulo = nome == u"invia" || nome == u"annulla";
        const QString file = nome == u"glifo" || modulo ? nome + QStringLiteral(".png")
                                                       : QStringLiteral("attiva_") + nome + QStringLiteral(".png");
        ok = salva(glifo(modulo ? 24 : 32, disegno), dir, file) && ok;
    }
    // The application bar's buttons: smaller pictures, a strip of three for some.
    auto disegni = disegniPulsanti();
    // Only this copy gains the bar's own button; the menu's glyph loop above never sees it.
    disegni["proprieta"] = disegnaProprieta;
    // The flag chooses a strip of three frames instead of a single image.
    const std::pair<const char *, bool> barra[] = {
        {"proprieta", false}, {"tabelle", false}, {"sportello", false}, {"quadratura", false},
        {"chiusura", false}, {"obbligatorie", true}, {"controllo", true}, {"assegni", true},
        {"storico", true}, {"soccorso", false}, {"sistema", false}, {"utilita", false},
        {"uscita", true}};
    for (const auto &[nome, tre] : barra) {
        // at() throws if a name in the table has no drawing, so the table and the maps must agree.
        const QImage g = glifo(24, disegni.at(QString::fromLatin1(nome)));
        ok = salva(tre ? striscia(g) : g, dir, QStringLiteral("barra_%1.png").arg(QLatin1String(nome))) && ok;
    }
    // The viewer's buttons, on their steel-blue faces, and the lens of the code buttons,
    // drawn on a clear background for the plain speed buttons.
    const QColor acciaio(0x2E, 0x6D, 0x9C);
    const auto rilevo = disegniRilevo();
    // The viewer's buttons blend onto steel blue instead of the menu's navy.
    for (const char *nome : {"storno", "ricerca", "uscita"})
        ok = salva(glifo(24, rilevo.at(QString::fromLatin1(nome)), acciaio), dir,
                   QStringLiteral("rilevo_%1.png").arg(QLatin1String(nome))) && ok;
    // The lens keeps its alpha through liscio and has no key colour.
    ok = salva(liscio(16, rilevo.at(QStringLiteral("lente"))), dir, QStringLiteral("rilevo_lente.png")) && ok;
    // The desktop's icons, at the hicolor theme's usual sizes: icone/<N>x<N>/<entry>.png.
    for (const auto &[nome, disegno] : disegniIcone())
        for (int lato : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // Both %1 take the side, giving names such as "icone/48x48".
            const QString sotto = QStringLiteral("icone/%1x%1").arg(lato);
            // The path is relative to the output folder, so the size folders are created inside
            // it.
            dir.mkpath(sotto);
            ok = salva(liscio(lato, disegno), QDir(dir.absoluteFilePath(sotto)), nome + QStringLiteral(".png")) && ok;
        }
    // 1 when any picture failed to write; usage and folder errors have already returned 2.
    return ok ? 0 : 1;
}
