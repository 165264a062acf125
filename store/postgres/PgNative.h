#pragma once

#include "store/Types.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store {

class Connection;

namespace pg {

// The libpq connection under the driver of a connection.
pg_conn *handle(Connection &c);

// A result of libpq, cleared when it goes.
class Result {
public:
    Result() = default;
    explicit Result(pg_result *r) : m_r(r) {}
    ~Result();
    Result(Result &&o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
    Result &operator=(Result &&o) noexcept;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    pg_result *get() const { return m_r; }
    int rows() const;
    int columns() const;
    bool isNull(int row, int col) const;
    // A value of a binary result in the field kind asked for; null when blank, or when the
    // stored value does not fit the kind (an integer out of range, say).
    QVariant value(int row, int col, FieldKind kind) const;
    qint64 integer(int row, int col) const;
    QString columnName(int col) const;
    // The field kind a column's server type reads as.
    FieldKind naturalKind(int col) const;

private:
    pg_result *m_r = nullptr;
};

// Runs a statement whose result and failure do not matter (a release on the way out).
void executeIgnoringFailure(pg_conn *conn, const QByteArray &sql) noexcept;

// "?" placeholders (outside quoted text) as libpq's "$1", "$2", ...
QByteArray numberedPlaceholders(const QString &sql);

// A statement prepared once on the connection, under a name of its own, and let go with
// the object (while the connection still lives). Values are sent as text, rows come back
// binary.
class Statement {
public:
    Statement(Connection &c, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Result exec(const QVariantList &binds);
    Result exec(qint64 id);

private:
    Result run(int count, const char *const *values);

    Connection &m_connection;
    pg_conn *m_conn;
    std::weak_ptr<const void> m_alive;
    QByteArray m_name;
};

// Runs a statement with its values (sent as text) once, unprepared; rows come back binary
// when asked. Throws on an error.
Result execute(pg_conn *conn, const QByteArray &sql, const QVariantList &binds, bool binary);

// A value as libpq's text form of a parameter; null for a blank value.
QByteArray paramText(const QVariant &v, bool *isNull);

} // namespace pg
} // namespace store
