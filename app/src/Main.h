#pragma once
// The app's start-up: opens the local store, creates the shared overlays, lays out the root
// and stacks its five layers.

namespace platform {
class Stage;
struct HostOptions;
}  // namespace platform

class Main {
public:
    Main() = delete;

    static void start(platform::Stage& stage, const platform::HostOptions& options);
    // The layout step, run at start and on every change of the display size.
    static void handleResize();

    static constexpr const char* statusBarColour = "#153349";
    static constexpr const char* storageErrorTitle = "Saved data unavailable";
    static constexpr const char* storageErrorMessage =
        "Velmora could not open the data saved on this phone. Your saved data has been left as it was. "
        "Please restart the app; if this keeps happening, contact customer care.";

private:
    static void loadSettings(const platform::HostOptions& options);
};
