#pragma once

#include "platform/Services.h"

#include <random>

namespace platform {

// A Mersenne Twister seeded from the OS entropy source.
class SystemRandom : public Random {
public:
    SystemRandom();
    double next() override;

private:
    std::mt19937_64 engine_;
};

}  // namespace platform
