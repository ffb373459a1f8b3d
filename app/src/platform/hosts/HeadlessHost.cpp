#include "platform/hosts/Host.h"

#include "platform/display/Fonts.h"
#include "platform/display/Stage.h"
#include "platform/hosts/DesktopServices.h"
#include "platform/qt/OffscreenApplication.h"
#include "platform/render/Renderer.h"

namespace platform {

struct HeadlessHost::Impl {
    explicit Impl(HostOptions opts) : options(std::move(opts))
    {
        OffscreenApplication::ensure();
        loadFonts();
        stage = std::make_shared<Stage>(options.width, options.height);
        services = DesktopServices::install(*stage, options);
    }

    ~Impl() { DesktopServices::uninstall(*stage); }

    HostOptions options;
    std::shared_ptr<Stage> stage;
    DesktopServices services;
    Renderer renderer;
};

HeadlessHost::HeadlessHost(HostOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HeadlessHost::~HeadlessHost() = default;

Stage& HeadlessHost::stage() { return *impl_->stage; }

const HostOptions& HeadlessHost::options() const { return impl_->options; }

void HeadlessHost::start(const AppEntry& entry) { entry(*impl_->stage, impl_->options); }

void HeadlessHost::frame()
{
    processEvents();
    impl_->stage->tick();
}

void HeadlessHost::processEvents() { OffscreenApplication::processEvents(); }

bool HeadlessHost::requestsInFlight() const { return impl_->services.requestsInFlight(); }

const Image& HeadlessHost::render() { return impl_->renderer.render(*impl_->stage); }

bool HeadlessHost::screenshot(const std::string& path) { return Renderer::savePng(render(), path); }

}  // namespace platform
