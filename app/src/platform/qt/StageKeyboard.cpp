#include "platform/qt/StageKeyboard.h"

#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace platform {

StageKeyboard::StageKeyboard(Stage& stage) : stage_(stage)
{
    stage_.setFocusObserver([this](TextField* previous, TextField* now) { focusChanged(previous, now); });
}

StageKeyboard::~StageKeyboard() { stage_.setFocusObserver(nullptr); }

void StageKeyboard::request(TextField& field)
{
    stage_.setFocus(&field);
    if (open_)
        return;  // already up: moving the focus keeps it up
    open_ = true;
    field.emit(EventType::KeyboardActivate, true);
}

void StageKeyboard::close()
{
    if (stage_.focus())
        stage_.setFocus(nullptr);  // the observer lowers the keyboard
    open_ = false;
}

void StageKeyboard::focusChanged(TextField* previous, TextField* now)
{
    if (now || !open_)
        return;
    open_ = false;
    Element* target = previous ? static_cast<Element*>(previous) : &stage_;
    target->emit(EventType::KeyboardDeactivate, true);
}

}  // namespace platform
