/*
 * Wraps libsodium's password hashing: the constructor fixes the cost for new hashes, while
 * verify() takes the cost from the stored string, so hashes made at either cost can be checked.
 */
#include "security/PasswordHasher.h"

#include <sodium.h>

#include <stdexcept>

namespace velmora {

PasswordHasher::PasswordHasher(Cost cost)
    : opsLimit_(cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN),
      memLimit_(cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN)
{
    // sodium_init() may be called again and then returns 1, so only a negative result is a
    // failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string PasswordHasher::hash(std::string_view secret) const
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), opsLimit_, memLimit_, crypto_pwhash_ALG_ARGON2ID13) !=
        0)
        throw std::runtime_error("out of memory while hashing a secret");
    return out;
}

bool PasswordHasher::verify(std::string_view secret, const std::string& hash) const
{
    // An empty hash matches no secret, and is turned away before it counts as a verification.
    if (hash.empty()) return false;
    ++verifications_;
    return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

}  // namespace velmora
