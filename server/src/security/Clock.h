#pragma once

#include <cstdint>

namespace velmora {

// Seconds since the epoch, behind an interface so that expiry and lock-out can be tested.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual std::int64_t now() const = 0;
};

class SystemClock : public Clock {
public:
    [[nodiscard]] std::int64_t now() const override;
};

}  // namespace velmora
