/*
 * Routines shared by the desk programs: status-bar texts and sizing for DeskStatusBar, completing
 * typed dates, message boxes, the per-desk registration counters and working dates in the agency
 * header, and starting suite programs. The header routines close the caller's table and reopen it
 * to read the current row, and ChiusuraTabella closes it again, also when an exception leaves
 * them. Damage found in the header is thrown as store::DatabaseError through
 * intestazioneDanneggiata.
 */
#include "NordaLib.h"
#include "DeskStatusBar.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Presence.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/agency/Fields.h"
#include "store/agency/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>

#include <limits>

using platform::Dialogs;
using namespace store::agency;

namespace {

const int kPannelloAgenzia = 0;
const int kPannelloCassa = 1;
const int kPannelloOrologio = 2;
const int kPannelloAiuto = 3;
// Extra pixels given to a panel whose text outgrows it, on top of the text's own advance.
const int kMargineTesto = 35;

// Closes the agency table when the routine ends, however it ends.
struct ChiusuraTabella {
    store::Table &tabella;
    ~ChiusuraTabella() { tabella.close(); }
};

// Desks 1 to 4 and 9 have a counter field of their own.
QString campoContatore(int cassa)
{
    switch (cassa) {
    case 1: return kNumRegCassa1;
    case 2: return kNumRegCassa2;
    case 3: return kNumRegCassa3;
    case 4: return kNumRegCassa4;
    case 9: return kNumRegCassa9;
    }
    // No such counter: the header's table says so, naming it.
    return QStringLiteral("NumRegCassa") + QString::number(cassa);
}

QString campoData(int cassa)
{
    // Desks 4 and 9 keep their own working date; every other desk number, 1 to 3 included, uses
    // kDataDiLavoro.
    return cassa == 4 ? kDataCassa4 : cassa == 9 ? kDataCassa9 : kDataDiLavoro;
}

// Every header check ends here. The throw leaves the caller before it edits, posts or commits
// anything.
[[noreturn]] void intestazioneDanneggiata(int cassa, const QString &problema)
{
    throw store::DatabaseError(QStringLiteral("Cassa %1: nell'intestazione dell'agenzia %2. Nessuna registrazione "
                                              "è stata scritta: correggere l'intestazione prima di continuare.")
                                   .arg(cassa)
                                   .arg(problema));
}

// The highest number the desk has used in the header's archive, -1 when none.
int ultimoNumeroUsato(store::Table &tabella, int cassa)
{
    store::Query q;
    q.setObjectName(QStringLiteral("QUltimoNumero"));
    q.setDatabaseName(tabella.databaseName());
    q.setSql({AGENCY_SQL("Select Max(NumeroRegistrazione) as Ultimo From Movimenti where Cassa = :Cassa")});
    q.paramByName(QStringLiteral("Cassa")).setAsInteger(cassa);
    q.open();
    store::Field &ultimo = q.fieldByName(QStringLiteral("Ultimo"));
    // Max over no rows is NULL, so a desk with no registrations yet gives -1, which every counter
    // value of 0 or more passes.
    const int n = ultimo.isNull() ? -1 : ultimo.asInteger();
    q.close();
    return n;
}

// The counter as a new number may be drawn from it: a whole number, not negative, below
// the largest one, and not behind a registration the desk already has. `scritta` is true
// when the registration that takes the next number is already written (the counter is
// advanced after it): that one number may then be ahead of the counter.
void controllaContatore(store::Table &tabella, const store::Field &contatore, int cassa, bool scritta)
{
    const QString campo = contatore.fieldName();
    if (contatore.isNull())
        intestazioneDanneggiata(cassa, QStringLiteral("il contatore %1 è vuoto o illeggibile").arg(campo));
    const int valore = contatore.asInteger();
    if (valore < 0)
        intestazioneDanneggiata(cassa, QStringLiteral("il contatore %1 è negativo (%2)").arg(campo).arg(valore));
    // A counter at the largest int would overflow when one is added to it, so that value is
    // refused too.
    if (valore == std::numeric_limits<int>::max())
        intestazioneDanneggiata(cassa, QStringLiteral("il contatore %1 è al numero più alto possibile (%2)")
                                           .arg(campo)
                                           .arg(valore));
    const int ultimo = ultimoNumeroUsato(tabella, cassa);
    // Example: counter 41 and last used number 42. With scritta false, 41 < 42 is refused. With
    // scritta true, 41 + 1 = 42 is not below 42 and passes. valore is below the largest int here,
    // so adding one cannot overflow.
    if (valore + (scritta ? 1 : 0) < ultimo)
        intestazioneDanneggiata(cassa, QStringLiteral("il contatore %1 (%2) è indietro rispetto all'ultima "
                                                      "registrazione della cassa, la n. %3")
                                           .arg(campo)
                                           .arg(valore)
                                           .arg(ultimo));
}

} // namespace

// Builds "<long date> ... HH.mm.ss" and raises the first letter of each word, so "marzo" becomes
// "Marzo".
QString TestoOrologio(const QDateTime &momento)
{
    const platform::Regional &reg = platform::Regional::current();
    QString testo = reg.longDate(momento.date()) + QStringLiteral(" ... ")
        + momento.time().toString(QStringLiteral("HH.mm.ss"));
    // Initials to upper case; only a to z change, accented letters stay as they are.
    bool iniziale = true;
    for (QChar &c : testo) {
        if (iniziale && c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
        // Only a blank starts a new word, so after an apostrophe or a hyphen the next letter stays
        // lower case.
        iniziale = (c == u' ');
    }
    return u' ' + testo;
}

void AggiornaOrologio(DeskStatusBar *barra)
{
    barra->setPanelText(kPannelloOrologio, TestoOrologio(platform::Clock::now()));
}

void MostraTestiCassa(DeskStatusBar *barra, const QString &agenzia, const QString &cassa)
{
    // The texts are set before DimensionaPannelli, which measures them to size the panels.
    barra->setPanelText(0, agenzia);
    barra->setPanelText(1, cassa);
    DimensionaPannelli(barra);
    AggiornaOrologio(barra);
}

// Panels 0 and 1 only grow: a text narrower than its panel leaves the width as it is. For example,
// a 200-pixel text in a 150-pixel panel makes the panel 235 wide.
void DimensionaPannelli(DeskStatusBar *barra)
{
    const QFontMetrics fm(barra->font());
    for (int i : {kPannelloAgenzia, kPannelloCassa}) {
        const int larghezza = fm.horizontalAdvance(barra->panelText(i));
        if (larghezza > barra->panelWidth(i))
            barra->setPanelWidth(i, larghezza + kMargineTesto);
        barra->setPanelAlignment(i, Qt::AlignHCenter);
    }
    // The clock takes what is left, so the four panels fill the bar. Example: bar 800, agency 235,
    // desk 150 and help 60 give a clock of 355.
    barra->setPanelWidth(kPannelloOrologio,
                         barra->width() - barra->panelWidth(kPannelloAgenzia)
                             - barra->panelWidth(kPannelloCassa)
                             - barra->panelWidth(kPannelloAiuto));
}

// Rounds by formatting to two decimals in the current regional format and parsing the text back.
// Text that does not parse gives 0.0.
double Arrotonda2(double valore)
{
    const platform::Regional &reg = platform::Regional::current();
    const QString testo = reg.formatFloat(QStringLiteral("##0.00"), valore);
    return reg.parseFloat(testo).value_or(0.0);
}

QDate ControllaData(const QString &text)
{
    return ControllaData(text, nullptr);
}

// Keeps only the digits and reads them as day, month and year in that order, taking the missing
// parts from today. No digits gives today. "7" gives day 07. "0702" gives day 7, month 2. "070224"
// fills the year as today's first two year digits plus "24". More than 10 digits is invalid.
QDate ControllaData(const QString &text, bool *esito)
{
    if (esito)
        *esito = true;
    const QDate oggi = platform::Clock::today();
    const QString giornoOggi = QStringLiteral("%1").arg(oggi.day(), 2, 10, QChar(u'0'));
    const QString meseOggi = QStringLiteral("%1").arg(oggi.month(), 2, 10, QChar(u'0'));
    const QString annoOggi = QStringLiteral("%1").arg(oggi.year(), 4, 10, QChar(u'0'));

    QString cifre;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            cifre += c;

    QString giorno, mese, anno;
    const int n = int(cifre.size());
    bool valida = n <= 10;
    if (valida) {
        switch (n) {
        case 0: giorno = giornoOggi; mese = meseOggi; anno = annoOggi; break;
        case 1: giorno = u'0' + cifre; mese = meseOggi; anno = annoOggi; break;
        case 2: giorno = cifre; mese = meseOggi; anno = annoOggi; break;
        case 3: giorno = cifre.left(2); mese = u'0' + cifre.mid(2, 1); anno = annoOggi; break;
        case 4: giorno = cifre.left(2); mese = cifre.mid(2, 2); anno = annoOggi; break;
        default:
            giorno = cifre.left(2);
            mese = cifre.mid(2, 2);
            // Today's year supplies the leading digits the input leaves out.
            anno = n >= 8 ? cifre.mid(4, 4) : annoOggi.left(8 - n) + cifre.mid(4);
            break;
        }
    }

    if (valida) {
        int a = anno.toInt();
        const int m = mese.toInt();
        const int g = giorno.toInt();
        // Years below 100 go into today's century: with today in the 2000s, 24 becomes 2024.
        if (a < 100)
            a += oggi.year() / 100 * 100;
        const QDate data(a, m, g);
        // Year 0, years past 9999 and impossible day and month pairs such as 31/02 all fall
        // through to the report.
        if (a >= 1 && a <= 9999 && data.isValid())
            return data;
    }
    if (esito)
        *esito = false;
    // An invalid date is reported and today is returned, so a caller that passes no esito cannot
    // tell it from a typed today.
    Messaggio(QStringLiteral("Data non valida"));
    return oggi;
}

void Avviso(const QString &messaggio)
{
    Dialogs::messageDlg(messaggio, platform::DialogKind::Warning, QMessageBox::Ok);
}

void Messaggio(const QString &messaggio)
{
    Dialogs::showMessage(messaggio);
}

bool Conferma(const QString &domanda)
{
    return Dialogs::show(platform::Application::title(), domanda, QMessageBox::Question,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void ErroreApertura(const QString &messaggio)
{
    Dialogs::show(QStringLiteral("Errore apertura programma"), messaggio,
                  QMessageBox::Information, QMessageBox::Ok);
}

int ProssimoNumRegCassa(store::Table &tabella, int cassa)
{
    ChiusuraTabella chiusura{tabella};
    tabella.close(); // read the row as it is now, not as the caller last saw it
    tabella.open();
    return tabella.fieldByName(campoContatore(cassa)).asInteger() + 1;
}

void IncrementaNumRegCassa(store::Table &tabella, int cassa)
{
    ChiusuraTabella chiusura{tabella};
    tabella.close();
    // Read and write the counter under the archive's write lock, so that two desks
    // incrementing at once never lose a number. Inside a caller's transaction the lock
    // is already that transaction's.
    store::Connection &archivio = tabella.connection();
    store::JoinedTransaction transazione(archivio);
    archivio.lockTable(tabella.tableName());
    tabella.open();
    store::Field &contatore = tabella.fieldByName(campoContatore(cassa));
    // The check runs with scritta true because the registration with the new number is written
    // before the counter is advanced.
    controllaContatore(tabella, contatore, cassa, true);
    tabella.edit();
    // A damaged counter throws above, before edit, so it is never written.
    contatore.setAsInteger(contatore.asInteger() + 1);
    tabella.post();
    // The table is closed before commit, so the posted edit lands inside the transaction; the
    // close by ChiusuraTabella afterwards finds the table already closed.
    tabella.close();
    transazione.commit();
}

QDate DataLavoroCassa(store::Table &tabella, int cassa)
{
    ChiusuraTabella chiusura{tabella};
    tabella.close();
    tabella.open();
    return tabella.fieldByName(campoData(cassa)).asDate();
}

void ControllaIntestazioneCassa(store::Table &tabella, int cassa)
{
    ChiusuraTabella chiusura{tabella};
    tabella.close();
    tabella.open();
    // With scritta false no registration holds the next number yet, so the counter must be at or
    // past the desk's highest used number.
    controllaContatore(tabella, tabella.fieldByName(campoContatore(cassa)), cassa, false);
    const store::Field &data = tabella.fieldByName(campoData(cassa));
    if (data.isNull())
        intestazioneDanneggiata(cassa, QStringLiteral("la data di lavoro %1 è vuota o illeggibile").arg(data.fieldName()));
}

int EseguiProgramma(const QString &file, const QString &parametri, const QString &cartella,
                    int modo)
{
    return platform::Shell::execute(file, parametri, cartella, modo);
}

QString CartellaProgramma()
{
    // absolutePath drops any trailing separator, so exactly one separator is appended.
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + QDir::separator();
}

int AvviaProgramma(const QString &file)
{
    return AvviaProgrammaConParametri(file, QString());
}

int AvviaProgrammaConParametri(const QString &file, const QString &parametri)
{
    // The empty quoted argument makes the caller's text the program's first parameter,
    // and leaves none at all when there is no text.
    const int kNascosto = 0;
    return EseguiProgramma(file, QStringLiteral("\"\"") + parametri, CartellaProgramma(),
                           kNascosto);
}

bool ProgrammaGiaAttivo(const QString &titolo)
{
    // No message is shown when the title is absent; only a running program is reported.
    if (!platform::Presence::isPresent(titolo))
        return false;
    ErroreApertura(QStringLiteral("Programma già esistente in memoria"));
    return true;
}

void ControllaTipoMenu(QWidget *form)
{
    platform::Registry reg(platform::Registry::Root::LocalMachine);
    reg.openKey(QStringLiteral("Software\\Moravista\\Menu"), true);
    const QString tipo = reg.readString(QStringLiteral("TipoMenu"));
    reg.closeKey();
    // Any value other than "0", including an empty or missing one, expects the FrmMenuGenerale
    // form.
    const QString atteso = tipo == u"0" ? QStringLiteral("DemoBar")
                                        : QStringLiteral("FrmMenuGenerale");
    if (form->objectName() == atteso)
        return;
    // On a mismatch the message is shown first, then the program ends with exit code 0.
    Messaggio(QStringLiteral("Riaprire il programma per rendere effettive le modifiche!"));
    platform::Application::exitProgram(0);
}
