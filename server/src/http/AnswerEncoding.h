#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Answers go gzip-compressed when the client allows it and the body gains: on a link billed by
// the megabyte, XML lists shrink to a fraction. Pictures and other packed formats go as they are.
class AnswerEncoding {
public:
    // Smaller bodies gain too little to pay for the header and the work.
    static constexpr std::size_t kMinimumBytes = 1024;

    // An Accept-Encoding value allows gzip: "gzip" or "x-gzip" with a q above 0, or, when
    // neither is named, "*" with a q above 0.
    static bool acceptsGzip(std::string_view acceptEncoding);
    // Text-like and large enough to be worth compressing.
    static bool worthCompressing(std::string_view contentType, std::size_t bytes);
    static std::string gzip(std::string_view body);
};

}  // namespace velmora
