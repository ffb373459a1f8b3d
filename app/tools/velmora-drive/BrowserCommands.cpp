// velmora-drive commands for pages the app hands to the phone's web browser. A script run must
// not start a real browser, so it records what the app asks to open instead.
//
//   record-browser          from now on the browser records addresses instead of opening them
//   expect-opened ADDRESS   the last address the browser opened is ADDRESS
#include "Driver.h"
#include "platform/Services.h"
#include "platform/testing/RecordingBrowser.h"

#include <memory>
#include <string>

namespace {

platform::testing::RecordingBrowser* recording = nullptr;

const bool registered = [] {
    Driver::registerCommand("record-browser", [](Driver&, const std::string&) {
        auto browser = std::make_unique<platform::testing::RecordingBrowser>();
        recording = browser.get();
        platform::services().browser = std::move(browser);
    });
    Driver::registerCommand("expect-opened", [](Driver&, const std::string& address) {
        if (!recording) throw DriveFailure("expect-opened: run record-browser first");
        const std::string last = recording->opened().empty() ? "nothing" : recording->opened().back();
        if (last != address) throw DriveFailure("expected the browser to open " + address + ", it opened " + last);
    });
    return true;
}();

}  // namespace
