/*
 * Builds the fixed catalogue of groups and entries that both menu appearances read, and offers
 * lookups and checks on it. Small factories turn UTF-8 literals into Voce and Gruppo values.
 * costruisci lists them in the bar's order, and Catalogo keeps the result in a function-local
 * static, so every call returns references into the same list. The file also reads the
 * general-ledger switch from the agency header table, tests for the historical archive's alias,
 * starts an entry's program and reports a failure, and picks keyboard letters for a group's
 * captions.
 */
#include "Catalogo.h"

#include "shared/AliasEd.h"
#include "shared/NordaLib.h"

#include "platform/Shell.h"

#include "store/Table.h"
#include "store/agency/Fields.h"

namespace moravista {

using namespace store::agency;
namespace {

// Entries that start a program. `parametro` defaults to empty, which makes AvviaVoce start the
// program without parameters. `coge` places the entry in the ledger sub-group.
Voce avvia(const char *finestra, const char *barra, const char *programma,
           const char *parametro = "", bool coge = false)
{
    return Voce{QString::fromUtf8(finestra), QString::fromUtf8(barra), Azione::AvviaProgramma,
                QString::fromUtf8(programma), QString::fromUtf8(parametro), coge};
}

// Entries that open a service instead of a program: they have no program and no parameter, and
// they are never in the ledger sub-group.
Voce servizio(const char *finestra, const char *barra, Azione azione)
{
    return Voce{QString::fromUtf8(finestra), QString::fromUtf8(barra), azione, QString(),
                QString(), false};
}

Gruppo gruppo(int numero, const char *pulsante, const char *pannello, const char *barra,
              Controllo controllo, QList<Voce> voci)
{
    return Gruppo{numero, QString::fromUtf8(pulsante), QString::fromUtf8(pannello),
                  QString::fromUtf8(barra), controllo, std::move(voci)};
}

// A button without a group: its one entry carries the button's own captions.
Gruppo pulsante(const char *finestra, const char *barra, Voce azione)
{
    // The captions given to avvia or servizio for such an entry are empty and are replaced here,
    // so the button and its single entry share one caption in each appearance.
    azione.finestra = QString::fromUtf8(finestra);
    azione.barra = QString::fromUtf8(barra);
    // Number 0 makes apreGruppo false, and GruppoNumero never returns this group.
    return Gruppo{0, azione.finestra, QString(), azione.barra, Controllo::Nessuno, {azione}};
}

// The list follows the bar from left to right. Group numbers follow the window menu, so they need
// not match this order: Sistema is number 3 but comes tenth.
QList<Gruppo> costruisci()
{
    // Captions are the desktop's own, misspellings included: users know them by sight.
    return {
        gruppo(GruppoTabelle, "&Gestione Tabelle", "Gestione Tabelle", "Gestione tabelle",
               Controllo::Coge,
               {avvia("Gestione Zone/Produttori", "Gestione Zone/Produttori", "ZoneEditor.exe"),
                avvia("Gestione Causali del Mastrino", "Gestione Causali del Mastrino", "ReasonCodes.exe"),
                avvia("Gestione ABI-CAB", "Gestione ABI-CAB", "BankCodes.exe"),
                avvia("Gestione C/C Bancari", "Gestione C/C Bancari", "BankAccounts.exe"),
                avvia("Gestione Parametri Agenzia", "Gestione Parametri Agenzia", "AgencySetup.exe"),
                avvia("Ordinamento Colonne", "Ordinamento Colonne", "ColumnOrder.exe"),
                avvia("Importazione Zone/Produttori", "Importazione Zone/Produttori", "ZoneImport.exe"),
                avvia("Gestione Causali/P.Conti Coge", "Mod.-Import. CAU/PCN Coge", "LedgerTables.exe", "", true),
                avvia("Mod.- Ins.- Canc. Registrazioni", "Ins.-Mod.-Canc. Registrazioni", "LedgerEdit.exe", "", true),
                avvia("Stampa-Trasferimento al Coge", "Stampa - Trasferimento al Coge", "LedgerFeed.exe", "", true)}),
        gruppo(GruppoSportello, "Sportello &Cassa", "Procedure di Sportello", "Sportello Cassa",
               Controllo::Nessuno,
               {avvia("Incasso Quietanze", "Incasso Quietanze", "ReceiptIntake.exe"),
                avvia("Rendiconto Agente", "Rendiconto Agente", "AgentStatement.exe"),
                avvia("Operazioni sulle Colonne", "Operazioni sulle Colonne", "ColumnEntry.exe"),
                avvia("Giro/Conto Finanziario", "Giro/Conto Finanziario", "FundsTransfer.exe"),
                avvia("Incasso con C/C Postale", "Incasso con C/C Postale", "PostalIntake.exe"),
                avvia("Saldo Anticipi", "Saldo Anticipi", "AdvanceSettle.exe"),
                avvia("Rilevo-Storno Registrazione", "Rilevo-Storno Registrazioone", "Rilevo.exe")}),
        pulsante("&Quadratura", "Quadratura", avvia("", "", "BalanceCheck.exe")),
        pulsante("C&hiusura", "Chiusura", avvia("", "", "DayClose.exe")),
        gruppo(GruppoStampeObbligatorie, "Stampe &Obbligat.", "Stampe Obbligatorie",
               "Stampe Obbligatorie", Controllo::Nessuno,
               {avvia("Mastrino di Cassa", "Mastrino di Cassa", "CashBookPrint.exe"),
                avvia("Colonna Agenzia", "Colonna Agenzia", "AgencyColumnPrint.exe"),
                avvia("Rendiconti di Sportello", "Rendiconti di Sportello", "CounterReportPrint.exe"),
                avvia("Banche", "Banche", "BankPrint.exe")}),
        gruppo(GruppoStampeControllo, "Stampe Contro&llo", "Stampe di Controllo",
               "Stampe di Controllo", Controllo::Nessuno,
               {avvia("Colonne", "Colonne", "ColumnPrint.exe"),
                avvia("Banche - Cassetto", "Banche - Cassetto", "BankDrawerPrint.exe"),
                avvia("Verifica Squadrature", "Verifica Squadrature", "MismatchCheck.exe")}),
        pulsante("Stampe &Assegni", "Stampe Assegni", avvia("", "", "ChequeListPrint.exe")),
        gruppo(GruppoStampeStoriche, "Stam&pe Storico", "Stampe da Storico", "Stampe da storico",
               Controllo::Storico,
               {avvia("Controllo Quadratura", "Contollo quadratura", "BalanceCheck.exe", "S"),
                avvia("Mastrino", "Mastrino", "CashBookPrint.exe", "S"),
                avvia("Colonne", "Colonne", "ColumnPrint.exe", "S"),
                avvia("Banche - Cassetto", "Banche - Cassetto", "BankDrawerPrint.exe", "S")}),
        gruppo(GruppoSoccorso, "Soccors&o", "Soccorso", "Soccorso", Controllo::Nessuno,
               {avvia("Rigenerazione indici", "Rigenerazione indici", "IndexRebuild.exe"),
                avvia("Riparazione Tabelle", "Riparazione tabelle", "TableRepair.exe")}),
        gruppo(GruppoSistema, "&Sistema", "Sistema", "Sistema", Controllo::Nessuno,
               {servizio("Ultimo Aggiornamento", "Ultimo aggiornamento", Azione::UltimoAggiornamento),
                servizio("Modo Visualizzazione Menu", "Modo visualizzazione menu", Azione::ModoMenu)}),
        gruppo(GruppoUtilita, "U&tilità", "Utilità", "Utilità", Controllo::Nessuno,
               {avvia("Salvataggio dati", "Salvataggio dati", "DataSaver.exe", "S"),
                avvia("Ripristino Dati", "Ripristino dati", "DataSaver.exe", "R"),
                avvia("Ripristino Salvataggi da chiusura", "Ripristino salvataggi da chiusura", "CloseRestore.exe"),
                servizio("Formattazione dischetti", "Formattazione dischetti", Azione::Formattazione),
                avvia("Fusione con casse secondarie", "Fusione con casse secondarie", "DeskMerge.exe"),
                avvia("Svecchiamento archivi", "Svecchiamento archivi", "ArchivePurge.Exe"),
                avvia("Controllo codici fiscali", "Controllo codici fiscali", "TaxIdCheck.exe"),
                servizio("Supporto tecnico", "Supporto tecnico", Azione::SupportoTecnico),
                avvia("Numerazione mastrino", "Numerazione mastrino", "BookNumbering.exe")}),
        pulsante("&Uscita", "Uscita", servizio("", "", Azione::Uscita)),
    };
}

} // namespace

const QList<Gruppo> &Catalogo()
{
    // A function-local static is built on the first call, once even if first calls run
    // concurrently. The references it hands out stay valid for the rest of the program.
    static const QList<Gruppo> catalogo = costruisci();
    return catalogo;
}

const Gruppo *GruppoNumero(int numero)
{
    // Every button without a group has number 0, so 0 is refused here. Otherwise it would match
    // the first such button, Quadratura.
    if (numero == 0)
        return nullptr;
    for (const Gruppo &g : Catalogo())
        if (g.numero == numero)
            return &g;
    return nullptr;
}

bool CogeAttivo(store::Table &age)
{
    // Closes the table whether the function returns or throws after this point.
    struct Chiusura {
        store::Table &t;
        ~Chiusura() { t.close(); }
    } chiusura{age};
    age.open();
    // Another program may have changed the switch since the last look.
    age.refresh();
    // The switch is read from the first record only.
    age.first();
    // Any text other than exactly "NO" keeps the ledger on. The comparison is case-sensitive, so
    // "No" or an empty field both give true.
    return age.fieldByName(kFlagCoge).asString() != u"NO";
}

bool CogeAttivo()
{
    // A table of its own, pointed at the live archive's header and handed to the overload above,
    // which opens and closes it.
    store::Table age;
    age.setObjectName(QStringLiteral("age"));
    age.setDatabaseName(QStringLiteral("Lombrivo"));
    age.setTableName(kIntestazioneAgenzia + QStringLiteral(".DB"));
    return CogeAttivo(age);
}

bool ControllaStorico(TAliasEditor &lalias)
{
    // An existing alias is taken as proof that archiving has been done; the archive's contents are
    // not looked at.
    if (lalias.AliasExists(QStringLiteral("LombrivoStorico")))
        return true;
    Messaggio(QStringLiteral("Non è stata ancora fatta nessuna storicizzazione!"));
    return false;
}

bool AvviaVoce(const Voce &voce)
{
    // An empty parameter selects the plain start. For example, Salvataggio dati passes "S" to
    // DataSaver.exe, and Ripristino Dati passes "R".
    const int esito = voce.parametro.isEmpty()
        ? AvviaProgramma(voce.programma)
        : AvviaProgrammaConParametri(voce.programma, voce.parametro);
    // Only a result above 32 counts as started. Any other result, whatever its cause, gets the
    // same message naming the program.
    if (esito > 32)
        return true;
    Avviso(QStringLiteral("Programma non disponibile: %1").arg(voce.programma));
    return false;
}

QList<int> LettereVoci(const QStringList &didascalie)
{
    // `prese` holds the upper-case letters already given, so a letter is used once whatever its
    // case. `scelte` keeps one position per caption, in the same order as `didascalie`.
    QList<QChar> prese;
    QList<int> scelte;
    auto libera = [&](const QString &s, int i) {
        const QChar c = s.at(i);
        // Only ASCII letters qualify: digits, punctuation and accented letters such as the à of
        // Utilità are never chosen.
        return c.unicode() < 128 && c.isLetter() && !prese.contains(c.toUpper());
    };
    for (const QString &s : didascalie) {
        // The first pass tries only word starts, meaning position 0 or a position after a
        // non-alphanumeric character. For example, {"Colonne", "Controllo"} gives 0 and then 1:
        // the C is taken, so the second caption falls to the second pass and its o.
        int scelta = -1;
        for (int i = 0; i < s.size() && scelta < 0; ++i)
            if ((i == 0 || !s.at(i - 1).isLetterOrNumber()) && libera(s, i))
                scelta = i;
        // The second pass runs only when the first found nothing, and takes the first free letter
        // anywhere in the caption.
        for (int i = 0; i < s.size() && scelta < 0; ++i)
            if (libera(s, i))
                scelta = i;
        if (scelta >= 0)
            prese << s.at(scelta).toUpper();
        // A caption with no free letter, an empty one included, gets -1, so the positions stay
        // aligned with the captions.
        scelte << scelta;
    }
    return scelte;
}

} // namespace moravista
