// The catalogue both appearances read, the two checks that guard its groups, and the
// start of an entry's program from the menu's folder.
#include "MenuFixture.h"

#include "moravista/Catalogo.h"

#include "shared/AliasEd.h"
#include "shared/NordaLib.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"

#include "store/Error.h"

#include <QCoreApplication>
#include <QDir>

using namespace moravista;
using platform::ScriptedResponder;

namespace {

// Looks up an entry of one group by its window caption and returns a pointer into the catalogue's
// own list, or null when no entry has that caption. GruppoNumero(gruppo) is dereferenced without a
// check, so the number must name a group the catalogue has.
const Voce *trovaVoce(const QString &finestra, int gruppo)
{
    for (const Voce &v : GruppoNumero(gruppo)->voci)
        if (v.finestra == finestra)
            return &v;
    return nullptr;
}

TEST(Catalogo, GroupsInTheBarsOrderWithTheCaptionsOfBothAppearances)
{
    // One expected top-level button: the window caption with its & accelerator marker, the bar
    // caption, and the group it opens, 0 where it opens none.
    struct Atteso {
        const char *finestra;
        const char *barra;
        int numero;
    };
    const Atteso attesi[] = {
        {"&Gestione Tabelle", "Gestione tabelle", GruppoTabelle},
        {"Sportello &Cassa", "Sportello Cassa", GruppoSportello},
        {"&Quadratura", "Quadratura", 0},
        {"C&hiusura", "Chiusura", 0},
        {"Stampe &Obbligat.", "Stampe Obbligatorie", GruppoStampeObbligatorie},
        {"Stampe Contro&llo", "Stampe di Controllo", GruppoStampeControllo},
        {"Stampe &Assegni", "Stampe Assegni", 0},
        {"Stam&pe Storico", "Stampe da storico", GruppoStampeStoriche},
        {"Soccors&o", "Soccorso", GruppoSoccorso},
        {"&Sistema", "Sistema", GruppoSistema},
        {"U&tilità", "Utilità", GruppoUtilita},
        {"&Uscita", "Uscita", 0},
    };
    // Read by reference; the order checked below is the catalogue's own list order.
    const QList<Gruppo> &c = Catalogo();
    // ASSERT rather than EXPECT: with a different count the loop below would index attesi out of
    // range.
    ASSERT_EQ(c.size(), int(std::size(attesi)));
    for (int i = 0; i < c.size(); ++i) {
        // Each failure inside the loop is tagged with the button's position in the list.
        SCOPED_TRACE(i);
        EXPECT_EQ(c[i].pulsanteFinestra, QString::fromUtf8(attesi[i].finestra));
        EXPECT_EQ(c[i].pulsanteBarra, QString::fromUtf8(attesi[i].barra));
        EXPECT_EQ(c[i].numero, attesi[i].numero);
        // A button without group does one thing; a group has a panel title and entries.
        if (c[i].apreGruppo())
            EXPECT_GE(c[i].voci.size(), 2);
        else
            EXPECT_EQ(c[i].voci.size(), 1);
    }
    // Entries per group, in panel order, as both appearances list them.
    const std::pair<int, int> conteggi[] = {{GruppoTabelle, 10}, {GruppoSportello, 7},
                                            {GruppoStampeObbligatorie, 4}, {GruppoStampeControllo, 3},
                                            {GruppoStampeStoriche, 4}, {GruppoSoccorso, 2},
                                            {GruppoSistema, 2}, {GruppoUtilita, 9}};
    // GruppoNumero is dereferenced unchecked, so every number listed must name a group. The counts
    // add up to 10+7+4+3+4+2+2+9 = 41 entries over the eight groups.
    for (auto [numero, n] : conteggi)
        EXPECT_EQ(GruppoNumero(numero)->voci.size(), n) << numero;
    // 0, the number the direct buttons carry, and 9 both give no group, so a caller of
    // GruppoNumero must handle null.
    EXPECT_EQ(GruppoNumero(0), nullptr);
    EXPECT_EQ(GruppoNumero(9), nullptr);
}

// Compares a sample of entries field by field. The strings compare exactly, so each bar caption
// must stay as listed even where it differs from the window caption.
TEST(Catalogo, EntriesKeepTheDesktopsCaptionsFileNamesAndParameters)
{
    // coge marks the entries of the ledger block, the ones the ledger switch governs.
    struct Atteso {
        int gruppo;
        const char *finestra, *barra, *programma, *parametro;
        bool coge;
    };
    // Save and restore name the same DataSaver.exe and differ only in the parameter, S or R; the
    // program names keep their case as listed because the comparison is exact.
    const Atteso attesi[] = {
        {GruppoSportello, "Rilevo-Storno Registrazione", "Rilevo-Storno Registrazioone", "Rilevo.exe", "", false},
        {GruppoTabelle, "Gestione Causali/P.Conti Coge", "Mod.-Import. CAU/PCN Coge", "LedgerTables.exe", "", true},
        {GruppoTabelle, "Mod.- Ins.- Canc. Registrazioni", "Ins.-Mod.-Canc. Registrazioni", "LedgerEdit.exe", "", true},
        {GruppoTabelle, "Stampa-Trasferimento al Coge", "Stampa - Trasferimento al Coge", "LedgerFeed.exe", "", true},
        {GruppoTabelle, "Importazione Zone/Produttori", "Importazione Zone/Produttori", "ZoneImport.exe", "", false},
        {GruppoStampeStoriche, "Controllo Quadratura", "Contollo quadratura", "BalanceCheck.exe", "S", false},
        {GruppoStampeStoriche, "Banche - Cassetto", "Banche - Cassetto", "BankDrawerPrint.exe", "S", false},
        {GruppoUtilita, "Salvataggio dati", "Salvataggio dati", "DataSaver.exe", "S", false},
        {GruppoUtilita, "Ripristino Dati", "Ripristino dati", "DataSaver.exe", "R", false},
        {GruppoUtilita, "Svecchiamento archivi", "Svecchiamento archivi", "ArchivePurge.Exe", "", false},
        {GruppoSoccorso, "Riparazione Tabelle", "Riparazione tabelle", "TableRepair.exe", "", false},
    };
    for (const Atteso &a : attesi) {
        SCOPED_TRACE(a.finestra);
        // trovaVoce gives null for a caption the group lacks; the ASSERT stops the test before the
        // pointer is dereferenced.
        const Voce *v = trovaVoce(QString::fromUtf8(a.finestra), a.gruppo);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->barra, QString::fromUtf8(a.barra));
        EXPECT_EQ(v->azione, Azione::AvviaProgramma);
        EXPECT_EQ(v->programma, QString::fromUtf8(a.programma));
        EXPECT_EQ(v->parametro, QString::fromUtf8(a.parametro));
        EXPECT_EQ(v->coge, a.coge);
    }
    // The ledger entries close the tables group; only that group has them.
    const QList<Voce> &tabelle = GruppoNumero(GruppoTabelle)->voci;
    // With the tables group's 10 entries, index 6 is the last ordinary one and 7, 8 and 9 are the
    // three ledger entries, so the ledger block is the group's last three.
    EXPECT_FALSE(tabelle[6].coge);
    EXPECT_TRUE(tabelle[7].coge && tabelle[8].coge && tabelle[9].coge);
    // The four historical prints all ask for the historical archive.
    for (const Voce &v : GruppoNumero(GruppoStampeStoriche)->voci)
        EXPECT_EQ(v.parametro, QStringLiteral("S")) << v.finestra.toStdString();
    // The services that start no program.
    EXPECT_EQ(trovaVoce(QStringLiteral("Modo Visualizzazione Menu"), GruppoSistema)->azione, Azione::ModoMenu);
    // These lookups dereference the result directly, so each caption must exist in the group
    // named.
    EXPECT_EQ(trovaVoce(QStringLiteral("Ultimo Aggiornamento"), GruppoSistema)->azione, Azione::UltimoAggiornamento);
    EXPECT_EQ(trovaVoce(QStringLiteral("Formattazione dischetti"), GruppoUtilita)->azione, Azione::Formattazione);
    EXPECT_EQ(trovaVoce(QStringLiteral("Supporto tecnico"), GruppoUtilita)->azione, Azione::SupportoTecnico);
    // The group-level check runs before a panel opens: the ledger check for the tables group, the
    // historical-archive check for the historical prints.
    EXPECT_EQ(GruppoNumero(GruppoTabelle)->controllo, Controllo::Coge);
    EXPECT_EQ(GruppoNumero(GruppoStampeStoriche)->controllo, Controllo::Storico);
}

// --- The ledger switch ------------------------------------------------------------------

class CogeSwitch : public ::testing::TestWithParam<std::pair<const char *, bool>> {};

// Each parameter is the value stored in the header row's FlagCoge and the result CogeAttivo must
// give for it.
TEST_P(CogeSwitch, OnlyNoSwitchesTheLedgerEntriesOff)
{
    // creaArchivio builds a fresh archive per case, so no value carries over from the previous
    // case.
    menutest::creaArchivio(QString::fromLatin1(GetParam().first));
    EXPECT_EQ(CogeAttivo(), GetParam().second);
}

// Only the exact "NO" turns the ledger off; the empty value, lowercase "no" and "N" all leave it
// on, so the comparison is exact and case-sensitive.
INSTANTIATE_TEST_SUITE_P(Values, CogeSwitch, ::testing::Values(
    std::make_pair("NO", false), std::make_pair("SI", true), std::make_pair("", true),
    std::make_pair("no", true), std::make_pair("N", true)));

TEST(CogeSwitchRead, FollowsAChangeMadeElsewhereAndClosesTheTable)
{
    // Here CogeAttivo reads through a table the caller supplies instead of one of its own.
    menutest::creaArchivio(QStringLiteral("SI"));
    store::Table age;
    age.setObjectName(QStringLiteral("age"));
    age.setDatabaseName(QStringLiteral("Lombrivo"));
    age.setTableName(menutest::kIntestazione);
    // After a read the caller's table is left closed.
    EXPECT_TRUE(CogeAttivo(age));
    EXPECT_FALSE(age.active());
    // A separate table writes the new value, as another desk would; the next read must see it, so
    // nothing read earlier is reused.
    menutest::impostaFlagCoge(QStringLiteral("NO"));
    EXPECT_FALSE(CogeAttivo(age));
    // Even when the caller had it open.
    age.open();
    menutest::impostaFlagCoge(QStringLiteral("SI"));
    EXPECT_TRUE(CogeAttivo(age));
    EXPECT_FALSE(age.active());
}

TEST(CogeSwitchRead, AnAgencyWithoutHeaderRowKeepsTheLedgerOnAndNoArchiveIsAnError)
{
    // freshEngine leaves no archive at all, and CogeAttivo then throws store::DatabaseError
    // instead of returning a default.
    testsupport::freshEngine();
    EXPECT_THROW(CogeAttivo(), store::DatabaseError);
    // createLiveArchive adds no header row here (no addRow), and the missing row counts as ledger
    // on.
    testsupport::createLiveArchive(testsupport::sqliteBackend());
    EXPECT_TRUE(CogeAttivo());
}

// --- The historical archive ----------------------------------------------------------

TEST(ControllaStorico, WithoutTheAliasTheUserIsToldAndOnceStoredItPasses)
{
    // Only the live archive exists, so the historical check has nothing to find.
    menutest::creaArchivio();
    // The warning below must carry this application title.
    platform::Application::setTitle(QStringLiteral("Moravista - Menu Generale"));
    TAliasEditor lalias;
    {
        // Each responder sits in its own block, so each one counts only the dialogs of its own
        // step.
        ScriptedResponder r;
        EXPECT_FALSE(ControllaStorico(lalias));
        ASSERT_EQ(r.requests().size(), 1u);
        EXPECT_EQ(r.last().text, QStringLiteral("Non è stata ancora fatta nessuna storicizzazione!"));
        EXPECT_EQ(r.last().title, QStringLiteral("Moravista - Menu Generale"));
    }
    {
        // An alias of the running session only is not the archive.
        store::Session::instance().addAlias(QStringLiteral("LombrivoStorico"),
                                            store::Session::instance().aliasUrl(QStringLiteral("Lombrivo")));
        ScriptedResponder r;
        EXPECT_FALSE(ControllaStorico(lalias));
        EXPECT_EQ(r.requests().size(), 1u);
        // Removing the alias makes the last step start again from no historical alias.
        store::Session::instance().deleteAlias(QStringLiteral("LombrivoStorico"));
    }
    // Once the historical archive exists, the check passes and shows no dialog at all.
    testsupport::createHistoricalArchive(testsupport::sqliteBackend());
    ScriptedResponder r;
    EXPECT_TRUE(ControllaStorico(lalias));
    EXPECT_TRUE(r.empty());
}

// --- Starting an entry ----------------------------------------------------------------

QString cartellaMenu()
{
    // The canonical path of the test executable's folder; canonicalPath resolves symlinks so the
    // exact comparison with what each shell probe records does not fail on a linked path.
    return QDir(QCoreApplication::applicationDirPath()).canonicalPath();
}

TEST(AvviaVoce, SaveAndRestoreStartTheSameProgramWithSAndR)
{
    // The shell probe's list holds the menu's folder, followed by the entry's parameter when the
    // entry has one.
    const Voce *salva = trovaVoce(QStringLiteral("Salvataggio dati"), GruppoUtilita);
    ASSERT_TRUE(AvviaVoce(*salva));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("DataSaver")),
              (QStringList{cartellaMenu(), QStringLiteral("S")}));
    // Both runs start DataSaver; deleting the first probe file keeps the second wait from
    // returning the first run's values.
    QFile::remove(QDir(testsupport::home()).absoluteFilePath(QStringLiteral("shellprobe-DataSaver.txt")));
    const Voce *ripristina = trovaVoce(QStringLiteral("Ripristino Dati"), GruppoUtilita);
    ASSERT_TRUE(AvviaVoce(*ripristina));
    EXPECT_EQ(testsupport::waitForShellProbeOf(QStringLiteral("DataSaver")),
              (QStringList{cartellaMenu(), QStringLiteral("R")}));
}

TEST(AvviaVoce, AProgramThatIsNotThereIsNamedInAWarning)
{
    // TaxIdCheck.exe is not in the test's folder: AvviaVoce returns false and shows one warning
    // that names the file.
    const Voce *voce = trovaVoce(QStringLiteral("Controllo codici fiscali"), GruppoUtilita);
    ScriptedResponder r;
    EXPECT_FALSE(AvviaVoce(*voce));
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().title, QStringLiteral("Attenzione"));
    EXPECT_EQ(r.last().icon, QMessageBox::Warning);
    EXPECT_EQ(r.last().text, QStringLiteral("Programma non disponibile: TaxIdCheck.exe"));
}

} // namespace
