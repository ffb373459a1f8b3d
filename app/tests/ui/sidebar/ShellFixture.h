#pragma once
// The navigation shell's test bed: a 1080 x 2340 headless stage with test services (the clock
// at the real time of day, so that the cache store's write times and "today" agree), a fresh
// encrypted database, every layout class, the dialog box, and a scripted server as the
// server root.

#include "ui/ToolkitStage.h"
#include "ui/sidebar/ScriptedServer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DialogBox;

namespace testsupport {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores module rows (ref_id, module_name) as the module list request would.
    static void storeModules(const std::vector<std::pair<int, std::string>>& modules);
    // Waits (processing network completions) until no request is in flight.
    static bool waitForRequests();

    std::string dialogMessage() const;  // the message of the showing dialog, "" when none
    std::string dialogTitle() const;

    std::unique_ptr<ToolkitStage> shell;
    platform::testing::ManualClock* clock = nullptr;
    platform::testing::RecordingBrowser* browser = nullptr;
    ScriptedServer server;
    std::shared_ptr<DialogBox> dialog;
};

}  // namespace testsupport
