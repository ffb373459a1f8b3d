#pragma once

#include "platform/Services.h"

#include <vector>

namespace platform::testing {

// A status bar whose ability is set by the test; it records the colours it was given.
class FakeStatusBar : public StatusBar {
public:
    bool canColour() const override { return canColour_; }
    void setColour(const std::string& hex) override { colours_.push_back(hex); }

    void setCanColour(bool on) { canColour_ = on; }
    const std::vector<std::string>& colours() const { return colours_; }

private:
    bool canColour_ = false;
    std::vector<std::string> colours_;
};

}  // namespace platform::testing
