#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Text typed by the staff that goes into the store and to the app: trimmed, not empty, within
// a size, and clean (valid UTF-8, no control characters but tab and line breaks). Each refusal
// is a DeskError that names `what`.
class DeskText {
public:
    static std::string require(std::string_view text, std::string_view what, std::size_t maxBytes);
    // The same, but empty text is allowed.
    static std::string optional(std::string_view text, std::string_view what, std::size_t maxBytes);
};

}  // namespace velmora
