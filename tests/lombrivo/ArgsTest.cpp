// The commands' own words as the tool parses them: what each line gives the command, and
// the usage error a faulty line gets.
#include "tools/lombrivo/Commands.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using lombrivo::Args;
using lombrivo::OptionSpec;

// The options every case below is parsed against: alias and path take a value and demo takes none.
// Help is not in this list, yet the cases expect both -h and --help to set help().
const QList<OptionSpec> kOptions = {{QStringLiteral("alias"), true}, {QStringLiteral("path"), true},
                                    {QStringLiteral("demo"), false}};

// One command line and what Args::parse should make of it. Trailing members have defaults, so a
// case in the list below spells out only as many fields as it needs.
struct Line {
    QStringList words;
    QStringList positional;
    QString alias, path; // values, empty when the option is absent
    bool demo = false, help = false;
};

// Turns UTF-8 literals into a QStringList, so each case reads like the words a shell would pass to
// the tool.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out << QString::fromUtf8(w);
    return out;
}

} // namespace

TEST(CommandWords, OptionsValuesAndPositionalWordsReachTheCommand)
{
    const QList<Line> lines = {
        {words({"--alias", "Prova", "--demo"}), {}, QStringLiteral("Prova"), {}, true, false},
        {words({"--alias=Prova", "--path=/a b.sqlite"}), {}, QStringLiteral("Prova"), QStringLiteral("/a b.sqlite")},
        // Options after the positional words, and a value that looks like an option.
        {words({"uno", "--path", "--demo", "due"}), words({"uno", "due"}), {}, QStringLiteral("--demo")},
        {words({"--path", "--", "x"}), words({"x"}), {}, QStringLiteral("--")},
        // "--" ends the options; a lone "-" and an empty word are words.
        {words({"--demo", "--", "--alias", "-h"}), words({"--alias", "-h"}), {}, {}, true},
        {words({"-", ""}), words({"-", ""})},
        {words({"-h"}), {}, {}, {}, false, true},
        {words({"uno", "--help"}), words({"uno"}), {}, {}, false, true},
        {words({"--alias", "=x"}), {}, QStringLiteral("=x")},
    };
    for (const Line &l : lines) {
        // Failures carry the line joined by spaces, so an empty word shows up as a doubled space
        // in the trace.
        SCOPED_TRACE(l.words.join(u' ').toStdString());
        const Args a = Args::parse(l.words, kOptions);
        EXPECT_EQ(a.positional(), l.positional);
        // has() is expected true exactly when a non-empty value is expected. An option given an
        // empty value never reaches this test, because that is a usage error in the next one.
        EXPECT_EQ(a.has(QStringLiteral("alias")), !l.alias.isEmpty());
        EXPECT_EQ(a.value(QStringLiteral("alias")), l.alias);
        EXPECT_EQ(a.has(QStringLiteral("path")), !l.path.isEmpty());
        EXPECT_EQ(a.value(QStringLiteral("path")), l.path);
        EXPECT_EQ(a.has(QStringLiteral("demo")), l.demo);
        EXPECT_EQ(a.help(), l.help);
    }
}

TEST(CommandWords, AFaultyLineIsAUsageErrorNamingTheWordAsWritten)
{
    const QList<std::pair<QStringList, QString>> lines = {
        {words({"--bogus"}), QStringLiteral("opzione sconosciuta: --bogus")},
        {words({"--bogus=1"}), QStringLiteral("opzione sconosciuta: --bogus")},
        {words({"--d"}), QStringLiteral("opzione sconosciuta: --d")},
        {words({"-x"}), QStringLiteral("opzione sconosciuta: -x")},
        // A single dash is no spelling of a long option, nor a run of letters.
        {words({"-demo"}), QStringLiteral("opzione sconosciuta: -demo")},
        {words({"-hx"}), QStringLiteral("opzione sconosciuta: -hx")},
        {words({"-h=1"}), QStringLiteral("opzione sconosciuta: -h=1")},
        {words({"--=x"}), QStringLiteral("opzione sconosciuta: --")},
        {words({"--alias", "A", "--path"}), QStringLiteral("manca il valore dell'opzione --path")},
        {words({"--alias="}), QStringLiteral("il valore dell'opzione --alias è vuoto")},
        {words({"--alias", ""}), QStringLiteral("il valore dell'opzione --alias è vuoto")},
        {words({"--demo=si"}), QStringLiteral("l'opzione --demo non vuole un valore")},
        {words({"--demo", "--demo"}), QStringLiteral("l'opzione --demo è ripetuta")},
        {words({"--alias=A", "x", "--alias", "B"}), QStringLiteral("l'opzione --alias è ripetuta")},
    };
    // Only the part before '=' is named in the message. For example, "--bogus=1" names "--bogus"
    // and "--=x" names "--".
    for (const auto &[line, message] : lines) {
        SCOPED_TRACE(line.join(u' ').toStdString());
        // Stays empty if parse returns normally. The ASSERT below then ends the whole test on that
        // case, before the message is compared.
        std::optional<QString> thrown;
        try {
            Args::parse(line, kOptions);
        } catch (const lombrivo::UsageError &e) {
            thrown = e.message();
        }
        ASSERT_TRUE(thrown.has_value());
        EXPECT_EQ(*thrown, message);
    }
}
