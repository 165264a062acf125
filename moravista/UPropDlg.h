#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TAppBar;

// The application bar's properties: the edge it docks at and whether it stays above
// the other windows. "&Applica" hands the choice to the bar, which docks again, and
// saves its settings; "A&nnulla" changes nothing.
class TPropDlg : public QDialog {
    Q_OBJECT
public:
    enum Esito { mrOk = 1, mrCancel = 2 };

    explicit TPropDlg(TAppBar *bar, QWidget *parent = nullptr);

    // The controls from the bar's settings, and back.
    void LoadFromBar();
    void ApplyToBar();

public Q_SLOTS:
    void btnApplyClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    TAppBar *m_bar;
    QTabWidget *pgcMain;
    QWidget *tabAppearance;
    QGroupBox *grpMainWnd;
    QRadioButton *optEdgeTop;
    QRadioButton *optEdgeBottom;
    QCheckBox *chkAlwaysOnTop;
    QPushButton *btnApply;
    QPushButton *btnCancel;
};
