#include "Aspetto.h"

#include "platform/Dialogs.h"

#include <QPainter>

namespace rilevo {

QFont arial(int pixels, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFont fontFinestra(int pixels, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void colora(QWidget *w, const QColor &sfondo, const QColor &testo)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, sfondo);
    if (testo.isValid())
        p.setColor(QPalette::WindowText, testo);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void coloraTesto(QWidget *w, const QColor &testo)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, testo);
    w->setPalette(p);
}

QLabel *didascalia(QWidget *parent, const QString &testo, int x, int y, const QFont &font, const QColor &colore)
{
    auto *l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    coloraTesto(l, colore);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QLabel *testoStatico(QWidget *parent, const char *nome, int x, int y, int w, int h, const QFont &font,
                     const QColor &colore)
{
    auto *l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QString::fromLatin1(nome));
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    colora(l, kArgento, colore);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(1);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMargin(2);
    l->setGeometry(x, y, w, h);
    return l;
}

int mostraModale(QDialog &dialogo)
{
    const int esito = platform::Dialogs::execModal(dialogo);
    if (QWidget *sotto = dialogo.parentWidget())
        if (sotto->window()->isVisible())
            sotto->window()->activateWindow();
    return esito;
}

QImage immagine(const char *nome)
{
    return QImage(QStringLiteral(":/artwork/rilevo_%1.png").arg(QLatin1String(nome)));
}

TPanel::TPanel(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}

void TPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TPanel::setBevelInner(bool raised)
{
    m_inner = raised;
    update();
}

void TPanel::setSingleBorder(bool single)
{
    m_single = single;
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    if (m_single) {
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    auto rialzo = [&p](QRect &q) {
        p.setPen(Qt::white);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
        q.adjust(1, 1, -1, -1);
    };
    rialzo(r);
    if (m_inner)
        rialzo(r);
    if (!m_caption.isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignCenter, m_caption);
    }
}

} // namespace rilevo
