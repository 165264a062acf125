#pragma once

// The desk programs' main window (the viewer, the transit): at its foot the status bar with
// the agency, the desk and its working date, the clock ticking every second and "Aiuto";
// as it shows it sits where the desk windows do.

#include "Intestazione.h"

#include <QString>
#include <QWidget>

class DeskStatusBar;
class QTimer;

class FinestraCassa : public QWidget {
    Q_OBJECT
public:
    // The window's name and caption; its size is the desk windows' 800 x 553, its font
    // their own.
    FinestraCassa(const QString &nome, const QString &titolo, QWidget *parent = nullptr);

    DeskStatusBar *BarraDiStato = nullptr;
    QTimer *Timer1 = nullptr;
    QString DescrizioneAgenzia;
    QString TestoCassa;
    // Where the "Aiuto" panel begins on the status bar.
    int InizioAiuto = 0;

    // Each time the window becomes the active one.
    virtual void FormActivate() {}

protected:
    // The status bar and its clock, made where the window's layout puts them (the clock
    // ticks once the window starts Timer1); a click on "Aiuto" opens the help page
    // `contestoAiuto`.
    void creaBarraDiStato(int contestoAiuto);
    // The agency header, read as the window is made: the agency and the desk with its
    // working date for the status bar.
    suite::Intestazione leggiIntestazione();

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormShow();
    void Timer1Timer();
    bool suAiuto(const QPoint &pos) const;
    void BarraDiStatoMouseMove(const QPoint &pos);
    void BarraDiStatoMouseUp(Qt::MouseButton button, const QPoint &pos);

    int m_contestoAiuto = 0;
};
