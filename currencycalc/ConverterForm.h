#pragma once

#include "Conversion.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace currencycalc {

// The converter's window: an amount typed in lire shows in euro, one typed in euro shows
// in lire, as the user types.
class ConverterForm : public QWidget {
    Q_OBJECT
public:
    explicit ConverterForm(const Rate &rate, QWidget *parent = nullptr);

    const Rate &rate() const { return m_rate; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lireEdited(const QString &text);
    void euroEdited(const QString &text);
    void clear();
    void showError(const QString &text);

    Rate m_rate;
    QLineEdit *m_lire;
    QLineEdit *m_euro;
    QLabel *m_rateLabel;
    QLabel *m_message;
};

} // namespace currencycalc
