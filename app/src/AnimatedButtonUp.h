#pragma once
// An AnimatedButton whose ripple starts when the finger lifts on it (the confirm buttons of
// the SMS-code panel and the PIN prompt).

#include "AnimatedButton.h"

class AnimatedButtonUp : public AnimatedButton {
public:
    AnimatedButtonUp();
};
