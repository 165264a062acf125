#pragma once

#include "store/Dialect.h"

namespace store {

// What a backend declares and stores for each field kind, and the few pieces of SQL in
// which the backends differ: the data a dialect gives, from which the base builds its
// statements and the values it writes.
struct DialectForms {
    // Column types by field kind (in FieldKind's order); a text's "%1" takes its size. The
    // standard names unless the backend says otherwise.
    QString types[8] = {QStringLiteral("VARCHAR(%1)"), QStringLiteral("INTEGER"), QStringLiteral("DOUBLE PRECISION"),
                        QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("TIMESTAMP"),
                        QStringLiteral("BOOLEAN"), QString()};
    // The hidden identity column of a table without an autoincrement field.
    QString hiddenIdentityType;
    // Dates and times held as text in these forms (QDateTime's); where empty, in the
    // backend's own type. A time of whole seconds takes `wholeSecondTime` when given.
    QString date, time, wholeSecondTime, dateTime;
    // Logicals held as the numbers 0 and 1 rather than in a boolean type.
    bool logicalsAsNumbers = false;
    // A column in an order, plain and case-insensitive, and a case-insensitive comparison
    // with a parameter ("%1" the column). Only text compares case-insensitively.
    QString order, orderCaseInsensitive, equalsCaseInsensitive;
    // An index ends with the row's identity: the cursor orders by the index's fields and
    // then the identity, and reads the keyset from the index alone (where the backend's
    // indexes do not hold the identity by themselves).
    bool indexesCarryIdentity = false;
    // INSERT hands back the new row's identity (RETURNING), rather than the driver.
    bool insertReturnsIdentity = false;
    // How a writing transaction starts, and how it locks the rows of a table until it
    // ends ("%1" the table; empty when the write transaction already excludes every other
    // writer).
    QString beginWrite, lockTable;
};

// The base of the backends' dialects: types, stored values and SQL pieces built from the
// backend's table of forms, and every value read through the one table of conversions of
// FieldValues.h (the backends' native readers use it too). A backend keeps only what truly
// differs: opening, errors, catalogue, readers.
class DialectBase : public Dialect {
public:
    // What this backend declares and stores.
    virtual const DialectForms &forms() const = 0;
    // Statements that follow CREATE INDEX (a backend that folds names records the name as
    // declared, so that the catalogue gives it back).
    virtual QStringList afterCreateIndexSql(const QString &) const { return {}; }

    QString columnDecl(const FieldDef &f) const final;
    QString hiddenIdentityDecl() const final;
    QStringList createIndexSql(const QString &table, const IndexDef &index,
                               const QList<FieldDef> &fields) const final;

    QVariant toDb(FieldKind kind, const QVariant &value) const final;
    QVariant fromDb(FieldKind kind, const QVariant &value) const final { return fromValue(kind, value); }
    // A date alone at midnight.
    QVariant dateTimeParam(const QDateTime &value) const final;
    // A value as QtSql gives it, read into a field's kind.
    static QVariant fromValue(FieldKind kind, const QVariant &value);

    QString orderTerm(const QString &column, FieldKind kind, bool caseInsensitive) const final;
    QString equalsTerm(const QString &column, FieldKind kind, bool caseInsensitive) const final;
    QString beginWriteSql() const final { return forms().beginWrite; }
    QString lockTableSql(const QString &table) const final;
    QString insertSql(const QString &table, const QStringList &columns, const QString &identity) const final;
    bool insertReturnsIdentity() const final { return forms().insertReturnsIdentity; }
};

} // namespace store
