/*
 * Builds a complete set of services for a test, mixing fakes with real Qt ones, and installs it in
 * place of the previous set. Ownership goes to the installed set, while the caller gets plain
 * pointers of the concrete types, through which it scripts and inspects the fakes.
 */
#include "platform/testing/TestServices.h"

#include "platform/qt/BuildPackageInfo.h"
#include "platform/qt/OffscreenApplication.h"
#include "platform/qt/StageKeyboard.h"

namespace platform::testing {

TestServices installTestServices(Stage* stage)
{
    // The application comes first, ahead of the Qt-based services built below.
    OffscreenApplication::ensure();
    // Drop the previous set first: its storage directory goes before the new one is made.
    install(ServiceSet{});
    ServiceSet set;
    set.clock = std::make_unique<ManualClock>();
    set.random = std::make_unique<SequenceRandom>();
    set.storage = std::make_unique<TempStorage>();
    set.keys = std::make_unique<FixedKeyStore>();
    set.http = std::make_unique<QtHttp>();
    set.images = std::make_unique<QtImageCodec>();
    set.browser = std::make_unique<RecordingBrowser>();
    // Installed but not handed back: TestServices has no pointer for it.
    set.package = std::make_unique<BuildPackageInfo>();
    set.statusBar = std::make_unique<FakeStatusBar>();
    set.keyboardHeight = std::make_unique<FakeKeyboardHeight>();
    // Without a stage this slot stays null, and so does the keyboard pointer handed back.
    if (stage) set.keyboard = std::make_unique<StageKeyboard>(*stage);
    set.pictures = std::make_unique<FakePictureSource>();
    set.uiQueue = std::make_unique<ManualUiQueue>();
    // The casts only undo the upcasts just made.
    const TestServices fakes{
        static_cast<ManualClock*>(set.clock.get()),
        static_cast<SequenceRandom*>(set.random.get()),
        static_cast<TempStorage*>(set.storage.get()),
        static_cast<FixedKeyStore*>(set.keys.get()),
        static_cast<QtHttp*>(set.http.get()),
        static_cast<QtImageCodec*>(set.images.get()),
        static_cast<RecordingBrowser*>(set.browser.get()),
        static_cast<FakeStatusBar*>(set.statusBar.get()),
        static_cast<FakeKeyboardHeight*>(set.keyboardHeight.get()),
        set.keyboard.get(),
        static_cast<FakePictureSource*>(set.pictures.get()),
        static_cast<ManualUiQueue*>(set.uiQueue.get()),
    };
    // The pointers had to be taken before this move, which empties set; the objects themselves
    // stay at the same addresses.
    install(std::move(set));
    return fakes;
}

}  // namespace platform::testing
