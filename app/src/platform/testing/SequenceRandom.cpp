/*
 * Deals out a checked list of values in a cycle, indexed by the number of draws.
 */
#include "platform/testing/SequenceRandom.h"

#include <stdexcept>

namespace platform::testing {

SequenceRandom::SequenceRandom(std::vector<double> values)
{
    setValues(std::move(values));
}

void SequenceRandom::setValues(std::vector<double> values)
{
    // The negated test also refuses NaN. Both checks come before the assignment, so a throw leaves
    // the old values and count in place.
    for (double v : values)
        if (!(v >= 0.0 && v < 1.0)) throw std::invalid_argument("SequenceRandom: values must lie in [0, 1)");
    if (values.empty()) throw std::invalid_argument("SequenceRandom: give at least one value");
    values_ = std::move(values);
    draws_ = 0;
}

double SequenceRandom::next()
{
    // With three values the fourth draw takes index 3 % 3 = 0, the first again.
    return values_[draws_++ % values_.size()];
}

}  // namespace platform::testing
