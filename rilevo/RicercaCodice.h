#pragma once

#include "shared/controls/DBGrids.h"
#include "store/agency/Fields.h"

#include <QDialog>

class QLineEdit;

namespace store {
class DataSource;
}

// What the three lookup dialogs of the search share: a list of codes in a grid that
// fills the window; Enter or a double click hands the code of the current row to the
// search dialog's field and closes, Esc closes and leaves the field as it was.
class TFrmRicercaCodice : public QDialog {
    Q_OBJECT
public:
    TFrmRicercaCodice(const QString &nome, const QString &titolo, store::DataSource &codici,
                      const QList<TColumn> &colonne, const QString &campoCodice, QLineEdit *destinazione,
                      QWidget *parent = nullptr);

    TDBGrid *DBGrid1;

    void DBGrid1DblClick();
    void DBGrid1KeyPress(QObject *sender, QChar &key);
    void DBGrid1KeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The code of the current row goes into the field; the dialog closes.
    void scegli();

    store::DataSource &m_codici;
    QString m_campoCodice;
    QLineEdit *m_destinazione;
};

// A column of a lookup grid: a field, its width (0: the field's own).
TColumn colonnaCodice(store::agency::Name campo, int larghezza = 0);
