#include "store/SqliteStore.h"

#include "store/SqliteConnection.h"

namespace velmora {

namespace {
// SQLite has one writer at a time and no row locks.
constexpr SqlDialect kSqlite{"INTEGER PRIMARY KEY AUTOINCREMENT", "", ""};
}

SqliteStore::SqliteStore(const std::string& path, std::size_t connections)
    : SqlStore(kSqlite, std::make_unique<ConnectionPool>(
                            connections, [&path, lock = std::make_shared<TicketLock>()] {
                                return std::make_unique<SqliteConnection>(path, lock);
                            }))
{
}

} // namespace velmora
