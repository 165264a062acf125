#include "store/sqlite/SqliteDialect.h"
#include "store/Error.h"
#include "store/Connection.h"
#include "store/Catalogue.h"
#include "store/FieldValues.h"

#include "platform/Files.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <cstring>
#include <string>
#include <vector>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

int nativeCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : SQLITE_ERROR;
}

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return text;
}

// The errno of the last system call SQLite saw fail on the connection, 0 when unknown.
int systemErrorOf(const QSqlDatabase &db)
{
    if (const QSqlDriver *driver = db.driver()) {
        const QVariant h = driver->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData()))
                return sqlite3_system_errno(handle);
    }
    return 0;
}

QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto fail = [&q, &db] {
        throw DatabaseError(
            SqliteDialect::describe(nativeCode(q.lastError()), errorText(q.lastError()), systemErrorOf(db)).text);
    };
    if (!q.prepare(sql))
        fail();
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        fail();
    return q;
}

// The files SQLite keeps beside an archive while it is in use.
const char *const kCompanions[] = {"-wal", "-shm", "-journal"};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString SqliteDialect::archiveIdentity(QSqlDatabase &, const Location &loc) const
{
    struct stat st {};
    if (::stat(QFile::encodeName(loc.path).constData(), &st) != 0)
        return QStringLiteral("sqlite:") + QDir::cleanPath(loc.path);
    return QStringLiteral("sqlite:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

void SqliteDialect::checkLocation(const Location &loc) const
{
    // A relative file would be looked for in whatever folder the program runs from.
    if (QFileInfo(loc.path).isRelative())
        throw DatabaseError(QStringLiteral("il percorso del file non è assoluto ('%1'): nell'alias va il percorso completo")
                                .arg(loc.path));
}

void SqliteDialect::prepareOpen(const Location &loc, OpenMode mode) const
{
    checkLocation(loc);
    const QFileInfo file(loc.path);
    if (mode == OpenMode::Create) {
        QString why;
        if (!file.exists() && !platform::Files::createExclusive(loc.path, platform::Files::archivePermissions(), &why))
            throw DatabaseError(QStringLiteral("impossibile creare il file (%1)").arg(why));
        return;
    }
    if (!file.exists())
        throw DatabaseError(QStringLiteral("il file non esiste (un archivio nuovo si crea con lombrivo init)"));
    if (file.isDir())
        throw DatabaseError(QStringLiteral("è una cartella, non un file di archivio"));
    if (!file.isReadable())
        throw DatabaseError(QStringLiteral("permesso di lettura del file negato"));
    // Only what stat says: the file is never opened here. Closing a descriptor of a file
    // drops every lock this process holds on it, SQLite's included, so another program
    // could then take a connection of ours for gone and remove its journal. A file that
    // is no archive is told by the engine itself (SQLITE_NOTADB, in Italian).
    if (file.size() == 0)
        throw DatabaseError(QStringLiteral("il file è vuoto, non è un archivio"));
}

void SqliteDialect::configure(QSqlDatabase &db, const Location &loc) const
{
    // Opened read-write without creating: a file that is not there is never made here
    // (prepareOpen makes the one being created).
    db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(loc.path, "/"))
                       + QStringLiteral("?mode=rw"));
    // Writers of other programs wait for each other instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000;QSQLITE_OPEN_URI"));
}

SqliteDialect::ErrorText SqliteDialect::describe(int code, const QString &engineText, int systemError)
{
    const int primary = code & 0xff;
    if (primary == SQLITE_FULL
        || ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && (systemError == ENOSPC || systemError == EDQUOT)))
        return {QStringLiteral("disco pieno: liberare spazio sul disco e riprovare"),
                true};
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return {QStringLiteral("l'archivio è bloccato da un altro programma: riprovare fra poco"), true};
    case SQLITE_NOMEM: return {QStringLiteral("memoria insufficiente"), true};
    case SQLITE_READONLY:
        return {QStringLiteral("l'archivio è in sola lettura (permessi del file o della cartella)"), true};
    case SQLITE_IOERR: return {QStringLiteral("errore di lettura o scrittura sul disco"), true};
    case SQLITE_CORRUPT: return {QStringLiteral("l'archivio è danneggiato"), true};
    case SQLITE_CANTOPEN:
        return {QStringLiteral("impossibile aprire il file dell'archivio (percorso o permessi)"), true};
    case SQLITE_NOTADB: return {QStringLiteral("il file non è un archivio"), true};
    case SQLITE_PERM:
    case SQLITE_AUTH: return {QStringLiteral("accesso all'archivio negato"), true};
    case SQLITE_CONSTRAINT: {
        static const QString unique = QStringLiteral("UNIQUE constraint failed: ");
        static const QString notNull = QStringLiteral("NOT NULL constraint failed: ");
        if (engineText.startsWith(unique))
            return {QStringLiteral("esiste già una riga con la stessa chiave (%1)").arg(engineText.mid(unique.size())), false};
        if (engineText.startsWith(notNull))
            return {QStringLiteral("il campo %1 non può restare vuoto").arg(engineText.mid(notNull.size())), false};
        break;
    }
    default: break;
    }
    return {engineText.isEmpty() ? QStringLiteral("Errore del motore di archivio") : engineText, false};
}

SqliteDialect::ErrorText SqliteDialect::describeError(const QSqlError &error) const
{
    return describe(nativeCode(error), errorText(error));
}

SqliteDialect::ErrorText SqliteDialect::describeFailure(const QSqlDatabase &db, const QSqlError &error) const
{
    return describe(nativeCode(error), errorText(error), systemErrorOf(db));
}

QString SqliteDialect::stagingUrl(const Location &target) const
{
    return QStringLiteral("sqlite:") + target.path + QStringLiteral(".init");
}

namespace {

class FileReservation : public Dialect::StagingReservation {
public:
    explicit FileReservation(int fd) : m_fd(fd) {}
    ~FileReservation() override { ::close(m_fd); }

private:
    int m_fd;
};

} // namespace

std::unique_ptr<Dialect::StagingReservation> SqliteDialect::reserveStaging(const Location &staging) const
{
    const QByteArray name = QFile::encodeName(staging.path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DatabaseError(QStringLiteral("Impossibile creare il file %1: %2").arg(staging.path, systemError()));
    // flock, not the POSIX locks SQLite itself takes: the two never meet.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw DatabaseError(QStringLiteral("Un'altra creazione dello stesso archivio è in corso (%1)").arg(staging.path));
    }
    auto reservation = std::make_unique<FileReservation>(fd);
    // What a killed build left goes; its journal must not be replayed into the new one.
    for (const char *suffix : kCompanions)
        QFile::remove(staging.path + QString::fromLatin1(suffix));
    if (::ftruncate(fd, 0) != 0 || !platform::Files::setPermissions(fd, platform::Files::archivePermissions()))
        throw DatabaseError(QStringLiteral("Impossibile preparare il file %1: %2").arg(staging.path, systemError()));
    return reservation;
}

void SqliteDialect::publish(const Location &staging, const Location &target) const
{
    // The staging archive is closed: everything is in its one file.
    for (const char *suffix : {"-wal", "-journal"})
        if (QFileInfo(staging.path + QString::fromLatin1(suffix)).size() > 0)
            throw DatabaseError(QStringLiteral("L'archivio %1 in costruzione è ancora aperto").arg(staging.path));
    QFile::remove(staging.path + QStringLiteral("-shm"));
    if (!platform::Files::syncToDisk(staging.path))
        throw DatabaseError(QStringLiteral("Impossibile scrivere su disco il file %1: %2").arg(staging.path, systemError()));
    const QByteArray from = QFile::encodeName(staging.path), to = QFile::encodeName(target.path);
    // Never over something that is there already.
    int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link refuses an existing
        // name the same way.
        rc = ::link(from.constData(), to.constData());
        if (rc == 0)
            ::unlink(from.constData());
    }
    if (rc != 0) {
        if (errno == EEXIST)
            throw DatabaseError(QStringLiteral("Il file %1 esiste già").arg(target.path));
        throw DatabaseError(QStringLiteral("Impossibile mettere l'archivio al suo posto (%1): %2").arg(target.path, systemError()));
    }
    platform::Files::syncToDisk(QFileInfo(target.path).absolutePath());
}

void SqliteDialect::discard(const Location &loc) const
{
    QFile::remove(loc.path);
    for (const char *suffix : kCompanions)
        QFile::remove(loc.path + QString::fromLatin1(suffix));
}

bool SqliteDialect::locationExists(const Location &loc) const
{
    const QFileInfo file(loc.path);
    return file.exists() || file.isSymLink();
}

void SqliteDialect::afterOpen(QSqlDatabase &db, const Location &) const
{
    // Readers go on while another program writes.
    run(db, QStringLiteral("PRAGMA journal_mode=WAL")).finish();
    run(db, QStringLiteral("PRAGMA synchronous=NORMAL")).finish();
}

const DialectForms &SqliteDialect::forms() const
{
    static const DialectForms f = [] {
        DialectForms d;
        d.types[int(FieldKind::Float)] = QStringLiteral("DOUBLE");
        d.types[int(FieldKind::AutoInc)] = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        // The rowid alias.
        d.hiddenIdentityType = QStringLiteral("INTEGER PRIMARY KEY");
        // ISO text; a time of whole seconds is written as it always was.
        d.date = QStringLiteral("yyyy-MM-dd");
        d.time = QStringLiteral("HH:mm:ss.zzz");
        d.wholeSecondTime = QStringLiteral("HH:mm:ss");
        d.dateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        d.logicalsAsNumbers = true;
        d.order = QStringLiteral("%1");
        d.orderCaseInsensitive = QStringLiteral("%1 COLLATE NOCASE");
        d.equalsCaseInsensitive = QStringLiteral("%1 = ? COLLATE NOCASE");
        // The write transaction excludes every other writer: no lock of rows.
        d.beginWrite = QStringLiteral("BEGIN IMMEDIATE");
        return d;
    }();
    return f;
}

QStringList SqliteDialect::tableNames(QSqlDatabase &db) const
{
    QSqlQuery q = run(db, QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    q.finish();
    return out;
}

TableInfo SqliteDialect::tableInfo(QSqlDatabase &db, const QString &table) const
{
    TableInfo info;
    info.name = table;
    QSqlQuery q = run(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    struct Col { QString name, type; int pk; };
    QList<Col> cols;
    int pkCount = 0;
    while (q.next()) {
        Col c{q.value(1).toString(), q.value(2).toString().toUpper(), q.value(5).toInt()};
        if (c.pk > 0)
            ++pkCount;
        cols << c;
    }
    q.finish();
    for (const Col &c : cols)
        // The rowid alias is the row's identity.
        catalogue::addColumn(info, c.name, c.name, c.type, 0, c.pk > 0 && pkCount == 1 && c.type == u"INTEGER");
    if (info.identity.isEmpty()) {
        info.identity = QStringLiteral("rowid");
        info.identityHidden = true;
    }
    return info;
}

QList<IndexDef> SqliteDialect::indexes(QSqlDatabase &db, const QString &table) const
{
    QList<IndexDef> found;
    QSqlQuery list = run(db, QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE ORDER BY rowid"),
        {table});
    QStringList names;
    while (list.next())
        names << list.value(0).toString();
    list.finish();
    QSqlQuery ul = run(db, QStringLiteral("PRAGMA index_list(%1)").arg(table));
    QHash<QString, bool> uniqueByName;
    while (ul.next()) {
        uniqueByName.insert(ul.value(1).toString(), ul.value(2).toInt() != 0);
        if (!names.contains(ul.value(1).toString()))
            names << ul.value(1).toString(); // automatic indexes of constraints
    }
    ul.finish();
    for (const QString &name : names) {
        IndexDef idx;
        idx.name = name;
        bool expression = false;
        QSqlQuery xi = run(db, QStringLiteral("PRAGMA index_xinfo(%1)").arg(name));
        while (xi.next()) {
            if (xi.value(5).toInt() == 0)
                continue; // not a key column
            if (xi.value(1).toInt() < 0 || xi.value(2).isNull())
                expression = true;
            else
                idx.fields << xi.value(2).toString();
            if (xi.value(4).toString().compare(u"NOCASE", Qt::CaseInsensitive) == 0)
                idx.options |= IndexOption::CaseInsensitive;
        }
        xi.finish();
        if (expression)
            idx.fields.clear();
        if (uniqueByName.value(name))
            idx.options |= IndexOption::Unique;
        found << idx;
    }
    return catalogue::primaryFirst(table, found);
}

namespace {

sqlite3 *nativeHandle(Connection &c)
{
    const QVariant h = c.db().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("Archivio SQLite senza handle nativo"));
    return *static_cast<sqlite3 *const *>(h.constData());
}

class NativeStatement {
public:
    NativeStatement(Connection &c, const QString &sql) : NativeStatement(nativeHandle(c), sql, &c) {}
    // On a handle of its own (no connection of the session): errors read as the engine's.
    NativeStatement(sqlite3 *db, const QString &sql, const Connection *c)
        : m_connection(c), m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_st, nullptr)
            != SQLITE_OK)
            fail();
    }
    ~NativeStatement() { sqlite3_finalize(m_st); }
    NativeStatement(const NativeStatement &) = delete;
    NativeStatement &operator=(const NativeStatement &) = delete;

    [[noreturn]] void fail()
    {
        const SqliteDialect::ErrorText t = SqliteDialect::describe(
            sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)), sqlite3_system_errno(m_db));
        if (m_st)
            sqlite3_reset(m_st);
        throw DatabaseError(m_connection ? m_connection->errorMessage(t) : t.text);
    }
    void bind(int index, const QVariant &v)
    {
        int rc;
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(m_st, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool: rc = sqlite3_bind_int64(m_st, index, v.toLongLong()); break;
            case QMetaType::ULongLong: rc = sqlite3_bind_int64(m_st, index, sqlite3_int64(v.toULongLong())); break;
            case QMetaType::Double: rc = sqlite3_bind_double(m_st, index, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(m_st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString s = v.toString();
                rc = sqlite3_bind_text16(m_st, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail();
    }
    // SQLITE_ROW or SQLITE_DONE; a busy database waits through the connection's timeout.
    int step()
    {
        const int rc = sqlite3_step(m_st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail();
        return rc;
    }
    void reset()
    {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }
    sqlite3_stmt *get() const { return m_st; }

private:
    const Connection *m_connection;
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

class NativeIdReader : public IdReader {
public:
    NativeIdReader(Connection &c, const QString &sql) : m_st(c, sql) {}
    void read(const QVariantList &binds, std::vector<qint64> &out) override
    {
        for (int i = 0; i < binds.size(); ++i)
            m_st.bind(i + 1, binds.at(i));
        try {
            while (m_st.step() == SQLITE_ROW)
                out.push_back(sqlite3_column_int64(m_st.get(), 0));
        } catch (...) {
            m_st.reset();
            throw;
        }
        m_st.reset();
    }

private:
    NativeStatement m_st;
};

QString columnText(sqlite3_stmt *st, int i)
{
    const void *p = sqlite3_column_text16(st, i);
    return QString(static_cast<const QChar *>(p), sqlite3_column_bytes16(st, i) / 2);
}

Stored storedOf(int type)
{
    switch (type) {
    case SQLITE_INTEGER: return Stored::Integer;
    case SQLITE_FLOAT: return Stored::Real;
    case SQLITE_TEXT: return Stored::Text;
    case SQLITE_BLOB: return Stored::Other;
    default: return Stored::Null;
    }
}

// A column of the row a statement is on, for the table of conversions.
class Cell {
public:
    Cell(sqlite3_stmt *st, int column) : m_st(st), m_column(column), m_type(sqlite3_column_type(st, column)) {}
    Stored stored() const { return storedOf(m_type); }
    qint64 integer() const { return sqlite3_column_int64(m_st, m_column); }
    double real() const { return sqlite3_column_double(m_st, m_column); }
    QString text() const { return columnText(m_st, m_column); }
    QByteArray bytes() const
    {
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_st, m_column)), sqlite3_column_bytes(m_st, m_column));
    }

protected:
    sqlite3_stmt *m_st;
    int m_column;
    int m_type;
};

class NativeRowReader : public RowReader {
public:
    NativeRowReader(Connection &c, const QString &sql) : m_st(c, sql) {}
    bool read(qint64 id, const QList<FieldDef> &fields, QVector<QVariant> &values) override
    {
        sqlite3_stmt *st = m_st.get();
        sqlite3_bind_int64(st, 1, id);
        bool found = false;
        try {
            found = m_st.step() == SQLITE_ROW;
        } catch (...) {
            m_st.reset();
            throw;
        }
        if (found)
            for (int i = 0; i < fields.size() && i < values.size(); ++i)
                values[i] = fieldValue(fields.at(i).kind, Cell(st, i));
        m_st.reset();
        return found;
    }

private:
    NativeStatement m_st;
};

} // namespace

std::unique_ptr<IdReader> SqliteDialect::idReader(Connection &c, const QString &sql) const
{
    return std::make_unique<NativeIdReader>(c, sql);
}

std::unique_ptr<RowReader> SqliteDialect::rowReader(Connection &c, const QString &sql) const
{
    return std::make_unique<NativeRowReader>(c, sql);
}

namespace {

// A column as the Qt driver gives it: whole numbers as 64-bit, text as UTF-16.
QVariant rawColumn(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return sqlite3_column_double(st, i);
    case SQLITE_TEXT: return columnText(st, i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    default: return QVariant();
    }
}

// Reads the rows in a read transaction of its own connection, so that they are the ones
// the statement selected however long the reader takes, and other desks write meanwhile.
// The statement is stepped through the engine's own interface: a million rows read
// through the driver's row cache cost several times what the engine itself takes.
class SnapshotStream;

// A column of the stream's row: texts as SQLite holds them (UTF-8), a date read from its
// bytes, a text met in the row before shared.
class SnapshotCell : public Cell {
public:
    SnapshotCell(const SnapshotStream &stream, int column);
    QString text() const;
    QDate textDate() const
    {
        return values::isoDate(reinterpret_cast<const char *>(sqlite3_column_text(m_st, m_column)),
                               sqlite3_column_bytes(m_st, m_column));
    }

private:
    const SnapshotStream &m_stream;
};

class SnapshotStream : public RowStream {
    friend class SnapshotCell;

public:
    SnapshotStream(Connection &c, const QString &sql, const QVariantList &binds)
        : m_name(QStringLiteral("store-lettura-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(c.location().path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
        if (!m_db.open())
            fail(m_db.lastError());
        {
            QSqlQuery begin(m_db);
            if (!begin.exec(QStringLiteral("BEGIN")))
                fail(begin.lastError());
        }
        try {
            const QVariant h = m_db.driver()->handle();
            if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
                throw DatabaseError(QStringLiteral("Archivio SQLite senza handle nativo"));
            m_st = std::make_unique<NativeStatement>(*static_cast<sqlite3 *const *>(h.constData()), sql, nullptr);
            for (int i = 0; i < binds.size(); ++i)
                m_st->bind(i + 1, binds.at(i));
            // The first step runs the statement (and its sort), as the driver's exec did.
            m_ahead = m_st->step() == SQLITE_ROW;
        } catch (...) {
            release();
            throw;
        }
        sqlite3_stmt *st = m_st->get();
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            m_names << QString::fromUtf8(sqlite3_column_name(st, i));
    }
    ~SnapshotStream() override { release(); }
    QStringList columnNames() const override { return m_names; }
    bool next() override
    {
        if (m_ahead) {
            m_ahead = false;
            return true;
        }
        if (m_done)
            return false;
        m_done = m_st->step() != SQLITE_ROW;
        return !m_done;
    }
    void rewind() override
    {
        // Bound values stay: the same statement, from its first row, in the same read
        // transaction.
        sqlite3_reset(m_st->get());
        m_done = false;
        m_ahead = m_st->step() == SQLITE_ROW;
        m_done = !m_ahead;
    }
    QVariant value(int column) const override { return rawColumn(m_st->get(), column); }
    QVariant fieldValue(int column, FieldKind kind, const Dialect &) const override
    {
        // The pairs a transit or a report reads at nearly every value, straight from the
        // statement, as the table reads them; the rest through the table.
        sqlite3_stmt *st = m_st->get();
        switch (sqlite3_column_type(st, column)) {
        case SQLITE_NULL: return QVariant();
        case SQLITE_TEXT:
            if (kind == FieldKind::String)
                return text(st, column);
            if (kind == FieldKind::Date)
                return values::valid(values::isoDate(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                                     sqlite3_column_bytes(st, column)));
            break;
        case SQLITE_INTEGER:
            if (kind == FieldKind::Integer || kind == FieldKind::AutoInc)
                return values::whole(qint64(sqlite3_column_int64(st, column)));
            if (kind == FieldKind::Float)
                return double(sqlite3_column_int64(st, column));
            break;
        case SQLITE_FLOAT:
            if (kind == FieldKind::Float)
                return sqlite3_column_double(st, column);
            break;
        default: break;
        }
        return store::fieldValue(kind, SnapshotCell(*this, column));
    }

private:
    // A text as SQLite holds it (UTF-8: asking for UTF-16 makes SQLite convert it into a
    // buffer of its own first). A text equal to the one the row before had in that column,
    // as codes, accounts and descriptions often are, is that one again, not a new copy: a
    // report or a file reads millions of them.
    [[gnu::always_inline]] QString text(sqlite3_stmt *st, int column) const
    {
        const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        const int n = sqlite3_column_bytes(st, column);
        if (column >= int(m_lastTexts.size()))
            m_lastTexts.resize(size_t(column) + 1);
        LastText &last = m_lastTexts[size_t(column)];
        if (last.bytes.size() == size_t(n) && std::memcmp(last.bytes.data(), bytes, size_t(n)) == 0)
            return last.text;
        last.bytes.assign(bytes, size_t(n));
        last.text = QString::fromUtf8(bytes, n);
        return last.text;
    }

    [[noreturn]] void fail(const QSqlError &e)
    {
        const QString message = e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText().trimmed();
        release();
        throw DatabaseError(message);
    }
    void release()
    {
        m_st.reset(); // finalized before its connection closes
        if (m_db.isOpen()) {
            m_db.exec(QStringLiteral("ROLLBACK"));
            m_db.close();
        }
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    QString m_name;
    QSqlDatabase m_db;
    std::unique_ptr<NativeStatement> m_st;
    QStringList m_names;
    struct LastText {
        std::string bytes;
        QString text;
    };
    mutable std::vector<LastText> m_lastTexts; // by column
    bool m_ahead = false; // the first row, stepped when the statement ran, not yet taken
    bool m_done = false;
};

SnapshotCell::SnapshotCell(const SnapshotStream &stream, int column)
    : Cell(stream.m_st->get(), column), m_stream(stream)
{
}

[[gnu::always_inline]] inline QString SnapshotCell::text() const
{
    return m_stream.text(m_st, m_column);
}

} // namespace

std::unique_ptr<RowStream> SqliteDialect::rowStream(Connection &c, const QString &sql, const QVariantList &binds) const
{
    return std::make_unique<SnapshotStream>(c, sql, binds);
}

namespace {

class NativeRowWriter : public RowWriter {
public:
    NativeRowWriter(Connection &c, const QString &sql) : m_st(c, sql) {}
    void add(const QVariantList &row) override
    {
        for (int i = 0; i < row.size(); ++i)
            m_st.bind(i + 1, row.at(i));
        try {
            m_st.step();
        } catch (...) {
            m_st.reset();
            throw;
        }
        sqlite3_reset(m_st.get());
    }
    void finish() override { m_st.reset(); }

private:
    NativeStatement m_st;
};

} // namespace

std::unique_ptr<RowWriter> SqliteDialect::rowWriter(Connection &c, const QString &table, const QStringList &columns) const
{
    return std::make_unique<NativeRowWriter>(c, insertSql(table, columns, QString()));
}

} // namespace store
