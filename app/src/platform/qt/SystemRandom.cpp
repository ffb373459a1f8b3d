#include "platform/qt/SystemRandom.h"

namespace platform {

SystemRandom::SystemRandom() : engine_(std::random_device{}()) {}

double SystemRandom::next()
{
    // The top 53 bits scaled by 2^-53: never 1.0, which std::uniform_real_distribution can
    // return through rounding.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace platform
