#include "CellText.h"

#include <QPainter>
#include <QPaintDevice>
#include <QTextLayout>
#include <cmath>
#include <memory>

CellTextCache::CellTextCache(int capacity) : m_shaped(capacity) {}

// What drawText does besides one left-to-right line written from the top of its rectangle
// is left to it: the glyphs kept here would land elsewhere.
bool CellTextCache::plain(const QPainter &p, int flags, const QString &text)
{
    constexpr int handled = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter
                            | Qt::AlignBottom | Qt::TextForceLeftToRight;
    if ((flags & ~handled) || text.isEmpty() || direction(p, flags) != Qt::LeftToRight)
        return false;
    const QFont &f = p.font();
    if (f.underline() || f.overline() || f.strikeOut())
        return false;
    // Glyphs placed once are moved by whole pixels only, as drawText places them.
    const QTransform &t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return false;
    for (const QChar c : text) {
        // Line breaks, tabs and other controls, the separators of line and paragraph and
        // the mark of text variants all change the layout.
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == 0x9c || u == 0x2028 || u == 0x2029)
            return false;
    }
    return true;
}

Qt::LayoutDirection CellTextCache::direction(const QPainter &p, int flags)
{
    return flags & Qt::TextForceLeftToRight ? Qt::LeftToRight
           : p.layoutDirection() == Qt::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
}

CellTextCache::Shaped *CellTextCache::shape(const QPainter &p, const QString &text)
{
    // One line laid out as drawText lays it out: the painter's font, left to right, no
    // wrapping, aligned by the caller.
    QTextLayout layout(text, p.font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return nullptr;
    }
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more)
        return nullptr;
    auto *s = new Shaped;
    s->runs = layout.glyphRuns();
    s->width = line.naturalTextWidth();
    s->advance = line.horizontalAdvance();
    s->height = line.ascent() + line.descent();
    return s;
}

void CellTextCache::draw(QPainter &p, const QRect &r, int flags, const QString &text)
{
    if (!plain(p, flags, text)) {
        p.drawText(r, flags, text);
        return;
    }
    Key key{p.font(), p.device() ? p.device()->logicalDpiY() : 0, text};
    Shaped *s = m_shaped.object(key);
    std::unique_ptr<Shaped> once; // with no room to keep it (capacity 0), shaped for this call
    if (!s) {
        std::unique_ptr<Shaped> fresh(shape(p, text));
        if (!fresh) {
            p.drawText(r, flags, text);
            return;
        }
        s = fresh.get();
        if (m_shaped.maxCost() > 0)
            m_shaped.insert(key, fresh.release());
        else
            once = std::move(fresh);
    }
    // drawText decides on clipping by the line's natural width (the glyphs' extent) and
    // places it by its advance, both in fractions of a pixel.
    qreal boundsOff = 0, drawOff = 0;
    if (flags & Qt::AlignRight) {
        boundsOff = r.width() - s->width;
        drawOff = r.width() - s->advance;
    } else if (flags & Qt::AlignHCenter) {
        boundsOff = (r.width() - s->width) / 2;
        drawOff = (r.width() - s->advance) / 2;
    }
    qreal yoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = r.height() - s->height;
    else if (flags & Qt::AlignVCenter)
        yoff = (r.height() - s->height) / 2;
    const bool clip = !QRectF(r).contains(QRectF(r.x() + boundsOff, r.y() + yoff, s->width, s->height));
    if (clip && (flags & Qt::AlignHCenter)) {
        // A centred text wider than its cell: drawText's edge pixels differ from a clip
        // of the kept glyphs by a shade, so it writes those itself.
        p.drawText(r, flags, text);
        return;
    }
    const QPointF origin(r.x() + drawOff, r.y() + yoff);
    if (clip) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
    }
    for (const QGlyphRun &run : std::as_const(s->runs))
        p.drawGlyphRun(origin, run);
    if (clip)
        p.restore();
}
