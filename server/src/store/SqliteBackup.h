#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Copies of an SQLite store made with SQLite's online backup: servers keep reading and writing
// while a copy is taken, and the copy holds the store as it was at one moment.
class SqliteBackup {
public:
    // Writes a copy of the store at `store` to the new file `copy` (never over an existing file)
    // and checks it before it takes the name. Throws StoreError.
    static void save(const std::string& store, const std::string& copy);
    // Puts the copy `copy` in place of the store `store`. A store that holds people is replaced
    // only when `overwrite` is set. Throws StoreError.
    static void restore(const std::string& copy, const std::string& store, bool overwrite);
    // The schema version of a file that is a store this build knows; StoreError for anything else.
    static std::int64_t schemaVersion(const std::string& path);
};

}  // namespace velmora
