#pragma once

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class QPrinter;

namespace platform::report {

class Report;

// The records a report prints, walked once from the first: one detail band a record.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual void first() = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
};

// What a value sees when its band is printed.
struct PrintContext {
    const Report &report;
    int page = 0;        // from 1
    int detailCount = 0; // detail bands printed so far, the one being printed included
    QDateTime moment;    // when the report was laid out
};

using Value = std::function<QString(const PrintContext &)>;

// Where bands print: the title once at the top of the first page, the column header at
// the top of every page (under the title on the first), a detail band for each record,
// the summary once after the last detail.
enum class BandKind { Title, ColumnHeader, Detail, Summary };

// A text in a band: fixed, or a value computed when the band is printed. Positions and
// sizes in millimetres from the band's left edge and top. A width of 0 makes the text as
// wide as it is; otherwise it is aligned in its width and cut at its edges, or, when it
// shrinks to fit, printed smaller until it fits.
struct Text {
    double left = 0;
    double top = 0;
    double width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    QFont font;
    Value value;
    bool shrinkToFit = false;
};

// A straight line in a band, in millimetres.
struct Line {
    double x1, y1, x2, y2;
};

class Band {
public:
    Band(BandKind kind, double height) : m_kind(kind), m_height(height) {}

    BandKind kind() const { return m_kind; }
    double height() const { return m_height; }
    // A frame on the four sides of the band.
    bool framed() const { return m_framed; }
    Band &setFramed(bool framed) { m_framed = framed; return *this; }

    Band &text(double left, double top, double width, const QString &fixed, const QFont &font,
               Qt::Alignment alignment = Qt::AlignLeft);
    // A fixed text printed smaller when it is wider than its width (column headings).
    Band &heading(double left, double top, double width, const QString &fixed, const QFont &font,
                  Qt::Alignment alignment = Qt::AlignLeft);
    Band &field(double left, double top, double width, Value value, const QFont &font,
                Qt::Alignment alignment = Qt::AlignLeft);
    // A value printed smaller when it is wider than its width (a count that grows).
    Band &fittedField(double left, double top, double width, Value value, const QFont &font,
                      Qt::Alignment alignment = Qt::AlignLeft);
    // A text whose right edge is at `right`.
    Band &fieldEndingAt(double right, double top, Value value, const QFont &font);
    // A text centred on the band's width.
    Band &centred(double top, Value value, const QFont &font);
    Band &line(double x1, double y1, double x2, double y2);
    Band &horizontalLine(double y);
    // Vertical lines at each x, from y1 to y2.
    Band &verticalLines(const QList<double> &xs, double y1, double y2);

    const std::vector<Text> &texts() const { return m_texts; }
    const std::vector<Line> &lines() const { return m_lines; }

private:
    friend class Report;
    BandKind m_kind;
    double m_height;
    bool m_framed = false;
    double m_width = 0; // set by the report
    std::vector<Text> m_texts;
    std::vector<Line> m_lines;
};

// A band report on paper: page set-up in millimetres, bands, running count and sums.
// prepare() walks the data source once and lays the pages out; the pages can then be
// painted on any device (preview, printer, PDF) as often as needed.
class Report {
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    void setPage(QPageSize::PageSizeId size, QPageLayout::Orientation orientation, const QMarginsF &marginsMm);
    QSizeF pageSizeMm() const;
    QMarginsF marginsMm() const { return m_margins; }
    QPageLayout pageLayout() const;
    // The width of every band: the page less its left and right margins.
    double bandWidth() const;

    // The report's title: printed where a band asks for it, the name of the print job and
    // of the PDF document.
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    void setDataSource(DataSource *source) { m_source = source; }

    Band &addBand(BandKind kind, double height);

    // A sum over the detail bands: the term is read for each record as its band prints.
    int addSum(std::function<double()> term);
    double sum(int index) const;

    // Lays the pages out from the first record. An empty source gives no page.
    void prepare();
    bool prepared() const { return m_prepared; }
    int pageCount() const { return int(m_pages.size()); }
    QDateTime moment() const { return m_moment; }

    // Paints a page (from 1) on a device whose origin is the paper's top-left corner.
    void paintPage(QPainter &painter, int page) const;
    // The texts a page prints, in printing order (for tests and searches).
    QStringList pageTexts(int page) const;

    // Told of each page before it is painted (the page, from 1, and how many are painted
    // in all); answers false to stop there.
    using Progress = std::function<bool(int page, int pages)>;

    // Prints on a printer, within its page range when it has one; false when stopped.
    bool print(QPrinter &printer, const Progress &progress = {}) const;
    // Writes the report as a PDF document; false when stopped (the document is then
    // incomplete).
    bool writePdf(QIODevice &device, const Progress &progress = {}) const;
    // Writes it to a PDF file, which is replaced whole or left as it was (owner-only,
    // as agency data), stopped included (false); throws platform::FileError.
    bool writePdfFile(const QString &file, const Progress &progress = {}) const;

private:
    struct PlacedText {
        const Text *text;
        QString value;
    };
    struct PlacedBand {
        const Band *band;
        double top;
        std::vector<PlacedText> texts;
    };
    struct Page {
        std::vector<PlacedBand> bands;
    };
    struct Sum {
        std::function<double()> term;
        double value = 0;
    };

    const Band *bandOf(BandKind kind) const;
    void place(Page &page, double &y, const Band &band, int pageNumber, int details);

    QPageSize::PageSizeId m_pageSize = QPageSize::A4;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins{10, 10, 10, 10};
    QString m_title;
    DataSource *m_source = nullptr;
    std::vector<std::unique_ptr<Band>> m_bands;
    std::vector<Sum> m_sums;
    std::vector<Page> m_pages;
    QDateTime m_moment;
    bool m_prepared = false;
};

} // namespace platform::report
