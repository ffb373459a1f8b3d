/*
 * Appends arbitrary bytes to a caller's buffer as one quoted JSON string. A single pass copies
 * printable ASCII, escapes what JSON cannot hold bare, and asks a validator to measure the
 * sequence at each byte from 0x80 up, so a multi-byte character is copied whole or not at all.
 */
#include "http/JsonText.h"

namespace velmora {

namespace {

// Length of the well-formed UTF-8 sequence at text[at], or 0 when there is none.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // These bounds apply to the second byte only. Narrowing them per lead byte rejects overlong
    // forms and code points above U+10FFFF: E0 80 80 fails because 0x80 is below 0xA0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

}  // namespace

void JsonText::append(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t length = utf8Length(text, i)) {
            out.append(text.substr(i, length));
            i += length - 1;
        } else {
            // Only one byte is given up, so in C3 41 the C3 is replaced and the following `A`
            // survives.
            out += "\\ufffd";
        }
    }
    out += '"';
}

}  // namespace velmora
