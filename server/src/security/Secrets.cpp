/*
 * Makes random codes and tokens with libsodium and digests them for storage. Tokens get a plain
 * digest that can be looked up; codes get a salted one, which matchesDigest() checks by computing
 * it again with the stored salt. digestCode() and matchesDigest() share digestWithSalt(), so both
 * build the same form.
 */
#include "security/Secrets.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace velmora {

namespace {

std::string toHex(const unsigned char* bytes, std::size_t size)
{
    // sodium_bin2hex also writes a terminating zero, which needs the extra byte and is then
    // dropped.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

// The salt is hashed as its hex text, not as decoded bytes, so the salt cut from a stored value
// can be passed in as it stands.
std::string digestWithSalt(std::string_view saltHex, std::string_view code)
{
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(saltHex.data()), saltHex.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(code.data()), code.size());
    crypto_generichash_final(&state, digest.data(), digest.size());
    return std::string(saltHex) + "$" + toHex(digest.data(), digest.size());
}

}  // namespace

std::string Secrets::numericCode(int digits)
{
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    std::string code;
    // randombytes_uniform gives each digit the same chance, which a plain remainder of a random
    // number would not. A count of zero or less gives an empty code.
    for (int i = 0; i < digits; ++i) code += static_cast<char>('0' + randombytes_uniform(10));
    return code;
}

std::string Secrets::token()
{
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return toHex(bytes.data(), bytes.size());
}

std::string Secrets::sessionToken()
{
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return toHex(bytes.data(), bytes.size());
}

std::string Secrets::tokenDigest(std::string_view token)
{
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return toHex(digest.data(), digest.size());
}

std::string Secrets::digestCode(std::string_view code)
{
    return digestWithSalt(token(), code);
}

bool Secrets::matchesDigest(std::string_view code, std::string_view stored)
{
    const auto dollar = stored.find('$');
    // Without the separator there is no salt to compute with, so the value cannot match.
    if (dollar == std::string_view::npos) return false;
    const std::string expected = digestWithSalt(stored.substr(0, dollar), code);
    // sodium_memcmp needs equal lengths, hence the size check first; its time does not depend on
    // where the texts differ.
    return expected.size() == stored.size() && sodium_memcmp(expected.data(), stored.data(), stored.size()) == 0;
}

}  // namespace velmora
