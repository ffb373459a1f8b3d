#pragma once

#include "security/Clock.h"

#include <atomic>
#include <chrono>

namespace velmora::test {

// A clock the test moves by hand, starting at the real time.
class ManualClock : public Clock {
public:
    ManualClock() : now_(SystemClock().now()) {}
    [[nodiscard]] std::int64_t now() const override { return now_; }
    void advance(std::int64_t seconds) { now_ += seconds; }

private:
    std::atomic<std::int64_t> now_;
};

}  // namespace velmora::test
