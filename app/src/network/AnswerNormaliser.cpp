#include "network/AnswerNormaliser.h"

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr std::string_view kNamespaceAttribute = "xmlns=";

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view lowerPrefix) {
    if (text.size() - at < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        const char c = text[at + i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != lowerPrefix[i]) return false;
    }
    return true;
}

// Deletes every `xmlns=` + [^"]* + `"` + [^"]* + `"`, letters in any case, scanning left to
// right without overlaps. Prefixed declarations (xmlns:foo=) never match.
std::string withoutDefaultNamespaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find_first_of("xX"); at != std::string_view::npos;
         at = text.find_first_of("xX", at)) {
        if (!startsWithIgnoringCase(text, at, kNamespaceAttribute)) {
            ++at;
            continue;
        }
        const std::size_t open = text.find('"', at + kNamespaceAttribute.size());
        const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
        if (close == std::string_view::npos) break;  // no later occurrence can match either
        out.append(text.substr(copied, at - copied));
        at = copied = close + 1;
    }
    out.append(text.substr(copied));
    return out;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

// The element text of a number, or "" when the number is to give an empty element. JSON has
// a single number type, so an integral 1.0 or 1e2 counts as the integer it is.
std::string integerText(simdjson::dom::element number) {
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    switch (number.type()) {
        case simdjson::dom::element_type::INT64: {
            const std::int64_t n = number.get_int64().value_unsafe();
            return n >= low && n <= high ? std::to_string(n) : std::string();
        }
        case simdjson::dom::element_type::DOUBLE: {
            const double d = number.get_double().value_unsafe();
            const bool integral = std::trunc(d) == d && d >= low && d <= high;
            return integral ? std::to_string(static_cast<std::int64_t>(d)) : std::string();
        }
        default:
            return {};  // UINT64 holds only values beyond the signed 64-bit range
    }
}

void appendMember(std::string& out, std::string_view name, simdjson::dom::element value);

void appendMembers(std::string& out, simdjson::dom::element value) {
    simdjson::dom::object object;
    simdjson::dom::array array;
    if (value.get(object) == simdjson::SUCCESS) {
        for (const simdjson::dom::key_value_pair member : object)
            appendMember(out, member.key, member.value);
    } else if (value.get(array) == simdjson::SUCCESS) {
        std::size_t index = 0;
        for (const simdjson::dom::element item : array)
            appendMember(out, std::to_string(index++), item);
    }
}

void appendMember(std::string& out, std::string_view name, simdjson::dom::element value) {
    out += '<';
    out += name;
    out += '>';
    switch (value.type()) {
        case simdjson::dom::element_type::STRING:
            appendEscaped(out, value.get_string().value_unsafe());
            break;
        case simdjson::dom::element_type::BOOL:
            out += value.get_bool().value_unsafe() ? "true" : "false";
            break;
        case simdjson::dom::element_type::INT64:
        case simdjson::dom::element_type::UINT64:
        case simdjson::dom::element_type::DOUBLE:
            out += integerText(value);
            break;
        default:
            appendMembers(out, value);
    }
    out += "</";
    out += name;
    out += '>';
}

}  // namespace

bool AnswerNormaliser::isJSON(std::string_view text) {
    return text.find('{') != std::string_view::npos;
}

std::string AnswerNormaliser::JSONtoXMLString(simdjson::dom::element value, bool isParent) {
    std::string out;
    if (isParent) out += "<response>";
    appendMembers(out, value);
    if (isParent) out += "</response>";
    return out;
}

AnswerReader AnswerNormaliser::sanitizeXML(std::string_view text) {
    return AnswerReader(withoutDefaultNamespaces(text));
}

std::string AnswerNormaliser::normalise(std::string_view body) {
    std::string text(body);
    if (isJSON(text)) {
        // One parser per thread keeps its buffers between answers.
        thread_local simdjson::dom::parser parser;
        simdjson::dom::element value;
        if (parser.parse(text.data(), text.size()).get(value) == simdjson::SUCCESS)
            text = JSONtoXMLString(value);
    }
    const AnswerReader document = sanitizeXML(text);
    return document.ok() ? document.xml() : text;
}
