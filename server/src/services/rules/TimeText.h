#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Times as the feeds and records write them, in UTC.
class TimeText {
public:
    static std::string dateTime(std::int64_t epochSeconds);  // 2025-06-01T14:03:00
    static std::string date(std::int64_t epochSeconds);      // 2025-06-01
};

}  // namespace velmora
