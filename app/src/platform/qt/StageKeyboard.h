#pragma once

#include "platform/Services.h"

namespace platform {

class Stage;

// The platform keyboard of a desktop: it is up exactly while an input has the stage focus.
// The stage itself dispatches KeyboardActivate on the newly focused field and
// KeyboardDeactivate on the field that loses the focus (both bubbling), so focusing a field by
// a press, by request() or by code all bring the keyboard up the same way, and clearing the
// focus from anywhere takes it down. The hosts' on-screen keyboard (KeyboardOverlay) follows
// the same focus, so it shows while this keyboard is open.
class StageKeyboard : public Keyboard {
public:
    explicit StageKeyboard(Stage& stage) : stage_(stage) {}

    void request(TextField& field) override;
    void close() override;
    bool isOpen() const override;

private:
    Stage& stage_;
};

}  // namespace platform
