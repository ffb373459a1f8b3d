#pragma once

#include <string_view>

namespace velmora {

// Text that may enter the store and the XML answers: valid UTF-8 without control characters
// other than tab, line feed and carriage return (XML 1.0 cannot carry them).
class TextCheck {
public:
    static bool isClean(std::string_view text);
};

}  // namespace velmora
