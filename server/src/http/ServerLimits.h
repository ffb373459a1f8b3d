#pragma once

#include <chrono>
#include <cstddef>

namespace velmora {

// Every figure that bounds a connection. Tests scale the times down to run in seconds.
struct ServerLimits {
    std::size_t headerBytes = 16 * 1024;       // past it: 431
    std::size_t bodyBytes = 16 * 1024 * 1024;  // past it: 413; phone pictures fit
    // A connection waits this long for a request and its header (the idle-connection limit).
    std::chrono::milliseconds idleTimeout{30000};
    // A request being read, or an answer being written, is given up after this long without a byte ...
    std::chrono::milliseconds stallTimeout{30000};
    // ... or when less than this moved per second over the last window: a slow ship's link
    // may take minutes for a picture either way, a stalled or dripping one does not hold the connection.
    std::size_t minBytesPerSecond = 1024;
    std::chrono::milliseconds rateWindow{60000};
    std::chrono::seconds shutdownGrace{10};  // in-flight answers get this long after SIGTERM
    std::chrono::seconds holdRecheck{5};     // a held request runs again this often, for other processes' writes
};

}  // namespace velmora
