#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace velmora {

// Whether a transfer (a request read or an answer written) keeps a minimum average rate over a
// sliding window. Judged only once a whole window has passed since it began, and only on the
// bytes of the last window, so a fast start does not buy a later stall.
class TransferPace {
public:
    using Clock = std::chrono::steady_clock;

    TransferPace(std::size_t minBytesPerSecond, std::chrono::milliseconds window);
    void start(Clock::time_point now);
    void transferred(std::size_t bytes, Clock::time_point now);
    [[nodiscard]] bool tooSlow(Clock::time_point now);

private:
    void forgetBefore(Clock::time_point start);

    std::size_t minBytesPerSecond_;
    std::chrono::milliseconds window_;
    Clock::time_point started_{};
    // Bytes per slice of the window (a twentieth of it), oldest first.
    std::deque<std::pair<Clock::time_point, std::size_t>> slices_;
    std::size_t inWindow_ = 0;
};

}  // namespace velmora
