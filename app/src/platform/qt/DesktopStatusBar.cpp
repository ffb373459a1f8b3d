/*
 * Keeps a new colour only while colouring is allowed.
 */
#include "platform/qt/DesktopStatusBar.h"

namespace platform {

void DesktopStatusBar::setColour(const std::string& hex)
{
    if (canColour_) colour_ = hex;
}

}  // namespace platform
