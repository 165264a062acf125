/*
 * Builds the converter's fixed-size window and keeps its two amount fields in step. A user edit in
 * either field reaches lireEdited or euroEdited through textEdited, which parses the text with the
 * regional settings, converts at the rate given to the constructor and writes the other field.
 * textEdited fires on typing but not on setText, so writing the other field does not set off a
 * conversion back. The event filter on both fields turns Enter into a move to the next field and
 * rewrites a valid amount in its display form when the field loses focus.
 */
#include "ConverterForm.h"

#include "platform/Regional.h"
#include "shared/Stile.h"
#include "platform/Application.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace currencycalc {

namespace {

// Display pictures: lire with no decimals, euro to cents, both with thousands grouping.
const QString kLireFormat = QStringLiteral("#,##0");
const QString kEuroFormat = QStringLiteral("#,##0.00");

using suite::arial;

// A bold yellow label placed at x, y and sized to its text; the parent owns it.
QLabel *caption(const QString &text, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->setFont(arial(13, true));
    l->setStyleSheet(QStringLiteral("color: #FFFF00;"));
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

ConverterForm::ConverterForm(const Rate &rate, QWidget *parent)
    : QWidget(parent)
    , m_rate(rate)
{
    setObjectName(QStringLiteral("FrmCurrencyCalc"));
    // F1 opens the converter's paragraph of the suite's help.
    platform::Application::setDefaultHelpContext(4);
    setWindowTitle(QStringLiteral("Currency Calc"));
    setFixedSize(360, 200);
    suite::colora(this, suite::kAcciaio);
    setFont(arial(12, false));

    auto *title = new QLabel(QStringLiteral("CONVERTITORE LIRE / EURO"), this);
    title->setGeometry(0, 0, 360, 34);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(arial(15, true));
    title->setStyleSheet(QStringLiteral("color: #FFFF00; background-color: #0058B0;"));

    const QString editStyle = QStringLiteral(
        "QLineEdit { background-color: #C0C0C0; color: #000000; border: 1px solid #808080; }"
        "QLineEdit:focus { background-color: #00FFFF; color: #FF0000; }");

    QLabel *lire = caption(QStringLiteral("Lire"), this, 20, 54);
    m_lire = new QLineEdit(this);
    m_lire->setObjectName(QStringLiteral("edLire"));
    m_lire->setGeometry(90, 50, 250, 24);
    lire->setBuddy(m_lire);

    QLabel *euro = caption(QStringLiteral("Euro"), this, 20, 88);
    m_euro = new QLineEdit(this);
    m_euro->setObjectName(QStringLiteral("edEuro"));
    m_euro->setGeometry(90, 84, 250, 24);
    euro->setBuddy(m_euro);

    // Both fields share the look and the event filter, which tells them apart by comparing against
    // m_lire.
    for (QLineEdit *e : {m_lire, m_euro}) {
        e->setFont(arial(13, true));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMaxLength(20);
        e->setStyleSheet(editStyle);
        e->installEventFilter(this);
    }

    const platform::Regional &reg = platform::Regional::current();
    m_rateLabel = new QLabel(this);
    m_rateLabel->setObjectName(QStringLiteral("lbCambio"));
    m_rateLabel->setGeometry(20, 114, 320, 20);
    m_rateLabel->setFont(arial(12, true));
    m_rateLabel->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    QString rateText = QStringLiteral("Cambio: 1 € = %1 Lire").arg(reg.formatFloat(QStringLiteral("#,##0.00"), rate.value));
    // The suffix tells the user that the legal rate is in use because readRate could not get one
    // from the archive.
    if (!rate.fromArchive)
        rateText += QStringLiteral("  (archivio non disponibile)");
    m_rateLabel->setText(rateText);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lbMessaggio"));
    m_message->setGeometry(20, 136, 320, 20);
    m_message->setFont(arial(12, true));
    m_message->setStyleSheet(QStringLiteral("color: #FFFF00;"));

    auto *bottom = new QWidget(this);
    bottom->setGeometry(0, 160, 360, 40);
    suite::colora(bottom, suite::kBarra);

    auto *btAzzera = new QPushButton(QStringLiteral("&Azzera"), bottom);
    btAzzera->setObjectName(QStringLiteral("btAzzera"));
    btAzzera->setGeometry(8, 4, 89, 32);
    auto *btChiudi = new QPushButton(QStringLiteral("&Chiudi"), bottom);
    btChiudi->setObjectName(QStringLiteral("btChiudi"));
    btChiudi->setGeometry(263, 4, 89, 32);
    for (QPushButton *b : {btAzzera, btChiudi}) {
        b->setFont(arial(12, true));
        // Tab-only focus: clicking a button does not take focus from a field, so a click alone
        // sets off no FocusOut reformatting.
        b->setFocusPolicy(Qt::TabFocus);
    }

    connect(m_lire, &QLineEdit::textEdited, this, &ConverterForm::lireEdited);
    connect(m_euro, &QLineEdit::textEdited, this, &ConverterForm::euroEdited);
    connect(btAzzera, &QPushButton::clicked, this, &ConverterForm::clear);
    connect(btChiudi, &QPushButton::clicked, this, &QWidget::close);

    setTabOrder(m_lire, m_euro);
    setTabOrder(m_euro, btAzzera);
    setTabOrder(btAzzera, btChiudi);
    m_lire->setFocus();
}

void ConverterForm::lireEdited(const QString &text)
{
    const platform::Regional &reg = platform::Regional::current();
    // Emptying a field empties the other one and drops any message.
    if (text.trimmed().isEmpty()) {
        m_euro->clear();
        showError(QString());
        return;
    }
    const auto lire = reg.parseFloat(text);
    // An unparseable amount empties the other field, so it never shows a result for earlier text.
    if (!lire) {
        m_euro->clear();
        showError(QStringLiteral("Importo in lire non valido"));
        return;
    }
    showError(QString());
    // For 100,000 lire at 1936.27: 100000 / 1936.27 = 51.6457..., which lireToEuro rounds to
    // 51.65.
    m_euro->setText(reg.formatFloat(kEuroFormat, lireToEuro(*lire, m_rate.value)));
}

void ConverterForm::euroEdited(const QString &text)
{
    const platform::Regional &reg = platform::Regional::current();
    if (text.trimmed().isEmpty()) {
        m_lire->clear();
        showError(QString());
        return;
    }
    const auto euro = reg.parseFloat(text);
    if (!euro) {
        m_lire->clear();
        showError(QStringLiteral("Importo in euro non valido"));
        return;
    }
    showError(QString());
    // 10 euro at 1936.27 is 19362.7, which is rounded to 19363 whole lire.
    m_lire->setText(reg.formatFloat(kLireFormat, euroToLire(*euro, m_rate.value)));
}

void ConverterForm::clear()
{
    m_lire->clear();
    m_euro->clear();
    showError(QString());
    // Focus returns to the lire field, the first in the tab order.
    m_lire->setFocus();
}

void ConverterForm::showError(const QString &text)
{
    m_message->setText(text);
}

bool ConverterForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on as Tab does, as everywhere in the suite.
            focusNextChild();
            // Returning true swallows the key, so the field itself never receives the Enter.
            return true;
        }
    }
    if (edit && event->type() == QEvent::FocusOut) {
        // The amount just typed takes its display form once the user leaves it.
        const platform::Regional &reg = platform::Regional::current();
        const auto value = reg.parseFloat(edit->text());
        // The emptiness check keeps a blank field blank; a lire amount is also rounded to whole
        // units, so 1234.5 shows as 1235, while a euro amount is only formatted with the euro
        // picture.
        if (value && !edit->text().trimmed().isEmpty()) {
            if (edit == m_lire)
                edit->setText(reg.formatFloat(kLireFormat, platform::roundDecimal(*value, 0)));
            else
                edit->setText(reg.formatFloat(kEuroFormat, *value));
        }
    }
    // Falling back to the base filter leaves the event to be delivered, so FocusOut still reaches
    // the field after the reformatting.
    return QWidget::eventFilter(watched, event);
}

} // namespace currencycalc
