#include "AppBar.h"

#include "platform/DockWindow.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// The values of the record from offset 12 on, in their order.
constexpr int kInteri = 17;
constexpr int kPrimoIntero = 12;
constexpr int kTaskEntry = 80;

// An auto-hidden bar leaves this much of itself at the edge, for the mouse to find.
constexpr int kStriscia = 2;
// Pixels along the inner edge where a resizable bar is taken for resizing.
constexpr int kBordoMisura = 3;
// A damaged slide time must not leave the bar crawling across the screen.
constexpr int kScorrimentoMassimo = 5000;

std::array<qint32 *, kInteri> interi(TAppBarSettings &s)
{
    return {&s.nTimerInterval, &s.szSizeInc[0], &s.szSizeInc[1], &s.szDockSize[0], &s.szDockSize[1],
            &s.rcFloat[0], &s.rcFloat[1], &s.rcFloat[2], &s.rcFloat[3],
            &s.nMinWidth, &s.nMinHeight, &s.nMaxWidth, &s.nMaxHeight,
            &s.szMinDockSize[0], &s.szMinDockSize[1], &s.szMaxDockSize[0], &s.szMaxDockSize[1]};
}

quint8 bitLato(TAppBarSettings::TAppBarEdge edge)
{
    return edge == TAppBarSettings::abeTop ? TAppBarSettings::abfAllowTop
        : edge == TAppBarSettings::abeBottom ? TAppBarSettings::abfAllowBottom : 0;
}

} // namespace

QByteArray TAppBarSettings::toRecord() const
{
    QByteArray r(kRecordSize, '\0');
    auto *d = reinterpret_cast<uchar *>(r.data());
    qToLittleEndian<qint32>(kRecordSize, d);
    d[4] = abEdge;
    d[5] = abFlags;
    d[6] = bAutoHide ? 1 : 0;
    d[7] = bAlwaysOnTop ? 1 : 0;
    d[8] = bSlideEffect ? 1 : 0;
    TAppBarSettings copia = *this;
    const auto valori = interi(copia);
    for (int i = 0; i < kInteri; ++i)
        qToLittleEndian<qint32>(*valori[i], d + kPrimoIntero + 4 * i);
    d[kTaskEntry] = abTaskEntry;
    return r;
}

std::optional<TAppBarSettings> TAppBarSettings::fromRecord(const QByteArray &record)
{
    if (record.size() != kRecordSize)
        return std::nullopt;
    const auto *d = reinterpret_cast<const uchar *>(record.constData());
    if (qFromLittleEndian<qint32>(d) != kRecordSize)
        return std::nullopt;
    TAppBarSettings s;
    s.abEdge = TAppBarEdge(d[4]);
    s.abFlags = d[5];
    s.bAutoHide = d[6] != 0;
    s.bAlwaysOnTop = d[7] != 0;
    s.bSlideEffect = d[8] != 0;
    const auto valori = interi(s);
    for (int i = 0; i < kInteri; ++i)
        *valori[i] = qFromLittleEndian<qint32>(d + kPrimoIntero + 4 * i);
    s.abTaskEntry = TAppBarTaskEntry(d[kTaskEntry]);
    return s;
}

TAppBar::TAppBar(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setMouseTracking(true);
    setAutoFillBackground(false);
    // Made before the first show, so the desktop meets a dock from the start.
    m_dock = new platform::DockWindow(this);
    m_slide = new QPropertyAnimation(this, "geometry", this);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_autoHide = new QTimer(this);
    m_autoHide->setInterval(250);
    connect(m_autoHide, &QTimer::timeout, this, &TAppBar::checkAutoHide);
}

TAppBar::~TAppBar() = default;

bool TAppBar::edgeAllowed(TAppBarEdge edge) const
{
    quint8 lati = m_abs.abFlags & (TAppBarSettings::abfAllowTop | TAppBarSettings::abfAllowBottom);
    // Flags that allow neither of the bar's edges are damaged: both remain.
    if (lati == 0)
        lati = TAppBarSettings::abfAllowTop | TAppBarSettings::abfAllowBottom;
    return (lati & bitLato(edge)) != 0;
}

void TAppBar::setEdge(TAppBarEdge edge)
{
    if (!edgeAllowed(edge))
        return;
    m_abs.abEdge = edge;
    UpdateBar();
}

bool TAppBar::LoadSettings()
{
    platform::Registry reg(m_rootKey);
    if (!reg.openKey(m_keyName, false))
        return false;
    QByteArray dati;
    try {
        dati = reg.readBinaryData(QString());
    } catch (const platform::RegistryError &) {
        return false; // a text in its place is no record
    }
    const std::optional<TAppBarSettings> letto = TAppBarSettings::fromRecord(dati);
    if (!letto)
        return false;
    m_abs = *letto;
    if (!edgeAllowed(m_abs.abEdge))
        m_abs.abEdge = edgeAllowed(abeBottom) ? abeBottom : abeTop;
    if (m_abs.abTaskEntry > TAppBarSettings::abtFloatDependent)
        m_abs.abTaskEntry = TAppBarSettings::abtShow;
    return true;
}

void TAppBar::SaveSettings()
{
    platform::Registry reg(m_rootKey);
    if (!reg.openKey(m_keyName, true))
        throw platform::RegistryError(QStringLiteral("Impossibile creare la chiave %1").arg(m_keyName));
    reg.writeBinaryData(QString(), m_abs.toRecord());
}

QRect TAppBar::screenRect() const
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 800, 600);
}

int TAppBar::dockedHeight() const
{
    // Never more than half the screen, whatever the limits say.
    const int meta = std::max(1, screenRect().height() / 2);
    const int massimo = MaxHorzDockSize() > 0 ? std::min(MaxHorzDockSize(), meta) : meta;
    const int minimo = std::min(std::max(1, MinHorzDockSize()), massimo);
    return std::clamp(HorzDockSize(), minimo, massimo);
}

QRect TAppBar::dockedRect() const
{
    const QRect s = screenRect();
    const int h = dockedHeight();
    if (Edge() == abeTop)
        return QRect(s.left(), s.top(), s.width(), h);
    return QRect(s.left(), s.bottom() + 1 - h, s.width(), h);
}

QRect TAppBar::hiddenRect() const
{
    const QRect r = dockedRect();
    const int via = r.height() - kStriscia;
    return Edge() == abeTop ? r.translated(0, -via) : r.translated(0, via);
}

bool TAppBar::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

void TAppBar::moveTo(const QRect &target, bool slide)
{
    // Already on its way there: the slide goes on.
    if (slide && isSliding() && m_slide->endValue().toRect() == target)
        return;
    m_slide->stop();
    const int durata = std::clamp(SlideTime(), 0, kScorrimentoMassimo);
    if (slide && isVisible() && SlideEffect() && durata > 0 && geometry() != target) {
        m_slide->setDuration(durata);
        m_slide->setStartValue(geometry());
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        setGeometry(target);
    }
}

void TAppBar::UpdateBar()
{
    if (!edgeAllowed(Edge()))
        m_abs.abEdge = edgeAllowed(abeBottom) ? abeBottom : abeTop;
    const auto lato = Edge() == abeTop ? platform::DockWindow::Edge::Top : platform::DockWindow::Edge::Bottom;
    m_nascosta = false;
    if (AutoHide()) {
        // A bar that hides takes no strip away from the other windows.
        m_dock->release();
        if (isVisible())
            m_autoHide->start();
    } else {
        m_autoHide->stop();
        if (isVisible())
            m_dock->reserve(lato, dockedRect());
    }
    moveTo(dockedRect());
    m_dock->setAlwaysOnTop(AlwaysOnTop());
    if (AlwaysOnTop() && isVisible())
        raise();
    // Docked, the bar never floats: a float-dependent entry is the docked one, hidden.
    m_dock->setTaskEntry(TaskEntry() == TAppBarSettings::abtShow);
}

void TAppBar::checkAutoHide()
{
    if (!AutoHide() || !isVisible() || m_trascina != Trascina::No)
        return;
    // Its own menus and dialogs keep the bar in view while they are open.
    const bool serve = geometry().contains(QCursor::pos()) || QApplication::activePopupWidget()
        || QApplication::activeModalWidget();
    if (serve == !m_nascosta)
        return;
    m_nascosta = !serve;
    moveTo(m_nascosta ? hiddenRect() : dockedRect());
}

void TAppBar::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (QScreen *s = screen())
        connect(s, &QScreen::geometryChanged, this, &TAppBar::UpdateBar, Qt::UniqueConnection);
    UpdateBar();
}

void TAppBar::hideEvent(QHideEvent *e)
{
    // Closed or hidden, the bar gives its strip back to the desktop.
    m_autoHide->stop();
    m_slide->stop();
    m_dock->release();
    QWidget::hideEvent(e);
}

void TAppBar::paintEvent(QPaintEvent *)
{
    // The face with a raised one-pixel edge, as the desktop draws a dialog's border.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QColor(255, 255, 255));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

bool TAppBar::onInnerEdge(const QPoint &pos) const
{
    if (HorzSizeInc() <= 0)
        return false;
    return Edge() == abeTop ? pos.y() >= height() - kBordoMisura : pos.y() < kBordoMisura;
}

void TAppBar::mousePressEvent(QMouseEvent *e)
{
    // Only the bar's empty area gets here: its buttons keep their own clicks.
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    m_trascina = onInnerEdge(e->position().toPoint()) ? Trascina::Misura : Trascina::Bordo;
}

void TAppBar::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint globale = e->globalPosition().toPoint();
    const QRect s = screenRect();
    switch (m_trascina) {
    case Trascina::No:
        if (onInnerEdge(e->position().toPoint()))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        break;
    case Trascina::Bordo: {
        // Dragged into the other half of the screen, the bar docks at that edge.
        const TAppBarEdge verso = globale.y() < s.center().y() ? abeTop : abeBottom;
        if (verso != Edge() && edgeAllowed(verso))
            setEdge(verso);
        break;
    }
    case Trascina::Misura: {
        const int passo = HorzSizeInc();
        const int tirato = Edge() == abeTop ? globale.y() - s.top() + 1 : s.bottom() + 1 - globale.y();
        const int altezza = std::max(passo, (tirato + passo / 2) / passo * passo);
        if (altezza != HorzDockSize()) {
            setHorzDockSize(altezza);
            // The limits may refuse it: what is kept is the height the bar takes.
            setHorzDockSize(dockedHeight());
            if (!AutoHide())
                m_dock->reserve(Edge() == abeTop ? platform::DockWindow::Edge::Top
                                                 : platform::DockWindow::Edge::Bottom, dockedRect());
            moveTo(dockedRect(), false);
        }
        break;
    }
    }
    QWidget::mouseMoveEvent(e);
}

void TAppBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_trascina = Trascina::No;
    QWidget::mouseReleaseEvent(e);
}

void TAppBar::enterEvent(QEnterEvent *e)
{
    if (m_nascosta)
        checkAutoHide();
    QWidget::enterEvent(e);
}
