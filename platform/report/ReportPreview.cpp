/*
 * A dialog that shows one page of a prepared report at a time. Its tool bar moves between pages,
 * sets the zoom, chooses a printer, prints, and saves a PDF. Every change of page or zoom goes
 * through render(), which paints the page into an image at the current scale with
 * Report::paintPage(), sets it on a dark sheet with a shadow, and refreshes the labels and
 * buttons. The zoom is either a fixed percentage or fitted to the viewport; a fitted zoom is
 * worked out again on each viewport resize through an event filter. Printing and saving run inside
 * withProgress(), which shows a progress box that can stop them, and inside guarded(), which hands
 * exceptions to the application's handler.
 */
#include "ReportPreview.h"
#include "Report.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

// The screen shows a millimetre with this many pixels at 100%.
constexpr double kScreenDotsPerMm = 96.0 / 25.4;
// kGap is the pixels between the page and the sheet's edge, and kShadow the width of the page's
// shadow. render() adds both to the image's size and fittedZoom() takes them off the room.
constexpr int kShadow = 4;
constexpr int kGap = 12;
// The percentages that zoomIn() and zoomOut() step through: a fitted zoom of 87% goes to 100 on
// zoomIn() and to 75 on zoomOut().
const int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

QToolButton *toolButton(QWidget *parent, const QString &text, const QString &tip, QStyle::StandardPixmap icon,
                        bool withText)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    // SP_CustomBase means no icon, so such buttons show their text only.
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

ReportPreview::ReportPreview(Report &report, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Anteprima di stampa - ") + report.title());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The preview paints from the report's layout, so an unprepared report is laid out here; an
    // already prepared one is shown as it is.
    if (!m_report.prepared())
        m_report.prepare();
    // A plain name proposed by the PDF dialog and when printing to a file (see setupPrinter()).
    m_pdfName = QStringLiteral("Stampa.pdf");

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BarraAnteprima"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    m_first = toolButton(bar, QStringLiteral("Prima"), QStringLiteral("Prima pagina (Home)"), QStyle::SP_MediaSkipBackward, false);
    m_previous = toolButton(bar, QStringLiteral("Precedente"), QStringLiteral("Pagina precedente (PgSu)"), QStyle::SP_MediaSeekBackward, false);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("lbPagina"));
    m_pageLabel->setMinimumWidth(110);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_next = toolButton(bar, QStringLiteral("Successiva"), QStringLiteral("Pagina successiva (PgGiù)"), QStyle::SP_MediaSeekForward, false);
    m_last = toolButton(bar, QStringLiteral("Ultima"), QStringLiteral("Ultima pagina (Fine)"), QStyle::SP_MediaSkipForward, false);
    auto *whole = toolButton(bar, QStringLiteral("&Intera"), QStringLiteral("La pagina intera nella finestra"), QStyle::SP_CustomBase, true);
    auto *width = toolButton(bar, QStringLiteral("&Larghezza"), QStringLiteral("La pagina larga quanto la finestra"), QStyle::SP_CustomBase, true);
    auto *real = toolButton(bar, QStringLiteral("&100%"), QStringLiteral("La pagina nelle sue dimensioni reali"), QStyle::SP_CustomBase, true);
    auto *out = toolButton(bar, QStringLiteral("-"), QStringLiteral("Riduci (-)"), QStyle::SP_CustomBase, true);
    auto *in = toolButton(bar, QStringLiteral("+"), QStringLiteral("Ingrandisci (+)"), QStyle::SP_CustomBase, true);
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setObjectName(QStringLiteral("lbZoom"));
    m_zoomLabel->setMinimumWidth(48);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    auto *setup = toolButton(bar, QStringLiteral("Stamp&ante..."), QStringLiteral("Imposta la stampante e le pagine da stampare"), QStyle::SP_FileDialogDetailedView, true);
    auto *print = toolButton(bar, QStringLiteral("&Stampa"), QStringLiteral("Stampa il documento"), QStyle::SP_DialogApplyButton, true);
    auto *pdf = toolButton(bar, QStringLiteral("&PDF..."), QStringLiteral("Salva il documento in un file PDF"), QStyle::SP_DialogSaveButton, true);
    auto *close = toolButton(bar, QStringLiteral("&Chiudi"), QStringLiteral("Chiude l'anteprima (Esc)"), QStyle::SP_DialogCloseButton, true);
    setup->setObjectName(QStringLiteral("btImpostaStampante"));
    print->setObjectName(QStringLiteral("btStampa"));
    pdf->setObjectName(QStringLiteral("btSalvaPdf"));
    close->setObjectName(QStringLiteral("btChiudi"));

    for (QWidget *w : std::initializer_list<QWidget *>{m_first, m_previous, m_pageLabel, m_next, m_last})
        row->addWidget(w);
    row->addSpacing(16);
    for (QWidget *w : std::initializer_list<QWidget *>{whole, width, real, out, m_zoomLabel, in})
        row->addWidget(w);
    row->addSpacing(16);
    for (QWidget *w : std::initializer_list<QWidget *>{setup, print, pdf})
        row->addWidget(w);
    row->addStretch(1);
    row->addWidget(close);
    // The bar never squeezes its buttons into each other.
    bar->setMinimumWidth(bar->sizeHint().width());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("Pagine"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_canvas = new QLabel;
    m_canvas->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_canvas);
    // The canvas keeps the sheet's size, so a page larger than the viewport scrolls.
    m_scroll->setWidgetResizable(false);
    // Viewport resizes reach eventFilter(), where fitted zooms are recomputed.
    m_scroll->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QToolButton::clicked, this, &ReportPreview::firstPage);
    connect(m_previous, &QToolButton::clicked, this, &ReportPreview::previousPage);
    connect(m_next, &QToolButton::clicked, this, &ReportPreview::nextPage);
    connect(m_last, &QToolButton::clicked, this, &ReportPreview::lastPage);
    connect(whole, &QToolButton::clicked, this, [this] { setZoomMode(Zoom::WholePage); });
    connect(width, &QToolButton::clicked, this, [this] { setZoomMode(Zoom::PageWidth); });
    connect(real, &QToolButton::clicked, this, [this] { setZoomPercent(100); });
    connect(out, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    connect(in, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    // Actions that can throw run inside guarded().
    connect(setup, &QToolButton::clicked, this, [this] { guarded([this] { setupPrinter(); }); });
    connect(print, &QToolButton::clicked, this, [this] { guarded([this] { printReport(); }); });
    connect(pdf, &QToolButton::clicked, this, [this] { guarded([this] { savePdf(); }); });
    connect(close, &QToolButton::clicked, this, &QDialog::accept);

    // The preview takes the screen, as a document being read should.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize() * 0.9);
    setWindowState(windowState() | Qt::WindowMaximized);
    // First paint of the page and the labels; later viewport resizes repaint for the fitted zooms.
    render();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    return m_report.pageCount();
}

void ReportPreview::guarded(const std::function<void()> &action)
{
    // Errors of the printer or the file system reach the program's error report here,
    // not through the toolkit's own code.
    try {
        action();
    } catch (const std::exception &e) {
        // Only std::exception is caught; anything else passes on.
        platform::Application::handleException(e);
    }
}

void ReportPreview::firstPage() { showPage(1); }
void ReportPreview::previousPage() { showPage(m_page - 1); }
void ReportPreview::nextPage() { showPage(m_page + 1); }
void ReportPreview::lastPage() { showPage(pageCount()); }

void ReportPreview::showPage(int page)
{
    // Clamps to 1..pageCount(), and to 1 even without pages. previousPage() on page 1 asks for 0
    // and gets 1; with a pixmap already shown, nothing happens.
    page = std::clamp(page, 1, std::max(1, pageCount()));
    if (page == m_page && !m_canvas->pixmap().isNull())
        return;
    m_page = page;
    render();
    // A new page opens at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoomMode(Zoom mode)
{
    m_mode = mode;
    render();
}

void ReportPreview::setZoomPercent(int percent)
{
    m_mode = Zoom::Percent;
    // Kept between 10% and 800%: setZoomPercent(1000) gives 8.0.
    m_zoom = std::clamp(percent, 10, 800) / 100.0;
    render();
}

void ReportPreview::zoomIn()
{
    // Compares rounded percentages; at 400% or more no step is larger and the zoom stays.
    const int now = int(std::lround(m_zoom * 100));
    for (int step : kZoomSteps)
        if (step > now) {
            setZoomPercent(step);
            return;
        }
}

void ReportPreview::zoomOut()
{
    // Likewise, at 25% or less no step is smaller and the zoom stays.
    const int now = int(std::lround(m_zoom * 100));
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < now) {
            setZoomPercent(*it);
            return;
        }
}

double ReportPreview::fittedZoom() const
{
    const QSizeF mm = m_report.pageSizeMm();
    // The room is the viewport less the gaps on both sides and the shadow.
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kGap + kShadow, 2 * kGap + kShadow);
    // A4 at 100% is 210 × 3.78 ≈ 794 pixels wide, so 972 pixels of room give byWidth ≈ 1.22.
    const double byWidth = room.width() / (mm.width() * kScreenDotsPerMm);
    if (m_mode == Zoom::PageWidth)
        return std::max(0.1, byWidth);
    const double byHeight = room.height() / (mm.height() * kScreenDotsPerMm);
    return std::max(0.1, std::min(byWidth, byHeight));
}

QImage ReportPreview::pageImage() const
{
    const QSizeF mm = m_report.pageSizeMm();
    const double dpm = kScreenDotsPerMm * m_zoom;
    // An RGB32 image starts with undefined pixels, hence the white fill below.
    QImage page(QSize(int(std::lround(mm.width() * dpm)), int(std::lround(mm.height() * dpm))), QImage::Format_RGB32);
    // The image's resolution is set so that paintPage(), which reads the device's logical DPI,
    // finds kScreenDotsPerMm × zoom pixels per millimetre.
    page.setDotsPerMeterX(int(std::lround(dpm * 1000)));
    page.setDotsPerMeterY(int(std::lround(dpm * 1000)));
    page.fill(Qt::white);
    QPainter p(&page);
    // With no pages, paintPage() paints nothing and the sheet shows a blank page.
    m_report.paintPage(p, m_page);
    p.end();
    return page;
}

void ReportPreview::render()
{
    // A fitted zoom is recomputed at every render, from the current viewport size.
    if (m_mode != Zoom::Percent)
        m_zoom = fittedZoom();
    const QImage page = pageImage();
    QPixmap sheet(page.size() + QSize(2 * kGap + kShadow, 2 * kGap + kShadow));
    sheet.fill(palette().color(QPalette::Dark));
    QPainter p(&sheet);
    // The shadow is a dark rectangle offset by kShadow towards the bottom right; the page drawn
    // next covers all of it but that strip.
    p.fillRect(QRect(QPoint(kGap + kShadow, kGap + kShadow), page.size()), QColor(60, 60, 60));
    p.drawImage(QPoint(kGap, kGap), page);
    p.setPen(Qt::black);
    // The adjustment keeps the outline on the page's last row and column instead of one pixel past
    // them.
    p.drawRect(QRect(QPoint(kGap, kGap), page.size()).adjusted(0, 0, -1, -1));
    p.end();
    m_canvas->setPixmap(sheet);
    // The scroll area does not resize its widget, so the canvas is sized to the sheet here.
    m_canvas->resize(sheet.size());

    const int count = pageCount();
    m_pageLabel->setText(count == 0 ? QStringLiteral("Nessuna pagina")
                                    : QStringLiteral("Pagina %1 di %2").arg(m_page).arg(count));
    m_zoomLabel->setText(QStringLiteral("%1%").arg(std::lround(m_zoom * 100)));
    m_first->setEnabled(m_page > 1);
    m_previous->setEnabled(m_page > 1);
    // Next and last are enabled only while a later page exists.
    m_next->setEnabled(m_page < count);
    m_last->setEnabled(m_page < count);
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The fitted zooms follow the room the page has, once the layout has given it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_mode != Zoom::Percent)
        render();
    // The filter only watches: every event goes on.
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: previousPage(); return;
    case Qt::Key_Home: firstPage(); return;
    case Qt::Key_End: lastPage(); return;
    case Qt::Key_Plus: zoomIn(); return;
    case Qt::Key_Minus: zoomOut(); return;
    default: break;
    }
    // Other keys, Esc included, get the dialog's usual handling.
    QDialog::keyPressEvent(event);
}

bool ReportPreview::setupPrinter()
{
    // While the dialog is open the document goes by the PDF's plain name: printing to a
    // file proposes it, where the title's date slashes would make folders. The title
    // stays the print job's name.
    m_printer->setDocName(m_pdfName);
    // Reset to the report's layout each time the dialog opens.
    m_printer->setPageLayout(m_report.pageLayout());
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("Imposta stampante"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The range is offered within the report's pages, and at least 1..1.
    dialog.setMinMax(1, std::max(1, pageCount()));
    const bool chosen = Dialogs::execModal(dialog) == QDialog::Accepted;
    // Restored whether or not the dialog was accepted.
    m_printer->setDocName(m_report.title());
    if (!chosen)
        return false;
    // Remembered, so printReport() opens the dialog only the first time.
    m_printerChosen = true;
    return true;
}

bool ReportPreview::withProgress(const QString &what, const std::function<bool(const Report::Progress &)> &work)
{
    // A report of many pages takes a while: the pages go by in a progress box, which can
    // stop the work, and the windows keep being painted.
    QProgressDialog box(this);
    box.setObjectName(QStringLiteral("Avanzamento"));
    box.setWindowTitle(windowTitle());
    box.setWindowModality(Qt::WindowModal);
    box.setCancelButtonText(QStringLiteral("Annulla"));
    // The box appears only if the work lasts more than half a second.
    box.setMinimumDuration(500);
    box.setAutoClose(false);
    // Without auto close and auto reset the box stays as it is when the value reaches the maximum;
    // it is closed after the work.
    box.setAutoReset(false);
    // The maximum is set on the first call, once the number of pages is known, and again only if
    // it changes.
    const auto progress = [&](int page, int pages) {
        if (box.maximum() != pages)
            box.setMaximum(pages);
        box.setLabelText(QStringLiteral("%1: pagina %2 di %3").arg(what).arg(page).arg(pages));
        // The value counts the pages done: page 1 of 10 shows 0.
        box.setValue(page - 1);
        // The box is window-modal: of the user's input only its "Annulla" gets through.
        QCoreApplication::processEvents();
        // Answering false makes print() or writePdf() stop at this page.
        return !box.wasCanceled();
    };
    const bool done = work(progress);
    box.close();
    // The work's own result: false when stopped.
    return done;
}

void ReportPreview::printReport()
{
    // Without pages there is nothing to print, and no printer dialog opens.
    if (pageCount() == 0)
        return;
    if (!m_printerChosen && !setupPrinter())
        return;
    withProgress(QStringLiteral("Stampa"), [this](const Report::Progress &progress) {
        return m_report.print(*m_printer, progress);
    });
}

void ReportPreview::savePdf()
{
    QFileDialog dialog(this, QStringLiteral("Salva in PDF"));
    dialog.setObjectName(QStringLiteral("SalvaPdf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Documenti PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // The toolkit's own dialog, proposing the plain name in the home folder; the default suffix
    // adds .pdf to a name typed without it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(m_pdfName);
    if (Dialogs::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    // writePdfFile() can throw; the guarded() call from the tool bar reports it.
    const bool saved = withProgress(QStringLiteral("Salvataggio in PDF"), [&](const Report::Progress &progress) {
        return m_report.writePdfFile(file, progress);
    });
    // The message appears only when the file was written whole, not when the work was stopped.
    if (saved)
        Dialogs::showMessage(QStringLiteral("Documento salvato in %1.").arg(QDir::toNativeSeparators(file)), this);
}

} // namespace platform::report
