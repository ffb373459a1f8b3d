#pragma once

#include "platform/Services.h"

#include <vector>

namespace platform::testing {

// Gives the scripted readings one a call (nullopt: the extension failed) and then keeps
// giving the last one. Without a script it reads 0.
class FakeKeyboardHeight : public KeyboardHeight {
public:
    std::optional<double> height() const override;

    void setReadings(std::vector<std::optional<double>> readings);
    std::size_t calls() const { return calls_; }

private:
    std::vector<std::optional<double>> readings_{0.0};
    mutable std::size_t calls_ = 0;
};

}  // namespace platform::testing
