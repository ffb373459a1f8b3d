#pragma once

#include "platform/Services.h"

namespace platform {

class Stage;

// The platform keyboard of a desktop: it follows the stage focus. It comes up when a field
// is requested (KeyboardActivate on the field) and goes down when the focus is cleared by
// anyone (KeyboardDeactivate on the field that had it). Both events bubble.
class StageKeyboard : public Keyboard {
public:
    explicit StageKeyboard(Stage& stage);
    ~StageKeyboard() override;
    StageKeyboard(const StageKeyboard&) = delete;
    StageKeyboard& operator=(const StageKeyboard&) = delete;

    void request(TextField& field) override;
    void close() override;
    bool isOpen() const override { return open_; }

private:
    void focusChanged(TextField* previous, TextField* now);

    Stage& stage_;
    bool open_ = false;
};

}  // namespace platform
