/*
 * Decides whether an answer may and should be sent as gzip, and does the compression.
 * acceptsGzip() reads the client's header, worthCompressing() looks at type and size, and gzip()
 * packs the whole body in memory. None of the three calls another, so the caller combines them. No
 * state is kept between calls.
 */
#include "http/AnswerEncoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace velmora {

namespace {

std::string lowerTrimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    // Text of nothing but blanks has no first position, and substr() would throw on npos, so it
    // becomes an empty string.
    std::string out(first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1));
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The q of one list element ("gzip;q=0.5" -> 0.5); no q is 1; a q that does not parse refuses.
double weightOf(std::string_view parameters)
{
    for (std::size_t at = 0; at < parameters.size();) {
        const auto semicolon = parameters.find(';', at);
        // Without a further semicolon the length is a huge count, which substr() cuts to what is
        // left.
        const std::string parameter = lowerTrimmed(parameters.substr(at, semicolon - at));
        at = semicolon == std::string_view::npos ? parameters.size() : semicolon + 1;
        if (parameter.rfind("q=", 0) != 0) continue;
        const std::string value = lowerTrimmed(parameter.substr(2));
        if (value.empty() || value.find_first_not_of("0123456789.") != std::string::npos) return 0;
        return std::stod(value);
    }
    return 1;
}

}  // namespace

bool AnswerEncoding::acceptsGzip(std::string_view acceptEncoding)
{
    // Kept apart so that a named gzip outranks the star wherever each stands: "gzip;q=0, *" gives
    // 0 and 1 and is refused, while "br, *;q=0.5" is accepted. The last of repeated entries
    // counts.
    std::optional<double> gzip, any;
    for (std::size_t at = 0; at < acceptEncoding.size();) {
        const auto comma = acceptEncoding.find(',', at);
        const auto element = acceptEncoding.substr(at, comma - at);
        at = comma == std::string_view::npos ? acceptEncoding.size() : comma + 1;
        const auto semicolon = element.find(';');
        const std::string coding = lowerTrimmed(element.substr(0, semicolon));
        const double weight = semicolon == std::string_view::npos ? 1 : weightOf(element.substr(semicolon + 1));
        if (coding == "gzip" || coding == "x-gzip")
            gzip = weight;
        else if (coding == "*")
            any = weight;
    }
    return gzip ? *gzip > 0 : any && *any > 0;
}

bool AnswerEncoding::worthCompressing(std::string_view contentType, std::size_t bytes)
{
    if (bytes < kMinimumBytes) return false;
    // Parameters are dropped, so "text/html; charset=utf-8" is judged as text/html.
    const std::string type = lowerTrimmed(contentType.substr(0, contentType.find(';')));
    return type.rfind("text/", 0) == 0 || type == "application/xml" || type == "application/json" ||
           type.ends_with("+xml") || type.ends_with("+json");
}

std::string AnswerEncoding::gzip(std::string_view body)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: cannot start the compressor");
    // deflateBound() gives the worst case for this input, so one deflate() call with Z_FINISH has
    // room to complete.
    std::string out(deflateBound(&stream, static_cast<uLong>(body.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Released before the result is tested, so that the throw below does not leak the compressor's
    // memory.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("gzip: the compressor did not finish");
    return out;
}

}  // namespace velmora
