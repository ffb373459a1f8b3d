/*
 * Reads the system's wall clock in whole seconds, so it follows time adjustments.
 */
#include "security/Clock.h"

#include <chrono>

namespace velmora {

std::int64_t SystemClock::now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace velmora
