/*
 * Drives the event loop by polling: each round processes events, tests the condition and then
 * sleeps for a millisecond.
 */
#include "platform/testing/TestEventLoop.h"

#include "platform/qt/OffscreenApplication.h"

#include <chrono>
#include <thread>

namespace platform::testing {

void TestEventLoop::processEvents()
{
    OffscreenApplication::ensure();
    OffscreenApplication::processEvents();
}

bool TestEventLoop::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        processEvents();
        // Tested before the deadline, so even a timeout of 0 gets one round of events and one
        // check.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TestEventLoop::runFor(int millis)
{
    // The condition never holds, so the wait runs to its deadline.
    waitUntil([] { return false; }, millis);
}

}  // namespace platform::testing
