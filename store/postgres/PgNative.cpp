/*
 * Reads PostgreSQL results straight through libpq, whose functions are looked up once at run time
 * and then called by their usual names through the macros below. Statements either run once
 * through execute or are prepared under a counter-made name by Statement; parameters always go as
 * text built by paramText, and rows come back binary when asked for (always for Statement). Result
 * owns a pg_result and clears it, and it decodes each cell from the server type's binary form
 * through Cell and fieldValue. Every libpq failure becomes a DatabaseError through fail, which
 * also clears the result it is handed.
 */
#include "store/postgres/PgNative.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/FieldValues.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>

#include <libpq-fe.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// libpq's functions, taken from the library that Qt's PostgreSQL driver has loaded (these
// reads go through its connection). Linked in, libpq and the two dozen libraries it needs
// (TLS, Kerberos, LDAP) would be loaded at every start of every program, on SQLite too.
struct LibPq {
    decltype(&::PQclear) PQclear;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQnfields) PQnfields;
    decltype(&::PQgetisnull) PQgetisnull;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQgetlength) PQgetlength;
    decltype(&::PQftype) PQftype;
    decltype(&::PQfname) PQfname;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQresultErrorField) PQresultErrorField;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQexec) PQexec;
    decltype(&::PQexecParams) PQexecParams;
    decltype(&::PQprepare) PQprepare;
    decltype(&::PQexecPrepared) PQexecPrepared;
};

const LibPq &libpq()
{
    // A failure throws and leaves the next call to try again.
    static const LibPq api = [] {
        // RTLD_NOW resolves every symbol at load, so a broken library fails here and not at a
        // later call. When Qt's driver has already loaded the library, dlopen returns that same
        // copy. The handle is never closed, so the pointers stay valid for the life of the
        // process.
        void *lib = dlopen("libpq.so.5", RTLD_NOW);
        if (!lib)
            throw store::DatabaseError(QStringLiteral("Libreria del client PostgreSQL non disponibile: %1")
                                           .arg(QString::fromLocal8Bit(dlerror())));
        LibPq a;
        // The cast takes the member's own pointer type through decltype, so each member keeps the
        // exact signature of libpq's declaration. A symbol that is not found throws with its name.
        auto take = [lib](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(lib, name));
            if (!function)
                throw store::DatabaseError(QStringLiteral("Libreria del client PostgreSQL senza %1").arg(QLatin1String(name)));
        };
// The member and the symbol name come from one token, so the two cannot drift apart.
#define MORAVISTA_TAKE(name) take(a.name, #name)
        MORAVISTA_TAKE(PQclear);
        MORAVISTA_TAKE(PQntuples);
        MORAVISTA_TAKE(PQnfields);
        MORAVISTA_TAKE(PQgetisnull);
        MORAVISTA_TAKE(PQgetvalue);
        MORAVISTA_TAKE(PQgetlength);
        MORAVISTA_TAKE(PQftype);
        MORAVISTA_TAKE(PQfname);
        MORAVISTA_TAKE(PQresultStatus);
        MORAVISTA_TAKE(PQresultErrorField);
        MORAVISTA_TAKE(PQerrorMessage);
        MORAVISTA_TAKE(PQexec);
        MORAVISTA_TAKE(PQexecParams);
        MORAVISTA_TAKE(PQprepare);
        MORAVISTA_TAKE(PQexecPrepared);
#undef MORAVISTA_TAKE
        return a;
    }();
    return api;
}

} // namespace

// The calls below read as libpq's own.
#define PQclear(...) libpq().PQclear(__VA_ARGS__)
// Each expansion goes through libpq(), so any of these calls can throw DatabaseError when the
// library cannot be loaded; executeIgnoringFailure catches that for this reason.
#define PQntuples(...) libpq().PQntuples(__VA_ARGS__)
#define PQnfields(...) libpq().PQnfields(__VA_ARGS__)
#define PQgetisnull(...) libpq().PQgetisnull(__VA_ARGS__)
#define PQgetvalue(...) libpq().PQgetvalue(__VA_ARGS__)
#define PQgetlength(...) libpq().PQgetlength(__VA_ARGS__)
#define PQftype(...) libpq().PQftype(__VA_ARGS__)
#define PQfname(...) libpq().PQfname(__VA_ARGS__)
#define PQresultStatus(...) libpq().PQresultStatus(__VA_ARGS__)
#define PQresultErrorField(...) libpq().PQresultErrorField(__VA_ARGS__)
#define PQerrorMessage(...) libpq().PQerrorMessage(__VA_ARGS__)
#define PQexec(...) libpq().PQexec(__VA_ARGS__)
#define PQexecParams(...) libpq().PQexecParams(__VA_ARGS__)
#define PQprepare(...) libpq().PQprepare(__VA_ARGS__)
#define PQexecPrepared(...) libpq().PQexecPrepared(__VA_ARGS__)

namespace store::pg {

namespace {

// Type identities of the server's built-in types.
enum : Oid {
    BoolOid = 16,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    Float4Oid = 700,
    Float8Oid = 701,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    NumericOid = 1700,
};

// Day 0 of the server's binary dates and timestamps: 1 January 2000.
constexpr qint64 kJulian2000 = 2451545;

// Bytes are read most significant first, through unsigned char so that high bytes are not
// sign-extended: 0x01 0x02 gives 258.
quint16 be16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16((u[0] << 8) | u[1]);
}

quint32 be32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

quint64 be64(const char *p)
{
    return (quint64(be32(p)) << 32) | be32(p + 4);
}

// The digits are base 10000 and start after an eight-byte header whose first three 16-bit words
// (count, weight, sign) are read here. The value is the sum of digit i times 10000^(weight − i):
// count 2, weight 0, digits 12 and 3400 give 12 + 0.34 = 12.34. A value shorter than the header
// reads as 0, sign 0xC000 as NaN and 0x4000 as negative; the loop stops at a digit that would run
// past len.
double numericValue(const char *p, int len)
{
    if (len < 8)
        return 0;
    const int ndigits = qint16(be16(p));
    const int weight = qint16(be16(p + 2));
    const quint16 sign = be16(p + 4);
    if (sign == 0xC000)
        return std::numeric_limits<double>::quiet_NaN();
    double v = 0;
    for (int i = 0; i < ndigits && 8 + 2 * i + 1 < len; ++i)
        v += be16(p + 8 + 2 * i) * std::pow(10000.0, weight - i);
    return sign == 0x4000 ? -v : v;
}

QDateTime timestampOf(qint64 micros)
{
    const qint64 days = micros >= 0 ? micros / 86400000000LL : -((-micros + 86399999999LL) / 86400000000LL);
    const qint64 rest = micros - days * 86400000000LL;
    return QDateTime(QDate::fromJulianDay(kJulian2000 + days), QTime::fromMSecsSinceStartOfDay(int(rest / 1000)));
}

// Process-wide and atomic, so statements prepared from any thread get different names.
QAtomicInteger<quint64> statementCount;

} // namespace

pg_conn *handle(Connection &c)
{
    const QVariant h = c.db().driver()->handle();
    // The driver registers its handle under the structure's own name.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        throw DatabaseError(QStringLiteral("Archivio PostgreSQL senza connessione nativa"));
    // constData points at the stored pointer, not at the connection, so it is dereferenced once.
    auto *conn = *static_cast<PGconn *const *>(h.constData());
    if (!conn)
        throw DatabaseError(QStringLiteral("Archivio PostgreSQL non connesso"));
    return conn;
}

Result::~Result()
{
    if (m_r)
        PQclear(m_r);
}

// The self-move guard keeps the result from being cleared and then kept.
Result &Result::operator=(Result &&o) noexcept
{
    if (this != &o) {
        if (m_r)
            PQclear(m_r);
        m_r = o.m_r;
        o.m_r = nullptr;
    }
    return *this;
}

// A default-made Result reports no rows and no columns; the per-cell readers below need a real
// result.
int Result::rows() const { return m_r ? PQntuples(m_r) : 0; }
int Result::columns() const { return m_r ? PQnfields(m_r) : 0; }
bool Result::isNull(int row, int col) const { return PQgetisnull(m_r, row, col) != 0; }

// Only the three integer types are decoded, and from their binary form, so the result must have
// been fetched binary; any other type gives 0. Bytes FF FF FF FE in an int4 column give −2.
qint64 Result::integer(int row, int col) const
{
    const char *p = PQgetvalue(m_r, row, col);
    switch (PQftype(m_r, col)) {
    case Int8Oid: return qint64(be64(p));
    case Int4Oid: return qint32(be32(p));
    case Int2Oid: return qint16(be16(p));
    default: return 0;
    }
}

QString Result::columnName(int col) const
{
    return QString::fromUtf8(PQfname(m_r, col));
}

// Numeric reads as a float; text, character types and every type not listed read as strings.
FieldKind Result::naturalKind(int col) const
{
    switch (PQftype(m_r, col)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid: return FieldKind::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return FieldKind::Float;
    case BoolOid: return FieldKind::Boolean;
    case DateOid: return FieldKind::Date;
    case TimeOid: return FieldKind::Time;
    case TimestampOid: return FieldKind::DateTime;
    default: return FieldKind::String;
    }
}

namespace {

// A value of a binary result, for the table of conversions: the server's types read
// from their binary forms; text and every type without a reading of ours as text.
class Cell {
public:
    // m_p points into the result's own buffer, so a Cell is only good while its pg_result lives.
    Cell(pg_result *r, int row, int col)
        : m_null(PQgetisnull(r, row, col) != 0), m_p(PQgetvalue(r, row, col)), m_len(PQgetlength(r, row, col)),
          m_type(PQftype(r, col))
    {
    }
    // A blank is reported before the type is looked at; Other marks types with no binary reading
    // here.
    Stored stored() const
    {
        if (m_null)
            return Stored::Null;
        switch (m_type) {
        case Int2Oid:
        case Int4Oid:
        case Int8Oid: return Stored::Integer;
        case Float4Oid:
        case Float8Oid:
        case NumericOid: return Stored::Real;
        case BoolOid: return Stored::Logical;
        case DateOid: return Stored::Date;
        case TimeOid: return Stored::Time;
        case TimestampOid: return Stored::DateTime;
        case TextOid:
        case VarcharOid:
        case BpcharOid: return Stored::Text;
        default: return Stored::Other;
        }
    }
    // Anything other than int8 or int4 is read as a two-byte integer.
    qint64 integer() const
    {
        switch (m_type) {
        case Int8Oid: return qint64(be64(m_p));
        case Int4Oid: return qint32(be32(m_p));
        default: return qint16(be16(m_p));
        }
    }
    // The bits go through memcpy to reinterpret them as a floating value; float4 is widened to
    // double, and every other type is taken as numeric.
    double real() const
    {
        if (m_type == Float8Oid) {
            const quint64 bits = be64(m_p);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        if (m_type == Float4Oid) {
            const quint32 bits = be32(m_p);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        return numericValue(m_p, m_len);
    }
    bool logical() const { return *m_p != 0; }
    // The stored day count is offset from 1 January 2000: 0 gives Julian day 2451545, that date.
    QDate date() const { return QDate::fromJulianDay(kJulian2000 + qint32(be32(m_p))); }
    QTime time() const { return QTime::fromMSecsSinceStartOfDay(int(qint64(be64(m_p)) / 1000)); }
    QDateTime dateTime() const { return timestampOf(qint64(be64(m_p))); }
    // Binary values are length-delimited, so the length is passed rather than relying on a
    // terminator.
    QString text() const { return QString::fromUtf8(m_p, m_len); }
    QByteArray bytes() const { return QByteArray(m_p, m_len); }

private:
    bool m_null;
    const char *m_p;
    int m_len;
    Oid m_type;
};

} // namespace

QVariant Result::value(int row, int col, FieldKind kind) const
{
    return fieldValue(kind, Cell(m_r, row, col));
}

// Tracks the open quote character so that a ? inside quoted text stays as it is; a doubled quote
// closes and reopens at once, so escaped quotes need no special case. "a = ? AND b = 'x?' AND c =
// ?" becomes "a = $1 AND b = 'x?' AND c = $2".
QByteArray numberedPlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

// Produces the text the server parses for each type: t or f for booleans, 17 significant digits so
// a double reads back as the same value, ISO dates, and times and date-times to the millisecond
// with no zone. An invalid or null variant is reported as null with an empty text.
QByteArray paramText(const QVariant &v, bool *isNull)
{
    *isNull = v.isNull() || !v.isValid();
    if (*isNull)
        return QByteArray();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QByteArray("t") : QByteArray("f");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return QByteArray::number(v.toLongLong());
    case QMetaType::Double: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    default: return v.toString().toUtf8();
    }
}

namespace {

// Prefers the result's primary message and clears the result so the caller does not have to; it
// falls back on the connection's message, then on fixed text.
[[noreturn]] void fail(PGconn *conn, PGresult *r)
{
    QString message;
    if (r) {
        message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        PQclear(r);
    }
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("Errore del server PostgreSQL");
    throw DatabaseError(message);
}

} // namespace

namespace {

// The values of a statement in libpq's text form (null pointers for blanks).
struct ParamTexts {
    // The vectors are sized before filling, so no growth moves the texts that values points into.
    // The object must outlive the libpq call that reads values.
    explicit ParamTexts(const QVariantList &binds) : texts(size_t(binds.size())), values(size_t(binds.size()), nullptr)
    {
        for (int i = 0; i < binds.size(); ++i) {
            bool null = false;
            texts[size_t(i)] = paramText(binds.at(i), &null);
            values[size_t(i)] = null ? nullptr : texts[size_t(i)].constData();
        }
    }
    int count() const { return int(values.size()); }
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
};

} // namespace

// Passing no types lets the server infer each parameter's type, and passing no formats means all
// parameters go as text. Both command and row results are accepted, since DECLARE and MOVE return
// no rows; a null result is treated as a fatal error.
Result execute(PGconn *conn, const QByteArray &sql, const QVariantList &binds, bool binary)
{
    const ParamTexts params(binds);
    PGresult *r = PQexecParams(conn, sql.constData(), params.count(), nullptr, params.values.data(), nullptr, nullptr,
                               binary ? 1 : 0);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(conn, r);
    return Result(r);
}

// m_alive follows the connection's lifetime, so the destructor can tell whether the connection is
// still there to release the name on.
Statement::Statement(Connection &c, const QString &sql)
    : m_connection(c), m_conn(handle(c)), m_alive(c.lifetime())
{
    m_name = "mv_" + QByteArray::number(++statementCount);
    PGresult *r = PQprepare(m_conn, m_name.constData(), numberedPlaceholders(sql).constData(), 0, nullptr);
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK)
        fail(m_conn, r);
    PQclear(r);
}

Statement::~Statement()
{
    if (m_alive.expired())
        return;
    // A failed transaction refuses the release until it ends; the name then stays taken
    // for the life of the server's session, which does no harm.
    executeIgnoringFailure(m_conn, "DEALLOCATE " + m_name);
}

// Only loading the library can throw here; the server's own failures come back as results and are
// cleared unread.
void executeIgnoringFailure(PGconn *conn, const QByteArray &sql) noexcept
{
    try {
        PQclear(PQexec(conn, sql.constData()));
    } catch (const std::exception &) {
        // Without the library there is no connection to release anything on.
    }
}

// Prepared statements here must return rows (the final 1 asks for binary); a command-only result
// counts as a failure.
Result Statement::run(int count, const char *const *values)
{
    PGresult *r = PQexecPrepared(m_conn, m_name.constData(), count, values, nullptr, nullptr, 1);
    if (!r || PQresultStatus(r) != PGRES_TUPLES_OK)
        fail(m_conn, r);
    return Result(r);
}

Result Statement::exec(const QVariantList &binds)
{
    const ParamTexts params(binds);
    return run(params.count(), params.values.data());
}

Result Statement::exec(qint64 id)
{
    // 24 bytes hold any 64-bit value with its sign and terminator, at most 21 characters.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(id));
    const char *values[1] = {text};
    return run(1, values);
}

} // namespace store::pg
