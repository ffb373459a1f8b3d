#pragma once

#include "store/Store.h"

#include <memory>
#include <string>

namespace velmora {

class StoreFactory {
public:
    // "sqlite:FILE" or a PostgreSQL URI ("postgresql://..." or "postgres://...").
    static std::unique_ptr<Store> open(const std::string& spec, std::size_t connections);
    // The file of a "sqlite:FILE" spec; empty for any other.
    static std::string sqliteFile(const std::string& spec);
};

}  // namespace velmora
