#pragma once

#include "rilevo/RilevoView.h"
#include "shared/FinestraCassa.h"
#include "shared/controls/PageControl.h"

#include <QString>

class QLabel;
class TColor95Button;
class TDBGrid;
class TDBText;
class TDmRilevo;
class TSWDBCtrlGrid;
class TVelVersionCaptionForm;

class TPanel;

// The viewer's main window: the header of the current registration, five pages (the
// registrations found, their column lines, titles, financial lines and cheques), the
// legend of the page keys, the search and reversal buttons and the desk status bar. It
// shows the search at its first activation; the data module writes the totals, the
// drawer texts and the pages' visibility into it after every move.
class TFrmRilevo : public FinestraCassa, public RilevoView {
    Q_OBJECT
public:
    explicit TFrmRilevo(TDmRilevo &dm, QWidget *parent = nullptr);
    ~TFrmRilevo() override;

    // Controls.
    TPanel *Panel3;
    TPanel *Panel2;
    TPageControl *Pagina;
    QWidget *Movimenti, *Colonne, *Titoli, *GCF, *Assegni;
    TDBGrid *DBGrid1, *DBGrid2, *DBGrid3, *DBGrid4, *DBGrid5;
    TSWDBCtrlGrid *GrigliaColonne, *GrigliaPolizze, *GrigliaBanche, *GrigliaPGM;
    QLabel *edEntrate, *edUscite, *edTotale, *TotColonne, *edSQColonne, *stTotale;
    QLabel *edCassa, *edRag, *edDistinta;
    TPanel *Panel1;
    QLabel *Legenda;
    TColor95Button *btStorno, *btRicerca, *btUscita;
    TVelVersionCaptionForm *vf;

    // State.
    bool PrimaAttivazione = true;
    QString LegendaMovimenti, LegendaColonne, LegendaTitoli, LegendaGCF, LegendaAssegni;

    // What the data module sees of the window.
    void setText(Text which, const QString &text) override;
    QString text(Text which) const override;
    void setPageVisible(Page page, bool visible) override;
    void PaginaChange() override;
    int NumeroCassa() const override { return m_numeroCassa; }

    // The page with that tag (1 Movimenti … 5 Assegni), and its tab's visibility.
    QWidget *pagina(int tag) const;
    bool paginaVisibile(QWidget *pagina) const;

    // Event handlers.
    void FormCreate();
    void FormActivate() override;
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void FormKeyPress(QObject *sender, QChar &key);
    void btRicercaClick();
    void btUscitaClick();
    void btStornoClick();

Q_SIGNALS:
    // The window has closed: the program ends, whatever other window is open.
    void chiusa();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void creaIntestazione();
    void creaMovimenti();
    void creaColonne();
    void creaTitoli();
    void creaGCF();
    void creaAssegni();
    void creaPulsanti();
    QLabel *testo(Text which) const;
    // Shows the search dialog modally.
    void ricerca();

    TDmRilevo &m_dm;
    int m_numeroCassa = 0;
    bool m_inRicerca = false;
};
