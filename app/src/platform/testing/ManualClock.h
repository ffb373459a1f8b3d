/*
 * Holds a UTC time in milliseconds and, apart from it, an offset in seconds; both stand still
 * until a setter changes them.
 */
#pragma once

#include "platform/Services.h"

namespace platform::testing {

// A clock that moves only when told.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t nowUtcMillis = 0, int utcOffsetSeconds = 0)
        : now_(nowUtcMillis), offset_(utcOffsetSeconds)
    {
    }

    std::int64_t nowUtcMillis() const override { return now_; }
    int utcOffsetSeconds() const override { return offset_; }

    void setNow(std::int64_t utcMillis) { now_ = utcMillis; }
    // Relative to the current time, so a negative step moves the clock back; the offset stays as
    // it is.
    void advance(std::int64_t millis) { now_ += millis; }
    void setUtcOffset(int seconds) { offset_ = seconds; }

private:
    std::int64_t now_;
    int offset_;
};

}  // namespace platform::testing
