#pragma once

#include "rilevo/RegistrationSummary.h"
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
// shows the search at its first activation; after every move it shows the totals, the
// drawer and the pages that the data module publishes.
class TFrmRilevo : public FinestraCassa {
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
    QString m_legendaMisurata; // the legend's text its width was last measured for

    // The current registration's totals, drawer and pages, as the data module publishes them.
    void mostraRiepilogo(const rilevo::RegistrationSummary &riepilogo);
    void PaginaChange();
    // The desk reversals are booked on: the data module's.
    int NumeroCassa() const;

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
    void mostraPagina(QWidget *pagina, bool visibile);
    // Shows the search dialog modally.
    void ricerca();

    TDmRilevo &m_dm;
    bool m_inRicerca = false;
};
