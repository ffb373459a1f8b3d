/*
 * Writes cookie values percent-encoded and reads them back through the query-string parser, so a
 * value holding a semicolon or an ampersand survives the trip.
 */
#include "console/Cookies.h"

#include "http/QueryParams.h"

#include <cctype>

namespace velmora {

namespace {

// Bytes are taken as unsigned so that those above 127 give valid arguments to isalnum and valid
// indexes into kHex. A semicolon, 0x3B, has halves 3 and 11 and becomes %3B.
std::string encode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string Cookies::find(std::string_view header, std::string_view name)
{
    while (!header.empty()) {
        const auto end = header.find(';');
        const std::string_view pair = trimmed(header.substr(0, end));
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        const auto equals = pair.find('=');
        // The name must match exactly, case included, and the first match wins when a name occurs
        // twice.
        if (equals == std::string_view::npos || pair.substr(0, equals) != name) continue;
        try {
            return QueryParams::parse("v=" + std::string(pair.substr(equals + 1))).value("v");
        } catch (const std::exception&) {
            return {};  // a mangled cookie counts as none
        }
    }
    return {};
}

std::string Cookies::set(std::string_view name, std::string_view value, bool secure, std::int64_t maxAge)
{
    std::string cookie = std::string(name) + "=" + encode(value) + "; Path=/; HttpOnly; SameSite=Strict";
    if (secure) cookie += "; Secure";
    // Zero is written out, which makes the browser drop the cookie at once; a negative age omits
    // the attribute.
    if (maxAge >= 0) cookie += "; Max-Age=" + std::to_string(maxAge);
    return cookie;
}

}  // namespace velmora
