/*
 * Converts between UTC milliseconds, calendar fields and text. The constructor shifts the instant
 * by the offset and splits it into days and time of day; civilFromDays then turns the days into a
 * date. fromUtcText goes the other way through daysFromCivil and ends in the same constructor.
 */
#include "DateTime.h"

#include "platform/Services.h"

#include <cstdio>

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. Years are counted from March, so that a leap day comes last. Day 0
// becomes 719468: era 4, year 369 of it, day 306, month index 10, which gives 1970-01-01.
void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

// Rounds down for negative values too: -1 ms is day -1, leaving 86399999 ms, or 23:59:59.999.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

DateTime::DateTime(std::int64_t utcMillis, int offsetSeconds) : utcMillis_(utcMillis), offsetSeconds_(offsetSeconds)
{
    const std::int64_t local = utcMillis + static_cast<std::int64_t>(offsetSeconds) * 1000;
    const std::int64_t days = floorDiv(local, kMsPerDay);
    const std::int64_t msOfDay = local - days * kMsPerDay;
    civilFromDays(days, year_, month_, day_);
    hour_ = static_cast<int>(msOfDay / 3'600'000);
    minute_ = static_cast<int>(msOfDay / 60'000 % 60);
    second_ = static_cast<int>(msOfDay / 1000 % 60);
    millisecond_ = static_cast<int>(msOfDay % 1000);
}

DateTime DateTime::now()
{
    const auto& clock = *platform::services().clock;
    return DateTime(clock.nowUtcMillis(), clock.utcOffsetSeconds());
}

std::optional<DateTime> DateTime::fromUtcText(const std::string& text, int offsetSeconds)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n is not counted in the result, and comparing it with the length rejects trailing text.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used != static_cast<int>(text.size()))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    // The text is read as UTC; the offset affects only the resulting fields.
    const std::int64_t ms = (daysFromCivil(y, mo, d) * 86'400 + h * 3600 + mi * 60 + s) * 1000;
    return DateTime(ms, offsetSeconds);
}

std::string DateTime::toText() const
{
    char buf[32];
    // Writes the shifted local fields without milliseconds, so fromUtcText restores the same
    // second only for offset 0.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year_, month_, day_, hour_, minute_, second_);
    return buf;
}
