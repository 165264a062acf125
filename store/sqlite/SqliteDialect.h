#pragma once

#include "store/DialectBase.h"

namespace store {

// SQLite: dates and times as ISO text, logicals as 0/1, the identity column is the
// rowid alias, case-insensitive text through the NOCASE collation.
class SqliteDialect : public DialectBase {
public:
    QString name() const override { return QStringLiteral("sqlite"); }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    void prepareOpen(const Location &loc, OpenMode mode) const override;
    void checkLocation(const Location &loc) const override;
    void configure(QSqlDatabase &db, const Location &loc) const override;
    void afterOpen(QSqlDatabase &db, const Location &loc) const override;
    ErrorText describeError(const QSqlError &error) const override;
    ErrorText describeFailure(const QSqlDatabase &db, const QSqlError &error) const override;
    QString describeLocation(const Location &loc) const override { return loc.path; }
    QString archiveIdentity(QSqlDatabase &db, const Location &loc) const override;
    // An SQLite result code and message as the user reads them; `systemError` is the
    // errno of the failed system call behind it, when known (a full disk shows as an
    // input/output error as often as a full one).
    static ErrorText describe(int code, const QString &engineText, int systemError = 0);

    // A new archive is built in "<file>.init" beside its place and moved there at once.
    QString stagingUrl(const Location &target) const override;
    std::unique_ptr<StagingReservation> reserveStaging(const Location &staging) const override;
    void publish(const Location &staging, const Location &target) const override;
    void discard(const Location &loc) const override;
    bool locationExists(const Location &loc) const override;

    const DialectForms &forms() const override;

    QStringList tableNames(QSqlDatabase &db) const override;
    TableInfo tableInfo(QSqlDatabase &db, const QString &table) const override;
    QList<IndexDef> indexes(QSqlDatabase &db, const QString &table) const override;

    // The cursor's statements run on SQLite's own handle of the connection: reading a
    // keyset of a million rows through the generic layer costs twice as much.
    std::unique_ptr<IdReader> idReader(Connection &c, const QString &sql) const override;
    std::unique_ptr<RowReader> rowReader(Connection &c, const QString &sql) const override;
    // On a reading connection of its own, in a read transaction: the snapshot of the
    // archive when it started, read again the same, while the main connection writes.
    std::unique_ptr<RowStream> rowStream(Connection &c, const QString &sql, const QVariantList &binds) const override;
    // One prepared statement stepped per row on the native handle: nothing to gain from
    // batches without a round trip, and the driver's binding costs more than the insert.
    std::unique_ptr<RowWriter> rowWriter(Connection &c, const QString &table, const QStringList &columns) const override;
};

} // namespace store
