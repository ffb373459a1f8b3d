#include "store/SqliteStore.h"

#include "store/SqliteConnection.h"

namespace velmora {

namespace {
// SQLite has one writer at a time and no row locks.
constexpr SqlDialect kSqlite{"INTEGER PRIMARY KEY AUTOINCREMENT", "", "", true};

}  // namespace

SqliteStore::SqliteStore(const std::string& path, std::size_t connections, std::chrono::microseconds snapshotReuse)
    : SqlStore(kSqlite, std::make_unique<ConnectionPool>(
                            connections,
                            [&path, shared = std::make_shared<SqliteShared>(path, snapshotReuse)] {
                                return std::make_unique<SqliteConnection>(path, shared);
                            },
                            kIdleSweep))
{
}

}  // namespace velmora
