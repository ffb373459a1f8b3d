/*
 * Creates the offscreen application first, then loads the fonts that text needs.
 */
#include "support/GuiApp.h"

#include "platform/display/Fonts.h"
#include "platform/qt/OffscreenApplication.h"

namespace testsupport {

void ensureGuiApp()
{
    platform::OffscreenApplication::ensure();
    platform::loadFonts();
}

}  // namespace testsupport
