#pragma once

#include "platform/Image.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class KeyboardOverlay;
class Renderer;
class Stage;

struct HostOptions {
    std::string server;       // --server URL: the server root; empty keeps the app's setting
    std::string dataDir;      // --data DIR: app-private storage (absolute, created)
    std::string picturesDir;  // --pictures DIR: where the picture picker chooses; empty: none
    std::string keysDir;      // --keys DIR: where the database key is kept, outside the data directory
    int width = 1080;         // device pixels
    int height = 2340;
};

// Reads --server, --data, --size WxH, --pictures and --keys (each as "--name value" or
// "--name=value") and leaves other arguments alone. The default data directory is
// $XDG_DATA_HOME/velmora (~/.local/share/velmora), the default key directory
// $XDG_CONFIG_HOME/velmora (~/.config/velmora). Throws std::invalid_argument, saying what is wrong, for a missing
// value or a bad size, and std::runtime_error when the data directory cannot be created.
HostOptions parseHostOptions(int argc, char** argv);

// The app's start-up, run once the root is shown.
using AppEntry = std::function<void(Stage& stage, const HostOptions& options)>;

// A phone-shaped window ticking once per display refresh; the mouse acts as the finger and the
// physical keyboard types into the focused input. Returns the exit code.
int runWindowHost(int argc, char** argv, AppEntry entry);

// Offscreen: frames happen only when told. Installs the real services on the data directory
// and the same on-screen keyboard as the window (shown while an input has the focus, its
// height reported through the keyboard-height extension); frames rendered here show it.
class HeadlessHost {
public:
    explicit HeadlessHost(HostOptions options);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Stage& stage();
    KeyboardOverlay& keyboard();
    const HostOptions& options() const;
    void start(const AppEntry& entry);

    // Delivers pending completions (network, decodes, file writes), then one frame tick.
    void frame();
    // Delivers pending completions without a tick.
    void processEvents();
    bool requestsInFlight() const;
    // The frame as the phone shows it: the display list with the keyboard over it when shown,
    // raised by the keyboard's pan. Pointer input to the stage stays in stage pixels.
    const Image& render();
    bool screenshot(const std::string& path);
    // What paints the display list (without the keyboard), for checks of what a frame painted.
    Renderer& renderer();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
