#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

namespace platform::report {

class Report;

// The preview of a prepared report: page navigation, zoom, printer set-up, printing and
// saving as PDF. Shown modally, it returns when the user closes it.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { WholePage, PageWidth, Percent };

    explicit ReportPreview(Report &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    Report &report() const { return m_report; }
    int currentPage() const { return m_page; }
    int pageCount() const;
    Zoom zoomMode() const { return m_mode; }
    // The scale of the page on screen, 1 for its real size.
    double zoom() const { return m_zoom; }
    // The page as the preview shows it.
    QImage pageImage() const;
    // The file name the save box proposes.
    void setPdfName(const QString &name) { m_pdfName = name; }

public Q_SLOTS:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void showPage(int page);
    void setZoomMode(Zoom mode);
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();
    // The printer's dialog: the printer, its options and the pages to print.
    bool setupPrinter();
    // Prints with the printer set up (asking for one first when none is).
    void printReport();
    // Asks for a file name and writes the report there as a PDF document.
    void savePdf();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Runs a long work page by page under a progress box; false when it was stopped.
    bool withProgress(const QString &what, const std::function<bool(const std::function<bool(int, int)> &)> &work);
    void render();
    double fittedZoom() const;
    void guarded(const std::function<void()> &action);

    Report &m_report;
    int m_page = 1;
    Zoom m_mode = Zoom::WholePage;
    double m_zoom = 1.0;
    QString m_pdfName;
    std::unique_ptr<QPrinter> m_printer;
    bool m_printerChosen = false;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_canvas = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
};

} // namespace platform::report
