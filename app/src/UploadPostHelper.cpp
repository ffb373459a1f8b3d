#include "UploadPostHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kDashPair = "--";
constexpr std::string_view kDisposition = "Content-Disposition: form-data; name=\"";
constexpr std::size_t kBoundaryLength = 32;

std::string& boundary()
{
    static std::string value;
    return value;
}

// The length of the UTF-8 sequence a lead byte opens; 0 for a byte that cannot lead one.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

// Decodes one UTF-8 sequence at `at` and advances past it. A byte that does not start a
// well-formed sequence stands for itself, so no input is lost or read past its end.
char32_t nextCodePoint(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = sequenceLength(lead);
    if (length <= 1 || at + length > text.size()) {
        ++at;
        return lead;
    }
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        code = (code << 6) | (next & 0x3F);
    }
    at += length;
    return code;
}

void appendBytes(platform::Bytes& out, std::string_view utf8)
{
    out.insert(out.end(), utf8.begin(), utf8.end());
}

// One byte per character: the low 8 bits of each code point.
void appendLowBytes(platform::Bytes& out, std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size();)
        out.push_back(static_cast<std::uint8_t>(nextCodePoint(utf8, at) & 0xFF));
}

void appendDelimiter(platform::Bytes& out)
{
    appendBytes(out, kDashPair);
    appendBytes(out, UploadPostHelper::getBoundary());
    appendBytes(out, kLineBreak);
}

}  // namespace

const std::string& UploadPostHelper::getBoundary()
{
    std::string& value = boundary();
    if (!value.empty()) return value;
    platform::Random* random = platform::services().random.get();
    if (!random)
        throw std::logic_error("UploadPostHelper::getBoundary: no Random service; call platform::install first");
    for (std::size_t i = 0; i < kBoundaryLength; ++i) {
        // Clamped so that a source returning exactly 1 still never gives "z".
        const double code = std::floor(97 + random->next() * 25);
        value += static_cast<char>(std::clamp(code, 97.0, 121.0));
    }
    return value;
}

platform::Bytes UploadPostHelper::getPostData(const std::string& fileName, const platform::Bytes& jpeg,
                                              const Fields& parameters)
{
    platform::Bytes out;
    out.reserve(jpeg.size() + 256 * (parameters.size() + 1));
    for (const auto& [name, value] : parameters) {
        appendDelimiter(out);
        appendBytes(out, kDisposition);
        appendLowBytes(out, name);
        appendBytes(out, "\"\r\n\r\n");
        appendBytes(out, value);
        appendBytes(out, kLineBreak);
    }
    appendDelimiter(out);
    appendBytes(out, kDisposition);
    appendLowBytes(out, fileName);
    appendBytes(out, "\"; filename=\"");
    appendBytes(out, fileName + ".jpg");
    appendBytes(out, "\"\r\nContent-Type: image/jpeg\r\n\r\n");
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    appendBytes(out, kLineBreak);
    appendBytes(out, kDashPair);
    appendBytes(out, getBoundary());
    appendBytes(out, kDashPair);
    return out;
}

void UploadPostHelper::resetForTests()
{
    boundary().clear();
}
