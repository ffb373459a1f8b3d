#pragma once

#include <string>
#include <string_view>

namespace velmora {

// A JSON string literal of any bytes: a log line must stay one valid object whatever a client
// sent, so control characters are escaped and bytes that are not UTF-8 become U+FFFD.
class JsonText {
public:
    static void append(std::string& out, std::string_view text);
};

}  // namespace velmora
