/*
 * Lays out a band report and paints it. Bands collect texts and lines in millimetres; Report keeps
 * the page set-up, the bands and the running sums. prepare() walks the data source once and
 * evaluates every text's value as its band is placed, storing the resulting pages. paintPage(),
 * pageTexts(), print() and writePdf() only read that stored layout and can run any number of
 * times. setPage() and addBand() clear the prepared flag, so callers such as the preview lay the
 * report out again.
 */
#include "Report.h"

#include "platform/Clock.h"
#include "platform/ReplacingFile.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPaintDevice>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

constexpr double kLineWidthMm = 0.2;

// Device pixels per millimetre, from the horizontal logical resolution: 600 dpi gives about 23.6.
double dotsPerMm(const QPaintDevice *device)
{
    return device->logicalDpiX() / 25.4;
}

} // namespace

// --- bands ------------------------------------------------------------------------------

Band &Band::text(double left, double top, double width, const QString &fixed, const QFont &font,
                 Qt::Alignment alignment)
{
    // The fixed text is captured by copy, so the value returns it whatever the context.
    return field(left, top, width, [fixed](const PrintContext &) { return fixed; }, font, alignment);
}

Band &Band::heading(double left, double top, double width, const QString &fixed, const QFont &font,
                    Qt::Alignment alignment)
{
    text(left, top, width, fixed, font, alignment);
    // Marks the text that text() has just appended.
    m_texts.back().shrinkToFit = true;
    return *this;
}

Band &Band::field(double left, double top, double width, Value value, const QFont &font, Qt::Alignment alignment)
{
    // shrinkToFit keeps its default of false here; heading() and fittedField() set it afterwards
    // on the same element.
    m_texts.push_back(Text{left, top, width, alignment, font, std::move(value)});
    return *this;
}

Band &Band::fittedField(double left, double top, double width, Value value, const QFont &font,
                        Qt::Alignment alignment)
{
    field(left, top, width, std::move(value), font, alignment);
    m_texts.back().shrinkToFit = true;
    return *this;
}

Band &Band::fieldEndingAt(double right, double top, Value value, const QFont &font)
{
    // Width 0 and right alignment: the text grows leftwards from `right`.
    return field(right, top, 0, std::move(value), font, Qt::AlignRight);
}

Band &Band::centred(double top, Value value, const QFont &font)
{
    // Width -1: the band's own width, known once the band is part of a report.
    return field(0, top, -1, std::move(value), font, Qt::AlignHCenter);
}

Band &Band::line(double x1, double y1, double x2, double y2)
{
    m_lines.push_back(Line{x1, y1, x2, y2});
    return *this;
}

Band &Band::horizontalLine(double y)
{
    // The band's width is not known yet: -1 stands for its right edge.
    return line(0, y, -1, y);
}

Band &Band::verticalLines(const QList<double> &xs, double y1, double y2)
{
    for (double x : xs)
        line(x, y1, x, y2);
    return *this;
}

// --- report -----------------------------------------------------------------------------

Report::Report() = default;
Report::~Report() = default;

void Report::setPage(QPageSize::PageSizeId size, QPageLayout::Orientation orientation, const QMarginsF &marginsMm)
{
    m_pageSize = size;
    m_orientation = orientation;
    m_margins = marginsMm;
    // Bands already added take the new width. The pages laid out before no longer match, so the
    // report must be prepared again.
    for (auto &b : m_bands)
        b->m_width = bandWidth();
    m_prepared = false;
}

QSizeF Report::pageSizeMm() const
{
    const QSizeF s = QPageSize(m_pageSize).size(QPageSize::Millimeter);
    // A4 is 210 × 297 mm; landscape swaps the sides to 297 × 210.
    return m_orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QPageLayout Report::pageLayout() const
{
    // The report places everything itself, margins included: the device gets none.
    return QPageLayout(QPageSize(m_pageSize), m_orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

double Report::bandWidth() const
{
    // A4 portrait with the default 10 mm margins: 210 − 10 − 10 = 190 mm.
    return pageSizeMm().width() - m_margins.left() - m_margins.right();
}

Band &Report::addBand(BandKind kind, double height)
{
    m_bands.push_back(std::make_unique<Band>(kind, height));
    // Each band keeps this width for paintPage(), where a width of -1 resolves to it.
    m_bands.back()->m_width = bandWidth();
    m_prepared = false;
    return *m_bands.back();
}

int Report::addSum(std::function<double()> term)
{
    m_sums.push_back(Sum{std::move(term), 0});
    // The returned index is what sum() takes. sum() uses at(), so a wrong index throws
    // std::out_of_range.
    return int(m_sums.size()) - 1;
}

double Report::sum(int index) const
{
    return m_sums.at(size_t(index)).value;
}

const Band *Report::bandOf(BandKind kind) const
{
    // The first band of a kind is the one used; any later band of the same kind is never placed.
    for (const auto &b : m_bands)
        if (b->kind() == kind)
            return b.get();
    return nullptr;
}

void Report::place(Page &page, double &y, const Band &band, int pageNumber, int details)
{
    // Values are evaluated here, at layout time, with this page number and detail count. Painting
    // later prints these strings and never calls the values again. A text without a value gets an
    // empty string, and y then moves down by the band's height.
    PlacedBand placed{&band, y, {}};
    const PrintContext context{*this, pageNumber, details, m_moment};
    placed.texts.reserve(band.texts().size());
    for (const Text &t : band.texts())
        placed.texts.push_back(PlacedText{&t, t.value ? t.value(context) : QString()});
    page.bands.push_back(std::move(placed));
    y += band.height();
}

void Report::prepare()
{
    m_pages.clear();
    // Every value of this run sees the same moment.
    m_moment = platform::Clock::now();
    for (Sum &s : m_sums)
        s.value = 0;
    // Marked prepared even with no source or no records; the report then has no pages.
    m_prepared = true;
    if (!m_source)
        return;
    m_source->first();
    if (m_source->eof())
        return;

    const Band *title = bandOf(BandKind::Title);
    const Band *header = bandOf(BandKind::ColumnHeader);
    const Band *detail = bandOf(BandKind::Detail);
    const Band *summary = bandOf(BandKind::Summary);
    // Bands must end above this line: A4 portrait with 10 mm margins gives 287.
    const double bottom = pageSizeMm().height() - m_margins.bottom();
    double y = 0;
    int details = 0;

    int onPage = 0; // detail and summary bands on the current page
    auto newPage = [&] {
        m_pages.emplace_back();
        y = m_margins.top();
        onPage = 0;
        // The title is placed only while the first page is made; the column header goes on every
        // page.
        if (m_pages.size() == 1 && title)
            place(m_pages.back(), y, *title, int(m_pages.size()), details);
        if (header)
            place(m_pages.back(), y, *header, int(m_pages.size()), details);
    };
    // A band that does not fit goes to the next page; one taller than a whole page still
    // prints, on a page of its own, rather than never.
    auto makeRoom = [&](const Band &band) {
        // Example: bottom 287, y 280 and a detail band 8 mm tall give 288 > 287, so a new page
        // starts at the top margin. The 1e-9 keeps on the page a band that ends at the bottom up
        // to rounding error.
        if (y + band.height() > bottom + 1e-9 && onPage > 0)
            newPage();
    };

    newPage();
    for (; !m_source->eof(); m_source->next()) {
        // The count and the sums include the current record before its band is placed, so the
        // detail band sees the running values and the summary sees the totals.
        ++details;
        for (Sum &s : m_sums)
            s.value += s.term();
        // Without a detail band the records are still counted and summed.
        if (detail) {
            makeRoom(*detail);
            place(m_pages.back(), y, *detail, int(m_pages.size()), details);
            ++onPage;
        }
    }
    // The summary follows the last detail and moves to a new page only if it does not fit.
    if (summary) {
        makeRoom(*summary);
        place(m_pages.back(), y, *summary, int(m_pages.size()), details);
    }
}

void Report::paintPage(QPainter &painter, int page) const
{
    // Pages outside 1..pageCount() paint nothing.
    if (page < 1 || page > pageCount())
        return;
    const double dpm = dotsPerMm(painter.device());
    // The painter's state is restored at the end, so callers keep their own pen, font and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, kLineWidthMm * dpm));
    pen.setCapStyle(Qt::SquareCap);
    painter.setBrush(Qt::NoBrush);

    // Band coordinates start at the left margin and at the band's top; pb.top already includes the
    // top margin.
    const double left = m_margins.left();
    for (const PlacedBand &pb : m_pages.at(size_t(page - 1)).bands) {
        const Band &band = *pb.band;
        const double width = band.m_width;
        painter.setPen(pen);
        auto px = [dpm](double mm) { return mm * dpm; };
        if (band.framed())
            painter.drawRect(QRectF(px(left), px(pb.top), px(width), px(band.height())));
        for (const Line &l : band.lines()) {
            // A negative x2 stands for the band's right edge, as horizontalLine() asks.
            const double x2 = l.x2 < 0 ? width : l.x2;
            painter.drawLine(QPointF(px(left + l.x1), px(pb.top + l.y1)), QPointF(px(left + x2), px(pb.top + l.y2)));
        }
        for (const PlacedText &t : pb.texts) {
            // Empty values are skipped.
            if (t.value.isEmpty())
                continue;
            const Text &def = *t.text;
            QFont font = def.font;
            double lower = 0; // a smaller text keeps the baseline of its line
            // Shrinking applies only to texts with a positive width.
            if (def.shrinkToFit && def.width > 0) {
                const double room = px(def.width);
                const QFontMetricsF full(font, painter.device());
                const double wide = full.horizontalAdvance(t.value);
                if (wide > room && wide > 0) {
                    // Hinting makes the width of a smaller size not quite proportional:
                    // shrink again until the text really fits.
                    double size = font.pointSizeF() * room / wide * 0.98;
                    // Example: a text 125 pixels wide in 100 pixels of room at 10 pt first tries
                    // 10 × 100/125 × 0.98 = 7.84 pt, then 5% less after each try that does not
                    // fit. After eight tries the last size is kept, even if the text is still too
                    // wide.
                    for (int tries = 0; tries < 8; ++tries) {
                        font.setPointSizeF(size);
                        if (QFontMetricsF(font, painter.device()).horizontalAdvance(t.value) <= room)
                            break;
                        size *= 0.95;
                    }
                    // The smaller font has a smaller ascent; moving the box down by the difference
                    // puts both baselines at the same height.
                    lower = full.ascent() - QFontMetricsF(font, painter.device()).ascent();
                }
            }
            painter.setFont(font);
            const QFontMetricsF fm(font, painter.device());
            const double h = fm.height();
            double x = px(left + def.left);
            double w;
            // Width -1 spans the whole band from its left edge and ignores def.left.
            if (def.width < 0) {
                x = px(left);
                w = px(width);
            } else if (def.width == 0) {
                // Width 0: the box is as wide as the text plus one pixel, and right alignment puts
                // its right edge at def.left.
                w = fm.horizontalAdvance(t.value) + 1;
                if (def.alignment & Qt::AlignRight)
                    x -= w;
            } else {
                w = px(def.width);
            }
            painter.setPen(Qt::black);
            // AlignTop is added to the text's alignment, and the box is one line tall at the
            // font's height.
            painter.drawText(QRectF(x, px(pb.top + def.top) + lower, w, h),
                             int(def.alignment | Qt::AlignTop) | Qt::TextSingleLine, t.value);
        }
    }
    painter.restore();
}

QStringList Report::pageTexts(int page) const
{
    QStringList out;
    if (page < 1 || page > pageCount())
        return out;
    // Unlike paintPage(), this includes empty values, in band order and then in text order.
    for (const PlacedBand &pb : m_pages.at(size_t(page - 1)).bands)
        for (const PlacedText &t : pb.texts)
            out << t.value;
    return out;
}

bool Report::print(QPrinter &printer, const Progress &progress) const
{
    printer.setDocName(m_title);
    // Full page puts the origin at the paper's corner, as paintPage() expects, and the layout asks
    // for no margins.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
    int from = 1;
    int to = pageCount();
    // Only an explicit range with a start narrows the pages, and a missing end runs to the last
    // page: from 3 and to 0 of 10 pages prints 3 to 10. A start beyond the last page prints
    // nothing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(pageCount(), printer.toPage() > 0 ? printer.toPage() : pageCount());
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(QStringLiteral("Impossibile avviare la stampa sulla stampante %1.")
                                     .arg(printer.printerName()).toStdString());
    for (int p = from; p <= to; ++p) {
        // The progress is told the page's position within the range and the range's size: pages 3
        // to 10 report 1 of 8 up to 8 of 8.
        if (progress && !progress(p - from + 1, to - from + 1)) {
            // What went to the printer so far is the job: the printer cancels it.
            printer.abort();
            painter.end();
            return false;
        }
        // newPage() comes between pages, never before the first.
        if (p > from)
            printer.newPage();
        paintPage(painter, p);
    }
    painter.end();
    return true;
}

bool Report::writePdf(QIODevice &device, const Progress &progress) const
{
    QPdfWriter writer(&device);
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("Moravista"));
    // At 600 dpi a 0.2 mm line is about 4.7 device pixels.
    writer.setResolution(600);
    writer.setPageLayout(pageLayout());
    QPainter painter(&writer);
    // At least one page, so an empty report still gives a document, with one blank page.
    const int pages = std::max(1, pageCount());
    for (int p = 1; p <= pages; ++p) {
        if (progress && !progress(p, pages)) {
            painter.end();
            return false;
        }
        if (p > 1)
            writer.newPage();
        paintPage(painter, p);
    }
    painter.end();
    return true;
}

bool Report::writePdfFile(const QString &file, const Progress &progress) const
{
    ReplacingFile out(file);
    out.create();
    // commit() is reached only when every page was written; a stop leaves it out.
    if (!writePdf(out, progress))
        return false; // the file stays as it was
    out.commit();
    return true;
}

} // namespace platform::report
