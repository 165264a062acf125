#pragma once

#include "platform/Mail.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TColor95Button;

namespace moravista {
class Pannello;
}

// The support request: a subject and a text for the maker's technical support, sent
// through the desktop's mail system to the support mailbox of the installation's
// settings (Support/Address, Support/Name) with a return receipt requested.
class TFrmSupportoTecnico : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSupportoTecnico(QWidget *parent = nullptr);

    // The message of the last sending, and its outcome as the mail system gave it
    // ("0" when it was handed over).
    const platform::MailMessage &mail() const { return Mail; }
    QString esitoMail() const { return m_esitoMail; }

public Q_SLOTS:
    void Color95Button2Click(); // &Invia
    void Color95Button1Click(); // &Annulla

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // Enter in the subject moves on to the text, as Tab does.
    bool Edit1KeyPress(QKeyEvent *e);
    // The text's lines as the message carries them: a final line break makes no
    // empty line of its own.
    QStringList righeTesto() const;
    static QString indirizzoNonValido();

    moravista::Pannello *Panel1;
    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QLabel *Label3;
    QPlainTextEdit *Memo1;
    moravista::Pannello *Panel2;
    TColor95Button *Color95Button2;
    TColor95Button *Color95Button1;

    platform::MailMessage Mail;
    QString m_esitoMail;
};
