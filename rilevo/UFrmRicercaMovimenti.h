#pragma once

#include "shared/controls/DateEdit.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class TColor95Button;
class TDmRilevo;
class TEditN;

class TPanel;

// The date field of the search: its host's enter and exit events run before the field's
// own work, so that the host completes a partly typed date before the field checks it.
// Its completion leaves the empty mask alone (no date is any date) and completes anything
// else as the desk does (ControllaData).
class TEdDataRicerca : public TDateEdit {
    Q_OBJECT
public:
    using TDateEdit::TDateEdit;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

    bool Completa() override;

protected:
    void doEnter() override;
    bool doExit() override;
};

// The search for the registrations the viewer shows: up to six criteria (desk, number,
// date, reason, zone, producer), the three codes checked against their tables, the
// criteria turned into the browser's filter. It closes once at least one registration
// matches, or on "&Annulla". During the search of the program's start it also opens the
// browser's tables.
class TFrmRicercaMovimenti : public QDialog {
    Q_OBJECT
public:
    // `primaAttivazione`: the main window's flag, true during the search of the start.
    TFrmRicercaMovimenti(TDmRilevo &dm, bool primaAttivazione, QWidget *parent = nullptr);

    QLabel *StaticText1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TEditN *EdCassa;
    TEditN *EdReg;
    TEdDataRicerca *edData;
    TEditN *EdCau;
    QToolButton *btCau;
    TEditN *EdZona;
    QToolButton *btZona;
    TEditN *edAgente;
    QToolButton *btAgente;
    QPushButton *Button1;
    TPanel *Panel1;
    TColor95Button *Color95Button2; // "&Annulla"
    TColor95Button *Color95Button1; // "Avvia &Ricerca"

    QString FiltroCassa, FiltroNumero, FiltroData, FiltroCausale, FiltroZona, FiltroAgente;
    QString Filtro;
    bool CodiceErrato = false;

    // The filter of a set of criteria: each non-empty one as "Campo =" and its value as one
    // literal, joined by " and ", in the order desk, number, date, reason, zone, producer.
    static QString costruisciFiltro(const QString &cassa, const QString &numero, const QString &data,
                                    const QString &causale, const QString &zona, const QString &agente);

    // Event handlers.
    void FormKeyPress(QObject *sender, QChar &key);
    void EdCassaKeyPress(QObject *sender, QChar &key);
    void edDataEnter();
    void edDataExit();
    void EdCauExit();
    void EdZonaExit();
    void edAgenteExit();
    void btCauClick();
    void btZonaClick();
    void btAgenteClick();
    void Button1Click();
    void Color95Button1Click();
    void Color95Button2Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Closing the window is "&Annulla".
    void reject() override;

private:
    // The code checks: the field's code against its table; an invalid one sets
    // CodiceErrato and takes the focus back.
    void controllaCodice(TEditN *campo);
    bool numeroValido();

    TDmRilevo &m_dm;
    bool m_primaAttivazione;
    bool m_chiusa = false;
};
