/*
 * Reads a Paradox .db table in two layers. The constructor first checks the raw header itself and
 * walks the whole chain of data blocks. It then lets pxlib parse the same file for the field list,
 * code page and first block, and builds a byte-to-Unicode table for that code page. After that,
 * next() follows the block chain one block at a time into m_block, and the accessors decode the
 * current record's bytes, leaving number decoding to pxlib. Every inconsistency throws
 * ParadoxError through damaged() or protectedTable().
 */
#include "store/agency/Paradox.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <iconv.h>

extern "C" {
#include <paradox.h>
}

namespace store {

namespace {

// The fixed part of the header, as the Paradox file format lays it out (little-endian).
constexpr int kFixedHeader = 0x58;
// Bytes read at once from the start of the file; for version 5 and later the header must reach at
// least this far, plus two bytes per field.
constexpr int kDataHeaderEnd = 0x78; // files of version 4 and later: the data header follows
// The third 16-bit word counts used bytes less one record, so a block holding 3 records of 20
// bytes stores 40.
constexpr int kBlockHead = 6;        // next block, previous block, bytes used less one record

// Little-endian reads; s16 gives the same bits as a signed value, so 0xFFF6 reads as -10.
int u16(const unsigned char *p) { return p[0] | (p[1] << 8); }
int s16(const unsigned char *p) { return qint16(quint16(u16(p))); }
quint32 u32(const unsigned char *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }

// pxlib's error callback keeps its latest non-warning message in the QString passed as data
// (m_pxError), so a failing PX_open_fp can be reported in pxlib's words.
void collectError(pxdoc_t *, int level, const char *message, void *data)
{
    if (level != PX_Warning && data)
        *static_cast<QString *>(data) = QString::fromLocal8Bit(message);
}

// Unicode of each byte of a single-byte code page. A byte the code page leaves undefined
// keeps its own value, as Windows reads it.
bool loadCharset(int codePage, std::array<QChar, 256> &out)
{
    // Every byte starts as itself, so bytes below 0x80 and any byte iconv cannot convert keep
    // their own value.
    for (int b = 0; b < 256; ++b)
        out[b] = QChar(b);
    // For example, code page 1252 gives the iconv name "CP1252"; an unknown name makes iconv_open
    // fail, and the caller reports the code page.
    const QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-32LE", name.constData());
    if (cd == iconv_t(-1))
        return false;
    // Only 0x80–0xFF are converted, one byte per call.
    for (int b = 0x80; b < 256; ++b) {
        char in = char(b);
        char *ip = &in;
        size_t il = 1;
        unsigned char outBuf[8] = {};
        char *op = reinterpret_cast<char *>(outBuf);
        size_t ol = sizeof outBuf;
        // Resets the conversion state before each byte, so a failed byte cannot disturb the next
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Accepted only when exactly four bytes (one UTF-32 unit) came out; a code point above
        // U+FFFF cannot fit in one QChar, so that byte keeps its own value.
        if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == sizeof outBuf - 4) {
            const quint32 u = u32(outBuf);
            if (u < 0x10000)
                out[b] = QChar(char16_t(u));
        }
    }
    iconv_close(cd);
    return true;
}

} // namespace

// Kinds outside the enum are matched against pxlib's constants, and any other kind is named "tipo"
// plus its number; size is used only for Alpha.
QString ParadoxTable::kindName(int kind, int size)
{
    switch (kind) {
    case Alpha: return QStringLiteral("Alpha %1").arg(size);
    case Date: return QStringLiteral("Date");
    case Short: return QStringLiteral("Short");
    case LongInteger: return QStringLiteral("Long Integer");
    case Currency: return QStringLiteral("Money");
    case Number: return QStringLiteral("Number");
    case Logical: return QStringLiteral("Logical");
    case Time: return QStringLiteral("Time");
    case Timestamp: return QStringLiteral("Timestamp");
    case AutoIncrement: return QStringLiteral("Autoincrement");
    case pxfMemoBLOb: return QStringLiteral("Memo");
    case pxfBLOb: return QStringLiteral("Binary");
    case pxfFmtMemoBLOb: return QStringLiteral("Formatted Memo");
    case pxfOLE: return QStringLiteral("OLE");
    case pxfGraphic: return QStringLiteral("Graphic");
    case pxfBCD: return QStringLiteral("BCD");
    case pxfBytes: return QStringLiteral("Bytes");
    }
    return QStringLiteral("tipo %1").arg(kind);
}

ParadoxTable::ParadoxTable(const QString &path) : m_path(path)
{
    // Steps in order: open, check the header and block chain by hand, hand the file to pxlib,
    // cross-check pxlib against the hand-read header, then lay out fields and the charset.
    m_file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!m_file)
        throw ParadoxError(ParadoxError::Reason::Damaged,
                           QStringLiteral("Impossibile aprire la tabella %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    try {
        std::fseek(m_file, 0, SEEK_END);
        // The file size is later compared with the length the header implies.
        m_fileSize = std::ftell(m_file);
        std::rewind(m_file);

        // The header is checked here before pxlib reads it: pxlib trusts its sizes and
        // counts, and a short read leaves it working on whatever its buffers held.
        unsigned char h[kDataHeaderEnd] = {};
        // A file shorter than the fixed header is refused; a file between 0x58 and 0x78 bytes
        // leaves the missing data-header bytes zero.
        const size_t got = std::fread(h, 1, sizeof h, m_file);
        if (got < size_t(kFixedHeader))
            damaged(QStringLiteral("il file (%1 byte) è più corto dell'intestazione di una tabella").arg(m_fileSize));
        m_recordSize = u16(h + 0x00);
        m_headerSize = u16(h + 0x02);
        const int fileType = h[0x04];
        const int blockKb = h[0x05];
        m_records = u32(h + 0x06);
        m_fileBlocks = u16(h + 0x0C);
        const int numFields = s16(h + 0x21);
        const int version = h[0x39];
        if (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB)
            damaged(QStringLiteral("non è una tabella Paradox (tipo di file %1)").arg(fileType));
        // Accepts version 3–12, blocks of 1–32 KB, 1–255 fields, a header long enough for two
        // bytes per field after its fixed part, and a record count within int range.
        if (version < 3 || version > 12 || blockKb < 1 || blockKb > 32 || m_recordSize <= 0 || numFields <= 0
            || numFields > 255 || m_headerSize < (version >= 5 ? kDataHeaderEnd : kFixedHeader) + 2 * numFields
            || m_records > 0x7fffffff)
            damaged(QStringLiteral("intestazione non valida"));
        m_blockSize = blockKb * 0x400;
        // A record must fit a block after its six-byte head; for example, 2 KB blocks allow
        // records up to 2042 bytes.
        if (m_recordSize > m_blockSize - kBlockHead)
            damaged(QStringLiteral("intestazione non valida"));
        // In 64 bits, so that large counts cannot overflow: a 2048-byte header and 10 blocks of
        // 4096 bytes need 43008 bytes.
        const qint64 needed = qint64(m_headerSize) + qint64(m_fileBlocks) * m_blockSize;
        if (m_fileSize < needed)
            damaged(QStringLiteral("il file è troncato: ha %1 byte, la sua intestazione ne indica %2").arg(m_fileSize).arg(needed));
        // The password's key: in the data header of version 4 files and later.
        const quint32 first = u32(h + 0x25);
        // For version 5 and later, a first word of 0xFF00FF00 sends the reading to offset 0x5C,
        // which counts as zero when the file ended before 0x78. Otherwise the word itself is the
        // key.
        const quint32 key = version >= 5 && first == 0xFF00FF00u ? (got == sizeof h ? u32(h + 0x5C) : 0) : first;
        if (key != 0)
            protectedTable();
        // The chain of data blocks must hold the records the header counts (pxlib would
        // only print its doubts).
        qint64 chained = 0;
        int blocks = 0;
        // Starts from the first-block number at 0x0E and follows each block's first word until 0.
        // Taking more steps than there are used blocks means the chain loops.
        for (int n = m_fileBlocks > 0 ? u16(h + 0x0E) : 0; n != 0; ++blocks) {
            if (blocks >= m_fileBlocks)
                damaged(QStringLiteral("la catena dei blocchi torna su se stessa"));
            unsigned char head[kBlockHead];
            // Block numbers are 1-based: block n starts at headerSize + (n-1) × blockSize.
            if (n < 1 || n > m_fileBlocks)
                damaged(QStringLiteral("la catena dei blocchi indica il blocco %1 di %2").arg(n).arg(m_fileBlocks));
            if (std::fseek(m_file, long(m_headerSize) + long(n - 1) * m_blockSize, SEEK_SET) != 0
                || std::fread(head, 1, sizeof head, m_file) != sizeof head)
                damaged(QStringLiteral("il blocco %1 non si può leggere").arg(n));
            chained += recordsIn(n, head);
            n = u16(head);
        }
        if (chained != m_records)
            damaged(QStringLiteral("i blocchi contengono %1 record, l'intestazione ne indica %2").arg(chained).arg(m_records));

        // m_pxError is passed as the callback's data.
        m_doc = PX_new3(collectError, nullptr, nullptr, nullptr, &m_pxError);
        if (!m_doc)
            damaged(QStringLiteral("memoria insufficiente"));
        // The hand reads moved the position; pxlib reads the header from this same FILE.
        std::rewind(m_file);
        if (PX_open_fp(m_doc, m_file) < 0)
            damaged(QStringLiteral("intestazione non leggibile") + (m_pxError.isEmpty() ? QString() : QStringLiteral(" (pxlib: %1)").arg(m_pxError)));
        const pxhead_t *head = m_doc->px_head;
        if (head->px_encryption != 0)
            protectedTable();
        // pxlib must agree with the header read above, or its field list cannot be trusted.
        if (head->px_numfields != numFields || head->px_recordsize != m_recordSize)
            damaged(QStringLiteral("intestazione non valida"));
        // Offsets are running sums in field order: sizes 4, 2 and 8 give offsets 0, 4 and 6, and a
        // record of 14 bytes.
        int offset = 0;
        for (int i = 0; i < head->px_numfields; ++i) {
            const pxfield_t &f = head->px_fields[i];
            Field field;
            field.name = QString::fromLatin1(f.px_fname ? f.px_fname : "");
            field.kind = (unsigned char)f.px_ftype;
            field.size = f.px_flen;
            field.offset = offset;
            if (field.name.isEmpty() || field.size <= 0)
                damaged(QStringLiteral("descrizione dei campi non valida"));
            offset += field.size;
            m_fields << field;
        }
        if (offset != m_recordSize)
            damaged(QStringLiteral("i campi occupano %1 byte, il record %2").arg(offset).arg(m_recordSize));
        // A code page of 0 or below falls back to 1252.
        m_codePage = head->px_doscodepage > 0 ? head->px_doscodepage : 1252;
        if (!loadCharset(m_codePage, m_charset))
            damaged(QStringLiteral("usa la pagina di codici %1, che questo sistema non conosce").arg(m_codePage));
        // Reading begins at pxlib's first block, or nowhere when no block is in use; m_block holds
        // exactly one block.
        m_nextBlock = m_fileBlocks > 0 ? int(head->px_firstblock) : 0;
        m_block.resize(m_blockSize);
    } catch (...) {
        if (m_doc)
            PX_delete(m_doc);
        std::fclose(m_file);
        throw;
    }
}

ParadoxTable::~ParadoxTable()
{
    PX_delete(m_doc);
    std::fclose(m_file);
}

void ParadoxTable::protectedTable() const
{
    throw ParadoxError(ParadoxError::Reason::Protected,
                       QStringLiteral("La tabella %1 è protetta da password: toglierla con il programma che la "
                                      "gestisce e ripetere l'importazione")
                           .arg(m_path));
}

void ParadoxTable::damaged(const QString &why) const
{
    throw ParadoxError(ParadoxError::Reason::Damaged, QStringLiteral("La tabella %1 è danneggiata: %2").arg(m_path, why));
}

// First field whose name matches, ignoring case.
int ParadoxTable::indexOf(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Counts a block's records from its head. With 100-byte records in 4096-byte blocks, 40 fit: used
// 3900 gives 40 records, used 4000 (41 records) is refused, and used -100 gives 0.
int ParadoxTable::recordsIn(int number, const unsigned char *head) const
{
    const int used = s16(head + 4);
    const int fits = (m_blockSize - kBlockHead) / m_recordSize;
    if (used == -m_recordSize)
        return 0; // a block whose records were all deleted
    if (used < 0 || used % m_recordSize != 0 || used / m_recordSize + 1 > fits)
        damaged(QStringLiteral("il blocco %1 dichiara %2 byte di dati").arg(number).arg(used + m_recordSize));
    return used / m_recordSize + 1;
}

// Reads the whole block, resets the position within it and takes the next block's number from its
// first word.
void ParadoxTable::readBlock(int number)
{
    if (number < 1 || number > m_fileBlocks)
        damaged(QStringLiteral("la catena dei blocchi indica il blocco %1 di %2").arg(number).arg(m_fileBlocks));
    if (std::fseek(m_file, long(m_headerSize) + long(number - 1) * m_blockSize, SEEK_SET) != 0
        || std::fread(m_block.data(), 1, size_t(m_blockSize), m_file) != size_t(m_blockSize))
        damaged(QStringLiteral("il blocco %1 non si può leggere").arg(number));
    const auto *b = reinterpret_cast<const unsigned char *>(m_block.constData());
    m_inBlock = recordsIn(number, b);
    m_atInBlock = 0;
    m_nextBlock = u16(b);
}

bool ParadoxTable::next()
{
    // Skips blocks with no records. At the chain's end, the records read must equal the header's
    // count.
    while (m_atInBlock == m_inBlock) {
        if (m_nextBlock == 0) {
            if (m_read != m_records)
                damaged(QStringLiteral("i blocchi contengono %1 record, l'intestazione ne indica %2").arg(m_read).arg(m_records));
            m_record = nullptr;
            return false;
        }
        // Bounds the walk as the constructor does, against a chain that loops.
        if (++m_blocksRead > m_fileBlocks)
            damaged(QStringLiteral("la catena dei blocchi torna su se stessa"));
        readBlock(m_nextBlock);
    }
    // Points into m_block and stays valid until the next block is read; the accessors need a
    // current record, that is, a next() that returned true.
    m_record = m_block.constData() + kBlockHead + m_atInBlock * m_recordSize;
    ++m_atInBlock;
    // Stops as soon as the chain yields more records than the header counts.
    if (++m_read > m_records)
        damaged(QStringLiteral("i blocchi contengono più record dei %1 indicati dall'intestazione").arg(m_records));
    return true;
}

bool ParadoxTable::isBlank(int field) const
{
    const char *v = value(field);
    // An Alpha field is blank when its first byte is zero; any other kind only when all its bytes
    // are zero.
    if (m_fields.at(field).kind == Alpha)
        return v[0] == '\0';
    for (int i = 0; i < m_fields.at(field).size; ++i)
        if (v[i] != '\0')
            return false;
    return true;
}

QString ParadoxTable::text(int field) const
{
    const auto *v = reinterpret_cast<const unsigned char *>(value(field));
    const int size = m_fields.at(field).size;
    int n = 0;
    // Text stops at the first zero byte or at the field's size; each byte is mapped through
    // m_charset.
    while (n < size && v[n] != 0)
        ++n;
    QString s(n, Qt::Uninitialized);
    QChar *out = s.data();
    for (int i = 0; i < n; ++i)
        out[i] = m_charset[v[i]];
    return s;
}

qint32 ParadoxTable::integer(int field) const
{
    char *v = const_cast<char *>(value(field));
    // A blank value returns 0 before pxlib decodes it.
    if (isBlank(field))
        return 0;
    // Short is decoded from two bytes; every other kind from four.
    if (m_fields.at(field).kind == Short) {
        short s = 0;
        PX_get_data_short(m_doc, v, 2, &s);
        return s;
    }
    long l = 0;
    PX_get_data_long(m_doc, v, 4, &l);
    return qint32(l);
}

double ParadoxTable::number(int field) const
{
    if (isBlank(field))
        return 0;
    double d = 0;
    // Decoded from eight bytes by pxlib.
    PX_get_data_double(m_doc, const_cast<char *>(value(field)), 8, &d);
    return d;
}

bool ParadoxTable::logical(int field) const
{
    char c = 0;
    // One byte, decoded by pxlib: any non-zero value is true. This accessor makes no blank check.
    PX_get_data_byte(m_doc, const_cast<char *>(value(field)), 1, &c);
    return c != 0;
}

} // namespace store
