/*
 * Shows and applies the application bar's dock edge and its always-on-top setting. The constructor
 * builds a one-page tab control above a strip of buttons and fills the controls from the bar
 * straight away through LoadFromBar. Applica calls ApplyToBar, which changes the bar directly, and
 * then asks the bar to save its settings. The dialog closes with mrOk only when saving succeeds;
 * Annulla closes with mrCancel and leaves the bar unchanged.
 */
#include "UPropDlg.h"
#include "AppBar.h"
#include "Stile.h"

#include "platform/Application.h"
#include "platform/WindowFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {
// The panel below the pages, with the two buttons.
const int kAltezzaPulsanti = 34;
const int kBordo = 5;
} // namespace

TPropDlg::TPropDlg(TAppBar *bar, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_bar(bar)
{
    setObjectName(QStringLiteral("PropDlg"));
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(369, 206);
    // No button on the title bar, as described.
    platform::WindowFrame::setTitleButtons(this, platform::WindowFrame::TitleButtons::None);
    setFont(moravista::msSansSerif());

    // The page control fills the panel above the buttons, inside its 5-pixel border.
    auto *pannello = new QWidget(this);
    pannello->setObjectName(QStringLiteral("Panel1"));
    // The upper panel is 206 - 34 = 172 pixels high, so the tab control inside it measures 369 -
    // 10 = 359 by 172 - 10 = 162.
    pannello->setGeometry(0, 0, width(), height() - kAltezzaPulsanti);
    pgcMain = new QTabWidget(pannello);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    pgcMain->setGeometry(kBordo, kBordo, pannello->width() - 2 * kBordo, pannello->height() - 2 * kBordo);
    tabAppearance = new QWidget;
    tabAppearance->setObjectName(QStringLiteral("tabAppearance"));
    pgcMain->addTab(tabAppearance, QStringLiteral("Proprietà barra menu"));

    grpMainWnd = new QGroupBox(QStringLiteral("Posizione barra sul desktop"), tabAppearance);
    grpMainWnd->setObjectName(QStringLiteral("grpMainWnd"));
    grpMainWnd->setGeometry(10, 18, 143, 105);
    optEdgeTop = new QRadioButton(QStringLiteral("&Superiore"), grpMainWnd);
    optEdgeTop->setObjectName(QStringLiteral("optEdgeTop"));
    optEdgeTop->setGeometry(13, 28, 121, 17);
    optEdgeBottom = new QRadioButton(QStringLiteral("Inferiore"), grpMainWnd);
    optEdgeBottom->setObjectName(QStringLiteral("optEdgeBottom"));
    optEdgeBottom->setGeometry(13, 66, 121, 17);
    chkAlwaysOnTop = new QCheckBox(QStringLiteral("Sempre in &primo piano"), tabAppearance);
    chkAlwaysOnTop->setObjectName(QStringLiteral("chkAlwaysOnTop"));
    chkAlwaysOnTop->setGeometry(183, 25, 144, 17);

    auto *pulsanti = new QWidget(this);
    pulsanti->setObjectName(QStringLiteral("Panel2"));
    // The button strip takes the remaining 34 pixels, starting at y = 172.
    pulsanti->setGeometry(0, height() - kAltezzaPulsanti, width(), kAltezzaPulsanti);
    btnApply = new QPushButton(QStringLiteral("&Applica"), pulsanti);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setGeometry(210, 3, 75, 25);
    btnApply->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("A&nnulla"), pulsanti);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(289, 3, 75, 25);

    connect(btnApply, &QPushButton::clicked, this, &TPropDlg::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TPropDlg::reject);

    LoadFromBar();
}

void TPropDlg::LoadFromBar()
{
    chkAlwaysOnTop->setChecked(m_bar->AlwaysOnTop());
    // Two buttons of one group: an edge that is neither leaves both unchecked.
    optEdgeTop->setAutoExclusive(false);
    optEdgeBottom->setAutoExclusive(false);
    optEdgeTop->setChecked(m_bar->Edge() == TAppBar::abeTop);
    optEdgeBottom->setChecked(m_bar->Edge() == TAppBar::abeBottom);
    optEdgeTop->setAutoExclusive(true);
    optEdgeBottom->setAutoExclusive(true);
}

void TPropDlg::ApplyToBar()
{
    m_bar->setAlwaysOnTop(chkAlwaysOnTop->isChecked());
    // With neither edge checked, the bar keeps its edge and only the on-top flag is applied.
    if (optEdgeTop->isChecked())
        m_bar->setEdge(TAppBar::abeTop);
    else if (optEdgeBottom->isChecked())
        m_bar->setEdge(TAppBar::abeBottom);
}

void TPropDlg::btnApplyClick()
{
    ApplyToBar();
    try {
        m_bar->SaveSettings();
    } catch (const std::exception &e) {
        // The bar has moved but the choice is not kept: said, and the dialog stays for
        // another try or a cancel.
        platform::Application::handleException(e);
        return;
    }
    done(mrOk);
}

void TPropDlg::reject()
{
    done(mrCancel);
}

void TPropDlg::showEvent(QShowEvent *e)
{
    moravista::centraSulloSchermo(this);
    // Applica takes the focus on each show, so a key press applies straight away.
    btnApply->setFocus();
    QDialog::showEvent(e);
}
