#include "platform/testing/TestServices.h"

#include "platform/qt/BuildPackageInfo.h"
#include "platform/qt/OffscreenApplication.h"
#include "platform/qt/StageKeyboard.h"

namespace platform::testing {

namespace {

template <typename T>
T* keep(std::unique_ptr<T> service, auto& slot)
{
    T* raw = service.get();
    slot = std::move(service);
    return raw;
}

}  // namespace

TestServices installTestServices(Stage* stage)
{
    OffscreenApplication::ensure();
    // Drop the previous set first: its storage directory goes before the new one is made.
    install(ServiceSet{});
    ServiceSet set;
    TestServices fakes{
        keep(std::make_unique<ManualClock>(), set.clock),
        keep(std::make_unique<SequenceRandom>(), set.random),
        keep(std::make_unique<TempStorage>(), set.storage),
        keep(std::make_unique<QtHttp>(), set.http),
        keep(std::make_unique<QtImageCodec>(), set.images),
        keep(std::make_unique<RecordingBrowser>(), set.browser),
        keep(std::make_unique<FakeStatusBar>(), set.statusBar),
        keep(std::make_unique<FakeKeyboardHeight>(), set.keyboardHeight),
        stage ? keep(std::make_unique<StageKeyboard>(*stage), set.keyboard) : nullptr,
        keep(std::make_unique<FakePictureSource>(), set.pictures),
        keep(std::make_unique<ManualUiQueue>(), set.uiQueue),
    };
    set.package = std::make_unique<BuildPackageInfo>();
    install(std::move(set));
    return fakes;
}

}  // namespace platform::testing
