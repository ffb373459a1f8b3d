#include "store/PostgresStore.h"

#include "store/PostgresConnection.h"

namespace velmora {

namespace {
// Any constant shared by all servers of one database; it only names the advisory lock.
constexpr SqlDialect kPostgres{"BIGSERIAL PRIMARY KEY", "SELECT pg_advisory_xact_lock(740131)",
                               " FOR UPDATE SKIP LOCKED", false};
}  // namespace

PostgresStore::PostgresStore(const std::string& conninfo, std::size_t connections)
    : SqlStore(kPostgres, std::make_unique<ConnectionPool>(
                              connections, [&conninfo] { return std::make_unique<PostgresConnection>(conninfo); }))
{
}

}  // namespace velmora
