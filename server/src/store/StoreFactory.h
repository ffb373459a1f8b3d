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
    // Serving threads to run for each thread asked for. A thread on a store across the network
    // spends most of a request waiting for its round trips, so a few such threads share a core.
    static int servingThreadsPerThread(const std::string& spec);
};

}  // namespace velmora
