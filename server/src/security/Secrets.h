#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Random values and short-code digests, all from libsodium's generator.
class Secrets {
public:
    // A code of `digits` decimal digits, leading zeros kept.
    static std::string numericCode(int digits);
    // An opaque token for leases and file names: 32 hex characters.
    static std::string token();
    // A sign-in token: 32 random bytes as 64 lower-case hex characters.
    static std::string sessionToken();
    // What the store keeps of a token. Unsalted: the token is random enough that a table of
    // digests cannot be built, and a lookup by digest must find it again.
    static std::string tokenDigest(std::string_view token);
    // A salted digest for short-lived codes; "salt$digest" in hex.
    static std::string digestCode(std::string_view code);
    static bool matchesDigest(std::string_view code, std::string_view stored);
};

}  // namespace velmora
