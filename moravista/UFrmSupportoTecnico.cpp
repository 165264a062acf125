/*
 * Collects a subject and a message text and mails them to the support mailbox named in the
 * settings. The constructor builds a fixed layout of two coloured panels, the two fields and the
 * Invia and Annulla buttons. An event filter on the subject turns Enter into a move to the text,
 * and Escape is swallowed. Color95Button2Click checks the fields, fills Mail, checks the address,
 * asks for confirmation and sends, keeping the outcome as text in m_esitoMail. On success the
 * dialog is accepted; on any failure it stays open with its texts.
 */
#include "UFrmSupportoTecnico.h"
#include "Pannello.h"
#include "Stile.h"

#include "shared/NordaLib.h"
#include "shared/controls/ColorBtns.h"

#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "platform/WindowFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using moravista::Pannello;

TFrmSupportoTecnico::TFrmSupportoTecnico(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmSupportoTecnico"));
    setWindowTitle(QStringLiteral("Supporto Tecnico"));
    setFixedSize(585, 410);
    // No button on the title bar, as described.
    platform::WindowFrame::setTitleButtons(this, platform::WindowFrame::TitleButtons::None);
    setFont(moravista::msSansSerif());

    Panel1 = new Pannello(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 585, 410);
    moravista::coloreSfondo(Panel1, QColor(0x00, 0x40, 0x80));

    Label1 = new QLabel(QStringLiteral("Utilizzare questa finestra per inviare una richiesta di "
                                       "informazioni o per segnalare \nqualunque problema "
                                       "riscontrato in esecuzione del programma."),
                        Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(11, 1, 563, 32);
    Label1->setFont(moravista::msSansSerif(13, true));
    moravista::coloreTesto(Label1, moravista::kGiallo);

    Label2 = new QLabel(QStringLiteral("Oggetto:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(moravista::tahoma(13, true));
    moravista::coloreTesto(Label2, moravista::kGiallo);
    Label2->move(20, 50);
    Label2->adjustSize();

    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(84, 50, 483, 21);
    Edit1->installEventFilter(this);

    Label3 = new QLabel(QStringLiteral("Testo del messaggio:"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(moravista::tahoma(13, true));
    moravista::coloreTesto(Label3, moravista::kGiallo);
    Label3->move(20, 74);
    Label3->adjustSize();

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(20, 94, 549, 259);
    Memo1->setFont(moravista::tahoma(13));
    Memo1->setTabChangesFocus(false); // Tab types a tab character
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    Panel2 = new Pannello(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The lower panel sits one pixel inside the outer one on the left, right and bottom: y = 410 -
    // 1 - 49 = 360 and width 583 = 585 - 2.
    Panel2->setGeometry(1, 410 - 1 - 49, 583, 49);
    moravista::coloreSfondo(Panel2, QColor(0x00, 0x4B, 0x97));

    const QColor coloreTasti(0x00, 0x40, 0x80);
    Color95Button2 = new TColor95Button(Panel2);
    Color95Button2->setObjectName(QStringLiteral("Color95Button2"));
    Color95Button2->setGeometry(4, 4, 91, 43);
    Color95Button2->setCaption(QStringLiteral("&Invia"));
    Color95Button2->setGlyph(QImage(QStringLiteral(":/artwork/invia.png")));
    Color95Button1 = new TColor95Button(Panel2);
    Color95Button1->setObjectName(QStringLiteral("Color95Button1"));
    Color95Button1->setGeometry(484, 4, 95, 41);
    Color95Button1->setCaption(QStringLiteral("&Annulla"));
    Color95Button1->setGlyph(QImage(QStringLiteral(":/artwork/annulla.png")));
    for (TColor95Button *b : {Color95Button2, Color95Button1}) {
        b->setStyle(ColorButtonBase::bsNew);
        b->setColor(coloreTasti);
        b->setFont(moravista::msSansSerif(11, true));
    }

    connect(Color95Button2, &TColor95Button::clicked, this, &TFrmSupportoTecnico::Color95Button2Click);
    connect(Color95Button1, &TColor95Button::clicked, this, &TFrmSupportoTecnico::Color95Button1Click);

    // The captions name the fields for a reader.
    Label2->setBuddy(Edit1);
    Label3->setBuddy(Memo1);

    // The subject comes before the text, so the focusNextChild call made on Enter in the subject
    // lands in the text.
    setTabOrder(Edit1, Memo1);
    Edit1->setFocus();
}

void TFrmSupportoTecnico::showEvent(QShowEvent *e)
{
    moravista::centraSulloSchermo(this);
    QDialog::showEvent(e);
    // Set after the base show, so the subject has the focus every time the dialog appears, not
    // just when it is built.
    Edit1->setFocus();
}

bool TFrmSupportoTecnico::eventFilter(QObject *watched, QEvent *e)
{
    // Only key presses on the subject are routed. A true result from Edit1KeyPress consumes the
    // Enter before the line edit sees it.
    if (watched == Edit1 && e->type() == QEvent::KeyPress)
        return Edit1KeyPress(static_cast<QKeyEvent *>(e));
    return QDialog::eventFilter(watched, e);
}

bool TFrmSupportoTecnico::Edit1KeyPress(QKeyEvent *e)
{
    // Any other key returns false and reaches the line edit as usual.
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    focusNextChild();
    return true;
}

void TFrmSupportoTecnico::keyPressEvent(QKeyEvent *e)
{
    // The form closes only through its two buttons: Escape must not lose the texts.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

QStringList TFrmSupportoTecnico::righeTesto() const
{
    // Split on '\n' only. For example, "a\nb\n" gives "a", "b", "" and the trailing empty entry is
    // then dropped; a single "" is kept because the list must have more than one entry.
    QStringList righe = Memo1->toPlainText().split(u'\n');
    if (righe.size() > 1 && righe.last().isEmpty())
        righe.removeLast();
    return righe;
}

void TFrmSupportoTecnico::Color95Button2Click()
{
    // Cleared first, so an attempt that stops early leaves no lines from a previous attempt in
    // mail().
    Mail.lines.clear();
    // An empty subject is allowed once the user confirms; Cancel returns the focus to the subject.
    if (Edit1->text().isEmpty()) {
        const auto scelta = platform::Dialogs::messageDlg(
            QStringLiteral("Il messaggio non ha oggetto. Scegliere OK per inviarlo\rcomunque."),
            platform::DialogKind::Information, QMessageBox::Ok | QMessageBox::Cancel, this);
        if (scelta != QMessageBox::Ok) {
            Edit1->setFocus();
            return;
        }
    }
    // Checked only after the subject question. Text made of spaces alone is not empty and passes.
    if (Memo1->toPlainText().isEmpty()) {
        Messaggio(QStringLiteral("Non è stato inserito il testo del messaggio!"));
        Memo1->setFocus();
        return;
    }

    // Trimmed so that spaces around the setting do not make the address fail the check below.
    const QString indirizzo = platform::Settings::value(QStringLiteral("Support/Address")).toString().trimmed();
    Mail.subject = Edit1->text();
    Mail.recipients = {platform::MailMessage::Recipient{
        platform::MailMessage::RecipientClass::To,
        platform::Settings::value(QStringLiteral("Support/Name")).toString(),
        QStringLiteral("smtp:") + indirizzo}};
    Mail.lines = righeTesto();
    Mail.receiptRequested = true;

    // An address that cannot take the message is said before the user is asked to send.
    if (!platform::Mail::isPlainAddress(indirizzo)) {
        // The outcome takes the InvalidRecipients code even though nothing was sent, so esitoMail
        // reports the same result as a send the mail system refused.
        m_esitoMail = QString::number(platform::Mail::InvalidRecipients);
        Avviso(QStringLiteral("Il messaggio non può essere inviato.\n") + indirizzoNonValido());
        Memo1->setFocus();
        return;
    }

    if (!Conferma(QStringLiteral("Confermi l'invio di questa e-mail?"))) {
        Edit1->setFocus();
        return;
    }

    // The wait cursor covers only the blocking send call.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString dettagli;
    const int esito = platform::Mail::send(Mail, &dettagli);
    QApplication::restoreOverrideCursor();
    // Every send outcome, success or failure, is stored as its number.
    m_esitoMail = QString::number(esito);
    if (esito == platform::Mail::Success) {
        Messaggio(QStringLiteral("Messaggio inviato!"));
        accept();
        return;
    }
    // Not sent: the form stays open with its texts for another attempt.
    QString motivo = platform::Mail::errorText(esito);
    // For a refused recipient, the form's own text replaces the mail system's text and names the
    // setting to correct. Any details from send follow after a blank line.
    if (esito == platform::Mail::InvalidRecipients)
        motivo = indirizzoNonValido();
    if (!dettagli.isEmpty())
        motivo += QStringLiteral("\n\n") + dettagli;
    Avviso(QStringLiteral("Il messaggio non è stato inviato.\n") + motivo);
    Memo1->setFocus();
}

QString TFrmSupportoTecnico::indirizzoNonValido()
{
    return QStringLiteral("L'indirizzo del supporto tecnico non è impostato o non è valido "
                          "(impostazione Support/Address).");
}

void TFrmSupportoTecnico::Color95Button1Click()
{
    // Rejected without sending; m_esitoMail keeps the value of any earlier attempt.
    reject();
}
