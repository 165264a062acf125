/*
 * Builds and reads version blocks in the nested node layout and pulls the block out of an ELF
 * executable. build() assembles a Description bottom-up with node(), which writes a node's header,
 * key, value and children and then patches its total length into the first two bytes. readNode()
 * checks one node's header and key against a byte limit and gives where its value and children
 * start. query() descends through the children by key with readNode(), while readElfSection()
 * finds the named section through the section header table. The only shared state is the block a
 * test installs for ofRunningProgram().
 */
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstring>

namespace platform {

namespace {

// While it holds a value, even an empty array, ofRunningProgram() returns that block instead of
// reading the executable.
std::optional<QByteArray> &testBlock()
{
    static std::optional<QByteArray> block;
    return block;
}

// --- writing ---------------------------------------------------------------------

void putU16(QByteArray &b, uint16_t v)
{
    // Every number of the layout is little-endian.
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void putU32(QByteArray &b, uint32_t v)
{
    putU16(b, uint16_t(v & 0xFFFF));
    putU16(b, uint16_t(v >> 16));
}

void pad4(QByteArray &b)
{
    while (b.size() % 4)
        b.append('\0');
}

// UTF-16 code units followed by a 16-bit zero: key "Ab" takes 6 bytes.
void putKey(QByteArray &b, const QString &key)
{
    for (QChar c : key)
        putU16(b, c.unicode());
    putU16(b, 0);
}

// One node; `children` are complete nodes, each already padded to 4 bytes except maybe
// the last. Offsets inside a node count from its start, which is always 4-aligned.
QByteArray node(const QString &key, const QByteArray &value, uint16_t valueLength, bool text,
                const QList<QByteArray> &children)
{
    QByteArray b;
    // Placeholder until every child has been appended.
    putU16(b, 0); // length, set below
    putU16(b, valueLength);
    putU16(b, text ? 1 : 0);
    putKey(b, key);
    // Aligns the value to 4 bytes from the node's start, which is also 4 from the block's start
    // because every node begins aligned.
    pad4(b);
    b.append(value);
    for (const QByteArray &c : children) {
        // Padding goes before each child rather than after it, so the last child may end
        // unaligned; build() pads the root instead.
        pad4(b);
        b.append(c);
    }
    // The length counts header, key, value and children with the padding between them, but none
    // after the last child.
    const uint16_t len = uint16_t(b.size());
    b[0] = char(len & 0xFF);
    b[1] = char(len >> 8);
    return b;
}

// Stored like a key, terminator included, which is why build() gives a string value.size() + 1
// characters.
QByteArray textValue(const QString &s)
{
    QByteArray v;
    putKey(v, s); // the same UTF-16LE with terminator
    return v;
}

// --- reading ---------------------------------------------------------------------

uint16_t getU16(const QByteArray &b, qsizetype at)
{
    return uint16_t(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

uint32_t getU32(const QByteArray &b, qsizetype at)
{
    return uint32_t(getU16(b, at)) | (uint32_t(getU16(b, at + 2)) << 16);
}

// Rounds up to a multiple of 4: 13 gives 16, 16 stays 16.
qsizetype align4(qsizetype x)
{
    return (x + 3) & ~qsizetype(3);
}

// Offsets are absolute within the block; end bounds the node's own children.
struct Node {
    qsizetype start = 0;
    qsizetype end = 0;        // start + length
    uint16_t valueLength = 0;
    bool text = false;
    QString key;
    qsizetype valueStart = 0;
    qsizetype valueBytes = 0;
    qsizetype childrenStart = 0;
};

// Reads the node at `start`, which must lie within [start, limit).
std::optional<Node> readNode(const QByteArray &b, qsizetype start, qsizetype limit)
{
    // The three header fields need 6 bytes; a length below 6 or past limit is refused, so every
    // later read stays inside the node.
    if (start + 6 > limit)
        return std::nullopt;
    Node n;
    n.start = start;
    const uint16_t length = getU16(b, start);
    if (length < 6 || start + length > limit)
        return std::nullopt;
    n.end = start + length;
    n.valueLength = getU16(b, start + 2);
    const uint16_t type = getU16(b, start + 4);
    if (type > 1)
        return std::nullopt;
    n.text = type == 1;
    qsizetype p = start + 6;
    // The key is read one code unit at a time up to its zero terminator, which must lie inside the
    // node; a key without one makes the node unreadable.
    for (;;) {
        if (p + 2 > n.end)
            return std::nullopt;
        const uint16_t c = getU16(b, p);
        p += 2;
        if (c == 0)
            break;
        n.key.append(QChar(c));
    }
    n.valueStart = align4(p);
    // Text lengths count characters: a text value of 5 characters takes 10 bytes.
    n.valueBytes = n.text ? qsizetype(n.valueLength) * 2 : qsizetype(n.valueLength);
    if (n.valueStart + n.valueBytes > n.end) {
        // A node without children may end right after its key.
        if (n.valueBytes == 0)
            n.valueStart = n.end;
        else
            return std::nullopt;
    }
    // Children start at the next 4-byte boundary after the value; for a node whose value start was
    // moved to its end this is at or past end, so it has no children to scan.
    n.childrenStart = align4(n.valueStart + n.valueBytes);
    return n;
}

// Reads the ELF section that holds the block; nullopt when the file has none.
std::optional<QByteArray> readElfSection(const QString &path, const char *name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // 64 bytes cover the ELF header of either class; 52 is the size of the 32-bit one.
    const QByteArray ident = f.read(64);
    if (ident.size() < 52 || !ident.startsWith("\x7f" "ELF"))
        return std::nullopt;
    // Byte 4 is the class (2 for 64-bit), byte 5 the data encoding (1 for little-endian).
    const bool is64 = ident[4] == 2;
    if (ident[5] != 1) // little-endian only: the suite runs on x86-64 and arm64
        return std::nullopt;
    quint64 shoff;
    quint16 shentsize, shnum, shstrndx;
    if (is64) {
        if (ident.size() < 64)
            return std::nullopt;
        // Section table offset, entry size, entry count and the index of the section-name table,
        // read at their fixed places for the class.
        shoff = quint64(getU32(ident, 0x28)) | (quint64(getU32(ident, 0x2C)) << 32);
        shentsize = getU16(ident, 0x3A);
        shnum = getU16(ident, 0x3C);
        shstrndx = getU16(ident, 0x3E);
    } else {
        shoff = getU32(ident, 0x20);
        shentsize = getU16(ident, 0x2E);
        shnum = getU16(ident, 0x30);
        shstrndx = getU16(ident, 0x32);
    }
    const quint16 minEntry = is64 ? 64 : 40;
    // Entries must be at least the standard size for the class (64 or 40 bytes), and the whole
    // table must lie inside the file before it is read.
    if (shoff == 0 || shnum == 0 || shentsize < minEntry || shstrndx >= shnum
        || shoff + quint64(shnum) * shentsize > quint64(f.size()))
        return std::nullopt;
    if (!f.seek(qint64(shoff)))
        return std::nullopt;
    const QByteArray table = f.read(qint64(shnum) * shentsize);
    if (table.size() != qsizetype(shnum) * shentsize)
        return std::nullopt;

    struct Section { quint32 name; quint64 offset; quint64 size; quint32 type; };
    // Reads entry i's name offset, type, file offset and size from the table in memory, at the
    // field positions of the class.
    auto section = [&](int i) {
        const qsizetype at = qsizetype(i) * shentsize;
        Section s;
        s.name = getU32(table, at);
        s.type = getU32(table, at + 4);
        if (is64) {
            s.offset = quint64(getU32(table, at + 0x18)) | (quint64(getU32(table, at + 0x1C)) << 32);
            s.size = quint64(getU32(table, at + 0x20)) | (quint64(getU32(table, at + 0x24)) << 32);
        } else {
            s.offset = getU32(table, at + 0x10);
            s.size = getU32(table, at + 0x14);
        }
        return s;
    };
    const Section strtab = section(shstrndx);
    // The name table must lie inside the file, since each section's name offset is used as an
    // index into its bytes.
    if (strtab.offset + strtab.size > quint64(f.size()) || !f.seek(qint64(strtab.offset)))
        return std::nullopt;
    const QByteArray names = f.read(qint64(strtab.size));
    const QByteArray wanted(name);
    for (int i = 0; i < shnum; ++i) {
        const Section s = section(i);
        // Sections that take no bytes in the file, and name offsets outside the name table, are
        // skipped.
        if (s.name >= quint64(names.size()) || s.type == 8 /* no bits */)
            continue;
        const char *n = names.constData() + s.name;
        const qsizetype maxLen = names.size() - qsizetype(s.name);
        // The name is compared as a C string bounded by the table's end, so a last name without a
        // terminator is never read past it.
        if (qstrnlen(n, uint(maxLen)) != uint(wanted.size()) || std::memcmp(n, wanted.constData(), size_t(wanted.size())) != 0)
            continue;
        // A matching section that is empty, larger than a 16-bit node length allows, or outside
        // the file ends the search with nullopt instead of looking for another.
        if (s.size == 0 || s.size > 0xFFFF || s.offset + s.size > quint64(f.size())
            || !f.seek(qint64(s.offset)))
            return std::nullopt;
        QByteArray data = f.read(qint64(s.size));
        if (data.size() != qsizetype(s.size))
            return std::nullopt;
        return data;
    }
    return std::nullopt;
}

} // namespace

// Leaves are built first: each string becomes a text node whose value length counts the
// terminator, and each table wraps its strings. The root holds the 52-byte fixed part (13 u32
// values) and then StringFileInfo and VarFileInfo, each left out when it would be empty.
QByteArray VersionInfo::build(const Description &d)
{
    QByteArray fixed;
    putU32(fixed, FixedSignature);
    putU32(fixed, 0x00010000); // structure version 1.0
    putU32(fixed, (uint32_t(d.fileVersion[0]) << 16) | d.fileVersion[1]);
    putU32(fixed, (uint32_t(d.fileVersion[2]) << 16) | d.fileVersion[3]);
    putU32(fixed, (uint32_t(d.productVersion[0]) << 16) | d.productVersion[1]);
    putU32(fixed, (uint32_t(d.productVersion[2]) << 16) | d.productVersion[3]);
    putU32(fixed, d.fileFlagsMask);
    putU32(fixed, d.fileFlags);
    putU32(fixed, d.fileOS);
    putU32(fixed, d.fileType);
    putU32(fixed, d.fileSubtype);
    putU32(fixed, 0); // file date, unused
    putU32(fixed, 0);

    QList<QByteArray> tables;
    for (const StringTable &t : d.tables) {
        QList<QByteArray> strings;
        for (const auto &[key, value] : t.strings)
            strings.append(node(key, textValue(value), uint16_t(value.size() + 1), true, {}));
        tables.append(node(t.langCharset, {}, 0, true, strings));
    }
    QByteArray translation;
    // Translation is a binary value of 4 bytes per pair, so its value length is counted in bytes.
    for (const auto &[lang, cp] : d.translations) {
        putU16(translation, lang);
        putU16(translation, cp);
    }
    QList<QByteArray> children;
    if (!tables.isEmpty())
        children.append(node(QStringLiteral("StringFileInfo"), {}, 0, true, tables));
    if (!d.translations.isEmpty())
        children.append(node(QStringLiteral("VarFileInfo"), {}, 0, true,
                             {node(QStringLiteral("Translation"), translation,
                                   uint16_t(translation.size()), false, {})}));
    QByteArray root = node(QStringLiteral("VS_VERSION_INFO"), fixed, uint16_t(fixed.size()),
                           false, children);
    // The root's recorded length leaves out this padding, which only rounds the block to 4 bytes.
    pad4(root);
    return root;
}

// Accepts up to four dot-separated decimal parts of at most 16 bits each: "3.1" gives 3,1,0,0. An
// empty text, "1..2" or "70000" fail, because an empty or too large part does not convert.
bool VersionInfo::parseVersion(const QString &text, uint16_t out[4])
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        out[i] = 0;
        if (i >= parts.size())
            continue;
        bool ok = false;
        const uint v = parts.at(i).toUInt(&ok);
        if (!ok || v > 0xFFFF)
            return false;
        out[i] = uint16_t(v);
    }
    return true;
}

VersionInfo VersionInfo::fromBlock(const QByteArray &block)
{
    return VersionInfo(block);
}

VersionInfo VersionInfo::fromFile(const QString &path)
{
    auto data = readElfSection(path, SectionName);
    if (!data)
        return VersionInfo();
    return VersionInfo(*data);
}

VersionInfo VersionInfo::ofRunningProgram()
{
    // A test block, even an empty one, replaces the file; otherwise the executable is read again
    // at every call.
    if (testBlock())
        return VersionInfo(*testBlock());
    return fromFile(QCoreApplication::applicationFilePath());
}

void VersionInfo::setRunningProgramBlockForTesting(std::optional<QByteArray> block)
{
    testBlock() = std::move(block);
}

bool VersionInfo::isReadable() const
{
    // Only the root's header and key are checked; deeper nodes are checked as query() reaches
    // them.
    const auto root = readNode(m_block, 0, m_block.size());
    return root && root->key == QLatin1String("VS_VERSION_INFO");
}

std::optional<VersionInfo::Value> VersionInfo::query(const QString &path) const
{
    auto n = readNode(m_block, 0, m_block.size());
    if (!n || n->key != QLatin1String("VS_VERSION_INFO"))
        return std::nullopt;
    // Empty segments are skipped, so "\" gives no keys and returns the root's own value, the fixed
    // file information.
    const QStringList keys = path.split(u'\\', Qt::SkipEmptyParts);
    for (const QString &key : keys) {
        std::optional<Node> found;
        qsizetype p = n->childrenStart;
        // Siblings are scanned in order, each starting at the 4-aligned end of the one before. The
        // first key that matches without regard to case wins, and an unreadable sibling before the
        // match fails the whole query.
        while (p < n->end) {
            auto child = readNode(m_block, p, n->end);
            if (!child)
                return std::nullopt;
            if (child->key.compare(key, Qt::CaseInsensitive) == 0) {
                found = child;
                break;
            }
            p = align4(child->end);
        }
        if (!found)
            return std::nullopt;
        n = found;
    }
    Value v;
    // For a node whose value start was moved to its end, valueBytes is 0 and bytes comes out
    // empty.
    v.bytes = m_block.mid(n->valueStart, n->valueBytes);
    v.length = n->valueLength;
    v.text = n->text;
    return v;
}

// Decodes UTF-16LE code units up to the first zero or the end; an odd final byte is ignored.
QString VersionInfo::Value::string() const
{
    QString s;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const uint16_t c = uint16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

} // namespace platform
