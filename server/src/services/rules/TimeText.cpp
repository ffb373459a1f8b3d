/*
 * Formats epoch seconds as UTC text through one shared helper.
 */
#include "services/rules/TimeText.h"

#include <ctime>

namespace velmora {

namespace {

std::string format(std::int64_t epochSeconds, const char* pattern)
{
    const auto seconds = static_cast<std::time_t>(epochSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // The longer pattern gives 19 characters for a four-digit year, plus the closing zero, so 32
    // leaves room.
    char text[32];
    std::strftime(text, sizeof text, pattern, &utc);
    return text;
}

}  // namespace

std::string TimeText::dateTime(std::int64_t epochSeconds)
{
    return format(epochSeconds, "%Y-%m-%dT%H:%M:%S");
}

std::string TimeText::date(std::int64_t epochSeconds)
{
    return format(epochSeconds, "%Y-%m-%d");
}

}  // namespace velmora
