#include "store/agency/Copy.h"
#include "store/agency/Schema.h"
#include "store/agency/Fields.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Error.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <memory>

namespace store {

using namespace agency;

namespace {

// The tables of the archive at `c`, in the layout's order, the layout record last.
QStringList archiveTables(Connection &c)
{
    QStringList out;
    for (const TableSchema &t : agencySchema())
        if (auto name = c.findTable(t.name))
            out << *name;
    if (auto info = c.findTable(schemaInfoTable()))
        out << *info;
    return out;
}

// Copies the rows of one table, identities included; returns how many.
qint64 copyRows(Connection &from, const QString &source, Connection &to, const QString &target)
{
    const TableInfo &in = from.tableInfo(source);
    const TableInfo &out = to.tableInfo(target);
    struct Column {
        QString name;
        FieldKind kind;
    };
    QList<Column> columns{{in.identity, FieldKind::Integer}};
    for (const FieldDef &f : in.fields) {
        if (f.name.compare(in.identity, Qt::CaseInsensitive) == 0)
            continue;
        const int k = out.indexOf(f.name);
        if (k < 0)
            throw DatabaseError(QStringLiteral("La tabella %1 dell'archivio di destinazione non ha il campo %2")
                                    .arg(target, f.name));
        columns << Column{f.name, f.kind};
    }
    if (out.identity.compare(in.identity, Qt::CaseInsensitive) != 0)
        throw DatabaseError(QStringLiteral("La tabella %1 ha un'identità diversa nei due archivi (%2, %3)")
                                .arg(target, in.identity, out.identity));
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    const auto read = from.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                       .arg(names.join(QStringLiteral(", ")), source, in.identity));
    const auto write = to.dialect().rowWriter(to, target, names);
    QVariantList values;
    from.exec(*read);
    qint64 n = 0;
    while (read->next()) {
        values.clear();
        values << read->value(0).toLongLong();
        for (int i = 1; i < columns.size(); ++i) {
            const FieldKind kind = columns.at(i).kind;
            values << to.dialect().toDb(kind, from.dialect().fromDb(kind, read->value(i)));
        }
        write->add(values);
        ++n;
    }
    write->finish();
    read->finish();
    for (const QString &sql : to.dialect().identityResetSql(target, out.identity))
        to.execute(sql);
    return n;
}

} // namespace

qint64 tableRows(Connection &c, const QString &table)
{
    const auto q = c.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    c.exec(*q);
    const qint64 n = q->next() ? q->value(0).toLongLong() : 0;
    q->finish();
    return n;
}

double fieldSum(Connection &c, const QString &table, const QString &field)
{
    const auto q = c.prepare(QStringLiteral("SELECT SUM(%1) FROM %2").arg(field, table));
    c.exec(*q);
    const double s = q->next() ? q->value(0).toDouble() : 0;
    q->finish();
    return s;
}

QList<CopiedTable> copyArchive(Connection &from, Connection &to, bool replace)
{
    // Before any lock: the same archive reached twice would wait on itself.
    if (&from == &to || from.archiveIdentity() == to.archiveIdentity())
        throw CopyRefused(QStringLiteral("%1 e %2 sono lo stesso archivio").arg(from.archiveLabel(), to.archiveLabel()));
    const QStringList sources = archiveTables(from);
    if (!from.findTable(kMovimenti))
        throw DatabaseError(QStringLiteral("L'archivio %1 non contiene le tabelle dell'agenzia").arg(from.url()));

    // The source is read inside a transaction of its own, so that no desk changes it
    // half-way through the copy.
    Transaction reading(from);
    Transaction writing(to);
    // What this program copies is the layout it knows: a newer one on either side
    // would lose what it does not know.
    try {
        checkWritable(from);
        checkWritable(to);
    } catch (const DatabaseError &e) {
        throw CopyRefused(e.message());
    }
    // Checked under the target's write lock: another copy may have filled it.
    const ArchiveKind kind = archiveKind(from);
    if (!to.findTable(kMovimenti)) {
        createSchema(to, kind == ArchiveKind::Historical);
    } else {
        // The historical archive holds the registrations only: in place of the live one
        // it would take the agency header, the ledger and the code tables with it.
        if (const ArchiveKind there = archiveKind(to); there != kind)
            throw CopyRefused(QStringLiteral("%1 è un archivio %2 e %3 un archivio %4: un archivio non ne sostituisce "
                                             "uno dell'altro tipo, e --sostituisci sostituisce solo dati dello "
                                             "stesso tipo. Nulla è stato copiato.")
                                  .arg(from.archiveLabel(), archiveKindName(kind), to.archiveLabel(),
                                       archiveKindName(there)));
        for (const QString &t : archiveTables(to)) {
            if (tableRows(to, t) == 0 || t.compare(schemaInfoTable(), Qt::CaseInsensitive) == 0)
                continue;
            if (!replace)
                throw CopyRefused(QStringLiteral("L'archivio di destinazione %1 contiene già dei dati (tabella %2): "
                                                 "per sostituirli usare --sostituisci")
                                      .arg(to.archiveLabel(), t));
        }
    }
    for (const QString &t : archiveTables(to))
        to.execute(QStringLiteral("DELETE FROM %1").arg(t));

    QList<CopiedTable> report;
    for (const QString &source : sources) {
        const auto target = to.findTable(source);
        if (!target)
            throw DatabaseError(QStringLiteral("L'archivio di destinazione %1 non ha la tabella %2").arg(to.url(), source));
        CopiedTable copied;
        copied.name = source;
        for (const TableSchema &t : agencySchema())
            if (t.name.compare(source, Qt::CaseInsensitive) == 0)
                copied.name = t.name;
        copied.sourceRows = tableRows(from, source);
        const qint64 written = copyRows(from, source, to, *target);
        copied.targetRows = tableRows(to, *target);
        if (written != copied.sourceRows || copied.targetRows != copied.sourceRows)
            throw DatabaseError(QStringLiteral("Copia della tabella %1 non riuscita: %2 righe nell'origine, %3 nella "
                                               "destinazione; nulla è stato copiato")
                                    .arg(copied.name)
                                    .arg(copied.sourceRows)
                                    .arg(copied.targetRows));
        for (const FieldDef &f : from.tableInfo(source).fields) {
            if (f.kind != FieldKind::Float)
                continue;
            CopiedTable::Sum s{f.name, fieldSum(from, source, f.name), fieldSum(to, *target, f.name)};
            // Amounts are 8-byte floats on both backends: the same values give the same sum
            // up to the order of the additions.
            if (std::fabs(s.source - s.target) > 1e-6 * std::max(1.0, std::fabs(s.source)))
                throw DatabaseError(QStringLiteral("Copia della tabella %1 non riuscita: la somma di %2 è %3 "
                                                   "nell'origine e %4 nella destinazione; nulla è stato copiato")
                                        .arg(copied.name, f.name)
                                        .arg(s.source, 0, 'f', 2)
                                        .arg(s.target, 0, 'f', 2));
            copied.sums << s;
        }
        report << copied;
    }
    // The target waits for no alias of the source's.
    clearPendingAlias(to);
    writing.commit();
    reading.commit();
    to.forgetCatalogue();
    return report;
}

} // namespace store
