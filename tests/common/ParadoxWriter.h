#pragma once

// Paradox tables written with pxlib's own writing functions: the fixtures of the import's
// tests and benchmark (no table comes from anywhere else).
#include "store/agency/Paradox.h"
#include "store/Types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdio>

struct px_doc;

namespace testsupport {

class ParadoxWriter {
public:
    struct Field {
        QString name;
        int kind = store::ParadoxTable::Alpha; // the kinds the reader names
        int size = 0; // characters of an Alpha field
    };

    // A table at `path` (replaced), its data blocks of `blockKb` kilobytes (0: pxlib's
    // choice for the record size). The file is built in memory, where pxlib's many small
    // reads and seeks cost nothing, and written out by close().
    ParadoxWriter(const QString &path, const QList<Field> &fields, int blockKb = 0);
    ~ParadoxWriter();
    ParadoxWriter(const ParadoxWriter &) = delete;
    ParadoxWriter &operator=(const ParadoxWriter &) = delete;

    // The values of the next record, one per field: a null QVariant leaves the field blank;
    // Alpha takes a QString (written in Windows-1252) or a QByteArray (written as it is),
    // Date a QDate, Time a QTime, Logical a bool, the others numbers.
    void add(const QVariantList &values);
    // The table's counter of Autoincrement values, as the header keeps it.
    void setAutoIncrement(int last);
    // A table protected by a password: pxlib encrypts its blocks with this key.
    void setEncryption(unsigned long key);
    void close();

    static QByteArray windows1252(const QString &s);
    // The Paradox field an archive's field comes from (Alpha n, Long Integer, Number, Date,
    // Time, Logical, Autoincrement).
    static Field fieldFor(const store::FieldDef &f);

private:
    QString m_path;
    QList<Field> m_fields;
    px_doc *m_doc = nullptr;
    std::FILE *m_memory = nullptr;
    static constexpr size_t kCapacity = size_t(1) << 30;
    char *m_buffer = nullptr;
    QByteArray m_record;
    bool m_closed = false;
};

// Builds a table in one call.
void writeParadoxTable(const QString &path, const QList<ParadoxWriter::Field> &fields,
                       const QList<QVariantList> &rows, int autoIncrement = 0);

} // namespace testsupport
