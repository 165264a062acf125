#pragma once

#include "platform/Registry.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

// The menu-mode dialog: window menu or application bar from the next start. OK writes
// the choice to Software\Moravista\Menu\TipoMenu; Annulla writes nothing.
class TFrmSceltaMenu : public QDialog {
    Q_OBJECT
public:
    enum Esito { mrOk = 1, mrCancel = 2 };

    explicit TFrmSceltaMenu(QWidget *parent = nullptr);

    // The value OK writes: "0" bar, "1" window menu.
    QString MenuType() const { return m_menuType; }

public Q_SLOTS:
    void OKBtnClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormCreate();

    QGroupBox *GroupBox1;
    QRadioButton *rbBarra;
    QRadioButton *rbmenu;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    QString m_menuType;
    platform::Registry m_chiave;
};
