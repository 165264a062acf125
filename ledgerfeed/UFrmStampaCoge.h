#pragma once

#include "shared/controls/Panel.h"
#include "shared/FinestraCassa.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class TColor95Button;
class TDmTransitoCoge;
class TVelBlinkLabel;
class TVelColorBtn;
class TVelDateEdit;
class TVelVersionCaptionForm;

// The radio group of the print types: a framed caption and one choice per item.
class TRadioGroup : public QWidget {
    Q_OBJECT
public:
    TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);
    int ItemIndex() const;
    void setItemIndex(int index);
    QStringList Items() const { return m_items; }
    QWidget *button(int index) const;

Q_SIGNALS:
    void clicked(int index);

private:
    QGroupBox *m_box;
    QButtonGroup *m_group;
    QStringList m_items;
};

// The main window of the transit: the period, the print type and the run.
class TFrmStampaCoge : public FinestraCassa {
    Q_OBJECT
public:
    explicit TFrmStampaCoge(TDmTransitoCoge &dm, QWidget *parent = nullptr);
    ~TFrmStampaCoge() override;

    // Controls.
    TPanel *Panel3;
    TPanel *Panel2;
    QLabel *Label1;
    TVelDateEdit *Dal;
    QLabel *Label2;
    TVelDateEdit *Al;
    TRadioGroup *rgTipo;
    TVelColorBtn *btSTampa;
    QImage Im1, im2, im3;
    TVelBlinkLabel *blink;
    TPanel *Panel1;
    TColor95Button *Color95Button1;
    TVelVersionCaptionForm *fv;

    // State.
    int NumeroCassa = 0;
    QDate DataLavoro;
    QString Destinazione;
    int EsitoScelta = 0;
    bool Stampato = false;

    // Whether a run is under way.
    bool inElaborazione() const { return m_inCorso; }

    // Event handlers.
    void rgTipoClick();
    void btSTampaClick();
    void AlExit();
    void Color95Button1Click();

    // Steps of the run.
    void SoloStampa();
    void StampaProva();
    void StampaDefinitiva();
    void StampaRegistrazioni();
    void ScegliDestinazione();
    void GeneraFileCoge(bool marca);
    // At start: the definitive runs a kill left unfinished, completed or undone and said.
    void CompletaTransitiInterrotti();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormActivate() override;
    bool FormKeyPress(QObject *sender, int key);
    void elaborazione();
    void fineElaborazione();
    void stampaConFile(bool marca);

    TDmTransitoCoge &m_dm;
    bool m_inCorso = false;
};

// The pictures of the print button, one for each print type: three images of 35 x 35 side
// by side (up, disabled, pressed).
QImage ImmagineTipoStampa(int tipo);
