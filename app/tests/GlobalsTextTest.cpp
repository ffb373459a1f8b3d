// How dates, times and names are written for the user.
#include "Globals.h"

#include <gtest/gtest.h>

namespace {

DateTime at(int hour, int minute, int second = 0, int millis = 0)
{
    // 2026-12-05 in UTC, no offset.
    const std::int64_t day = 20'792LL * 86'400'000;
    // The time of day is worked out in seconds and then turned into milliseconds: 13:30 is 810
    // minutes, 48,600 seconds, 48,600,000 ms.
    return DateTime(day + ((hour * 60 + minute) * 60 + second) * 1000LL + millis, 0);
}

TEST(GlobalsText, HoursUseTheTwelveHourClockShiftedOnlyPastNoon)
{
    const struct {
        int h, m;
        const char* text;
    } cases[] = {
        {13, 30, "1:30 PM"}, {23, 59, "11:59 PM"}, {12, 5, "12:05 AM"},
        {0, 7, "0:07 AM"},   {9, 5, "9:05 AM"},    {16, 38, "4:38 PM"},
    };
    for (const auto& c : cases) EXPECT_EQ(Globals::dateToHours(at(c.h, c.m)), c.text) << c.h << ":" << c.m;
}

TEST(GlobalsText, DatesAreMonthAbbreviationAndDay)
{
    EXPECT_EQ(Globals::dateToString(at(10, 0)), "Dec 5");
    EXPECT_EQ(Globals::dateToString(DateTime(*DateTime::fromUtcText("2027-01-01 00:00:00", 0))), "Jan 1");
    // The local calendar counts: 23:30 UTC is already the next day eight hours east.
    EXPECT_EQ(Globals::dateToString(DateTime(at(23, 30).utcMillis(), 8 * 3600)), "Dec 6");
}

// Each unit gives its own field of the difference, not the total: 61,250 ms has 1.25 in its
// seconds field, 3 h 59 min gives 59 minutes, and 26 hours gives 2. Only seconds keep a fraction.
// Negative differences are cut toward zero, so -90,000 ms is -1 minute, not -2. An unknown unit
// gives 0.
TEST(GlobalsText, TimeDifferenceGivesTheFieldOfItsUnit)
{
    const DateTime start = at(10, 0);
    const struct {
        std::int64_t ms;
        const char* unit;
        double expected;
    } cases[] = {
        {350, "seconds", 0.35},
        {61'250, "seconds", 1.25},
        {90'000, "minutes", 1},
        {3 * 3'600'000 + 59 * 60'000, "minutes", 59},
        {26 * 3'600'000LL, "hours", 2},
        {3 * 86'400'000LL + 5, "days", 3},
        {-61'000, "seconds", -1},
        {-90'000, "minutes", -1},
        {5'000, "weeks", 0},
    };
    for (const auto& c : cases) {
        const DateTime end(start.utcMillis() + c.ms, 0);
        // Seconds such as 0.35 have no exact binary form, hence the tiny tolerance.
        EXPECT_NEAR(Globals::timeDifference(start, end, c.unit), c.expected, 1e-9) << c.ms << " " << c.unit;
    }
}

// Spaces are kept as they are, doubled or leading. The accented cases need lower-casing that
// understands UTF-8, since É and Ñ take two bytes each. A missing name gives empty text.
TEST(GlobalsText, NamesGetCapitalisedWordByWord)
{
    const struct {
        std::optional<std::string> in;
        const char* out;
    } cases[] = {
        {"JUAN DELA CRUZ", "Juan Dela Cruz"},
        {"maria  clara", "Maria  Clara"},
        {" leading", " Leading"},
        {"JOSÉ PEÑA", "José Peña"},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Globals::firstLetterUpperCase(c.in), c.out) << c.in.value_or("<none>");
}

}  // namespace
