/*
 * Builds a fixed-size lookup dialog whose only child is a read-only grid over the given data
 * source, sized to fill the window. Enter, through the key-press callback, or a double click calls
 * scegli, which copies the named field of the current row into the destination line edit and
 * accepts the dialog. Esc, caught on key-down, rejects and leaves the edit untouched. Each show
 * that the program itself causes recentres the dialog and gives the grid focus again.
 */
#include "RicercaCodice.h"

#include "Aspetto.h"

#include "store/DataSet.h"
#include "store/DataSource.h"

#include "platform/WindowFrame.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

TColumn colonnaCodice(store::agency::Name campo, int larghezza)
{
    TColumn c;
    c.FieldName = campo;
    c.Width = larghezza;
    return c;
}

TFrmRicercaCodice::TFrmRicercaCodice(const QString &nome, const QString &titolo, store::DataSource &codici,
                                     const QList<TColumn> &colonne, const QString &campoCodice,
                                     QLineEdit *destinazione, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_codici(codici)
    , m_campoCodice(campoCodice)
    , m_destinazione(destinazione)
{
    setObjectName(nome);
    setWindowTitle(titolo);
    setFixedSize(505, 277);
    // Only the close box on the title bar, as described.
    platform::WindowFrame::setTitleButtons(this, platform::WindowFrame::TitleButtons::CloseOnly);
    setFont(rilevo::fontFinestra());
    rilevo::colora(this, rilevo::kAcciaio);

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Named by the title without its hint of the keys.
    DBGrid1->setAccessibleName(titolo.section(QStringLiteral("  "), 0, 0).trimmed());
    DBGrid1->setGeometry(0, 0, 505, 277);
    DBGrid1->setDataSource(&codici);
    DBGrid1->setReadOnly(true);
    // Titles, indicator, resizable columns, column and row lines; no row selection.
    DBGrid1->setOptions(TDBGrid::dgTitles | TDBGrid::dgIndicator | TDBGrid::dgColumnResize | TDBGrid::dgColLines
                        | TDBGrid::dgRowLines | TDBGrid::dgTabs | TDBGrid::dgAlwaysShowSelection);
    DBGrid1->setColumns(colonne);
    // The grid reports keys through callbacks that take the key by reference, so a handler can
    // consume a key by clearing it.
    DBGrid1->OnKeyPress = [this](QObject *sender, QChar &key) { DBGrid1KeyPress(sender, key); };
    DBGrid1->OnKeyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        DBGrid1KeyDown(sender, key, shift);
    };
    connect(DBGrid1, &TDBGrid::dblClicked, this, &TFrmRicercaCodice::DBGrid1DblClick);
    DBGrid1->setFocus();
}

void TFrmRicercaCodice::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore, so the dialog is recentred
    // only when the program shows it.
    if (event->spontaneous())
        return;
    // Centred on the screen.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    DBGrid1->setFocus();
}

void TFrmRicercaCodice::scegli()
{
    store::DataSet *ds = m_codici.dataSet();
    // With a closed or empty dataset, a missing field or no destination, nothing is written, but
    // the dialog is still accepted and the edit keeps its text.
    if (ds && ds->active() && !ds->isEmpty() && m_destinazione)
        if (const store::Field *f = ds->findField(m_campoCodice))
            m_destinazione->setText(f->asString());
    accept();
}

void TFrmRicercaCodice::DBGrid1DblClick()
{
    scegli();
}

void TFrmRicercaCodice::DBGrid1KeyPress(QObject *, QChar &key)
{
    if (key == QChar(13)) {
        // Enter is consumed so the grid does not act on it as well.
        key = QChar();
        scegli();
    }
}

void TFrmRicercaCodice::DBGrid1KeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Escape) {
        // Esc is cleared for the same reason before the dialog closes.
        key = 0;
        reject();
    }
}
