#pragma once

#include "platform/Services.h"

namespace platform {

// The on-screen keyboard's height as the host reports it: 0 while the host shows none.
class DesktopKeyboardHeight : public KeyboardHeight {
public:
    std::optional<double> height() const override { return height_; }
    void setHeight(std::optional<double> pixels) { height_ = pixels; }

private:
    std::optional<double> height_ = 0.0;
};

}  // namespace platform
