#pragma once

#include "platform/Services.h"

#include <vector>

namespace platform::testing {

// Returns the given values in turn, starting over after the last.
class SequenceRandom : public Random {
public:
    explicit SequenceRandom(std::vector<double> values = {0.0});

    double next() override;
    void setValues(std::vector<double> values);
    std::size_t draws() const { return draws_; }

private:
    std::vector<double> values_;
    std::size_t draws_ = 0;
};

}  // namespace platform::testing
