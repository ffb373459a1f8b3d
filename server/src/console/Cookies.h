#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// The console's cookies: read from a Cookie header, written as Set-Cookie values that scripts
// cannot read and other sites never send.
class Cookies {
public:
    // The value of that cookie, decoded; empty when absent.
    static std::string find(std::string_view header, std::string_view name);
    // A cookie for the whole console; maxAge 0 ends it, a negative one lasts the browser session.
    static std::string set(std::string_view name, std::string_view value, bool secure, std::int64_t maxAge = -1);
};

}  // namespace velmora
