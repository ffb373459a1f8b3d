#pragma once

#include "platform/Services.h"

namespace platform::testing {

// A key store holding the key a test gives it, or none (a key store that cannot be read).
class FixedKeyStore : public KeyStore {
public:
    explicit FixedKeyStore(std::optional<std::string> key = std::string(64, 'a')) : key_(std::move(key)) {}
    std::optional<std::string> databaseKey() override { return key_; }

private:
    std::optional<std::string> key_;
};

}  // namespace platform::testing
