// lombrivo importa, run as a process: folders of Paradox tables written here with pxlib
// come into an archive of the backend under test, and come out of it field for field.
#include "common/ParadoxWriter.h"
#include "common/StoreFixture.h"
#include "LombrivoProcess.h"
#include "rilevo/RilevoFixture.h"

#include "ledgerfeed/UDMTransitoCoge.h"

#include "store/agency/Schema.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace testsupport;
using namespace lombrivotest;

namespace {

const QString L = QStringLiteral("Lombrivo");
const QString S = QStringLiteral("LombrivoStorico");
using Row = QVariantMap;
using PF = ParadoxWriter::Field;

// A table of a fixture folder: its file, fields and rows (a field a row leaves out is
// blank).
struct FixtureTable {
    QString name;
    QString file;
    QList<PF> fields;
    QList<Row> rows;
    int autoIncrement = 0;
};

const QDate D(2001, 3, 15);

// The agency's live folder: every table, a registration with all five detail tables and
// its ledger lines, a reversed pair with its cross-links, the carry-forward dated before
// 1900, blank fields, accented texts, the largest date, autoincrement gaps. File and field
// names in the cases the agency's programs happened to use.
QList<FixtureTable> liveFolder()
{
    const QHash<QString, QString> files{
        {"Movimenti", "MOVIMENTI.DB"}, {"Colonne", "Colonne.db"}, {"Finanziario", "finanziario.Db"},
        {"Assegni", "Assegni.db"}, {"Titoli", "Titoli.db"}, {"Coge", "Coge.DB"},
        {"IntestazioneAgenzia", "IntestazioneAgenzia.DB"}, {"CausaliMastrino", "CausaliMastrino.DB"},
        {"Zone", "Zone.db"}, {"Produttori", "Produttori.DB"}, {"DsColonne", "DsColonne.DB"}};
    const Row k1{{"Cassa", 1}, {"NumeroRegistrazione", 1}, {"DataRegistrazione", D}};
    const Row k2{{"Cassa", 1}, {"NumeroRegistrazione", 2}, {"DataRegistrazione", D}};
    const Row k3{{"Cassa", 1}, {"NumeroRegistrazione", 3}, {"DataRegistrazione", D}};
    const auto with = [](Row r, const Row &more) {
        r.insert(more);
        return r;
    };
    QHash<QString, QList<Row>> rows;
    rows["IntestazioneAgenzia"] = {
        {{"MastroContoAgenti", "0123"}, {"AnnoDiLavoro", "2001"}, {"CassaOperativa", 1}, {"CodiceAgente", "A12"},
         {"DescrizioneAG", "Agenzia Città Alta"}, {"Indirizzo", "Via Garibaldi 1"}, {"Citta", "Forlì"},
         {"CAP", "47121"}, {"Provincia", "FC"}, {"CodFisc", "RSSMRA60A01D704X"}, {"PIva", "01234567890"},
         {"FlagLettore", "NO"}, {"PortaCom", 2}, {"FlagCoge", "SI"}, {"NumRegCassa1", 3}, {"NumRegCassa3", 7},
         {"NumRegCassa4", 12}, {"DataCassa4", QDate(2001, 3, 16)}, {"DataCassa9", QDate(2001, 3, 17)},
         {"NumRegCassa9", 1}, {"DataDiLavoro", D}, {"ValoreEuro", 1936.27}}};
    rows["CausaliMastrino"] = {{{"Causale", "IN01"}, {"Descrizione", "Incasso premi"}},
                               {{"Causale", "MO34"}, {"Descrizione", "Anticipo – saldo in €"}},
                               {{"Causale", "ST01"}, {"Descrizione", "Storno"}}};
    rows["Zone"] = {{{"CodiceZona", 7}, {"Descrizione", "Zona Nord"}}};
    rows["Produttori"] = {{{"Codice", 12}, {"Nominativo", "Rossi Mario"}}};
    rows["DsColonne"] = {{{"Colonna", "AGEN"}, {"Descrizione", "Agenzia"}}};
    rows["Movimenti"] = {
        with(k1, {{"Agente", "12"}, {"Zona", "7"}, {"CausaleMastrino", "IN01"}, {"CausaleC", "A"},
                  {"TotaleOperazione", 1249.5}, {"ImpR", "X"}, {"DataOperazione", D},
                  {"OraOperazione", QTime(10, 15, 30, 250)}, {"DescrizioneOperazione", "Incasso premi già versati  "},
                  {"Storno", false}, {"Stornato", false}, {"Operatore", "MR"}}),
        with(k2, {{"CausaleMastrino", "IN01"}, {"TotaleOperazione", 80.0}, {"Storno", false}, {"Stornato", true},
                  {"MovimentoCheStorna", 3}, {"OraOperazione", QTime(11, 0)}}),
        with(k3, {{"CausaleMastrino", "ST01"}, {"TotaleOperazione", -80.0}, {"Storno", true},
                  {"MovimentoStornato", 2}, {"Stornato", false}, {"DescrizioneOperazione", "Storno reg. n. 2"}}),
        {{"Cassa", 4}, {"NumeroRegistrazione", 0}, {"DataRegistrazione", QDate(1899, 12, 31)},
         {"DescrizioneOperazione", "Riporto Saldi"}, {"DataOperazione", QDate(1850, 1, 1)}},
    };
    rows["Colonne"] = {
        with(k1, {{"Colonna", "AGEN"}, {"Riga", 1}, {"Polizza", "123456"}, {"Quietanza", "0001"},
                  {"DescrizioneOperazione", "Premio"}, {"ColonnaEntrata", 1500.0}, {"ColonnaUscita", 0.0},
                  {"Spef", "S"}, {"CausaleMastrino", "IN01"}}),
        with(k1, {{"Colonna", "CASS"}, {"Riga", 2}, {"ColonnaUscita", 250.5}}),
        with(k2, {{"Colonna", "AGEN"}, {"Riga", 5}, {"ColonnaEntrata", 80.0}}),
        with(k3, {{"Colonna", "AGEN"}, {"Riga", 9}, {"ColonnaUscita", 80.0}}),
    };
    rows["Finanziario"] = {
        with(k1, {{"ABICAB", "000000001"}, {"NumeroCC", "00000000000000000000"}, {"Riga", 3}, {"Ragioneria", 7},
                  {"DataValuta", D}, {"CausaleMastrino", "IN01"}, {"ContanteEuro", 1000.0}, {"AssegnoEuro", 200.0}}),
        // Lire: 95.844 at 1936,27 are 49,50 euro.
        with(k1, {{"ABICAB", "030691601"}, {"NumeroCC", "000000030691601"}, {"Riga", 4}, {"Ragioneria", 7},
                  {"ContanteLire", 95844.0}, {"DataEC", QDate(2001, 3, 31)}}),
        with(k2, {{"ABICAB", "000000001"}, {"NumeroCC", "00000000000000000000"}, {"Riga", 7}, {"ContanteEuro", 80.0}}),
    };
    rows["Assegni"] = {with(k1, {{"ABI", "3069"}, {"CAB", "01600"}, {"NumeroAssegno", "000123456789"}, {"Riga", 10},
                                 {"FlagDistinta", "S"}, {"TipoPagamento", "A"}, {"DataAssegno", QDate(2001, 3, 14)},
                                 {"Banca", "Banca Popolare dell'Emilia"}, {"Filiale", "Forlì – Centro"},
                                 {"ImportoEuro", 200.0}})};
    rows["Titoli"] = {with(k1, {{"Premio", 1500.0}, {"Polizza", "123456"}, {"Quietanza", "0001"}, {"Ramo", "03"},
                                {"Scadenza", QDate(9999, 12, 31)}, {"Zona", "7"}, {"DataIncasso", D}, {"Mora", 0.0},
                                {"NumeroIP", "IP1"}, {"Cognome", "Niccolò Bianchi"}, {"R23", "R"}})};
    const Row ledger{{"Conto", "20010001"}, {"NumeroDocumento", "1"}, {"DataDocumento", D}, {"Anno", "2001"},
                     {"Causale", "101"}, {"DescrizioneCausale", "Incasso"}, {"Contropartita", "10020001"},
                     {"Abbuono", "N"}, {"Varie", 0.0}};
    rows["Coge"] = {
        with(with(k1, ledger), {{"Riga", 1}, {"DaAvConto", "d"}, {"DaAvContropartita", "a"}, {"ImportoEntrata", 1249.5},
                                {"ImportoUscita", 0.0}, {"Flag", 1}}),
        with(with(k2, ledger), {{"Riga", 1}, {"DaAvConto", "d"}, {"DaAvContropartita", "a"}, {"ImportoEntrata", 80.0},
                                {"Flag", 1}}),
        with(with(k3, ledger), {{"Riga", 1}, {"DaAvConto", "a"}, {"DaAvContropartita", "d"}, {"ImportoUscita", 80.0},
                                {"Flag", 0}, {"Riferimento", "STORNO"}}),
    };

    QList<FixtureTable> out;
    for (const store::TableSchema &s : store::agencySchema()) {
        if (!files.contains(s.name))
            continue;
        FixtureTable t{s.name, files.value(s.name), {}, rows.value(s.name), 0};
        for (const store::FieldDef &f : s.fields) {
            PF p = ParadoxWriter::fieldFor(f);
            // The agency's ledger table spells these with a capital P.
            p.name.replace(QStringLiteral("Contropartita"), QStringLiteral("ControPartita"));
            t.fields << p;
        }
        if (s.name == u"Movimenti")
            t.fields << PF{QStringLiteral("Operatore"), store::ParadoxTable::Alpha, 10};
        if (s.name == u"Zone")
            t.fields[0].kind = store::ParadoxTable::Short; // a code of the kind the agency chose
        if (s.name == u"Colonne")
            t.autoIncrement = 12; // lines 10-12 were deleted
        out << t;
    }
    return out;
}

QList<FixtureTable> historicalFolder()
{
    QList<FixtureTable> out;
    for (const FixtureTable &t : liveFolder())
        if (store::findTableSchema(t.name)->historical)
            out << t;
    return out;
}

// The value a row gives a field, the field's name in any case.
QVariant valueOf(const Row &r, const QString &field)
{
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

void writeFolder(const QString &folder, const QList<FixtureTable> &tables)
{
    QDir().mkpath(folder);
    for (const FixtureTable &t : tables) {
        QList<QVariantList> rows;
        for (const Row &r : t.rows) {
            QVariantList values;
            for (const PF &f : t.fields)
                values << valueOf(r, f.name);
            rows << values;
        }
        writeParadoxTable(QDir(folder).filePath(t.file), t.fields, rows, t.autoIncrement);
    }
}

// A value as a test compares it: the same text for the same value on either backend.
QString show(store::FieldKind kind, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<vuoto>");
    switch (kind) {
    case store::FieldKind::Float: return QString::number(v.toDouble(), 'g', 17);
    case store::FieldKind::Date: return v.toDate().toString(Qt::ISODate);
    case store::FieldKind::Time: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case store::FieldKind::Boolean: return v.toBool() ? QStringLiteral("sì") : QStringLiteral("no");
    case store::FieldKind::String: return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    default: return QString::number(v.toLongLong());
    }
}

// Every row of a table of the archive, read through the engine as the programs read it,
// as sorted text.
QStringList archiveRows(const QString &alias, const store::TableSchema &s)
{
    store::Table t;
    t.setDatabaseName(alias);
    t.setTableName(s.name + QStringLiteral(".db"));
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (const store::FieldDef &f : s.fields) {
            const store::Field &field = t.fieldByName(f.name);
            values << f.name + u'=' + (field.isNull() ? show(f.kind, QVariant()) : show(f.kind, field.value()));
        }
        out << values.join(u' ');
    }
    t.close();
    out.sort();
    return out;
}

QStringList fixtureRows(const FixtureTable &t)
{
    const store::TableSchema &s = *store::findTableSchema(t.name);
    QStringList out;
    for (const Row &r : t.rows) {
        QStringList values;
        for (const store::FieldDef &f : s.fields) {
            QVariant v = r.value(f.name);
            if (f.kind == store::FieldKind::String && v.toString().isEmpty())
                v = QVariant(); // a blank Alpha is an empty field
            values << f.name + u'=' + show(f.kind, v);
        }
        out << values.join(u' ');
    }
    out.sort();
    return out;
}

void expectArchiveHolds(const QString &alias, const QList<FixtureTable> &tables)
{
    store::Session::instance().reset();
    for (const FixtureTable &t : tables) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(archiveRows(alias, *store::findTableSchema(t.name)), fixtureRows(t));
    }
}

class ImportaCommand : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        folder = QDir(home()).filePath(QStringLiteral("dati"));
    }
    // The archive of `alias` made empty on the backend, as an agency would make it.
    void init(const QString &alias = L)
    {
        const Outcome r = lombrivo({QStringLiteral("init"), QStringLiteral("--alias"), alias, QStringLiteral("--url"),
                                    GetParam().freshUrl(alias.toLower())});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    Outcome importa(const QString &alias, const QStringList &more = {})
    {
        return lombrivo(QStringList{QStringLiteral("importa"), folder, alias} + more);
    }

    QString folder;
};

int registrations(const QString &alias)
{
    store::Session::instance().reset();
    return countRows(alias, QStringLiteral("Movimenti"));
}

TEST_P(ImportaCommand, TheLiveFolderComesInWholeAndRilevoShowsItsTotals)
{
    const QList<FixtureTable> tables = liveFolder();
    writeFolder(folder, tables);
    QFile(QDir(folder).filePath(QStringLiteral("Clienti.db"))).open(QIODevice::WriteOnly); // not the agency's
    init();

    Outcome r = importa(L);
    ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Importata la cartella %1 nell'archivio 'Lombrivo' (").arg(folder)))
        << r.out.toStdString();
    for (const char *line : {"\nMovimenti\t4 righe\t4 righe\n", "  somma TotaleOperazione\t1.249,50\t1.249,50\n",
                             "  campo ignorato\tOperatore (Alpha 10)\n", "\nColonne\t4 righe\t4 righe\n",
                             "  somma ContanteLire\t95.844,00\t95.844,00\n", "\nDsColonne\t1 righe\t1 righe\n",
                             "Nota: Clienti.db: non è una tabella dell'archivio, ignorata\n"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();
    expectArchiveHolds(L, tables);
    EXPECT_EQ(deskCounter(L, 4), 12);

    // The integrity check reads what came in as an archive of ours: layout, indexes, links
    // and codes sound; its only faults are the two the folder holds on purpose (the blank
    // counter of desk 2, the reversal 1/3 whose amounts are not the negation of 1/2's).
    {
        const Outcome v = lombrivo({QStringLiteral("verifica"), L});
        EXPECT_EQ(v.code, 1) << v.out.toStdString() << v.err.toStdString();
        for (const char *line :
             {"Controllo STRUTTURA (Tabelle, indici e versione): nessun rilievo\n",
              "Controllo CASSE (Casse inesistenti): nessun rilievo\n",
              "Controllo ORFANI (Righe senza registrazione): nessun rilievo\n",
              "Controllo CODICI (Codici sconosciuti): nessun rilievo\n",
              "CONTATORI rilievo IntestazioneAgenzia: il contatore NumRegCassa2 della cassa 2 è vuoto",
              "STORNI rilievo Movimenti 1/3 del 15/03/2001: gli importi dello storno non sono l'opposto",
              "Esito di 'Lombrivo': 2 rilievi, 3 segnalazioni\n"})
            EXPECT_TRUE(v.out.contains(QString::fromUtf8(line))) << line << "\n" << v.out.toStdString();
    }

    // The engine numbers new lines after the highest imported one.
    addRow(L, QStringLiteral("Colonne.db"), {{"Cassa", 1}, {"NumeroRegistrazione", 3}, {"DataRegistrazione", D}});
    EXPECT_EQ(selectRows(L, QStringLiteral("SELECT MAX(Riga) AS Riga FROM Colonne")).value(0).value("Riga").toInt(), 10);

    // The viewer finds the registration with everything and shows its totals.
    {
        rilevotest::Published shown;
        TDmRilevo dm({});
        shown.follow(dm);
        dm.ApriTabelle();
        EXPECT_DOUBLE_EQ(dm.ValoreEuro, 1936.27);
        ASSERT_TRUE(dm.TbMovimenti.locate(QStringLiteral("Cassa;NumeroRegistrazione"), {1, 1}));
                EXPECT_EQ(shown.texts.entrate, QStringLiteral("1.500,00"));
        EXPECT_EQ(shown.texts.uscite, QStringLiteral("250,50"));
        EXPECT_EQ(shown.texts.saldo, QStringLiteral("1.249,50"));
        EXPECT_EQ(shown.texts.totaleGCF, QStringLiteral("1.249,50"));
        EXPECT_EQ(shown.texts.squadratura, QStringLiteral("0,00"));
        EXPECT_EQ(shown.texts.distinta, QStringLiteral("S"));
        EXPECT_EQ(shown.texts.ragioneria, QStringLiteral("7"));
        EXPECT_TRUE(shown.summary.titoli);
        EXPECT_EQ(dm.TbMovimenti.fieldByName("DsCau").asString(), QStringLiteral("Incasso premi"));
        ASSERT_TRUE(dm.TbMovimenti.locate(QStringLiteral("Cassa;NumeroRegistrazione"), {1, 2}));
        EXPECT_TRUE(dm.TbMovimenti.fieldByName("Stornato").asBoolean());
        EXPECT_EQ(dm.TbMovimenti.fieldByName("MovimentoCheStorna").asInteger(), 3);
    }
    store::Session::instance().reset();

    // The transit finds the ledger line not yet transferred (the reversal's) and writes it.
    {
        TDmTransitoCoge transit;
        ASSERT_TRUE(transit.ApriSelezione(D, D));
        EXPECT_EQ(transit.QCoge.fieldByName("NumeroRegistrazione").asInteger(), 3);
        EXPECT_DOUBLE_EQ(transit.QCoge.fieldByName("ImportoUscita").asFloat(), 80.0);
        EXPECT_EQ(transit.QCoge.fieldByName("DaAvConto").asString(), QStringLiteral("a"));
        EXPECT_EQ(transit.GeneraFileCoge(home(), false), 1);
        EXPECT_TRUE(QFile::exists(QDir(home()).filePath(QStringLiteral("Coge"))));
        transit.ChiudiSelezione();
    }
    store::Session::instance().reset();

    // Now the archive holds data: refused, even for a trial, unless told to replace it.
    const QString before = archiveText(L);
    r = importa(L, {QStringLiteral("--prova")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("contiene già dei dati"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--sostituisci"))) << r.err.toStdString();
    // A trial with --sostituisci does it all and keeps nothing.
    r = importa(L, {QStringLiteral("--prova"), QStringLiteral("--sostituisci")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Prova di importazione della cartella"))) << r.out.toStdString();
    store::Session::instance().reset();
    EXPECT_EQ(archiveText(L), before);
    // Replaced: the archive is the folder's again, the line added since gone.
    r = importa(L, {QStringLiteral("--sostituisci")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    expectArchiveHolds(L, tables);
}

TEST_P(ImportaCommand, TheHistoricalFolderGoesIntoTheHistoricalArchiveOnly)
{
    const QList<FixtureTable> tables = historicalFolder();
    writeFolder(folder, tables);
    writeParadoxTable(QDir(folder).filePath(QStringLiteral("Coge.db")),
                      {{QStringLiteral("Cassa"), store::ParadoxTable::LongInteger, 0}}, {{1}});
    init(S);
    init(L);

    // The live archive needs the tables the historical folder has not.
    Outcome r = importa(L);
    EXPECT_EQ(r.code, 1);
    for (const char *t : {"IntestazioneAgenzia.db", "CausaliMastrino.db", "Zone.db", "Produttori.db"})
        EXPECT_TRUE(r.err.contains(QStringLiteral("nella cartella manca la tabella %1").arg(QLatin1String(t))))
            << t << "\n" << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("DsColonne"))) << r.err.toStdString();
    EXPECT_EQ(registrations(L), 0);

    r = importa(S);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Nota: Coge.db: l'archivio storico non ha questa tabella, ignorata")))
        << r.out.toStdString();
    expectArchiveHolds(S, tables);
}

// Each case spoils the live folder in one way: nothing is imported, and the message names
// the table and the field or says what is wrong with the file.
TEST_P(ImportaCommand, RefusalsNameTheTableAndLeaveTheArchiveEmpty)
{
    init();
    const auto path = [&](const QString &file) { return QDir(folder).filePath(file); };
    const auto rewrite = [&](const QString &table, const std::function<void(FixtureTable &)> &change) {
        QList<FixtureTable> tables = liveFolder();
        for (FixtureTable &t : tables)
            if (t.name == table)
                change(t);
        QDir(folder).removeRecursively();
        writeFolder(folder, tables);
    };
    const auto patch = [&](const QString &file, qint64 at, const QByteArray &bytes) {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        f.write(bytes);
    };
    const struct {
        const char *what;
        std::function<void()> spoil;
        int code;
        QStringList said;
    } cases[] = {
        {"a table missing", [&] { rewrite({}, {}); QFile::remove(path("Zone.db")); }, 1,
         {"nella cartella manca la tabella Zone.db"}},
        {"a field of another kind",
         [&] { rewrite("Movimenti", [](FixtureTable &t) { t.fields[7] = {"TotaleOperazione", store::ParadoxTable::Alpha, 12}; t.rows.clear(); }); },
         1, {"il campo TotaleOperazione della tabella " + path("MOVIMENTI.DB") + " è di tipo Alpha 12 invece di Number"}},
        {"a field missing",
         [&] { rewrite("Colonne", [](FixtureTable &t) { t.fields.removeAt(10); }); }, 1,
         {"la tabella " + path("Colonne.db") + " non ha il campo Spef"}},
        {"a text longer than the archive keeps",
         [&] {
             rewrite("CausaliMastrino", [](FixtureTable &t) {
                 t.fields[1].size = 60;
                 t.rows[1]["Descrizione"] = QString(45, u'x');
             });
         },
         1, {"La tabella " + path("CausaliMastrino.DB") + ", record 2: il campo Descrizione vale", "40 caratteri"}},
        {"an agency header of two rows",
         [&] { rewrite("IntestazioneAgenzia", [](FixtureTable &t) { t.rows << t.rows.first(); }); }, 1,
         {"la tabella " + path("IntestazioneAgenzia.DB") + " ha 2 righe: ne serve una"}},
        {"a password", [&] {
             rewrite({}, {});
             ParadoxWriter w(path("Titoli.db"), liveFolder()[4].fields);
             w.setEncryption(0x5a17);
             w.add({1500.0, 1, 1, D});
             w.close();
         },
         1, {"La tabella " + path("Titoli.db") + " è protetta da password"}},
        {"a truncated file",
         [&] {
             rewrite({}, {});
             QFile f(path("finanziario.Db"));
             f.resize(f.size() - 100);
         },
         2, {"La tabella " + path("finanziario.Db") + " è danneggiata: il file è troncato"}},
        {"a header counting more records than its blocks hold",
         [&] { rewrite({}, {}); patch("Assegni.db", 6, QByteArray("\x05\0\0\0", 4)); }, 2,
         {"La tabella " + path("Assegni.db") + " è danneggiata: i blocchi contengono 1 record, l'intestazione ne indica 5"}},
        {"a block declaring more than it can hold",
         [&] { rewrite({}, {}); patch("Coge.DB", 2048 + 4, QByteArray("\xff\x7f", 2)); }, 2,
         {"La tabella " + path("Coge.DB") + " è danneggiata: il blocco 1"}},
        {"not a Paradox table",
         [&] {
             rewrite({}, {});
             QFile f(path("Produttori.DB"));
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(QByteArray(5000, 'A'));
         },
         2, {"La tabella " + path("Produttori.DB") + " è danneggiata"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        const Outcome r = importa(L);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        for (const QString &s : c.said)
            EXPECT_TRUE(r.err.contains(s)) << s.toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(registrations(L), 0);
    }

    // Nor an archive of a newer layout: what this program does not know of would be lost.
    rewrite({}, {});
    store::Session::instance().connectionFor(L).execute(
        QStringLiteral("UPDATE SchemaInfo SET Valore = '99' WHERE Chiave = 'Versione'"));
    store::Session::instance().closeConnections();
    Outcome r = importa(L);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("archivio creato da una versione più recente: 'Lombrivo'")))
        << r.err.toStdString();
    EXPECT_EQ(registrations(L), 0);

    // Neither a folder nor an alias that does not exist.
    r = lombrivo({QStringLiteral("importa"), path("nessuna"), L});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("La cartella %1 non esiste").arg(path("nessuna")))) << r.err.toStdString();
    r = importa(QStringLiteral("Nessuno"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("l'alias 'Nessuno' non esiste"))) << r.err.toStdString();
}

// A long table tells on standard error how far it has come, a line every tenth of the
// records its header counts; the short ones say nothing.
TEST_P(ImportaCommand, LongTablesTellTheirProgress)
{
    constexpr int zones = 120000;
    QList<FixtureTable> tables = liveFolder();
    for (FixtureTable &t : tables)
        if (t.name == u"Zone") {
            t.fields[0].kind = store::ParadoxTable::LongInteger;
            t.rows.clear();
            for (int z = 1; z <= zones; ++z)
                t.rows << Row{{"CodiceZona", z}, {"Descrizione", QStringLiteral("Zona %1").arg(z)}};
        }
    writeFolder(folder, tables);
    init();

    const Outcome r = importa(L);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nZone\t%1 righe\t%1 righe\n").arg(zones))) << r.out.toStdString();
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 10) << r.err.toStdString();
    qint64 before = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Zone\\.db: (\\d+) record letti di %1$").arg(zones)).match(lines.at(i));
        ASSERT_TRUE(m.hasMatch()) << lines.at(i).toStdString();
        const qint64 read = m.captured(1).toLongLong();
        EXPECT_GE(read * 10, qint64(i + 1) * zones) << lines.at(i).toStdString();
        EXPECT_GT(read, before);
        before = read;
    }
    EXPECT_EQ(before, zones);
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportaCommand, ::testing::ValuesIn(allBackends()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
