#pragma once

// What the benchmarks share beside their timing (Timing.h): the heap in use, and loading a
// large archive of the engine's own layout through SQLite's C API.

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

size_t heapInUse();

// The generators' random numbers: the same every run.
struct Rng {
    uint64_t s;
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
};

// Throws with SQLite's message unless the result code is a success.
void check(int rc, sqlite3 *db, const char *what);

// An archive of the engine's layout created at `path` (replacing any file there) and open
// for a bulk load: no journal, no sync, one transaction, and the indexes dropped until
// finish() builds them again at once, much faster than keeping them up to date.
class BulkLoad {
public:
    explicit BulkLoad(const QString &path);
    ~BulkLoad();
    BulkLoad(const BulkLoad &) = delete;
    BulkLoad &operator=(const BulkLoad &) = delete;

    sqlite3 *db() const { return m_db; }
    // Builds the indexes, commits and closes.
    void finish();

private:
    sqlite3 *m_db = nullptr;
    std::vector<std::pair<std::string, std::string>> m_indexes; // name, CREATE statement
};

} // namespace bench
