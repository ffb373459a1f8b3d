/*
 * Replays a scripted list of readings, using a running count of calls as the index.
 */
#include "platform/testing/FakeKeyboardHeight.h"

#include <algorithm>

namespace platform::testing {

std::optional<double> FakeKeyboardHeight::height() const
{
    // With two readings the indexes run 0, 1, 1; size() - 1 needs a non-empty list, which
    // setReadings keeps.
    return readings_[std::min(calls_++, readings_.size() - 1)];
}

void FakeKeyboardHeight::setReadings(std::vector<std::optional<double>> readings)
{
    readings_ = readings.empty() ? std::vector<std::optional<double>>{0.0} : std::move(readings);
    calls_ = 0;
}

}  // namespace platform::testing
