#pragma once

#include "store/Types.h"

#include <QSqlDatabase>
#include <QSqlError>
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

    // Whether a location URL carries a password or another secret: a password in the
    // user part ("user:secret@", with or without "//") or a parameter that holds one
    // ("password=", "sslpassword=", ...). Such a URL never goes into the configuration.
    static bool carriesSecret(const QString &url);
    // The URL with every secret it carries replaced by "***", for messages and lists.
    static QString redacted(const QString &url);
};

// How a connection opens its location: an archive that exists (the normal case: a
// missing one is an error, nothing is created), or a new one being created.
enum class OpenMode { Existing, Create };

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

class Dialect;

// The rows of a query read once, front to back, without holding them: the client keeps
// the row it is on (and what the backend fetches ahead, a bounded batch).
class RowStream {
public:
    virtual ~RowStream() = default;
    // The result's column names, known once the statement has run.
    virtual QStringList columnNames() const = 0;
    // Moves to the next row; false after the last.
    virtual bool next() = 0;
    // Back before the first row, to read the same rows again (the ones the statement
    // selected when it ran, where the backend keeps them).
    virtual void rewind() = 0;
    // A value of the row, as the backend gives it (the caller converts it to its field).
    virtual QVariant value(int column) const = 0;
    // A value of the row converted to a field's kind: what `dialect.fromDb(kind,
    // value(column))` gives. A backend that can read it without the intermediate value
    // does so (a report or a file reads a million rows this way).
    virtual QVariant fieldValue(int column, FieldKind kind, const Dialect &dialect) const;
};

// Appends rows to one table without a dataset (a copy, an import): many rows to a
// statement where the backend gains by it. The values are as the archive stores them
// (what toDb gives), one per column in the writer's order.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void add(const QVariantList &row) = 0;
    // Writes the rows still held back.
    virtual void finish() = 0;
};

// Every difference between the backends lives in one of these: types, literals,
// identity columns, index catalogue, locking.
class Dialect {
public:
    virtual ~Dialect() = default;

    virtual QString name() const = 0;
    virtual QString driverName() const = 0;
    // Before the driver opens the location: refuses one that is missing or is not an
    // archive (mode Existing) and prepares one being created (mode Create); throws
    // DatabaseError with the reason, in Italian.
    virtual void prepareOpen(const Location &, OpenMode) const {}
    // What the location says by itself, before anything is opened: throws DatabaseError
    // with the rule broken when it could never open (a relative file, a schema name a
    // server cannot take). An alias is stored only for a location that passes.
    virtual void checkLocation(const Location &) const {}
    virtual void configure(QSqlDatabase &db, const Location &loc) const = 0;
    // Why the location could not be opened, from the engine's own message (the caller
    // names the archive): never a secret.
    virtual QString openFailure(const Location &loc, const QString &engineMessage) const;
    // Once the driver has opened the location (session settings, the schema to work in).
    virtual void afterOpen(QSqlDatabase &db, const Location &loc) const = 0;

    // An error of the backend as the user reads it. The causes the user can act on (an
    // archive locked, full, damaged, read-only, not an archive at all) come back in
    // Italian with `environment` set; any other keeps the engine's own text.
    struct ErrorText {
        QString text;
        bool environment = false;
    };
    virtual ErrorText describeError(const QSqlError &error) const;
    // The same with the connection at hand, which may tell more (the system's reason of a
    // write that failed: a full disk).
    virtual ErrorText describeFailure(const QSqlDatabase &, const QSqlError &error) const { return describeError(error); }
    // What the archive at an open location is, whatever the spelling that reached it
    // (a file by its device and inode, so that "/./" or a symbolic link name the same
    // one; a schema by its server's and database's own identity): two locations with the
    // same identity are the same archive.
    virtual QString archiveIdentity(QSqlDatabase &db, const Location &loc) const;
    // How messages name the location ("/path/archive.sqlite", the server and schema).
    virtual QString describeLocation(const Location &loc) const { return redactedUrl(loc); }
    static QString redactedUrl(const Location &loc) { return Location::redacted(loc.url); }

    // A new archive is built where no program looks for it, then published at its place
    // complete: the staging location (the target itself when the backend's own
    // transaction is enough), the move into place (refused when something is already
    // there), and the removal of a staging location a failed or killed build left.
    virtual QString stagingUrl(const Location &target) const { return target.url; }
    // Holds the staging location for one build (two builds of the same archive never
    // share it) and clears what a killed build left there; throws when another build
    // holds it. Null when the backend needs nothing of the kind.
    class StagingReservation {
    public:
        virtual ~StagingReservation() = default;
    };
    virtual std::unique_ptr<StagingReservation> reserveStaging(const Location &staging) const;
    virtual void publish(const Location &staging, const Location &target) const;
    // Removes what a failed creation left at a location (a staging file, or an archive
    // published whose alias could not be stored).
    virtual void discard(const Location &loc) const;
    // Whether something is at the location already (the SQLite file exists).
    virtual bool locationExists(const Location &) const { return false; }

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
    // The kind of the field of that name (any case) among `fields`; Integer when none.
    static FieldKind kindOf(const QList<FieldDef> &fields, const QString &name);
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
    // Starts a transaction that only reads and sees one state of the archive throughout
    // (the one of its first read), while other programs go on writing.
    virtual QString beginReadSql() const { return QStringLiteral("BEGIN"); }
    // Fault injection: the connection to a server drops (nothing for a file).
    virtual void dropConnection(QSqlDatabase &) const {}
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
    // A statement's rows read forward only. Other statements may run on the connection
    // while the stream is open; the stream reads what was committed when it started.
    virtual std::unique_ptr<RowStream> rowStream(Connection &c, const QString &sql, const QVariantList &binds) const;
    // Rows appended to `table`, its `columns` given (the identity among them, when the rows
    // keep theirs), in the caller's transaction.
    virtual std::unique_ptr<RowWriter> rowWriter(Connection &c, const QString &table, const QStringList &columns) const;

    static std::unique_ptr<Dialect> forScheme(const QString &scheme); // throws
};

} // namespace store
