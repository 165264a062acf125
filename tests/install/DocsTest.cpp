// The manual pages and lombrivo's bash completion, made at build time from the help
// texts: the pages render without a warning of the formatter, and the completion offers
// commands, options and their values as a user pressing Tab would get them.
#include "common/TestSupport.h"

#include "shared/Programs.h"
#include "tools/lombrivo/Commands.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Resolves a name against DOCS_DIR, where the build puts the generated manual pages and the
// completion script.
QString docs(const QString &name)
{
    return QDir(QStringLiteral(DOCS_DIR)).absoluteFilePath(name);
}

struct Rendered {
    int code = -1;
    QString text, warnings;
};

// man -l renders the given file rather than a page looked up by name; --warnings puts the
// formatter's complaints on stderr, which the tests require to be empty.
Rendered render(const QString &page)
{
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed locale and a width of 100 columns make the rendered text, and so the lines the tests
    // search for, the same wherever the test runs.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
    env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                      QStringLiteral("-l"), page});
    Rendered r;
    // After 30 seconds without an end, the result keeps code -1, so the ASSERT_EQ on the code
    // fails.
    if (!man.waitForFinished(30000))
        return r;
    r.code = man.exitCode();
    r.text = QString::fromUtf8(man.readAllStandardOutput());
    r.warnings = QString::fromUtf8(man.readAllStandardError());
    return r;
}

} // namespace

TEST(ManualPages, LombrivosPageRendersCleanAndHoldsEveryCommand)
{
    const Rendered r = render(docs(QStringLiteral("lombrivo.1")));
    // ASSERT stops the test here, so a page that failed to render does not also produce a failure
    // for each content check below.
    ASSERT_EQ(r.code, 0) << r.warnings.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.toStdString();
    // Each heading must stand on a line of its own, with a newline before and after, so the same
    // word inside running text does not count.
    for (const char *heading : {"NOME", "SINTESI", "DESCRIZIONE", "COMANDI", "OPZIONI", "FILE", "AMBIENTE"})
        EXPECT_TRUE(r.text.contains(QStringLiteral("\n") + QString::fromLatin1(heading) + u'\n')) << heading;
    EXPECT_TRUE(r.text.contains(QStringLiteral("lombrivo - amministrazione degli archivi dell'agenzia")))
        << r.text.toStdString();
    // Each command with its own synopsis and the options of its help, as typed.
    for (const lombrivo::Command &c : lombrivo::commands()) {
        // Only the first line of each command's synopsis and help is sought in the page; any lines
        // after them are not checked here.
        EXPECT_TRUE(r.text.contains(c.synopsis.split(u'\n').first())) << c.name.toStdString();
        EXPECT_TRUE(r.text.contains(c.help.split(u'\n').first())) << c.name.toStdString();
    }
    EXPECT_TRUE(r.text.contains(QStringLiteral("-v, --version")));
}

TEST(ManualPages, TheProgramsPageRendersCleanAndHoldsEveryProgram)
{
    const Rendered r = render(docs(QStringLiteral("moravista.1")));
    ASSERT_EQ(r.code, 0) << r.warnings.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("Moravista, Rilevo, LedgerFeed, CurrencyCalc - i programmi")))
        << r.text.toStdString();
    // Each program's name must appear as a line of its own, indented by three spaces.
    for (const platform::ProgramInfo &p : suite::programs())
        EXPECT_TRUE(r.text.contains(QStringLiteral("\n   ") + p.name + u'\n')) << p.name.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("Rilevo [OPZIONE] [S]")));
    EXPECT_TRUE(r.text.contains(QStringLiteral("mostra l'archivio storico")));
}

// --- completion --------------------------------------------------------------------------

class Completion : public ::testing::Test {
protected:
    // What Tab offers with the words typed so far (the last one being completed), with a
    // stand-in lombrivo whose alias list names two archives.
    QStringList offered(const QStringList &words)
    {
        // Each word is wrapped in single quotes for the COMP_WORDS array; an empty word becomes
        // '', which is how the last word being completed can be empty.
        QString line;
        for (const QString &w : words)
            line += QStringLiteral(" '") + w + u'\'';
        // A failed source exits with 9, which fails the exit code check. The shell function named
        // lombrivo takes the program's place, so archive names come from its two tab-separated
        // lines. COMP_CWORD points at the last word, and the cd makes path completion look in the
        // test's home.
        const QString script = QStringLiteral(
            "source '%1' || exit 9\n"
            "lombrivo() { printf 'Lombrivo\\tsqlite:/a\\nServer\\tpostgresql://agenzia@server/agenzia\\n'; }\n"
            "COMP_WORDS=(%2)\n"
            "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
            "cd '%3'\n"
            "_lombrivo\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
            .arg(docs(QStringLiteral("lombrivo.bash")), line, testsupport::home());
        QProcess bash;
        bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                                            QStringLiteral("-c"), script});
        EXPECT_TRUE(bash.waitForFinished(30000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        // Empty lines are dropped, so no offer at all yields an empty list; sorting makes the
        // comparison ignore the order in which bash produced the offers.
        QStringList out = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        out.sort();
        return out;
    }
};

TEST_F(Completion, CommandsOptionsAndTheirValues)
{
    // A folder and a file that both begin with "car": --dest offers only the folder, while --path
    // offers both.
    QDir(testsupport::home()).mkpath(QStringLiteral("cartella"));
    QFile(QDir(testsupport::home()).absoluteFilePath(QStringLiteral("carta.sqlite"))).open(QIODevice::WriteOnly);
    // Each case pairs the words typed, the last one being completed, with the sorted offers. For
    // example, "--tipo" followed by an empty word offers its three values, while "--dal" followed
    // by one offers nothing.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{"lombrivo", "tr"}, {"transito"}},
        {{"lombrivo", "--v"}, {"--version"}},
        {{"lombrivo", "help", "st"}, {"storno"}},
        {{"lombrivo", "transito", "--tipo", "p"}, {"prova"}},
        {{"lombrivo", "transito", "--tipo", ""}, {"definitiva", "prova", "stampa"}},
        {{"lombrivo", "transito", "--d"}, {"--dal", "--dest"}},
        {{"lombrivo", "transito", "--dest", "car"}, {"cartella"}},
        {{"lombrivo", "transito", "--dal", ""}, {}},
        {{"lombrivo", "init", "--path", "car"}, {"carta.sqlite", "cartella"}},
        {{"lombrivo", "init", "--"}, {"--alias", "--demo", "--help", "--path", "--url"}},
        {{"lombrivo", "alias", ""}, {"add", "list", "remove"}},
        {{"lombrivo", "alias", "remove", "S"}, {"Server"}},
        {{"lombrivo", "copia", ""}, {"Lombrivo", "Server"}},
        {{"lombrivo", "storno", "--s"}, {"--si"}},
        {{"lombrivo", "anticipi", "--"}, {"--help"}},
        {{"lombrivo", "verifica", ""}, {"Lombrivo", "Server"}},
        {{"lombrivo", "verifica", "Lombrivo", "S"}, {"Server"}},
        {{"lombrivo", "verifica", "--"}, {"--help", "--json", "--tutti"}},
    };
    for (const auto &[words, expected] : cases)
        EXPECT_EQ(offered(words), expected) << words.join(u' ').toStdString();
}

TEST_F(Completion, EveryCommandOfTheToolIsOffered)
{
    // At the top level Tab offers --help, --version, help and each command's name; the list is
    // sorted the same way offered() sorts its result.
    QStringList expected{QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("help")};
    for (const lombrivo::Command &c : lombrivo::commands())
        expected << c.name;
    expected.sort();
    // A null QString as the last word stands for completing an empty word right after lombrivo.
    EXPECT_EQ(offered({QStringLiteral("lombrivo"), QString()}), expected);
}
