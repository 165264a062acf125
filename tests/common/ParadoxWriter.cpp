/*
 * Writes a Paradox table file through pxlib. The constructor turns the fields into pxlib
 * descriptions and creates the document inside a fixed-size memory buffer opened as a FILE stream.
 * add packs each row into one reused record buffer, and close finishes the document and copies the
 * buffer to the path in a single write. pxlib's errors reach C++ only through keepError and the
 * shared lastError, which check reads after each call. close must come last: the destructor calls
 * it if nobody did and swallows its errors.
 */
#include "common/ParadoxWriter.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <paradox.h>
}

namespace testsupport {

using P = store::ParadoxTable;

namespace {

// pxlib's complaints are checked after each call: no exception crosses its C frames.
std::string lastError;

// Warnings are dropped. Any other message overwrites the last one and stays until check reads it.
void keepError(pxdoc_t *, int level, const char *message, void *)
{
    if (level != PX_Warning)
        lastError = message;
}

// Throws when the call failed or an error was recorded since the last check. It clears the message
// first, so one error cannot fail a later call too.
void check(int result, const QString &path)
{
    if (result < 0 || !lastError.empty()) {
        const std::string why = lastError;
        lastError.clear();
        throw std::runtime_error("pxlib, " + path.toStdString() + ": " + why);
    }
}

} // namespace

// Pure ASCII goes straight through Latin-1. Other text goes through one iconv converter opened on
// first use and kept for the whole process.
QByteArray ParadoxWriter::windows1252(const QString &s)
{
    bool ascii = true;
    for (const QChar c : s)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return s.toLatin1();
    static const iconv_t cd = iconv_open("CP1252", "UTF-8");
    if (cd == iconv_t(-1))
        throw std::runtime_error("no Windows-1252 converter");
    const QByteArray utf8 = s.toUtf8();
    // Windows-1252 needs one byte per character and UTF-8 at least one, so the output fits in the
    // input's size. E.g. "città" is 6 bytes in UTF-8 and 5 after conversion; the truncate drops
    // the unused byte.
    QByteArray out(utf8.size(), '\0');
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char *op = out.data();
    size_t outLeft = size_t(out.size());
    // Resets the shared converter's state before each conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A character with no Windows-1252 form makes the conversion fail, and the call throws.
    if (iconv(cd, &in, &inLeft, &op, &outLeft) == size_t(-1))
        throw std::runtime_error("text not in Windows-1252: " + s.toStdString());
    out.truncate(out.size() - int(outLeft));
    return out;
}

// Only strings keep a size here; the constructor sizes every other type. Any kind not listed
// becomes a long integer.
ParadoxWriter::Field ParadoxWriter::fieldFor(const store::FieldDef &f)
{
    switch (f.kind) {
    case store::FieldKind::String: return {f.name, P::Alpha, f.size};
    case store::FieldKind::Float: return {f.name, P::Number, 0};
    case store::FieldKind::Date: return {f.name, P::Date, 0};
    case store::FieldKind::Time: return {f.name, P::Time, 0};
    case store::FieldKind::Boolean: return {f.name, P::Logical, 0};
    case store::FieldKind::AutoInc: return {f.name, P::AutoIncrement, 0};
    default: return {f.name, P::LongInteger, 0};
    }
}

ParadoxWriter::ParadoxWriter(const QString &path, const QList<Field> &fields, int blockKb)
    : m_path(path), m_fields(fields)
{
    // pxlib takes the descriptions and frees them with the document.
    auto *pxf = static_cast<pxfield_t *>(std::malloc(sizeof(pxfield_t) * size_t(fields.size())));
    // Alpha keeps its declared width; otherwise Short takes 2 bytes, Number 8, Logical 1 and
    // anything else 4. m_fields gets the same sizes so add can step through the record. E.g. Alpha
    // 10, Number and Date make a 22-byte record.
    int recordSize = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const Field &f = fields.at(i);
        int size = f.size;
        switch (f.kind) {
        case P::Alpha: break;
        case P::Short: size = 2; break;
        case P::Number: size = 8; break;
        case P::Logical: size = 1; break;
        default: size = 4;
        }
        pxf[i].px_fname = strdup(f.name.toLatin1().constData());
        pxf[i].px_ftype = char(f.kind);
        pxf[i].px_flen = size;
        pxf[i].px_fdc = 0;
        recordSize += size;
        m_fields[i].size = size;
    }
    m_doc = PX_new2(keepError, nullptr, nullptr, nullptr);
    // Room for the largest table a test or benchmark writes; untouched pages cost nothing.
    m_buffer = static_cast<char *>(std::calloc(1, kCapacity));
    // fmemopen gives pxlib a FILE stream over the buffer, so the whole table is built in memory.
    m_memory = m_buffer ? fmemopen(m_buffer, kCapacity, "w+") : nullptr;
    if (!m_memory)
        throw std::runtime_error("no memory for " + path.toStdString());
    check(PX_create_fp(m_doc, pxf, int(fields.size()), m_memory, pxfFileTypNonIndexDB), path);
    // A positive block size replaces the header's px_maxtablesize; zero or less keeps pxlib's own
    // value.
    if (blockKb > 0)
        m_doc->px_head->px_maxtablesize = blockKb;
    m_record.resize(recordSize);
}

ParadoxWriter::~ParadoxWriter()
{
    if (!m_closed) {
        try {
            close();
        } catch (...) {
        }
    }
}

void ParadoxWriter::setAutoIncrement(int last)
{
    m_doc->px_head->px_autoinc = last;
}

void ParadoxWriter::setEncryption(unsigned long key)
{
    m_doc->px_head->px_encryption = key;
}

void ParadoxWriter::add(const QVariantList &values)
{
    // Zeroing the record first leaves a null field, or one past the end of values, as all zero
    // bytes.
    std::memset(m_record.data(), 0, size_t(m_record.size()));
    char *p = m_record.data();
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field &f = m_fields.at(i);
        const QVariant v = values.value(i);
        if (!v.isNull()) {
            switch (f.kind) {
            case P::Alpha: {
                // A byte array is taken as already encoded; text is converted. Either way it is
                // cut to the field's width.
                QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : windows1252(v.toString());
                bytes.truncate(f.size);
                PX_put_data_alpha(m_doc, p, f.size, bytes.data());
                break;
            }
            // A date is stored as Qt's Julian day less a fixed offset.
            case P::Date: PX_put_data_long(m_doc, p, 4, int(v.toDate().toJulianDay() - 1721425)); break;
            case P::Time: PX_put_data_long(m_doc, p, 4, v.toTime().msecsSinceStartOfDay()); break;
            case P::Short: PX_put_data_short(m_doc, p, 2, short(v.toInt())); break;
            case P::Number: PX_put_data_double(m_doc, p, 8, v.toDouble()); break;
            case P::Logical: PX_put_data_byte(m_doc, p, 1, v.toBool() ? 1 : 0); break;
            default: PX_put_data_long(m_doc, p, 4, v.toInt());
            }
        }
        // The pointer advances even for a null value, keeping every field at its fixed offset.
        p += f.size;
    }
    check(PX_put_record(m_doc, m_record.data()), m_path);
}

void ParadoxWriter::close()
{
    // Marked closed before anything can throw, so the destructor never runs close a second time.
    m_closed = true;
    PX_close(m_doc);
    std::fflush(m_memory);
    // The end of the stream gives the number of bytes pxlib wrote. It is read before the stream is
    // closed.
    std::fseek(m_memory, 0, SEEK_END);
    const long size = std::ftell(m_memory);
    PX_delete(m_doc);
    std::fclose(m_memory);
    QFile out(m_path);
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(m_buffer, size) == size;
    std::free(m_buffer);
    m_buffer = nullptr;
    // A size that reaches kCapacity means the buffer was full and the table may be cut short, so
    // it fails even when the file was written.
    if (!written || size >= long(kCapacity))
        throw std::runtime_error("cannot write " + m_path.toStdString());
}

void writeParadoxTable(const QString &path, const QList<ParadoxWriter::Field> &fields,
                       const QList<QVariantList> &rows, int autoIncrement)
{
    ParadoxWriter w(path, fields);
    for (const QVariantList &r : rows)
        w.add(r);
    // Rows go in the order given. A zero autoIncrement leaves the header's counter as pxlib set
    // it.
    if (autoIncrement)
        w.setAutoIncrement(autoIncrement);
    w.close();
}

} // namespace testsupport
