#pragma once

#include "platform/qt/QtHttp.h"
#include "platform/qt/QtImageCodec.h"
#include "platform/testing/FakeKeyboardHeight.h"
#include "platform/testing/FakePictureSource.h"
#include "platform/testing/FakeStatusBar.h"
#include "platform/testing/FixedKeyStore.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/ManualUiQueue.h"
#include "platform/testing/RecordingBrowser.h"
#include "platform/testing/SequenceRandom.h"
#include "platform/testing/TempStorage.h"

namespace platform {
class Stage;
}

namespace platform::testing {

// The installed test services, owned by platform::services(); valid until the next install.
struct TestServices {
    ManualClock* clock;
    SequenceRandom* random;
    TempStorage* storage;
    FixedKeyStore* keys;
    QtHttp* http;          // real: tests talk to servers on loopback
    QtImageCodec* images;  // real
    RecordingBrowser* browser;
    FakeStatusBar* statusBar;
    FakeKeyboardHeight* keyboardHeight;
    Keyboard* keyboard;  // a StageKeyboard on `stage`; nullptr without a stage
    FakePictureSource* pictures;
    ManualUiQueue* uiQueue;
};

// Creates the offscreen application if needed and installs a fresh set of test services:
// clock at the epoch with offset 0, random always 0, a new empty temporary storage, the real
// package version. Pass the stage when the code under test uses the platform keyboard.
TestServices installTestServices(Stage* stage = nullptr);

}  // namespace platform::testing
