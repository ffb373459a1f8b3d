/*
 * Walks the text one UTF-8 sequence at a time and stops at the first bad one. The lead byte gives
 * the length, the following bytes are checked, and only then is the character decoded and its
 * value judged. Empty text passes.
 */
#include "http/TextCheck.h"

namespace velmora {

namespace {

// Length of the UTF-8 sequence led by `lead`, 0 when it cannot lead one.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

char32_t decode(std::string_view text, std::size_t at, int length)
{
    auto c = static_cast<char32_t>(static_cast<unsigned char>(text[at]));
    if (length == 1) return c;
    // Keeps the value bits of the lead byte: for 0xC3 0xA9 the mask is 0x1F, leaving 3, and 3 * 64
    // + 0x29 gives 0xE9.
    c &= (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]) & 0x3F);
    return c;
}

bool validScalar(char32_t c, int length)
{
    // Indexed by length, this refuses overlong forms: 0xE0 0x80 0x80 decodes to 0, below the 0x800
    // that three bytes require.
    constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    return c != 0x7F && c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

bool TextCheck::isClean(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const int length = sequenceLength(static_cast<unsigned char>(text[at]));
        if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) return false;
        for (int i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]) & 0xC0) != 0x80) return false;
        }
        if (!validScalar(decode(text, at, length), length)) return false;
        at += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace velmora
