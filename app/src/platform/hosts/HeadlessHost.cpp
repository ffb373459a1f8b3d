/*
 * Runs the app without a window: the caller decides when completions are delivered, when the stage
 * ticks and when a picture is made. Impl owns the parts and fixes the order in which they come and
 * go. A caller hands the app to start, then repeats frame and reads the result through render or
 * screenshot.
 */
#include "platform/hosts/Host.h"

#include "platform/AllocatorSettings.h"
#include "platform/display/Fonts.h"
#include "platform/display/Stage.h"
#include "platform/hosts/DesktopServices.h"
#include "platform/hosts/KeyboardPainter.h"
#include "platform/keyboard/KeyboardOverlay.h"
#include "platform/qt/OffscreenApplication.h"
#include "platform/render/Renderer.h"

namespace platform {

struct HeadlessHost::Impl {
    // The services take the stage, and the keyboard's callback captures a pointer the services
    // supply, hence the order. That callback can run inside the KeyboardOverlay constructor, if a
    // field already has the focus.
    explicit Impl(HostOptions opts) : options(std::move(opts))
    {
        applyAllocatorSettings();
        OffscreenApplication::ensure();
        loadFonts();
        stage = std::make_shared<Stage>(options.width, options.height);
        services = DesktopServices::install(*stage, options);
        keyboard = std::make_unique<KeyboardOverlay>(
            *stage, [height = services.keyboardHeight](double px) { height->setHeight(px); });
    }

    ~Impl()
    {
        keyboard.reset();  // it holds the stage's focus observer, which the app's clean-up may trigger
        DesktopServices::uninstall(*stage);
    }

    HostOptions options;
    std::shared_ptr<Stage> stage;
    DesktopServices services;
    std::unique_ptr<KeyboardOverlay> keyboard;
    Renderer renderer;
    Image withKeyboard;
};

HeadlessHost::HeadlessHost(HostOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HeadlessHost::~HeadlessHost() = default;

Stage& HeadlessHost::stage()
{
    return *impl_->stage;
}

KeyboardOverlay& HeadlessHost::keyboard()
{
    return *impl_->keyboard;
}

const HostOptions& HeadlessHost::options() const
{
    return impl_->options;
}

void HeadlessHost::start(const AppEntry& entry)
{
    entry(*impl_->stage, impl_->options);
}

void HeadlessHost::frame()
{
    // Completions first, so the tick already sees what they changed.
    processEvents();
    impl_->stage->tick();
    impl_->keyboard->updatePan();
}

void HeadlessHost::processEvents()
{
    OffscreenApplication::processEvents();
}

bool HeadlessHost::requestsInFlight() const
{
    return impl_->services.requestsInFlight();
}

// While the keyboard is shown the result refers to withKeyboard, which the next such call
// overwrites; copy the image to keep it.
const Image& HeadlessHost::render()
{
    const Image& frame = impl_->renderer.render(*impl_->stage);
    if (!impl_->keyboard->shown()) return frame;
    impl_->withKeyboard = KeyboardPainter::composite(frame, impl_->keyboard->board(), impl_->keyboard->panOffset());
    return impl_->withKeyboard;
}

Renderer& HeadlessHost::renderer()
{
    return impl_->renderer;
}

bool HeadlessHost::screenshot(const std::string& path)
{
    return Renderer::savePng(render(), path);
}

}  // namespace platform
