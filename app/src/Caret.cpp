/*
 * Blinks by counting Frame events, 30 at alpha 1 and 30 at alpha 0, and starts again solid after a
 * change of x or while hidden.
 */
#include "Caret.h"

namespace {

// Frames the caret stays on, then off.
constexpr int blinkHalfPeriod = 30;

}  // namespace

void Caret::onAdded()
{
    setVisible(false);
    lastX_ = x();
    on(platform::EventType::Frame, [this](platform::Event&) { blink(); });
}

void Caret::blink()
{
    if (x() != lastX_) {
        lastX_ = x();
        frames_ = 0;
    }
    setAlpha((frames_ / blinkHalfPeriod) % 2 == 0 ? 1 : 0);
    frames_ = visible() ? (frames_ + 1) % (2 * blinkHalfPeriod) : 0;
}
