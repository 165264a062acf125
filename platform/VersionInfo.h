#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// The version information of a program: a block embedded in the executable at build
// time (cmake/VersionInfo.cmake) and read back from the executable file.
//
// The block keeps the layout of a Windows version resource, so that its look-ups read
// the same: a tree of nodes, each
//   u16 length (bytes, the node with its children), u16 value length (in characters for
//   text values, in bytes for binary ones), u16 type (1 text, 0 binary), the key in
//   UTF-16LE with its terminator, padding to 4 bytes, the value, padding to 4 bytes,
//   the children;
// the root "VS_VERSION_INFO" holds the fixed file information (52 bytes, signature
// 0xFEEF04BD) and the children "StringFileInfo" (one string table per translation,
// keyed by eight hexadecimal digits: language then code page) and "VarFileInfo" (the
// value "Translation": pairs of 16-bit language and code page).
// In the executable the block is the content of the ELF section ".moravista.version".
class VersionInfo {
public:
    // The flag bits of the fixed file information.
    enum FileFlag : uint32_t {
        Debug = 0x01,
        PreRelease = 0x02,
        Patched = 0x04,
        PrivateBuild = 0x08,
        InfoInferred = 0x10,
        SpecialBuild = 0x20,
    };
    static constexpr uint32_t FlagsMask = 0x3F;
    static constexpr uint32_t FixedSignature = 0xFEEF04BD;
    static constexpr const char *SectionName = ".moravista.version";

    // What a block is made of; build() turns it into the bytes.
    struct StringTable {
        QString langCharset; // eight hexadecimal digits, e.g. "041004E4"
        QList<QPair<QString, QString>> strings; // key, value, in order
    };
    struct Description {
        uint16_t fileVersion[4] = {0, 0, 0, 0};
        uint16_t productVersion[4] = {0, 0, 0, 0};
        uint32_t fileFlagsMask = FlagsMask;
        uint32_t fileFlags = 0;
        uint32_t fileOS = 0x00040004; // 32-bit Windows NT, as the desktop programs had
        uint32_t fileType = 1;        // application
        uint32_t fileSubtype = 0;
        QList<QPair<uint16_t, uint16_t>> translations; // language, code page, in order
        QList<StringTable> tables;
    };
    static QByteArray build(const Description &d);
    // "2.0.2.0" into its four parts; missing parts are 0. False on a malformed text.
    static bool parseVersion(const QString &text, uint16_t out[4]);

    // No block at all (size 0).
    VersionInfo() = default;
    // A block as it was read from a file (it may be damaged: then isReadable() is false).
    static VersionInfo fromBlock(const QByteArray &block);
    // The block of an executable file; size 0 when the file has none or cannot be read.
    static VersionInfo fromFile(const QString &path);
    // The block of the running program (QCoreApplication::applicationFilePath()), read
    // from its file at each call, or the block a test has put in its place.
    static VersionInfo ofRunningProgram();

    // Tests stand in for the running program's file with a block of their own (an
    // empty array: a program without version information); nullopt gives the file back.
    static void setRunningProgramBlockForTesting(std::optional<QByteArray> block);

    // Size of the block in bytes; 0 when there is none.
    qsizetype size() const { return m_block.size(); }
    // Whether the block holds a well-formed root node.
    bool isReadable() const;
    const QByteArray &block() const { return m_block; }

    // The value of a node by path: "\" the root's fixed file information,
    // "\VarFileInfo\Translation", "\StringFileInfo\041004E4\FileVersion". Keys match
    // without regard to case. nullopt when the path leads nowhere.
    struct Value {
        QByteArray bytes;     // the raw value (text values in UTF-16LE with terminator)
        uint16_t length = 0;  // the node's value length: characters with the terminator
                              // for text, bytes for binary
        bool text = false;
        // A text value without its terminator.
        QString string() const;
    };
    std::optional<Value> query(const QString &path) const;

private:
    explicit VersionInfo(QByteArray block) : m_block(std::move(block)) {}
    QByteArray m_block;
};

} // namespace platform
