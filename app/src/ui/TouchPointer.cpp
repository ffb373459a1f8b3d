/*
 * Plays a fading, growing ripple over a button and forwards the touches that land on it.
 * rippleOn() sets the button, the clip and the restart trigger, then advance() runs once a frame
 * until the opacity is used up and drops both clip and button.
 */
#include "ui/TouchPointer.h"

#include "Globals.h"

#include <utility>

using platform::Event;
using platform::EventType;

TouchPointer::TouchPointer()
{
    for (EventType type : {EventType::Press, EventType::Release, EventType::Tap})
        on(type, [this](Event& e) { passOn(e); });
}

TouchPointer::~TouchPointer()
{
    if (Globals::touchPointer == this) Globals::touchPointer = nullptr;
}

void TouchPointer::onAdded()
{
    setAlpha(0);
    setVisible(false);
    Globals::touchPointer = this;
}

void TouchPointer::clearClip()
{
    setMask(nullptr);
    button_ = nullptr;
}

void TouchPointer::rippleOn(platform::Element& button, platform::ElementPtr clip, EventType trigger)
{
    button_ = &button;
    trigger_ = trigger;
    setMask(std::move(clip));
    restart();
}

void TouchPointer::restart()
{
    setAlpha(1);
    setScale(1);
}

void TouchPointer::stop()
{
    clearClip();
    setVisible(false);
    setAlpha(0);
}

void TouchPointer::advance(platform::Point pointer)
{
    setPosition(pointer.x, pointer.y);
    if (alpha() > 0) {
        setVisible(true);
        // The subtraction is what ends the fade, since multiplying alone never reaches zero: 1,
        // 0.89, 0.791 and so on, spent after about 23 frames.
        setAlpha(alpha() * 0.9 - 0.01);
        setScaleX(scaleX() * 1.5);
        setScaleY(scaleY() * 1.5);
    } else {
        clearClip();
        setVisible(false);
    }
}

void TouchPointer::passOn(Event& event)
{
    platform::Element* button = button_;
    if (!button) return;
    // The button's own ancestors and the stage hear it through the button, not twice.
    event.stopPropagation();
    Event copy{event.type};
    copy.stagePoint = event.stagePoint;
    button->dispatch(copy, true);
    // The button's handlers may have stopped the ripple or moved it to another button, so it
    // restarts only if the button is unchanged.
    if (button_ == button && event.type == trigger_) restart();
}
