/*
 * Reports the heap in use, turns SQLite error codes into exceptions, and runs bulk loads:
 * BulkLoad's constructor creates the engine's schema, reopens the file through the C API inside
 * one unjournaled transaction and drops the indexes, recording each; callers insert through db(),
 * then finish() rebuilds them and commits.
 */
#include "BenchSupport.h"

#include "store/Connection.h"
#include "store/agency/Schema.h"

#include <QFile>

#include <malloc.h>

#include <stdexcept>

namespace bench {

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    // Bytes in allocated ordinary chunks plus mmap-allocated blocks.
    return mi.uordblks + mi.hblkhd;
}

void check(int rc, sqlite3 *db, const char *what)
{
    // SQLITE_ROW and SQLITE_DONE also pass, so step results can be checked.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

BulkLoad::BulkLoad(const QString &path)
{
    // Stale WAL and shared-memory files would otherwise be applied to the new archive.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    {
        // The layout comes from the engine, as for any archive.
        store::Connection c(QStringLiteral("sqlite:") + path, {}, store::OpenMode::Create);
        store::createSchema(c, false);
    }
    check(sqlite3_open(path.toUtf8().constData(), &m_db), m_db, "open");
    sqlite3_exec(m_db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st;
    // Automatic indexes have NULL sql and cannot be dropped, so only declared ones are kept.
    sqlite3_prepare_v2(m_db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        m_indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                               reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    for (const auto &idx : m_indexes)
        check(sqlite3_exec(m_db, ("DROP INDEX " + idx.first).c_str(), nullptr, nullptr, nullptr), m_db, "drop index");
}

BulkLoad::~BulkLoad()
{
    if (m_db)
        sqlite3_close(m_db);
}

void BulkLoad::finish()
{
    for (const auto &idx : m_indexes)
        check(sqlite3_exec(m_db, idx.second.c_str(), nullptr, nullptr, nullptr), m_db, "create index");
    check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db, "commit");
    sqlite3_close(m_db);
    // Without finish(), the destructor closes uncommitted, discarding the load.
    m_db = nullptr;
}

} // namespace bench
