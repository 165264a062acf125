/*
 * Builds the viewer's shared widgets: captions sized to their text, sunken right-aligned totals
 * named for lookup, modal display that hands activation back, and button pictures loaded from
 * resources.
 */
#include "Aspetto.h"

#include "platform/Dialogs.h"

#include <QPainter>

namespace rilevo {

QLabel *didascalia(QWidget *parent, const QString &testo, int x, int y, const QFont &font, const QColor &colore)
{
    auto *l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    coloraTesto(l, colore);
    l->move(x, y);
    // Sized last, once text and font are set, so the caption fits them.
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
    // Activation is handed back only when the window under the dialog is still shown.
    if (QWidget *sotto = dialogo.parentWidget())
        if (sotto->window()->isVisible())
            sotto->window()->activateWindow();
    return esito;
}

QImage immagine(const char *nome)
{
    // For example "lente" loads ":/artwork/rilevo_lente.png".
    return QImage(QStringLiteral(":/artwork/rilevo_%1.png").arg(QLatin1String(nome)));
}

} // namespace rilevo
