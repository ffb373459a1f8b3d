#pragma once
// A button that starts the touch ripple when pressed: the ripple is confined to the button's
// `dimensions` (a TransparentObject that gives its extent). The screens arm their own actions
// on the same events.

#include "platform/display/Symbol.h"

class AnimatedButton : public platform::Symbol {
public:
    AnimatedButton() : AnimatedButton(platform::EventType::Press) {}
    ~AnimatedButton() override;

    // The event that starts the ripple: Press here, Release for AnimatedButtonUp.
    platform::EventType trigger() const { return trigger_; }
    // The shape the ripple is clipped to.
    platform::ElementPtr clipShape();

protected:
    explicit AnimatedButton(platform::EventType trigger);
    void built() override;

private:
    void startRipple();
    void endRipple();

    platform::EventType trigger_;
    platform::ElementPtr dimensions_;
};
