#include "network/AnswerNormaliser.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr std::string_view kNamespaceName = "xmlns";

bool endsWithNamespaceName(std::string_view text, std::size_t end)
{
    if (end < kNamespaceName.size()) return false;
    for (std::size_t i = 0; i < kNamespaceName.size(); ++i) {
        const char c = text[end - kNamespaceName.size() + i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kNamespaceName[i]) return false;
    }
    return true;
}

// Deletes every `xmlns=` + [^"]* + `"` + [^"]* + `"`, letters in any case, scanning left to
// right without overlaps. Prefixed declarations (xmlns:foo=) never match. It looks for the
// "=" first: that is rare in answers and found fast. The text only shrinks, so it is moved
// down in place: no second buffer of an answer's size.
void removeDefaultNamespaces(std::string& text)
{
    std::size_t kept = 0;    // end of what stays, already in place
    std::size_t copied = 0;  // start of what is still to move
    for (std::size_t equals = text.find('='); equals != std::string::npos; equals = text.find('=', equals + 1)) {
        if (!endsWithNamespaceName(text, equals)) continue;
        const std::size_t open = text.find('"', equals + 1);
        const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos) break;  // no later occurrence can match either
        const std::size_t start = equals - kNamespaceName.size();
        // Forward copy: the destination never lies after the source.
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(copied), text.begin() + static_cast<std::ptrdiff_t>(start),
                  text.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += start - copied;
        copied = close + 1;
        equals = close;
    }
    if (copied == 0) return;
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(copied), text.end(),
              text.begin() + static_cast<std::ptrdiff_t>(kept));
    text.resize(kept + text.size() - copied);
}

// Appends runs of plain characters whole: answer texts are long and rarely hold markup.
// The parser's texts end in a NUL, so strcspn (vectorised in the C library) can find the next
// markup character; a NUL inside the text also stops it and is copied as it stands.
void appendEscaped(std::string& out, simdjson::dom::element string)
{
    const char* text = string.get_c_str().value_unsafe();
    const std::size_t length = string.get_string_length().value_unsafe();
    std::size_t run = 0;
    for (std::size_t stop = std::strcspn(text, "&<>"); stop < length;
         stop = stop + 1 + std::strcspn(text + stop + 1, "&<>")) {
        const char c = text[stop];
        if (c == '\0') continue;
        out.append(text + run, stop - run);
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
        run = stop + 1;
    }
    out.append(text + run, length - run);
}

// The element text of a number, or "" when the number is to give an empty element. JSON has
// a single number type, so an integral 1.0 or 1e2 counts as the integer it is.
std::string integerText(simdjson::dom::element number)
{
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

// Writes the conversion. In the literal form every element has a closing tag, as the conversion
// is defined. In the canonical form the text is written as the XML writer would write it
// again after parsing (empty and blank-only elements closed at once), so that a conversion
// the parser would accept unchanged need not be parsed and written out a second time;
// `canonical` turns false as soon as something could come out different (a name that is not
// a plain XML name, a control character or a carriage return in a text).
struct Conversion {
    std::string out;
    bool canonicalForm = false;
    bool canonical = true;
};

// ASCII only, whatever the locale: the character classes of the C library are calls.
bool isAsciiLetter(unsigned char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool isPlainName(std::string_view name)
{
    if (name.empty()) return false;
    const auto first = static_cast<unsigned char>(name[0]);
    if (!(isAsciiLetter(first) || first == '_')) return false;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (!(isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.')) return false;
    }
    return true;
}

// Whether a text comes out of a parse and a write-out as it went in: no control characters
// but tab and line feed (the parser turns CR LF into LF, the writer escapes the others).
// Without an early exit the loop runs vectorised; texts are long and nearly always pass.
bool survivesRoundTrip(std::string_view text)
{
    bool passes = true;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        passes &= c >= 0x20 || c == '\t' || c == '\n';
    }
    return passes;
}

void appendMember(Conversion& c, std::string_view name, simdjson::dom::element value);

void appendMembers(Conversion& c, simdjson::dom::element value)
{
    simdjson::dom::object object;
    simdjson::dom::array array;
    if (value.get(object) == simdjson::SUCCESS) {
        for (const simdjson::dom::key_value_pair member : object) appendMember(c, member.key, member.value);
    } else if (value.get(array) == simdjson::SUCCESS) {
        c.canonical = false;  // element names made of digits are no XML names
        std::size_t index = 0;
        for (const simdjson::dom::element item : array) appendMember(c, std::to_string(index++), item);
    }
}

void appendMember(Conversion& c, std::string_view name, simdjson::dom::element value)
{
    if (c.canonicalForm && !isPlainName(name)) c.canonical = false;
    std::string& out = c.out;
    const std::size_t start = out.size();
    out += '<';
    out += name;
    out += '>';
    const std::size_t content = out.size();
    switch (value.type()) {
        case simdjson::dom::element_type::STRING:
            if (c.canonicalForm) {
                const std::string_view text = value.get_string().value_unsafe();
                // Blank-only texts vanish in the parser: the element stays empty.
                if (!text.empty() && text.find_first_not_of(" \t\n") == std::string_view::npos) break;
                if (!survivesRoundTrip(text)) c.canonical = false;
            }
            appendEscaped(out, value);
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
            appendMembers(c, value);
    }
    if (c.canonicalForm && out.size() == content) {
        out.resize(start);
        out += '<';
        out += name;
        out += "/>";
        return;
    }
    out += "</";
    out += name;
    out += '>';
}

void appendDocument(Conversion& c, simdjson::dom::element value, bool isParent)
{
    if (isParent) c.out += "<response>";
    appendMembers(c, value);
    if (isParent) c.out += "</response>";
    if (isParent && c.canonicalForm && c.out == "<response></response>") c.out = "<response/>";
}

// A copy of the answer to work on, kept per thread: answers can be megabytes, and memory
// freed and asked for again comes back from the system as page faults.
std::string& scratch()
{
    thread_local std::string text;
    return text;
}

// The parsed JSON, valid until the next call on this thread; nullopt when it is no JSON. The
// parser is kept per thread, like the padded copy it needs (the scratch text, free again once
// parsed: the parser keeps its strings apart).
std::optional<simdjson::dom::element> parseJson(std::string_view body)
{
    thread_local simdjson::dom::parser parser;
    std::string& padded = scratch();
    padded.assign(body);
    padded.append(simdjson::SIMDJSON_PADDING, '\0');
    simdjson::dom::element value;
    if (parser.parse(padded.data(), body.size(), false).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

std::string normaliseJson(simdjson::dom::element value, std::size_t bodySize)
{
    Conversion canonical;
    canonical.canonicalForm = true;
    canonical.out.reserve(bodySize + bodySize / 2);  // names are written twice
    appendDocument(canonical, value, true);
    const std::size_t converted = canonical.out.size();
    std::string text = std::move(canonical.out);
    removeDefaultNamespaces(text);
    // Well-formed by construction and already as the writer would write it: done.
    if (canonical.canonical && text.size() == converted) return text;
    const AnswerReader document(std::move(text));
    return document.ok() ? document.xml() : AnswerNormaliser::JSONtoXMLString(value);
}

}  // namespace

bool AnswerNormaliser::isJSON(std::string_view text)
{
    return text.find('{') != std::string_view::npos;
}

std::string AnswerNormaliser::JSONtoXMLString(simdjson::dom::element value, bool isParent)
{
    Conversion c;
    appendDocument(c, value, isParent);
    return std::move(c.out);
}

AnswerReader AnswerNormaliser::sanitizeXML(std::string_view text)
{
    std::string copy(text);
    removeDefaultNamespaces(copy);
    return AnswerReader(std::move(copy));
}

std::string AnswerNormaliser::normalise(std::string_view body)
{
    if (isJSON(body))
        if (const std::optional<simdjson::dom::element> value = parseJson(body))
            return normaliseJson(*value, body.size());
    std::string& text = scratch();
    text.assign(body);
    removeDefaultNamespaces(text);
    std::optional<std::string> written = AnswerReader::rewrite(text);
    return written ? std::move(*written) : std::string(body);
}
