/*
 * Runs a whole app host without a window, in one test that takes the steps in the order an app
 * would. The host starts with a temporary data folder and a small stage, and hands that stage to
 * the app callback. Frames are then stepped by hand, so queued work and a real HTTP failure arrive
 * only as the test calls frame(). At the end the stage is rendered, and a saved screenshot is
 * decoded again to check its size.
 */
#include "platform/display/Stage.h"
#include "platform/hosts/Host.h"
#include "platform/qt/QtImageCodec.h"
#include "platform/services/LoopbackServer.h"
#include "platform/testing/TempStorage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(HeadlessHost, RunsTheAppOnRealServicesFrameByFrame)
{
    // Declared before the host, so the host is destroyed first and the folder outlives it.
    platform::testing::TempStorage dir;
    platform::HostOptions options;
    options.dataDir = (fs::path(dir.root()) / "data").string();
    options.width = 120;
    options.height = 200;
    platform::HeadlessHost host(options);

    platform::Stage* started = nullptr;
    host.start([&](platform::Stage& stage, const platform::HostOptions& o) {
        started = &stage;
        EXPECT_EQ(o.dataDir, options.dataDir);
        stage.setBackgroundColor(0x286185);
    });
    ASSERT_EQ(started, &host.stage());
    EXPECT_EQ(host.stage().stageWidth(), 120);
    EXPECT_EQ(platform::services().storage->root(), fs::weakly_canonical(options.dataDir).string());

    // Completions are delivered at the start of the next frame, before its tick.
    std::uint64_t frameSeen = 99;
    // The start value 99 would remain if the callback never ran. Seeing 0 inside it, and 1 after
    // frame(), shows that the post ran before that frame was counted.
    platform::services().uiQueue->post([&] { frameSeen = host.stage().frameCount(); });
    host.frame();
    EXPECT_EQ(frameSeen, 0u);
    EXPECT_EQ(host.stage().frameCount(), 1u);

    platform::HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/";
    bool failed = false;
    platform::services().http->send(request, [&](const platform::HttpResponse& r) { failed = !r.ok; });
    EXPECT_TRUE(host.requestsInFlight());
    // Completions need frame() to be delivered, so sleeping alone would never end the wait. 500
    // rounds of at least 2 ms allow one second or more before the test gives up.
    for (int i = 0; i < 500 && host.requestsInFlight(); ++i) {
        host.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(failed);

    const platform::Image& frame = host.render();
    ASSERT_EQ(frame.width, 120);
    // Pixels lie row by row, so index 60 * 120 + 60 = 7260 is the point (60, 60). The mask drops
    // the top byte, leaving the colour to compare.
    EXPECT_EQ((*frame.pixels)[60 * 120 + 60] & 0xFFFFFF, 0x286185u);
    const fs::path shot = fs::path(dir.root()) / "shot.png";
    ASSERT_TRUE(host.screenshot(shot.string()));
    const auto decoded = platform::QtImageCodec::decodeFile(shot.string());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->height, 200);
}

}  // namespace
