#pragma once

#include "rilevo/HistoricalMarks.h"
#include "rilevo/Lookups.h"
#include "rilevo/RegistrationSummary.h"
#include "rilevo/Reversal.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QObject>
#include <QStringList>

#include <optional>

// The viewer's data module: the browser of registrations with its five detail views and
// the two totals queries. It chooses the archive when it is created, recomputes the
// current registration's totals after every move and publishes them (`summaryChanged`)
// for whoever shows them. Its other jobs are parts of their own: the code tables of the
// search (rilevo::Lookups), the reversal (rilevo::Reversal) and the historical archive's
// marks (rilevo::HistoricalMarks).
class TDmRilevo : public QObject, public rilevo::Lookups {
    Q_OBJECT
public:
    // `arguments` are the program's command-line parameters (without the program name).
    // Reversals are booked on the operating desk of the agency header, read here.
    explicit TDmRilevo(const QStringList &arguments, QObject *parent = nullptr);
    // The same, booking reversals on `cassaOperativa` instead.
    TDmRilevo(const QStringList &arguments, int cassaOperativa, QObject *parent = nullptr);
    ~TDmRilevo() override;

    bool storico() const { return m_storico; }
    int NumeroCassa() const { return m_storno->cassaOperativa(); }

    // Opens the detail tables and then the browser (opening an open one changes nothing).
    void ApriTabelle();

    // Dataset events.
    void TbMovimentiAfterScroll();
    void TbMovimentiCalcFields();
    void TbColonneCalcFields();

    // The totals, drawer and pages of the current registration, as last published.
    const rilevo::RegistrationSummary &summary() const { return m_summary; }

    using Chiave = rilevo::Chiave;
    using EsitoStorno = rilevo::EsitoStorno;

    // The reversal of the browser's current registration, all or nothing (see
    // rilevo::Reversal); afterwards the browser shows the archive as it now is and the
    // historical archive's marks are made.
    EsitoStorno StornaRegistrazione();
    // Why the registration a dataset stands on cannot be reversed; none when it can.
    static std::optional<EsitoStorno> Rifiuto(const store::DataSet &registrazione)
    {
        return rilevo::Reversal::rifiuto(registrazione);
    }
    // Gives the titles of the historical archive the Esito that reversals could not give
    // them at the time: each one made is forgotten, each one that fails again comes back
    // as a warning and stays for later. `registrati`, when given, counts the marks made.
    QStringList CompletaEsitiStorico(int *registrati = nullptr) { return m_esiti.completa(registrati); }
    // How many such marks are waiting.
    int EsitiSospesi() { return m_esiti.sospesi(); }
    // The warnings of the marks tried when the module was created (it shows no box: its
    // owner may).
    QStringList AvvisiApertura;
    int EsitiRegistratiApertura = 0;

    // Database component and datasets on the local database "Rilevo".
    store::Database Database;
    store::Table TbMovimenti, TbColonne, TbFinanziario, TbCassetto, TbAssegni, TbTitoli;
    store::Query QSaldo, QSquadratura;
    // The agency header of the live archive.
    store::Table TbAgenzia;

    store::DataSource DsMovimenti, DsColonne, dsFinanziario, DsCassetto, DsAssegni, DsTitoli;

    double ValoreEuro = 0.0;
    double SaldoColonne = 0.0;
    double TotaleGCF = 0.0;
    double Squadratura = 0.0;

Q_SIGNALS:
    // After every move of the browser, and after a reversal.
    void summaryChanged(const rilevo::RegistrationSummary &summary);

private:
    TDmRilevo(const QStringList &arguments, std::optional<int> cassaOperativa, QObject *parent);
    void DmRilevoCreate(const QStringList &arguments, std::optional<int> cassaOperativa);
    void aggiungiIdxRilevo();
    void riallinea();
    // The parts of the after-move event: the drawer and pages, the column balance
    // (QSaldo), the financial total (QSquadratura, lire in euro).
    void cassettoEPagine(rilevo::RegistrationSummary &s);
    void chiaveRegistrazione(store::Query &q);
    void saldoColonne(rilevo::RegistrationSummary &s);
    double totaleFinanziario();

    rilevo::HistoricalMarks m_esiti;
    std::optional<rilevo::Reversal> m_storno;
    rilevo::RegistrationSummary m_summary;
    bool m_storico = false;
    bool m_avvisoCambio = false; // the missing-rate warning is given once per run
};
