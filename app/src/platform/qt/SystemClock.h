#pragma once

#include "platform/Services.h"

namespace platform {

// The machine's clock and its local time zone.
class SystemClock : public Clock {
public:
    std::int64_t nowUtcMillis() const override;
    int utcOffsetSeconds() const override;
};

}  // namespace platform
