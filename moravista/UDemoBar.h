#pragma once

#include "AppBar.h"
#include "Catalogo.h"

#include <QList>

class QAction;
class QMenu;
class TAliasEditor;
class TVelColorBtn;

namespace moravista {
class TFormat;
}

// The menu as an application bar: thirteen picture buttons along the bottom or top edge
// of the screen; most open a group of the catalogue as a pop-up menu, a few act at once.
class TDemoBar : public TAppBar {
    Q_OBJECT
public:
    static constexpr const char *kKeyName = "\\Software\\Moravista\\Menu\\Barra";

    explicit TDemoBar(QWidget *parent = nullptr);
    ~TDemoBar() override;

    // Blank pop-up entries made so far; each new one is named after the next number.
    int BlankItemCount = 0;

    // The bar's own settings, in the order the component takes them.
    void SetBarDefaults();
    // Opens a group's menu above the bar at the bottom edge (short menus padded to four
    // entries) or below it at the top (the padding taken out again), from the button's
    // left edge in the left half of the bar and back from its right edge in the right.
    void ShowGroupPopup(TVelColorBtn *button, QMenu *menu);

public Q_SLOTS:
    void FormActivate();
    void btnPropertiesClick();
    void btArchiviClick();
    void btStampeStoricheClick();
    void btCassaClick(); // the groups opened without a check
    void VelColorBtn1Click();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void FormCreate();
    void creaPulsanti();
    QMenu *creaMenu(const moravista::Gruppo &g, const QString &nome);
    QAction *creaVoce(QMenu *menu, const moravista::Voce &voce);
    void eseguiVoce(const moravista::Voce &voce);
    // The ledger check; false (after the report) when the agency table cannot be read.
    bool controllaCoge();
    // The checks of an activation, when the desktop did not activate the bar itself
    // after one of its dialogs.
    void dopoDialogo();
    QString nomeVoce(const QString &didascalia);

    QAction *MORAVISTACOGE1 = nullptr;
    TAliasEditor *Lalias;
    moravista::TFormat *ff;
    QList<TVelColorBtn *> m_pulsanti;
    bool m_attivazioneSospesa = false;
    bool m_primaVolta = true;
};
