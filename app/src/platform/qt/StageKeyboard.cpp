/*
 * Keeps no open state of its own: opening, closing and querying all go straight to the stage's
 * focus.
 */
#include "platform/qt/StageKeyboard.h"

#include "platform/display/Stage.h"

namespace platform {

void StageKeyboard::request(TextField& field)
{
    stage_.setFocus(&field);
}

void StageKeyboard::close()
{
    stage_.setFocus(nullptr);
}

bool StageKeyboard::isOpen() const
{
    return stage_.focus() != nullptr;
}

}  // namespace platform
