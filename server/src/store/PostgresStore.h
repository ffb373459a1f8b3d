#pragma once

#include "store/SqlStore.h"

#include <string>

namespace velmora {

// PostgreSQL (libpq). Several server processes may share one database: every guarded
// change is a single conditional statement, and migrations take an advisory lock.
class PostgresStore : public SqlStore {
public:
    PostgresStore(const std::string& conninfo, std::size_t connections);
};

}  // namespace velmora
