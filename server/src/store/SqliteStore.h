#pragma once

#include "store/SqlStore.h"

#include <string>

namespace velmora {

// The default store: one SQLite file in WAL mode, readers in parallel with one writer.
class SqliteStore : public SqlStore {
public:
    SqliteStore(const std::string& path, std::size_t connections);
};

} // namespace velmora
