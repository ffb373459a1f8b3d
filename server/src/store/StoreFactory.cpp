#include "store/StoreFactory.h"

#include "store/PostgresStore.h"
#include "store/SqliteStore.h"

#include <stdexcept>

namespace velmora {

std::unique_ptr<Store> StoreFactory::open(const std::string& spec, std::size_t connections)
{
    if (const std::string file = sqliteFile(spec); !file.empty())
        return std::make_unique<SqliteStore>(file, connections);
    if (spec.starts_with("postgresql://") || spec.starts_with("postgres://"))
        return std::make_unique<PostgresStore>(spec, connections);
    throw std::invalid_argument("--store must be sqlite:FILE or postgresql://...; got \"" + spec + "\"");
}

std::string StoreFactory::sqliteFile(const std::string& spec)
{
    return spec.starts_with("sqlite:") ? spec.substr(7) : std::string();
}

}  // namespace velmora
