#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Passwords and PINs are kept only as libsodium argon2id strings (salt and cost inside).
class PasswordHasher {
public:
    enum class Cost { Interactive, Minimal };

    explicit PasswordHasher(Cost cost = Cost::Interactive);

    [[nodiscard]] std::string hash(std::string_view secret) const;
    [[nodiscard]] bool verify(std::string_view secret, const std::string& hash) const;
    // How many checks ran: each costs the same, so a count says what timing would show.
    [[nodiscard]] std::uint64_t verifications() const { return verifications_.load(); }

private:
    unsigned long long opsLimit_;
    std::size_t memLimit_;
    mutable std::atomic<std::uint64_t> verifications_{0};
};

}  // namespace velmora
