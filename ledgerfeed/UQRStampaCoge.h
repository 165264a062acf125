#pragma once

#include "platform/report/Report.h"

#include <QObject>
#include <QString>

#include <memory>

class QWidget;
class TDmTransitoCoge;

// The transit report: one box for each line of the open selection, with the totals of the
// three amounts at the end, on A4 landscape. It never opens, filters or closes the
// selection; the caller sets its title, shows its preview (or writes it as PDF) and
// destroys it.
class TQRStampaCoge : public QObject {
    Q_OBJECT
public:
    explicit TQRStampaCoge(TDmTransitoCoge &dm, QObject *parent = nullptr);
    ~TQRStampaCoge() override;

    // ReportTitle of QuickRep1: the title the label Titolo prints, and the name of the
    // print job and of the PDF document.
    QString ReportTitle() const { return QuickRep1.title(); }
    void setReportTitle(const QString &title) { QuickRep1.setTitle(title); }

    // Shows the preview; returns when the user has closed it.
    void Preview(QWidget *parent = nullptr);
    // Lays the report out and writes it to a PDF file; returns the pages written.
    int SalvaPdf(const QString &file);

    // The print event of the label Titolo.
    void TitoloPrint(QString &value) const;

    platform::report::Report QuickRep1;

private:
    class Righe;
    std::unique_ptr<Righe> m_righe;
};

// "Registrazioni di Contabilità di Agenzia Generale effettuate dal <dal> al <al>".
QString TitoloStampaCoge(const QString &dal, const QString &al);
