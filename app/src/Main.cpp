/*
 * Brings the app up on a stage and keeps its layout fitted to the screen. Settings come first,
 * since the server addresses and the certificate choice depend on them; then the storage is
 * opened, the shared components are created and the layers are added. The components are reached
 * again through the pointers in Globals, which is how the resize handler finds them.
 */
#include "Main.h"

#include "Globals.h"
#include "Settings.h"
#include "platform/Services.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/hosts/Host.h"
#include "ui/AppClasses.h"
#include "ui/DialogBox.h"
#include "ui/LoadingMessage.h"
#include "ui/MainContainer.h"
#include "ui/SoftNumpad.h"
#include "ui/TouchPointer.h"

#include <cstdio>

namespace {

// Not owned. The resize handler captures nothing and reaches the stage through this pointer, so
// the stage must outlive its resize events.
platform::Stage* rootStage = nullptr;

// A deployment with a certificate authority of its own names it in trusted_certificates; a
// relative name lies in the data directory. The name is a setting: never printed.
void trustDeploymentAuthorities()
{
    std::string authorities = Settings::get("trusted_certificates");
    if (authorities.empty()) return;
    if (authorities.front() != '/') authorities = platform::services().storage->root() + "/" + authorities;
    if (!platform::services().http->trustAuthorities(authorities))
        std::fprintf(stderr,
                     "velmora: the trusted_certificates setting names no PEM certificate; only the system's "
                     "authorities are trusted\n");
}

}  // namespace

void Main::loadSettings(const platform::HostOptions& options)
{
    const auto ini = platform::services().storage->read("settings.ini");
    Settings::load(ini ? std::string(ini->begin(), ini->end()) : std::string());
    // A server given in the host options replaces the one from settings.ini, so this comes after
    // the load and before the server root is read.
    if (!options.server.empty()) Settings::set("server_root", options.server);
    Globals::setServerRoot(Settings::serverRoot());
    trustDeploymentAuthorities();
}

void Main::start(platform::Stage& stage, const platform::HostOptions& options)
{
    rootStage = &stage;
    loadSettings(options);
    registerAppClasses();
    auto& layouts = platform::LayoutLibrary::instance();

    // The result is held until the end, because the dialog that reports a failure does not exist
    // yet. Startup carries on without storage.
    const bool storageOpen = Globals::initialize();

    auto loading = layouts.create<LoadingMessage>("LoadingMessage");
    auto dialog = layouts.create<DialogBox>("DialogBox");
    auto numpad = layouts.create<SoftNumpad>("SoftNumpad");

    auto& statusBar = *platform::services().statusBar;
    if (statusBar.canColour()) statusBar.setColour(statusBarColour);

    stage.on(platform::EventType::Resize, [](platform::Event&) { handleResize(); });
    // Sizes the numpad and overlays once by hand, so the first layout does not wait for a resize
    // event. They must be created before this call.
    handleResize();

    auto main = std::make_shared<MainContainer>();
    auto pointer = layouts.create<TouchPointer>("TouchPointer");
    // Named layers, so scripts and the tree dump can tell them apart.
    main->setName("mainContainer");
    numpad->setName("softNumpad");
    loading->setName("loadingMessage");
    dialog->setName("dialogBox");
    pointer->setName("touchPointer");
    const std::initializer_list<platform::ElementPtr> layers = {main, numpad, loading, dialog, pointer};
    for (const auto& layer : layers) stage.addChild(layer);

    if (!storageOpen) Globals::dialogBox->displayMessage(storageErrorMessage, storageErrorTitle);
}

void Main::handleResize()
{
    if (!rootStage) return;
    Globals::screenWidth = rootStage->stageWidth();
    Globals::screenHeight = rootStage->stageHeight();
    Globals::windowHeight = Globals::screenHeight - Globals::topBarHeight;

    if (auto* numpad = Globals::softNumpad) {
        // The numpad takes two fifths of the screen height, and copying the vertical scale keeps
        // its proportions. Its width is final only then, so centring comes last: on a 1080 by 2000
        // screen it is 800 high, and if that makes it 600 wide it sits at x 240, y 1200.
        numpad->setHeight(Globals::screenHeight / 2.5);
        numpad->setScaleX(numpad->scaleY());
        numpad->setX(Globals::screenWidth / 2 - numpad->width() / 2);
        numpad->setY(Globals::screenHeight - numpad->height());
    }
    for (platform::Element* overlay : {static_cast<platform::Element*>(Globals::dialogBox),
                                       static_cast<platform::Element*>(Globals::loadingMessage)}) {
        if (!overlay) continue;
        // Here the width leads and the vertical scale follows it, so an overlay spans the screen
        // without distortion.
        overlay->setWidth(Globals::screenWidth);
        overlay->setScaleY(overlay->scaleX());
    }
}
