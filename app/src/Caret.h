#pragma once
// The caret of a display-only field edited through the SoftKeyboard. It sits in the field's
// panel, hides itself when it first shows, and blinks while shown; SoftKeyboard shows, hides
// and moves it. A move makes it solid again, so it never vanishes while the user types.

#include "DisplayObject.h"

class Caret : public DisplayObject {
public:
    Caret() = default;

protected:
    void onAdded() override;

private:
    void blink();

    int frames_ = 0;
    double lastX_ = 0;
};
