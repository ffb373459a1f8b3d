#pragma once

#include <chrono>
#include <cstddef>

namespace velmora {

struct ServerLimits {
    std::size_t headerBytes = 16 * 1024;        // past it: 431
    std::size_t bodyBytes = 16 * 1024 * 1024;   // past it: 413; phone pictures fit
    std::chrono::seconds requestTimeout{30};    // to read one request (or wait for the next) and write its answer
    std::chrono::seconds shutdownGrace{10};     // in-flight answers get this long after SIGTERM
};

} // namespace velmora
