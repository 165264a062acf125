#pragma once

#include "store/Types.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace store {

// A parsed location URL: sqlite:/path/file.sqlite or
// postgresql://user@host:port/dbname?schema=name.
struct Location {
    QString url;
    QString scheme;   // "sqlite" or "postgresql"
    QString path;     // SQLite file
    QString host;
    int port = 0;
    QString user;
    QString database;
    QString schema;
    // Further connection settings of a server location, as the URL gives them
    // (service, sslmode, connect_timeout, ...): never a password.
    QList<QPair<QString, QString>> options;

    static Location parse(const QString &url); // throws DatabaseError
};

// What the catalogue says of one table.
struct TableInfo {
    QString name;              // as stored
    QList<FieldDef> fields;    // visible fields, in stored order
    QString identity;          // column that identifies a row
    bool identityHidden = true;

    int indexOf(const QString &field) const; // case-insensitive, -1 when missing
};

class Connection;

// Reads the identities a keyset query returns (the cursor's hot path).
class IdReader {
public:
    virtual ~IdReader() = default;
    virtual void read(const QVariantList &binds, std::vector<qint64> &out) = 0;
};

// Reads one row by identity into values of the fields' kinds.
class RowReader {
public:
    virtual ~RowReader() = default;
    virtual bool read(qint64 id, const QList<FieldDef> &fields, QVector<QVariant> &values) = 0;
};

// Every difference between the backends lives in one of these: types, literals,
// identity columns, index catalogue, locking.
class Dialect {
public:
    virtual ~Dialect() = default;

    virtual QString name() const = 0;
    virtual QString driverName() const = 0;
    virtual void configure(QSqlDatabase &db, const Location &loc) const = 0;
    // What the user reads when the location cannot be opened (the engine's own message
    // within): never a secret.
    virtual QString openFailure(const Location &loc, const QString &engineMessage) const;
    // Once the driver has opened the location (session settings, the schema to work in).
    virtual void afterOpen(QSqlDatabase &db, const Location &loc) const = 0;

    // Name of the hidden identity column of tables without an autoincrement field.
    static QString hiddenIdentity() { return QStringLiteral("RecId"); }

    // DDL
    virtual QString columnDecl(const FieldDef &f) const = 0;
    virtual QString hiddenIdentityDecl() const = 0;
    virtual QStringList createIndexSql(const QString &table, const IndexDef &index,
                                       const QList<FieldDef> &fields) const = 0;
    // Statements that follow CREATE TABLE (a backend that folds names records the names
    // as declared, so that the catalogue gives them back).
    virtual QStringList afterCreateTableSql(const QString &, const QList<FieldDef> &) const { return {}; }
    // After rows were written with their identities given (a copy): the next identity
    // the table hands out follows the highest one.
    virtual QStringList identityResetSql(const QString &, const QString &) const { return {}; }
    // Name under which the primary index of a table is stored.
    static QString primaryIndexName(const QString &table) { return table + QStringLiteral("_pk"); }

    // Catalogue
    virtual QStringList tableNames(QSqlDatabase &db) const = 0;
    virtual TableInfo tableInfo(QSqlDatabase &db, const QString &table) const = 0;
    virtual QList<IndexDef> indexes(QSqlDatabase &db, const QString &table) const = 0;

    // Values: what the program sees <-> what the backend stores.
    virtual QVariant toDb(FieldKind kind, const QVariant &value) const = 0;
    virtual QVariant fromDb(FieldKind kind, const QVariant &value) const = 0;
    // A query parameter set as a date-time.
    virtual QVariant dateTimeParam(const QDateTime &value) const = 0;

    // SQL pieces
    virtual QString orderTerm(const QString &column, FieldKind kind, bool caseInsensitive) const = 0;
    virtual QString equalsTerm(const QString &column, FieldKind kind, bool caseInsensitive) const = 0;
    virtual QString beginWriteSql() const = 0;
    // Locks the rows of a table until the end of the transaction (empty when the
    // write transaction already excludes every other writer).
    virtual QString lockTableSql(const QString &table) const = 0;
    // INSERT returning the identity of the new row.
    virtual QString insertSql(const QString &table, const QStringList &columns,
                              const QString &identity) const = 0;
    virtual bool insertReturnsIdentity() const = 0;

    // Readers for the cursor's statements; the generic ones go through QtSql.
    virtual std::unique_ptr<IdReader> idReader(Connection &c, const QString &sql) const;
    virtual std::unique_ptr<RowReader> rowReader(Connection &c, const QString &sql) const;

    static std::unique_ptr<Dialect> forScheme(const QString &scheme); // throws
};

} // namespace store
