/*
 * Fills a ServiceSet with the desktop services and hands it to the platform, and later swaps in an
 * empty set. Five of them stay reachable by raw pointer through the returned struct, because the
 * hosts report the keyboard height and poll for running requests on the concrete types. The set
 * owns them, so the struct must never delete them.
 */
#include "platform/hosts/DesktopServices.h"

#include "platform/display/Stage.h"
#include "platform/qt/BuildPackageInfo.h"
#include "platform/qt/DesktopBrowser.h"
#include "platform/qt/FileKeyStore.h"
#include "platform/qt/FileStorage.h"
#include "platform/qt/QtUiQueue.h"
#include "platform/qt/StageKeyboard.h"
#include "platform/qt/SystemClock.h"
#include "platform/qt/SystemRandom.h"

namespace platform {

DesktopServices DesktopServices::install(Stage& stage, const HostOptions& options)
{
    ServiceSet set;
    auto http = std::make_unique<QtHttp>();
    auto images = std::make_unique<QtImageCodec>();
    auto statusBar = std::make_unique<DesktopStatusBar>();
    auto keyboardHeight = std::make_unique<DesktopKeyboardHeight>();
    auto pictures = std::make_unique<FilePictureSource>(options.picturesDir);
    // Read before the moves below: a moved-from unique_ptr holds null, so get() would return
    // nullptr afterwards.
    const DesktopServices installed{http.get(), images.get(), statusBar.get(), keyboardHeight.get(), pictures.get()};
    set.http = std::move(http);
    set.images = std::move(images);
    set.statusBar = std::move(statusBar);
    set.keyboardHeight = std::move(keyboardHeight);
    set.clock = std::make_unique<SystemClock>();
    set.random = std::make_unique<SystemRandom>();
    set.storage = std::make_unique<FileStorage>(options.dataDir);
    set.keys = std::make_unique<FileKeyStore>(options.keysDir);
    set.browser = std::make_unique<DesktopBrowser>();
    set.package = std::make_unique<BuildPackageInfo>();
    set.keyboard = std::make_unique<StageKeyboard>(stage);
    set.pictures = std::move(pictures);
    set.uiQueue = std::make_unique<QtUiQueue>();
    // Qualified, since the plain name would find the static member being defined here.
    platform::install(std::move(set));
    return installed;
}

void DesktopServices::uninstall(Stage& stage)
{
    stage.removeChildren();
    platform::install(ServiceSet{});
}

}  // namespace platform
