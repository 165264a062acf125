/*
 * Tests the component that appends one entry of the running program's version resource to its
 * parent form's window title. Each test installs a built version block through VersionInfo's
 * testing hook and sets up a form with the component. It then chooses the entry, prefix,
 * parentheses and language/charset, calls UpdateCaption and checks the title. Parameterised suites
 * cover the flag bits and the inputs on which the title must stay as designed. The last two tests
 * run probe programs built with and without version information.
 */
#include "VelVersCpt.h"

#include "common/TestSupport.h"
#include "platform/VersionInfo.h"

#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

using platform::VersionInfo;

namespace {

// Runs at static initialisation and registers, with testsupport's reset hooks, a call that clears
// any block set through setRunningProgramBlockForTesting, so one test's block does not carry into
// the next.
struct ResetVersionBlock {
    ResetVersionBlock()
    {
        testsupport::addResetHook([] { VersionInfo::setRunningProgramBlockForTesting(std::nullopt); });
    }
} resetVersionBlock;

// Builds a description with fixed and string versions parsed from fileVersion and a single
// translation pair, 0x0410/0x04E4. Its one string table is named with those two values as eight
// hex digits, "041004E4". Comments is present but empty and LegalCopyright is absent; the failure
// cases rely on both.
VersionInfo::Description italian(const QString &fileVersion = QStringLiteral("2.0.2.0"))
{
    VersionInfo::Description d;
    VersionInfo::parseVersion(fileVersion, d.fileVersion);
    VersionInfo::parseVersion(fileVersion, d.productVersion);
    d.translations = {{0x0410, 0x04E4}};
    d.tables = {{QStringLiteral("041004E4"),
                 {{QStringLiteral("CompanyName"), QStringLiteral("Agenzia Prova")},
                  {QStringLiteral("FileDescription"), QStringLiteral("Rilevo Registrazione")},
                  {QStringLiteral("FileVersion"), fileVersion},
                  {QStringLiteral("ProductName"), QStringLiteral("Moravista")},
                  {QStringLiteral("Comments"), QString()}}}};
    return d;
}

void useBlock(const QByteArray &block)
{
    VersionInfo::setRunningProgramBlockForTesting(block);
}

// A form with the caption component set as the suite's main windows set it.
struct MainWindow {
    QWidget form;
    TVelVersionCaptionForm *caption;
    explicit MainWindow(const QString &title = QStringLiteral("Rilevo Registrazione"))
    {
        form.setWindowTitle(title);
        caption = new TVelVersionCaptionForm(&form);
        caption->setVersionResource(TVelVersionCaptionForm::vrFileVersion);
        caption->setVersionResourceKey(QStringLiteral("FileVersion"));
        caption->setInfoPrefix(QStringLiteral("Vers."));
        caption->setShowInfoPrefix(true);
        caption->setLangCharset(QStringLiteral("-1"));
        caption->setShowParentheses(true);
    }
    QString title() const { return form.windowTitle(); }
};

// The title changes only when UpdateCaption runs. A second call does not append again. The block
// is read anew at each call, so a changed version replaces the old text.
TEST(VersionCaption, UpdateCaptionTwiceEqualsOnce)
{
    useBlock(VersionInfo::build(italian()));
    MainWindow w;
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione")); // nothing before the call
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione (Vers. 2.0.2.0)"));
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione (Vers. 2.0.2.0)"));

    // The version is read again at each call.
    useBlock(VersionInfo::build(italian(QStringLiteral("2.1.0.0"))));
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione (Vers. 2.1.0.0)"));
}

// Without any setter the prefix is "Versione File:" and there are no parentheses, so title, prefix
// and value are joined by single spaces.
TEST(VersionCaption, DefaultsOfANewComponent)
{
    useBlock(VersionInfo::build(italian()));
    QWidget form;
    form.setWindowTitle(QStringLiteral("Moravista"));
    TVelVersionCaptionForm c(&form);
    EXPECT_EQ(c.VersionResource(), TVelVersionCaptionForm::vrFileVersion);
    EXPECT_EQ(c.VersionResourceKey(), QStringLiteral("FileVersion"));
    EXPECT_EQ(c.InfoPrefix(), QStringLiteral("Versione File:"));
    EXPECT_TRUE(c.ShowInfoPrefix());
    EXPECT_FALSE(c.ShowParentheses());
    c.UpdateCaption();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Moravista Versione File: 2.0.2.0"));
}

struct FlagsCase {
    uint32_t flags;
    const char *caption;
};

// Gives each instance a readable name in gtest output; std::hex prints 0x34 as "flags_0x34".
void PrintTo(const FlagsCase &c, std::ostream *os) { *os << "flags_0x" << std::hex << c.flags; }

class VersionCaptionFlags : public ::testing::TestWithParam<FlagsCase> {};

// Choosing vrFlags also switches the prefix to "Flags:". The fixed flags are named from the lowest
// bit up: 0x09 is 0x01 then 0x08, so Debug Build comes before Private Build. A mask of 0 still
// lets the bits be named.
TEST_P(VersionCaptionFlags, DescribesTheFlagBitsInOrder)
{
    auto d = italian();
    d.fileFlags = GetParam().flags;
    d.fileFlagsMask = 0; // the mask is not applied
    useBlock(VersionInfo::build(d));
    MainWindow w(QStringLiteral("Base"));
    w.caption->setVersionResource(TVelVersionCaptionForm::vrFlags);
    EXPECT_EQ(w.caption->InfoPrefix(), QStringLiteral("Flags:"));
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QString::fromUtf8(GetParam().caption));
}

// 0x34 is 0x04, 0x10 and 0x20 in that order. Bits above 0x20, as in 0xFFFFFFC0, name nothing. Even
// an empty flag list still changes the title, unlike an empty string value.
INSTANTIATE_TEST_SUITE_P(Bits, VersionCaptionFlags, ::testing::Values(
    FlagsCase{0x09, "Base (Flags: Debug Build, Private Build)"},
    FlagsCase{0x00, "Base (Flags: )"},
    FlagsCase{0x02, "Base (Flags: Pre-Release Build)"},
    FlagsCase{0x34, "Base (Flags: Patched Build, InfoInferred, Special Build)"},
    FlagsCase{0xFFFFFFC0, "Base (Flags: )"}));

TEST(VersionCaption, LangCharsetBecomesTheFirstTranslationFound)
{
    auto d = italian();
    // An English table listed first, with a version of its own.
    d.translations.prepend({0x0409, 0x04B0});
    d.tables.prepend({QStringLiteral("040904B0"), {{QStringLiteral("FileVersion"), QStringLiteral("9.9.9.9")}}});
    useBlock(VersionInfo::build(d));
    MainWindow w;
    w.caption->UpdateCaption();
    EXPECT_EQ(w.caption->LangCharset(), QStringLiteral("040904B0"));
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione (Vers. 9.9.9.9)"));

    // Naming the Italian table reads that one and keeps the name.
    w.caption->setLangCharset(QStringLiteral("041004E4"));
    w.caption->UpdateCaption();
    EXPECT_EQ(w.caption->LangCharset(), QStringLiteral("041004E4"));
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione (Vers. 2.0.2.0)"));

    // "-1" asks again for the first translation.
    w.caption->setLangCharset(QStringLiteral("-1"));
    // No UpdateCaption runs between this set and the check, so "-1" is already resolved inside the
    // setter.
    EXPECT_EQ(w.caption->LangCharset(), QStringLiteral("040904B0"));
}

TEST(VersionCaption, ItalianBlockGivesItsEightDigits)
{
    useBlock(VersionInfo::build(italian()));
    MainWindow w;
    w.caption->setLangCharset(QStringLiteral("-1"));
    // The only translation, 0x0410/0x04E4, resolves at set time to "041004E4".
    EXPECT_EQ(w.caption->LangCharset(), QStringLiteral("041004E4"));
}

// Each failure keeps the designed caption.
struct FailureCase {
    const char *label;
    // A function rather than a ready QByteArray, so each instance builds its block only when the
    // test runs.
    std::function<QByteArray()> block;
    TVelVersionCaptionForm::TVelVersionResources resource;
    const char *langCharset;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.label; }

class VersionCaptionFailure : public ::testing::TestWithParam<FailureCase> {};

// UpdateCaption runs twice so that a failure leaves the title untouched and nothing builds up.
// Cases cover an empty block, a short invalid block, the empty Comments value, the absent
// LegalCopyright key, a named table that does not exist, and a block with no translation for "-1"
// to resolve to.
TEST_P(VersionCaptionFailure, LeavesTheDesignedCaption)
{
    const auto &c = GetParam();
    useBlock(c.block());
    MainWindow w;
    w.caption->setVersionResource(c.resource);
    w.caption->setLangCharset(QString::fromLatin1(c.langCharset));
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione"));
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione"));
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionCaptionFailure, ::testing::Values(
    FailureCase{"no_block", [] { return QByteArray(); }, TVelVersionCaptionForm::vrFileVersion, "-1"},
    FailureCase{"no_block_flags", [] { return QByteArray(); }, TVelVersionCaptionForm::vrFlags, "-1"},
    FailureCase{"damaged", [] { return QByteArray("\x10\x00garbage", 9); }, TVelVersionCaptionForm::vrFileVersion, "-1"},
    FailureCase{"empty_value", [] { return VersionInfo::build(italian()); }, TVelVersionCaptionForm::vrComments, "-1"},
    FailureCase{"missing_key", [] { return VersionInfo::build(italian()); }, TVelVersionCaptionForm::vrLegalCopyright, "-1"},
    FailureCase{"missing_table", [] { return VersionInfo::build(italian()); }, TVelVersionCaptionForm::vrFileVersion, "040904B0"},
    FailureCase{"no_translation", [] {
        auto d = italian();
        d.translations.clear();
        return VersionInfo::build(d);
    }, TVelVersionCaptionForm::vrFileVersion, "-1"}));

TEST(VersionCaption, EmptyValueReadsNoVersionInfo)
{
    useBlock(VersionInfo::build(italian()));
    MainWindow w;
    // Comments exists in italian() but holds an empty string, which counts as no information.
    w.caption->setVersionResource(TVelVersionCaptionForm::vrComments);
    // With prefix and parentheses off the text stands alone; still the caption stays.
    w.caption->setShowInfoPrefix(false);
    w.caption->setShowParentheses(false);
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione"));
    // The same entry with a value shows it.
    auto d = italian();
    // Appends a Comments entry with "x" and then removes the empty one, so only the value "x"
    // remains to be found.
    d.tables[0].strings.append({QStringLiteral("Comments"), QStringLiteral("x")});
    d.tables[0].strings.removeIf([](const auto &s) { return s.first == QLatin1String("Comments") && s.second.isEmpty(); });
    useBlock(VersionInfo::build(d));
    w.caption->UpdateCaption();
    // With prefix and parentheses off, the value follows the title after a single space.
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione x"));
}

// setVersionResource replaces both key and prefix with the member's fixed pair, overriding the
// "Vers." set by MainWindow. The later vrProductName call therefore shows "(Nome Prodotto:
// Moravista)".
TEST(VersionCaption, EveryMemberSetsItsKeyAndPrefix)
{
    const QList<std::tuple<TVelVersionCaptionForm::TVelVersionResources, const char *, const char *>> table{
        {TVelVersionCaptionForm::vrCompanyName, "CompanyName", "Realizzazione:"},
        {TVelVersionCaptionForm::vrFileDescription, "FileDescription", "Descrizione File:"},
        {TVelVersionCaptionForm::vrFileVersion, "FileVersion", "Versione File:"},
        {TVelVersionCaptionForm::vrInternalName, "InternalName", "Nome Interno:"},
        {TVelVersionCaptionForm::vrLegalCopyright, "LegalCopyright", "Copyright:"},
        {TVelVersionCaptionForm::vrOriginalFilename, "OriginalFilename", "Nome File Originale:"},
        {TVelVersionCaptionForm::vrProductName, "ProductName", "Nome Prodotto:"},
        {TVelVersionCaptionForm::vrProductVersion, "ProductVersion", "Versione Prodotto:"},
        {TVelVersionCaptionForm::vrComments, "Comments", "Commenti:"},
        {TVelVersionCaptionForm::vrFlags, "Flags", "Flags:"},
    };
    useBlock(VersionInfo::build(italian()));
    MainWindow w;
    for (const auto &[member, key, prefix] : table) {
        w.caption->setVersionResource(member);
        EXPECT_EQ(w.caption->VersionResourceKey(), QString::fromLatin1(key));
        EXPECT_EQ(w.caption->InfoPrefix(), QString::fromUtf8(prefix));
    }
    w.caption->setVersionResource(TVelVersionCaptionForm::vrProductName);
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione (Nome Prodotto: Moravista)"));
}

TEST(VersionCaption, ACustomKeyIsItsOwnPrefixUntilOneIsGiven)
{
    auto d = italian();
    d.tables[0].strings.append({QStringLiteral("SpecialBuild"), QStringLiteral("notturna")});
    useBlock(VersionInfo::build(d));
    MainWindow w;
    // A key that matches no member makes the prefix equal to the key itself, until setInfoPrefix
    // gives one.
    w.caption->setVersionResourceKey(QStringLiteral("SpecialBuild"));
    EXPECT_EQ(w.caption->InfoPrefix(), QStringLiteral("SpecialBuild"));
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione (SpecialBuild notturna)"));
    w.caption->setInfoPrefix(QStringLiteral("Build:"));
    w.caption->UpdateCaption();
    EXPECT_EQ(w.title(), QStringLiteral("Rilevo Registrazione (Build: notturna)"));
}

// --- real programs -------------------------------------------------------------------

QStringList runProbe(const QString &program, const QStringList &args = {})
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
}

TEST(VersionCaptionProgram, ProgramBuiltWithVersionInformationShowsItsFileVersion)
{
    // The probe's path comes from the VERSION_PROBE_WITH macro.
    const QStringList out = runProbe(QStringLiteral(VERSION_PROBE_WITH));
    EXPECT_EQ(out.value(0), QStringLiteral("Prova (Vers. 2.0.2.0)"));
    EXPECT_EQ(out.value(1), QStringLiteral("041004E4"));
    // The probe chooses vrFlags before calling setInfoPrefix, so its prefix stays "Vers." instead
    // of "Flags:".
    const QStringList flags = runProbe(QStringLiteral(VERSION_PROBE_WITH), {QStringLiteral("flags")});
    EXPECT_EQ(flags.value(0), QStringLiteral("Prova (Vers. Debug Build, Private Build)"));
}

TEST(VersionCaptionProgram, ProgramBuiltWithoutKeepsItsCaption)
{
    // With no version information the title stays "Prova" and LangCharset keeps the unresolved
    // "-1".
    const QStringList out = runProbe(QStringLiteral(VERSION_PROBE_WITHOUT));
    EXPECT_EQ(out.value(0), QStringLiteral("Prova"));
    EXPECT_EQ(out.value(1), QStringLiteral("-1"));
}

} // namespace
