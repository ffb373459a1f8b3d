/*
 * Both values are read anew on each call, so the offset follows a switch to or from daylight
 * saving time.
 */
#include "platform/qt/SystemClock.h"

#include <QDateTime>

#include <chrono>

namespace platform {

std::int64_t SystemClock::nowUtcMillis() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::utcOffsetSeconds() const
{
    return QDateTime::currentDateTime().offsetFromUtc();
}

}  // namespace platform
