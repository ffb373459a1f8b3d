#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace velmora {

class Accounts;
class Clock;
class Store;

class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads a seed file (server/seed/demo.json) in one transaction: people, relations, every
// collection, messages, fleet messages and subscriptions. A fault names its place in the
// file and leaves the store as it was.
class SeedLoader {
public:
    SeedLoader(Store& store, Accounts& accounts, const Clock& clock);

    // Loads only into a store without people; false when the store already held data.
    bool loadIfEmpty(const std::filesystem::path& file);
    void load(const std::filesystem::path& file);

private:
    Store& store_;
    Accounts& accounts_;
    const Clock& clock_;
};

}  // namespace velmora
