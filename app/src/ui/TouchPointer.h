#pragma once
// The touch ripple: one instance, topmost on the screen. A button clips it to its own shape and
// starts it; the main container moves it to the finger and advances it each frame. Because it
// follows the finger, a quick second touch may land on it instead of the button beneath:
// everything that lands on it is passed on to that button.

#include "DisplayObject.h"
#include "platform/display/Geometry.h"

class TouchPointer : public DisplayObject {
public:
    TouchPointer();
    ~TouchPointer() override;

    // The clipping shape (the rippled button's extent), or nullptr.
    platform::Element* clip() const { return mask(); }
    // Drops the clipping shape.
    void clearClip();
    platform::Element* clippedBy() const { return button_; }

    // Confines the ripple to `clip` and starts it at full opacity and scale 1; touches that land
    // on it go to `button`, and one of `trigger` starts it again.
    void rippleOn(platform::Element& button, platform::ElementPtr clip, platform::EventType trigger);
    void restart();
    // Ends the ripple at once: unclipped, hidden, transparent.
    void stop();
    // One frame of the ripple, run by the main container: follow the finger; while it shows,
    // fade (x 0.9 - 0.01) and grow by half; once faded, unclip and hide.
    void advance(platform::Point pointer);

protected:
    void onAdded() override;

private:
    void passOn(platform::Event& event);

    platform::Element* button_ = nullptr;
    platform::EventType trigger_ = platform::EventType::Press;
};
