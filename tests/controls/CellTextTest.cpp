// Texts written from kept glyphs: the same pixels as QPainter::drawText for the texts,
// fonts and places of the grids and labels, and no more texts kept than allowed.
#include "CellText.h"

#include "shared/Stile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// One text written on a fresh canvas as a grid line writes it: moved, clipped to its
// line, in a font and ink of its own.
template <typename Write>
QImage written(const QFont &font, const QColor &ink, Write write)
{
    QImage image(240, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.translate(3, 2);
    p.setClipRect(QRect(0, 0, 220, 36));
    p.setFont(font);
    p.setPen(ink);
    write(p);
    return image;
}

QString describe(const QString &text, int flags, const QRect &r, const QFont &f)
{
    return QStringLiteral("'%1' flags %2 rect %3x%4 font %5").arg(text).arg(flags, 0, 16).arg(r.width()).arg(r.height()).arg(f.toString());
}

QFont italicSerif()
{
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(12);
    f.setItalic(true);
    return f;
}

} // namespace

TEST(CellText, WritesTheSamePixelsAsDrawText)
{
    const QStringList texts = {
        QStringLiteral("17/12/2026"), QStringLiteral("1.234.567,89"), QStringLiteral("€ 1.000,00"), QStringLiteral("-0,01"),
        QStringLiteral("città à è ì ò ù"), QStringLiteral("C01"), QStringLiteral("Una descrizione che esce dalla sua cella"),
        QStringLiteral("W"), QStringLiteral("f"), QStringLiteral("fine "), QStringLiteral(" spazi"), QStringLiteral("Agenzia & C."),
    };
    const QList<QFont> fonts = {suite::arial(13), suite::arial(13, true), suite::arial(16, true), italicSerif()};
    const int flagsList[] = {
        Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignTop, Qt::AlignHCenter | Qt::AlignTop,
        Qt::AlignRight | Qt::AlignVCenter | Qt::TextForceLeftToRight, Qt::AlignLeft | Qt::AlignBottom,
        Qt::AlignHCenter | Qt::AlignVCenter,
    };
    // Wide cells, cells the text only just fits or overflows, a row lower than the text.
    const QRect rects[] = {QRect(2, 2, 150, 16), QRect(2, 2, 61, 20), QRect(2, 2, 30, 16), QRect(2, 2, 4, 16), QRect(2, 4, 90, 7)};
    CellTextCache cache;
    int failures = 0;
    for (const QFont &font : fonts)
        for (const QString &text : texts)
            for (const int flags : flagsList)
                for (const QRect &r : rects) {
                    const QColor ink = flags & Qt::AlignRight ? QColor(Qt::white) : QColor(0, 0, 128);
                    const QImage expected = written(font, ink, [&](QPainter &p) { p.drawText(r, flags, text); });
                    // First shaped, then from the kept glyphs.
                    for (int pass = 0; pass < 2; ++pass) {
                        const QImage got = written(font, ink, [&](QPainter &p) { cache.draw(p, r, flags, text); });
                        if (got != expected && ++failures <= 5)
                            ADD_FAILURE() << "pass " << pass << ": " << qPrintable(describe(text, flags, r, font));
                    }
                }
    EXPECT_EQ(failures, 0);
    // Each text was kept once for each font, whatever its place: the kept glyphs were
    // drawn, not drawText called for every text.
    EXPECT_EQ(cache.size(), fonts.size() * texts.size());
}

TEST(CellText, LeavesToDrawTextWhatItCannotRepeat)
{
    struct Case {
        QString text;
        int flags;
    };
    const Case cases[] = {
        {QStringLiteral("due\nrighe"), Qt::AlignLeft | Qt::AlignTop},
        {QStringLiteral("col\tonna"), Qt::AlignLeft | Qt::AlignTop},
        {QStringLiteral("&Salva"), Qt::AlignLeft | Qt::TextShowMnemonic},
        {QStringLiteral("un testo che va a capo nella cella"), Qt::AlignLeft | Qt::TextWordWrap},
        {QStringLiteral("a destra"), Qt::AlignLeft | Qt::TextForceRightToLeft},
        {QString(), Qt::AlignLeft},
    };
    CellTextCache cache;
    const QRect r(2, 2, 60, 40);
    for (const Case &c : cases) {
        const QImage expected = written(suite::arial(13), Qt::black, [&](QPainter &p) { p.drawText(r, c.flags, c.text); });
        const QImage got = written(suite::arial(13), Qt::black, [&](QPainter &p) { cache.draw(p, r, c.flags, c.text); });
        EXPECT_EQ(got, expected) << qPrintable(describe(c.text, c.flags, r, suite::arial(13)));
    }
    EXPECT_EQ(cache.size(), 0);
    // Under a scale the glyphs are not moved by whole pixels: drawText writes them.
    const QImage expected = written(suite::arial(13), Qt::black, [&](QPainter &p) {
        p.scale(1.5, 1.5);
        p.drawText(r, Qt::AlignRight, QStringLiteral("1.000,00"));
    });
    const QImage got = written(suite::arial(13), Qt::black, [&](QPainter &p) {
        p.scale(1.5, 1.5);
        cache.draw(p, r, Qt::AlignRight, QStringLiteral("1.000,00"));
    });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(cache.size(), 0);
}

TEST(CellText, KeepsNoMoreTextsThanItsCapacity)
{
    const QRect r(2, 2, 100, 16);
    for (const int capacity : {0, 1, 8}) {
        CellTextCache cache(capacity);
        EXPECT_EQ(cache.capacity(), capacity);
        for (int i = 0; i < 50; ++i) {
            const QString text = QStringLiteral("riga %1").arg(i);
            const QImage expected = written(suite::arial(13), Qt::black, [&](QPainter &p) { p.drawText(r, Qt::AlignRight, text); });
            const QImage got = written(suite::arial(13), Qt::black, [&](QPainter &p) { cache.draw(p, r, Qt::AlignRight, text); });
            ASSERT_EQ(got, expected) << "capacity " << capacity << ", " << qPrintable(text);
            EXPECT_LE(cache.size(), capacity);
        }
        EXPECT_EQ(cache.size(), capacity);
        // A text dropped long ago is shaped again, in the same place.
        const QImage expected = written(suite::arial(13), Qt::black, [&](QPainter &p) { p.drawText(r, Qt::AlignRight, QStringLiteral("riga 0")); });
        const QImage got = written(suite::arial(13), Qt::black, [&](QPainter &p) { cache.draw(p, r, Qt::AlignRight, QStringLiteral("riga 0")); });
        EXPECT_EQ(got, expected) << "capacity " << capacity;
    }
}
