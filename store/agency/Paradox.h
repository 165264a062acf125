#pragma once

#include "store/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdio>

struct px_doc;

namespace store {

// A Paradox table that cannot be read as it is. The message names the file.
class ParadoxError : public DatabaseError {
public:
    enum class Reason { Damaged, Protected };
    ParadoxError(Reason reason, const QString &message) : DatabaseError(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// One Paradox table (a .db file) read front to back, record by record, without holding
// more than one data block. pxlib reads and checks the header and the field list and
// decodes the values; the data blocks are read here, in the order of their chain (pxlib
// finds a record by walking the chain from its start at every call, which makes a table
// of a million records quadratic). Damaged, truncated and password-protected files are
// refused before any record is read.
class ParadoxTable {
public:
    // Field kinds as the file records them.
    enum Kind {
        Alpha = 0x01,
        Date = 0x02,
        Short = 0x03,
        LongInteger = 0x04,
        Currency = 0x05,
        Number = 0x06,
        Logical = 0x09,
        Time = 0x14,
        Timestamp = 0x15,
        AutoIncrement = 0x16,
    };
    struct Field {
        QString name;
        int kind = 0;
        int size = 0;   // bytes in the record (characters for Alpha)
        int offset = 0; // in the record
    };
    // "Alpha 4", "Long Integer", ... as the users of Paradox call them.
    static QString kindName(int kind, int size = 0);

    explicit ParadoxTable(const QString &path); // throws ParadoxError
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    const QString &path() const { return m_path; }
    const QList<Field> &fields() const { return m_fields; }
    int indexOf(const QString &name) const; // case-insensitive, -1 when missing
    qint64 recordCount() const { return m_records; } // as the header says
    int codePage() const { return m_codePage; }

    // Moves to the next record; false after the last. Throws ParadoxError when the chain
    // of blocks does not hold what the header says.
    bool next();
    qint64 recordNumber() const { return m_read; } // of the current record, from 1

    // The current record's values. A blank field reads as blank, whatever its kind.
    bool isBlank(int field) const;
    QString text(int field) const;    // Alpha, in Unicode; trailing blanks as stored
    qint32 integer(int field) const;  // Short, Long Integer, Autoincrement, Date (day number), Time (ms)
    double number(int field) const;   // Number, Currency
    bool logical(int field) const;

private:
    [[noreturn]] void damaged(const QString &why) const;
    [[noreturn]] void protectedTable() const;
    const char *value(int field) const { return m_record + m_fields.at(field).offset; }
    void readBlock(int number);
    int recordsIn(int number, const unsigned char *head) const; // of a block, checked

    QString m_path;
    std::FILE *m_file = nullptr;
    px_doc *m_doc = nullptr;
    QString m_pxError; // pxlib's last word
    QList<Field> m_fields;
    qint64 m_records = 0;
    qint64 m_fileSize = 0;
    int m_recordSize = 0;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_fileBlocks = 0;
    int m_codePage = 0;
    std::array<QChar, 256> m_charset{};

    QByteArray m_block;
    int m_nextBlock = 0;     // the chain's next block, 0 at its end
    int m_blocksRead = 0;
    int m_inBlock = 0;       // records of the current block
    int m_atInBlock = 0;     // records of it already read
    qint64 m_read = 0;
    const char *m_record = nullptr;
};

} // namespace store
