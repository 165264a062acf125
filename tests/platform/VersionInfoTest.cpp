/*
 * Checks VersionInfo against the Windows version-resource layout. build turns a Description into a
 * block, fromBlock and fromFile load one, and query walks backslash paths to the fixed part, the
 * translation list or a string in a per-translation table. Blocks are built and read back,
 * damaged, and read from a program file and from files without one. The running-program override
 * is cleared at the end so later calls read the real file again.
 */
#include "platform/VersionInfo.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using platform::VersionInfo;

namespace {

// Reads a little-endian 32-bit word at a byte offset, used to compare the fixed part field by
// field.
uint32_t u32(const QByteArray &b, int at)
{
    return uint32_t(uchar(b[at])) | (uint32_t(uchar(b[at + 1])) << 8)
        | (uint32_t(uchar(b[at + 2])) << 16) | (uint32_t(uchar(b[at + 3])) << 24);
}

// Two translations, each with its own string table keyed by the same eight hex digits. There is an
// empty LegalCopyright to check a value holding only its terminator, and a non-ASCII Comments to
// check that such characters survive the round trip.
VersionInfo::Description sample()
{
    VersionInfo::Description d;
    VersionInfo::parseVersion(QStringLiteral("2.0.2.0"), d.fileVersion);
    VersionInfo::parseVersion(QStringLiteral("2.0"), d.productVersion);
    d.fileFlags = VersionInfo::Debug | VersionInfo::PrivateBuild;
    d.translations = {{0x0410, 0x04E4}, {0x0409, 0x04E4}};
    d.tables = {{QStringLiteral("041004E4"), {{QStringLiteral("FileVersion"), QStringLiteral("2.0.2.0")},
                                              {QStringLiteral("Comments"), QStringLiteral("Città")},
                                              {QStringLiteral("LegalCopyright"), QString()}}},
                {QStringLiteral("040904E4"), {{QStringLiteral("FileVersion"), QStringLiteral("2.0.2.0 en")}}}};
    return d;
}

TEST(VersionInfo, BuiltBlockAnswersTheLookUps)
{
    const VersionInfo info = VersionInfo::fromBlock(VersionInfo::build(sample()));
    ASSERT_TRUE(info.isReadable());
    // Block sizes are kept to a multiple of four bytes, the alignment the layout uses.
    EXPECT_EQ(info.size() % 4, 0);

    const auto fixed = info.query(QStringLiteral("\\"));
    ASSERT_TRUE(fixed);
    ASSERT_EQ(fixed->bytes.size(), 52);
    EXPECT_EQ(u32(fixed->bytes, 0), VersionInfo::FixedSignature);
    EXPECT_EQ(u32(fixed->bytes, 8), 0x00020000u);  // 2.0
    EXPECT_EQ(u32(fixed->bytes, 12), 0x00020000u); // 2.0
    EXPECT_EQ(u32(fixed->bytes, 16), 0x00020000u);
    EXPECT_EQ(u32(fixed->bytes, 20), 0u);
    // The mask word comes from FlagsMask and the flags word from the Debug and PrivateBuild flags
    // set in sample().
    EXPECT_EQ(u32(fixed->bytes, 24), VersionInfo::FlagsMask);
    EXPECT_EQ(u32(fixed->bytes, 28), 0x09u);

    const auto translation = info.query(QStringLiteral("\\VarFileInfo\\Translation"));
    ASSERT_TRUE(translation);
    EXPECT_EQ(translation->bytes, QByteArray("\x10\x04\xE4\x04\x09\x04\xE4\x04", 8));

    const auto version = info.query(QStringLiteral("\\StringFileInfo\\041004E4\\FileVersion"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->string(), QStringLiteral("2.0.2.0"));
    EXPECT_EQ(version->length, 8); // characters with the terminator
    // Keys match without regard to case; each translation has its own table.
    EXPECT_EQ(info.query(QStringLiteral("\\stringfileinfo\\040904e4\\fileversion"))->string(),
              QStringLiteral("2.0.2.0 en"));
    EXPECT_EQ(info.query(QStringLiteral("\\StringFileInfo\\041004E4\\Comments"))->string(),
              QStringLiteral("Città"));
    const auto empty = info.query(QStringLiteral("\\StringFileInfo\\041004E4\\LegalCopyright"));
    ASSERT_TRUE(empty);
    // An empty value still keeps its terminator, so its length is 1 and its string is empty.
    EXPECT_EQ(empty->length, 1);
    EXPECT_TRUE(empty->string().isEmpty());

    // A missing key, a translation with no table, and a path going below a leaf value all give no
    // result.
    EXPECT_FALSE(info.query(QStringLiteral("\\StringFileInfo\\041004E4\\ProductName")));
    EXPECT_FALSE(info.query(QStringLiteral("\\StringFileInfo\\040704E4\\FileVersion")));
    EXPECT_FALSE(info.query(QStringLiteral("\\VarFileInfo\\Translation\\More")));
}

TEST(VersionInfo, DamagedBlocksAreNotReadable)
{
    const QByteArray good = VersionInfo::build(sample());
    // 40 bytes hold only the root header, key and padding, so the 52-byte fixed part is cut and
    // the whole block is refused.
    EXPECT_FALSE(VersionInfo::fromBlock(good.left(40)).isReadable());
    QByteArray wrongKey = good;
    // Byte 6 is the first key character after the root's three 16-bit header words, so with a
    // wrong key nothing can be queried.
    wrongKey[6] = 'X';
    EXPECT_FALSE(VersionInfo::fromBlock(wrongKey).isReadable());
    EXPECT_FALSE(VersionInfo::fromBlock(wrongKey).query(QStringLiteral("\\")));
    QByteArray badChild = good;
    // The first child's length pointing past its parent.
    badChild[92] = char(0xFF);
    badChild[93] = char(0x7F);
    EXPECT_TRUE(VersionInfo::fromBlock(badChild).isReadable());
    EXPECT_FALSE(VersionInfo::fromBlock(badChild).query(QStringLiteral("\\VarFileInfo\\Translation")));
    // A default VersionInfo holds no block.
    EXPECT_EQ(VersionInfo().size(), 0);
}

TEST(VersionInfo, ParsesVersionTexts)
{
    uint16_t v[4];
    ASSERT_TRUE(VersionInfo::parseVersion(QStringLiteral("2.0.2.0"), v));
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[2], 2);
    // Missing parts become zero, so "7" gives 7.0.0.0. More than four parts, a non-number, or a
    // part over the 16-bit limit of 65535 such as 70000 are refused.
    ASSERT_TRUE(VersionInfo::parseVersion(QStringLiteral("7"), v));
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[3], 0);
    EXPECT_FALSE(VersionInfo::parseVersion(QStringLiteral("1.2.3.4.5"), v));
    EXPECT_FALSE(VersionInfo::parseVersion(QStringLiteral("1.x"), v));
    EXPECT_FALSE(VersionInfo::parseVersion(QStringLiteral("70000"), v));
}

TEST(VersionInfo, ReadsTheBlockEmbeddedInAProgram)
{
    const VersionInfo info = VersionInfo::fromFile(QStringLiteral(VERSION_SAMPLE));
    ASSERT_GT(info.size(), 0);
    ASSERT_TRUE(info.isReadable());
    EXPECT_EQ(info.query(QStringLiteral("\\VarFileInfo\\Translation"))->bytes,
              QByteArray("\x10\x04\xE4\x04\x09\x04\xE4\x04", 8));
    EXPECT_EQ(info.query(QStringLiteral("\\StringFileInfo\\041004E4\\FileVersion"))->string(),
              QStringLiteral("1.2.3.4"));
    EXPECT_EQ(info.query(QStringLiteral("\\StringFileInfo\\041004E4\\FileDescription"))->string(),
              QStringLiteral("Esempio"));
    EXPECT_EQ(info.query(QStringLiteral("\\StringFileInfo\\040904E4\\Comments"))->string(),
              QStringLiteral("Prova è"));
    EXPECT_EQ(info.query(QStringLiteral("\\StringFileInfo\\041004E4\\LegalCopyright"))->length, 1);
    const auto fixed = info.query(QStringLiteral("\\"));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(u32(fixed->bytes, 8), 0x00010002u);
    EXPECT_EQ(u32(fixed->bytes, 12), 0x00030004u);
    EXPECT_EQ(u32(fixed->bytes, 28), 0u);
}

TEST(VersionInfo, FilesWithoutABlockHaveSizeZero)
{
    // This test program carries no version information.
    EXPECT_EQ(VersionInfo::fromFile(QCoreApplication::applicationFilePath()).size(), 0);
    EXPECT_EQ(VersionInfo::ofRunningProgram().size(), 0);
    EXPECT_EQ(VersionInfo::fromFile(QStringLiteral("/nonexistent/program")).size(), 0);
    const QString text = QDir(testsupport::home()).filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split so the hex escape ends at 7f instead of taking the E. The file starts
    // with the bytes of an ELF program but holds no version block.
    f.write("\x7f" "ELF but not really");
    f.close();
    EXPECT_EQ(VersionInfo::fromFile(text).size(), 0);
}

TEST(VersionInfo, TestsCanStandInForTheRunningProgram)
{
    const QByteArray block = VersionInfo::build(sample());
    // A non-empty array stands in for the running program's block and an empty one for a program
    // with none. nullopt removes the override, so the real file is read again.
    VersionInfo::setRunningProgramBlockForTesting(block);
    EXPECT_EQ(VersionInfo::ofRunningProgram().block(), block);
    VersionInfo::setRunningProgramBlockForTesting(QByteArray());
    EXPECT_EQ(VersionInfo::ofRunningProgram().size(), 0);
    VersionInfo::setRunningProgramBlockForTesting(std::nullopt);
    EXPECT_EQ(VersionInfo::ofRunningProgram().size(), 0); // the test program's own file
}

} // namespace
