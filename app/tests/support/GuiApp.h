#pragma once

namespace testsupport {

// Text layout and painting need the GUI application: creates the offscreen one (once per
// process) and loads the app's fonts.
void ensureGuiApp();

}  // namespace testsupport
