#include "store/SqliteStore.h"

#include "store/SqliteConnection.h"

namespace velmora {

namespace {
// SQLite has one writer at a time and no row locks.
constexpr SqlDialect kSqlite{"INTEGER PRIMARY KEY AUTOINCREMENT", "", ""};

std::shared_ptr<SqliteShared> sharedState(std::chrono::microseconds snapshotReuse)
{
    auto shared = std::make_shared<SqliteShared>();
    shared->snapshotReuse = snapshotReuse;
    return shared;
}

} // namespace

SqliteStore::SqliteStore(const std::string& path, std::size_t connections, std::chrono::microseconds snapshotReuse)
    : SqlStore(kSqlite, std::make_unique<ConnectionPool>(
                            connections,
                            [&path, shared = sharedState(snapshotReuse)] {
                                return std::make_unique<SqliteConnection>(path, shared);
                            },
                            snapshotReuse))
{
}

} // namespace velmora
