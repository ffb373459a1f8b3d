#pragma once

#include <functional>

namespace platform::testing {

// The event loop as a test drives it; creates the offscreen application on first use.
class TestEventLoop {
public:
    static void processEvents();
    // Processes events until `done` holds or `timeoutMs` has passed; gives done().
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    // Processes events for that long (to show that something does not happen).
    static void runFor(int millis);
};

}  // namespace platform::testing
