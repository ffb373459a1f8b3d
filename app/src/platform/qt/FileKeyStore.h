#pragma once

#include "platform/Services.h"

namespace platform {

// The desktop's key store: one file in a directory of the user's (their config directory, not
// the data directory), readable by its owner only.
class FileKeyStore : public KeyStore {
public:
    // An empty directory keeps no keys: databaseKey() gives nothing.
    explicit FileKeyStore(std::string directory);
    std::optional<std::string> databaseKey() override;

    static constexpr const char* kFileName = "database.key";

private:
    std::optional<std::string> read() const;
    // Writes a new key unless another process wrote one first; either way the file then holds the key.
    bool create() const;

    std::string directory_;
};

}  // namespace platform
