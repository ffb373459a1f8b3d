#include "AnimatedButton.h"

#include "Globals.h"
#include "ui/TouchPointer.h"

using platform::Event;
using platform::EventType;

AnimatedButton::AnimatedButton(EventType trigger) : trigger_(trigger)
{
    // Listeners on the button itself die with it, so capturing this is safe.
    on(trigger_, [this](Event&) { startRipple(); });
    on(EventType::Removed, [this](Event&) { endRipple(); });
}

AnimatedButton::~AnimatedButton()
{
    endRipple();
}

void AnimatedButton::built()
{
    dimensions_ = partPtr("dimensions");
    if (!dimensions_) part("dimensions");  // throws, naming the layout and the part
}

platform::ElementPtr AnimatedButton::clipShape()
{
    return dimensions_;
}

void AnimatedButton::startRipple()
{
    TouchPointer* pointer = Globals::touchPointer;
    // A ripple already running on this button is restarted by the pointer itself.
    if (!pointer || pointer->clippedBy() == this) return;
    pointer->rippleOn(*this, clipShape(), trigger_);
}

void AnimatedButton::endRipple()
{
    if (Globals::touchPointer && Globals::touchPointer->clippedBy() == this) Globals::touchPointer->stop();
}
