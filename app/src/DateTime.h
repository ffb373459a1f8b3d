#pragma once
// A point in time as the device shows it: a UTC instant and the device's offset from UTC,
// with the local calendar fields computed from both.

#include <cstdint>
#include <optional>
#include <string>

class DateTime {
public:
    DateTime() = default;
    DateTime(std::int64_t utcMillis, int offsetSeconds);

    // The device's current local time (platform clock).
    static DateTime now();
    // "YYYY-MM-DD HH:MM:SS" read as UTC; nullopt when the text is not in that form.
    static std::optional<DateTime> fromUtcText(const std::string& text, int offsetSeconds);

    std::int64_t utcMillis() const { return utcMillis_; }
    int offsetSeconds() const { return offsetSeconds_; }

    int year() const { return year_; }
    int month() const { return month_; }  // 1..12
    int day() const { return day_; }      // 1..31
    int hour() const { return hour_; }    // 0..23
    int minute() const { return minute_; }
    int second() const { return second_; }
    int millisecond() const { return millisecond_; }

    // The local time as "YYYY-MM-DD HH:MM:SS".
    std::string toText() const;

    bool operator==(const DateTime& o) const { return utcMillis_ == o.utcMillis_; }

private:
    std::int64_t utcMillis_ = 0;
    int offsetSeconds_ = 0;
    int year_ = 1970, month_ = 1, day_ = 1, hour_ = 0, minute_ = 0, second_ = 0, millisecond_ = 0;
};
