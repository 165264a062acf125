#pragma once

#include "rilevo/RilevoView.h"
#include "shared/AliasEd.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QDate>
#include <QObject>
#include <QStringList>

#include <optional>

// The viewer's data module: the browser of registrations with its five detail views, the
// code tables of the search, the two totals queries, and the live tables the reversal
// writes. It chooses the archive when it is created and recomputes the totals after
// every move of the browser.
class TDmRilevo : public QObject {
    Q_OBJECT
public:
    // `arguments` are the program's command-line parameters (without the program name).
    explicit TDmRilevo(const QStringList &arguments, QObject *parent = nullptr);
    ~TDmRilevo() override;

    void setView(RilevoView *view) { m_view = view; }
    RilevoView *view() const { return m_view; }
    bool storico() const { return m_storico; }

    // Opens the detail tables and then the browser (opening an open one changes nothing).
    void ApriTabelle();

    // Dataset events.
    void TbMovimentiAfterScroll();
    void TbMovimentiCalcFields();
    void TbColonneCalcFields();

    // The key of a registration.
    struct Chiave {
        int cassa = 0;
        int numero = 0;
        QDate data;
    };

    // What a reversal did, for the caller to show (the data module shows no box): refused,
    // with the message, when the registration changed since it was shown; otherwise the
    // new registration's key and the warnings (the historical archive's marks left for
    // later).
    struct EsitoStorno {
        enum class Stato { Stornata, GiaStornata, EStorno, RiportoSaldi, Scomparsa };
        Stato stato = Stato::Stornata;
        QString rifiuto;
        Chiave nuova;
        QStringList avvisi;
    };

    // The reversal of the browser's current registration, all or nothing: every write to
    // the live archive happens in one transaction, the desk counter included, and the
    // checks of the button are made again inside it, under the archive's write lock.
    EsitoStorno StornaRegistrazione();
    void StornaCoge(int cassaStornata, int numeroStornato, int cassaNuova, int numeroNuovo,
                    const QDate &dataNuova, const QDate &dataStornata, const QString &descrizione);
    // Why the registration a dataset stands on cannot be reversed (already reversed, a
    // reversal itself, the carry-forward), with the warning's text; none when it can.
    static std::optional<EsitoStorno> Rifiuto(const store::DataSet &registrazione);
    // Gives the titles of the historical archive the Esito that reversals could not give
    // them at the time (kept in EsitiInSospeso of the live archive): each one made is
    // forgotten, each one that fails again comes back as a warning and stays for later.
    // `registrati`, when given, counts the marks made.
    QStringList CompletaEsitiStorico(int *registrati = nullptr);
    // How many such marks are waiting.
    int EsitiSospesi();
    // The warnings of the marks tried when the module was created (it shows no box: its
    // owner may).
    QStringList AvvisiApertura;
    int EsitiRegistratiApertura = 0;

    // Database component and datasets on the local database "Rilevo".
    store::Database Database;
    store::Table TbMovimenti, TbColonne, TbFinanziario, TbCassetto, TbAssegni, TbTitoli;
    store::Query QSaldo, QSquadratura;
    // Datasets on the live archive.
    store::Table TbCausali, LeCausali, TbZone, TbProduttori, TbAgenzia;
    store::Table TbM2, TbCol2, TbF2, TbCoge;
    store::Query QCoge;
    store::Table Anticipi;
    // The historical archive's marks left for later (live archive).
    store::Table TbSospesi;
    TAliasEditor Lalias;

    store::DataSource DsMovimenti, DsColonne, dsFinanziario, DsCassetto, DsAssegni, DsTitoli;
    store::DataSource dsCausali, DsZone, dsProduttori;

    double ValoreEuro = 0.0;
    double SaldoColonne = 0.0;
    double TotaleGCF = 0.0;
    double Squadratura = 0.0;

private:
    void DmRilevoCreate(const QStringList &arguments);
    void aggiungiIdxRilevo();
    void segnaAnticipo(const QString &alias, const QString &polizza, const QString &quietanza,
                       const QString &esito = QStringLiteral("A"));
    void riallinea();
    // The steps of the reversal, in their order.
    struct LettureSottoBlocco {
        std::optional<EsitoStorno> rifiuto; // the registration cannot be reversed (any more)
        Chiave nuova;                       // otherwise the new registration's key
    };
    LettureSottoBlocco leggiSottoBlocco(store::Connection &archivio, const Chiave &stornata, int cassa);
    QString scriviRegistrazione(const Chiave &nuova, const Chiave &stornata);
    void segnaStornata(int numeroNuovo);
    void copiaColonne(const Chiave &nuova, const QString &descrizione);
    void copiaFinanziario(const Chiave &nuova);
    void cancellaAssegniETitoli();
    void chiudiTabelleStorno();
    void setText(RilevoView::Text which, const QString &text);
    // The parts of the after-move event: texts and totals back to zero, drawer and pages,
    // the column balance (QSaldo), the financial total (QSquadratura, lire in euro).
    void azzeraTotali();
    void mostraCassettoEPagine();
    void chiaveRegistrazione(store::Query &q);
    double calcolaSaldoColonne();
    double calcolaTotaleFinanziario();

    RilevoView *m_view = nullptr;
    bool m_storico = false;
    bool m_avvisoCambio = false; // the missing-rate warning is given once per run
};
