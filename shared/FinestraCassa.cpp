/*
 * Builds a desk program's main window. The constructor fixes its name, caption, size and font.
 * creaBarraDiStato makes the status bar and its one-second timer and wires their signals, and
 * leggiIntestazione fills the agency and desk texts. On a non-spontaneous show the window is
 * placed by its frame, and the bar gets those texts, fitted panels and the clock. creaBarraDiStato
 * must run before the window is shown, because FormShow, Timer1Timer and suAiuto all use
 * BarraDiStato.
 */
#include "FinestraCassa.h"

#include "DeskStatusBar.h"
#include "NordaLib.h"
#include "Stile.h"

#include "platform/Application.h"
#include "platform/WindowFrame.h"

#include <QShowEvent>
#include <QTimer>

FinestraCassa::FinestraCassa(const QString &nome, const QString &titolo, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(nome);
    setWindowTitle(titolo);
    setFixedSize(800, 553);
    setFont(suite::fontFinestra());
}

void FinestraCassa::creaBarraDiStato(int contestoAiuto)
{
    m_contestoAiuto = contestoAiuto;
    BarraDiStato = new DeskStatusBar(this);
    BarraDiStato->setObjectName(QStringLiteral("BarraDiStato"));
    BarraDiStato->addDeskPanels();
    // The bar sits at the window's foot across its full width: 529 + 24 = 553, the fixed height
    // set in the constructor.
    BarraDiStato->setGeometry(0, 529, 800, 24);
    // This is computed after setGeometry so that width() is already 800. With a help panel w
    // pixels wide, the help area starts at x = 800 - w.
    InizioAiuto = BarraDiStato->width() - BarraDiStato->panelWidth(3);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is only set up here and does not tick until something calls Timer1->start().
    Timer1->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &FinestraCassa::Timer1Timer);
    connect(BarraDiStato, &DeskStatusBar::mouseMoved, this, &FinestraCassa::BarraDiStatoMouseMove);
    connect(BarraDiStato, &DeskStatusBar::mouseReleased, this, &FinestraCassa::BarraDiStatoMouseUp);
}

suite::Intestazione FinestraCassa::leggiIntestazione()
{
    const suite::Intestazione h = suite::LeggiIntestazione(true);
    if (h.presente) {
        DescrizioneAgenzia = h.descrizione;
        TestoCassa = h.testoCassa();
    }
    return h;
}

void FinestraCassa::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system. Only the application's own show()
    // repositions the window and rewrites the bar's texts.
    if (!event->spontaneous())
        FormShow();
}

void FinestraCassa::FormShow()
{
    // The frame four pixels above the screen's top edge, as the desk windows sit: its
    // border past the edge, the caption on the screen whatever the frame.
    platform::WindowFrame::placeByFrame(this, QPoint(0, -4));
    MostraTestiCassa(BarraDiStato, DescrizioneAgenzia, TestoCassa);
}

void FinestraCassa::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // ActivationChange arrives both when the window gains activation and when it loses it;
    // isActiveWindow() keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void FinestraCassa::Timer1Timer()
{
    AggiornaOrologio(BarraDiStato);
}

bool FinestraCassa::suAiuto(const QPoint &pos) const
{
    return BarraDiStato->onHelpArea(InizioAiuto, pos);
}

void FinestraCassa::BarraDiStatoMouseMove(const QPoint &pos)
{
    if (suAiuto(pos))
        BarraDiStato->setCursor(Qt::WhatsThisCursor);
    else
        BarraDiStato->unsetCursor();
}

void FinestraCassa::BarraDiStatoMouseUp(Qt::MouseButton button, const QPoint &pos)
{
    // It acts on the release position, so a press that moves off the help area before release
    // opens nothing.
    if (button == Qt::LeftButton && suAiuto(pos))
        platform::Application::helpContext(m_contestoAiuto);
}
