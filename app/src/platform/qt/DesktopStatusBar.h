#pragma once

#include "platform/Services.h"

namespace platform {

// A desktop has no phone status bar: it cannot be coloured unless a host says so. The colour
// last set is kept for the host to show.
class DesktopStatusBar : public StatusBar {
public:
    bool canColour() const override { return canColour_; }
    void setColour(const std::string& hex) override;

    void setCanColour(bool on) { canColour_ = on; }
    const std::string& colour() const { return colour_; }  // empty until set

private:
    bool canColour_ = false;
    std::string colour_;
};

}  // namespace platform
