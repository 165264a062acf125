#pragma once

#include "Catalogo.h"

#include <QList>
#include <QMargins>
#include <QWidget>

#include <memory>

class QLabel;
class TAliasEditor;
class TColor95Button;
class TVelColorBtn;
class TVelVersionCaptionForm;

namespace store {
class Table;
}

namespace moravista {
class JpegPicture;
class Pannello;
class TFormat;
} // namespace moravista

// The window menu: the background photograph, the central picture, twelve colour
// buttons around it, and in the middle the panel of the group last chosen, whose
// buttons start the group's procedures.
class TFrmMenuGenerale : public QWidget {
    Q_OBJECT
public:
    // The window's outer size; the client area is what the desktop's frame leaves.
    static constexpr int kLarghezza = 800;
    static constexpr int kAltezza = 574;

    explicit TFrmMenuGenerale(QWidget *parent = nullptr);
    ~TFrmMenuGenerale() override;

    // The group whose panel was last requested (1 to 8).
    int SelectedGroup = 0;

    void HideAllPanels();
    void ShowSelectedPanel();
    void CenterPanel(QWidget *panel);

    // The window's width as the desktop counts it, frame included.
    int larghezzaFinestra() const;

    // The panel of a group number, nullptr outside 1 to 8.
    moravista::Pannello *pannello(int numero) const;
    // The panel shown now, if any.
    moravista::Pannello *pannelloAperto() const;
    // The entries of the open panel that can be chosen now, top to bottom.
    QList<TColor95Button *> vociAperte() const;
    // The button of a group number.
    TVelColorBtn *pulsanteGruppo(int numero) const;

public Q_SLOTS:
    void FormActivate();
    void btArchiviClick();        // groups opened after the ledger check
    void btStampeStoricheClick(); // the historical group, once the archive exists
    void btApriGruppoClick();     // groups opened without a check
    void BtUscitaClick();

Q_SIGNALS:
    // The window closed: the program ends.
    void chiuso();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate();
    void creaPulsanti();
    void creaPannelli();
    moravista::Pannello *creaPannello(const moravista::Gruppo &g, const QString &nome, int altezza);
    TColor95Button *creaVoce(QWidget *parent, const moravista::Voce &voce, int x, int y, int lettera);
    void eseguiVoce(const moravista::Voce &voce);
    void apriGruppo(QObject *pulsante);
    // The focus one entry further (or back) in the open panel, or one group button.
    void spostaFuoco(int passo);
    // The ledger check; false (after the report) when the agency table cannot be read.
    bool controllaCoge();
    // Help picture: hidden once the pointer is left of it or above it.
    void regolaAiuto(const QPoint &clientPos);

    moravista::JpegPicture *Sfondo;
    QLabel *Image2;
    QLabel *Label1;
    QLabel *ImgHelp;
    QMargins m_cornice; // the window manager's frame around the window
    QList<TVelColorBtn *> m_pulsanti;
    QList<moravista::Pannello *> m_pannelli; // by group number - 1
    moravista::Pannello *pnCoge = nullptr;

    TAliasEditor *Lalias;
    std::unique_ptr<store::Table> age;
    moravista::TFormat *ff;
    TVelVersionCaptionForm *fv;

    // A failed ledger check at activation is reported once; the activation that the
    // closing report brings must not report it again and again.
    bool m_attivazioneSospesa = false;
};
