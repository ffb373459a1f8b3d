#include "ui/LoadingIcon.h"

#include <cmath>

namespace {

constexpr double iconAlpha = 0.3;
constexpr double stepDegrees = 30;

}  // namespace

LoadingIcon::LoadingIcon(int framesPerStep) : framesPerStep_(framesPerStep) {}

void LoadingIcon::onAdded()
{
    setAlpha(iconAlpha);
    counter_ = 0;
    // Frames reach only elements on the stage, so the turn stops while the icon is off it.
    on(platform::EventType::Frame, [this](platform::Event&) { turn(); });
}

void LoadingIcon::turn()
{
    if (!shown()) return;  // the overlay keeps its icon while hidden
    if (counter_ < framesPerStep_ - 1) {
        ++counter_;
        return;
    }
    counter_ = 0;
    setRotation(std::fmod(rotation() + stepDegrees, 360));
}
