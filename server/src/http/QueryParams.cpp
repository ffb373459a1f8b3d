/*
 * Splits a raw query into pairs, decodes each name and value, and keeps them in a list. Text from
 * parse and from direct callers of add passes the same checks there, so a stored item is valid
 * text under a unique name. The readers share one linear lookup and differ only in how they treat
 * a missing name: find gives nothing, require throws.
 */
#include "http/QueryParams.h"

#include "http/HttpError.h"
#include "http/TextCheck.h"

#include <algorithm>

namespace velmora {

namespace {

// Gives -1 for a character that is not a hex digit, which percentDecode tests for.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form-style decoding: "+" is a blank, "%XX" a byte.
std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: in "%4" index 2 is past the end, so high is -1
            // and the text is refused.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
            if (low < 0) throw HttpError(400, "bad percent encoding in the query");
            // "%C3" gives 12 * 16 + 3 = 195, one raw byte; whether the bytes together form valid
            // text is checked later, in add.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

QueryParams QueryParams::parse(std::string_view query)
{
    QueryParams params;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Empty pairs, as in "a=1&&b=2" or after a closing "&", are skipped and not refused.
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        // The split comes before the decoding, so an encoded "&" or "=" stays part of its name or
        // value. Without "=" the whole pair is the name and the value is empty.
        std::string name = percentDecode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1));
        params.add(std::move(name), std::move(value));
    }
    return params;
}

void QueryParams::add(std::string name, std::string value)
{
    // A name that failed the check is shown as "?", so its bytes do not get into the error text.
    if (!TextCheck::isClean(name) || !TextCheck::isClean(value))
        throw HttpError(400, "parameter " + (TextCheck::isClean(name) ? name : std::string("?")) +
                                 " holds bytes that are not valid text");
    if (lookup(name)) throw HttpError(400, "parameter " + name + " is given more than once");
    items_.emplace_back(std::move(name), std::move(value));
}

const std::string* QueryParams::lookup(std::string_view name) const
{
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.first == name; });
    return it == items_.end() ? nullptr : &it->second;
}

std::optional<std::string> QueryParams::find(std::string_view name) const
{
    if (const auto* found = lookup(name)) return *found;
    return std::nullopt;
}

// The reference points into the list, so a later add may leave it dangling.
const std::string& QueryParams::require(std::string_view name) const
{
    if (const auto* found = lookup(name)) return *found;
    throw HttpError(400, "missing parameter " + std::string(name));
}

// The text is returned unconverted, leading zeros included. The caller picks maxDigits to fit its
// number type: 9 digits always fit 32 signed bits.
const std::string& QueryParams::requireDigits(std::string_view name, std::size_t maxDigits) const
{
    const std::string& value = require(name);
    const bool digits = !value.empty() && value.size() <= maxDigits &&
                        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        throw HttpError(400, "parameter " + std::string(name) + " must be a number of at most " +
                                 std::to_string(maxDigits) + " digits");
    return value;
}

}  // namespace velmora
