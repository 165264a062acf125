#pragma once

#include "store/DialectBase.h"

namespace store {

// PostgreSQL: an archive is a schema of a database on a server (the URL's ?schema=,
// "public" when none). Names are unquoted, so the server folds them to lower case; the
// names as declared are kept as comments on the tables, columns and indexes and come back
// from the catalogue. Text columns compare and sort by code point (COLLATE "C") and blank
// values sort first, as on SQLite; case-insensitive indexes and orders go through lower().
// Logicals are BOOLEAN, dates DATE and TIME, identities identity columns. The password is
// never in the URL: libpq reads it from the user's .pgpass (or PGPASSFILE) or a service.
class PostgresDialect : public DialectBase {
public:
    QString name() const override { return QStringLiteral("postgresql"); }
    QString driverName() const override { return QStringLiteral("QPSQL"); }
    void checkLocation(const Location &loc) const override { schemaOf(loc); }
    void configure(QSqlDatabase &db, const Location &loc) const override;
    void afterOpen(QSqlDatabase &db, const Location &loc) const override;
    QString archiveIdentity(QSqlDatabase &db, const Location &loc) const override;
    // Names the server, the role and the database, and where the password comes from.
    QString openFailure(const Location &loc, const QString &engineMessage) const override;
    ErrorText describeError(const QSqlError &error) const override;

    const DialectForms &forms() const override;
    QStringList afterCreateIndexSql(const QString &index) const override;
    QStringList afterCreateTableSql(const QString &table, const QList<FieldDef> &fields) const override;
    QStringList identityResetSql(const QString &table, const QString &identity) const override;

    QStringList tableNames(QSqlDatabase &db) const override;
    TableInfo tableInfo(QSqlDatabase &db, const QString &table) const override;
    QList<IndexDef> indexes(QSqlDatabase &db, const QString &table) const override;

    QString beginReadSql() const override { return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
    void dropConnection(QSqlDatabase &db) const override;

    // The cursor's statements go through libpq on the driver's own connection, prepared
    // once, with binary results: one round trip for each read.
    std::unique_ptr<IdReader> idReader(Connection &c, const QString &sql) const override;
    std::unique_ptr<RowReader> rowReader(Connection &c, const QString &sql) const override;
    // A server-side cursor fetched in batches: the client holds one batch, and other
    // statements may run on the connection between two fetches.
    std::unique_ptr<RowStream> rowStream(Connection &c, const QString &sql, const QVariantList &binds) const override;

    // The schema a location names: a plain identifier, "public" when none. Throws for
    // anything else (it goes into SET search_path).
    static QString schemaOf(const Location &loc);
};

} // namespace store
