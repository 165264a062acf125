#pragma once

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

class QPainter;
class QRect;

// The grids write the same short texts (dates, amounts, codes) at every repaint. Laying
// a text out and shaping it costs far more than drawing its glyphs, so the glyphs of a
// text are shaped once and kept, and drawn where QPainter::drawText(rect, flags, text)
// would put them, clipped as it clips: the pixels are the same.
class CellTextCache {
public:
    // At most `capacity` texts are kept, the least recently drawn dropped first.
    explicit CellTextCache(int capacity = kDefaultCapacity);

    // Draws `text` as p.drawText(r, flags, text) does. Texts and flags this does not
    // repeat exactly (more lines, tabs, right to left, mnemonics...) go to drawText.
    void draw(QPainter &p, const QRect &r, int flags, const QString &text);

    int size() const { return int(m_shaped.size()); }
    int capacity() const { return int(m_shaped.maxCost()); }

    // The texts of four screens of a desk's grid; a text of a dozen characters kept takes
    // about 800 bytes (key, glyph indexes and positions), some 400 KB for a full cache.
    static constexpr int kDefaultCapacity = 512;

private:
    struct Key {
        QFont font;
        int dpi;
        QString text;
        bool operator==(const Key &o) const { return dpi == o.dpi && text == o.text && font == o.font; }
        friend size_t qHash(const Key &k, size_t seed = 0) noexcept { return qHashMulti(seed, k.text, k.font, k.dpi); }
    };
    struct Shaped {
        QList<QGlyphRun> runs;
        qreal width = 0;   // the line's natural width, by which drawText decides to clip
        qreal advance = 0; // the line's advance, by which drawText aligns it
        qreal height = 0; // the line's height, as drawText decides to clip
    };
    static Qt::LayoutDirection direction(const QPainter &p, int flags);
    static bool plain(const QPainter &p, int flags, const QString &text);
    static Shaped *shape(const QPainter &p, const QString &text);

    QCache<Key, Shaped> m_shaped;
};
