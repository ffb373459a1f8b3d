#pragma once

#include <string_view>

namespace velmora {

// The console's style sheet (console.css), compiled in so that the server stays one file to deploy.
class ConsoleStyle {
public:
    static std::string_view sheet();
};

}  // namespace velmora
