// Start-up: the root's layers, the layout step, the status bar, keyboard measuring, the ripple
// step and a store that cannot be opened.
#include "Globals.h"
#include "Main.h"
#include "Settings.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/hosts/Host.h"
#include "platform/render/Renderer.h"
#include "platform/testing/TestServices.h"
#include "ui/DialogBox.h"
#include "ui/MainContainer.h"
#include "ui/SoftNumpad.h"
#include "ui/TouchPointer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class MainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stage comes first because the test services are given a pointer to it.
        stage = std::make_shared<platform::Stage>(1080, 2340);
        services = platform::testing::installTestServices(stage.get());
        Globals::reset();
    }
    void TearDown() override
    {
        // The layers leave the stage before Globals is reset. Tests that start the app twice go
        // through the same two steps in between.
        stage->removeChildren();
        Globals::reset();
        Settings::load("");
    }

    // The single tick lets the first frame's work happen, so tests see the state after one frame
    // and not just after construction.
    void start()
    {
        Main::start(*stage, platform::HostOptions{});
        stage->tick();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) stage->tick();
    }

    std::shared_ptr<platform::Stage> stage;
    platform::testing::TestServices services;
};

TEST_F(MainTest, TheRootHoldsFiveLayersInOrderAndTheLoginPageShows)
{
    start();
    ASSERT_EQ(stage->numChildren(), 5u);
    EXPECT_EQ(stage->childAt(0), Globals::mainContainer);
    EXPECT_EQ(stage->childAt(1), Globals::softNumpad);
    // The cast does not adjust the pointer, so this comparison holds only while the Element part
    // lies at the very start of the object.
    EXPECT_EQ(stage->childAt(2), reinterpret_cast<platform::Element*>(Globals::loadingMessage));
    EXPECT_EQ(stage->childAt(3), Globals::dialogBox);
    EXPECT_EQ(stage->childAt(4), Globals::touchPointer);
    EXPECT_EQ(Globals::mainContainer->page(), MainContainer::Page::Login);
    EXPECT_EQ(stage->backgroundColor(), 0x286185u);
    EXPECT_TRUE(Globals::databaseOpen());
}

TEST_F(MainTest, TheLoginPageIsPaintedOnTheBrandColourWithItsFieldsPanelAtTheBottom)
{
    start();
    frames(10);  // the numpad sinks away, the dialog stays hidden
    platform::Renderer renderer;
    const platform::Image& frame = renderer.render(*stage);
    ASSERT_EQ(frame.width, 1080);
    const auto pixel = [&](int x, int y) {
        // Pixels are stored row by row, so (20, 2330) is entry 2330 * 1080 + 20 = 2,516,420. The
        // mask drops the alpha byte, leaving plain RGB to compare.
        return (*frame.pixels)[static_cast<std::size_t>(y * frame.width + x)] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(20, 20), 0x286185u);
    EXPECT_EQ(pixel(1060, 1000), 0x286185u);
    const auto bottom = pixel(20, 2330);
    // Takes blue, green and red in turn; each must be at least 0xF0, which accepts any near-white
    // panel rather than one exact shade.
    for (int shift : {0, 8, 16})
        EXPECT_GE((bottom >> shift) & 0xFF, 0xF0u) << "the light fields panel rests on the bottom edge";
}

TEST_F(MainTest, TheStatusBarIsColouredOnlyWhereThePlatformAllows)
{
    start();
    EXPECT_TRUE(services.statusBar->colours().empty());

    // Begin again from an empty stage and fresh globals, because the permission to colour has to
    // be in place before the start reads it.
    stage->removeChildren();
    Globals::reset();
    services.statusBar->setCanColour(true);
    start();
    EXPECT_EQ(services.statusBar->colours(), std::vector<std::string>{"#153349"});
}

TEST_F(MainTest, TheLayoutStepFollowsTheScreenAndTheTopBar)
{
    start();
    EXPECT_EQ(Globals::screenWidth, 1080);
    EXPECT_EQ(Globals::windowHeight, 2340);  // no top bar yet
    auto* numpad = Globals::softNumpad;
    // The numpad is 1 / 2.5 of the stage height, 936 of 2340, scaled evenly and centred on 1080 /
    // 2 = 540.
    EXPECT_NEAR(numpad->height(), 2340 / 2.5, 1e-6);
    EXPECT_DOUBLE_EQ(numpad->scaleX(), numpad->scaleY());
    EXPECT_NEAR(numpad->x() + numpad->width() / 2, 540, 1e-6);
    EXPECT_NEAR(Globals::dialogBox->width(), 1080, 1e-6);

    Globals::topBarHeight = 150;
    // The new size takes effect without a tick. The window height loses the top bar, 1600 - 150 =
    // 1450, but the numpad still goes by the full height: 1600 / 2.5 = 640.
    stage->setSize(720, 1600);
    EXPECT_EQ(Globals::screenWidth, 720);
    EXPECT_EQ(Globals::windowHeight, 1450);
    EXPECT_NEAR(numpad->height(), 1600 / 2.5, 1e-6);
    EXPECT_NEAR(Globals::dialogBox->width(), 720, 1e-6);
}

TEST_F(MainTest, TheKeyboardIsMeasuredOnlyDuringItsFirstShowingAndAtMostTwice)
{
    start();
    // One reading is used per frame while the keyboard is being watched. The three frames before
    // the request must use none, or the counts below would not add up.
    services.keyboardHeight->setReadings({0.0, std::nullopt, 700.0, 710.0, 900.0});
    auto field = std::make_shared<platform::TextField>();
    field->setType(platform::TextField::Type::Input);
    Globals::mainContainer->addChild(field);
    frames(3);
    EXPECT_EQ(Globals::mainContainer->keyboardAcquired(), 0);
    EXPECT_EQ(Globals::keyboardHeight, 0);

    services.keyboard->request(*field);
    EXPECT_EQ(Globals::mainContainer->keyboardAcquired(), 1);
    frames(2);  // a zero and a failed reading change nothing
    EXPECT_EQ(Globals::keyboardHeight, 0);
    frames(3);  // 700, 710 kept; 900 is a third reading
    // Of 700 and 710 the later one wins. The counter then stands at 2 and measuring stops, so 900
    // is ignored.
    EXPECT_EQ(Globals::keyboardHeight, 710);
    EXPECT_EQ(Globals::mainContainer->ctr(), 2);

    services.keyboard->close();
    // The state goes from 0 before any showing, to 1 during the first, to 2 once it has closed,
    // and then stays there.
    EXPECT_EQ(Globals::mainContainer->keyboardAcquired(), 2);
    EXPECT_EQ(stage->focus(), nullptr);
    services.keyboard->request(*field);
    EXPECT_EQ(Globals::mainContainer->keyboardAcquired(), 2);  // later showings are not watched
}

TEST_F(MainTest, ARippleFromFullOpacityLastsTwentyThreeFrames)
{
    start();
    auto* pointer = Globals::touchPointer;
    ASSERT_NE(pointer, nullptr);
    pointer->setAlpha(1);
    pointer->setScale(1);
    int shown = 0;
    // The first tick runs whether or not the pointer is visible yet; after that the loop ends when
    // it disappears, with 40 as a limit in case it never does.
    for (int i = 0; i < 40 && (i == 0 || pointer->visible()); ++i) {
        stage->tick();
        if (pointer->visible()) ++shown;
    }
    EXPECT_EQ(shown, 23);
    EXPECT_FALSE(pointer->visible());
    // The clip must be gone as well, so that a finished ripple leaves nothing attached to the
    // pointer.
    EXPECT_EQ(pointer->clip(), nullptr);
}

TEST_F(MainTest, AStoreThatCannotBeOpenedIsLeftAloneAndTheUserIsTold)
{
    start();
    Globals::saveFile("cache/payslip", "<payslip/>");
    stage->removeChildren();
    Globals::reset();
    const std::string path = services.storage->root() + "/brindlePath2.sql";
    std::ifstream before(path, std::ios::binary);
    // The stream buffer iterator copies raw bytes without skipping whitespace, which a
    // byte-for-byte comparison of a database file needs.
    const std::string bytes{std::istreambuf_iterator<char>(before), {}};

    // The key store now gives another key (its file replaced, say).
    *services.keys = platform::testing::FixedKeyStore(std::string(64, 'b'));
    start();
    frames(5);
    EXPECT_FALSE(Globals::databaseOpen());
    // The failed opening must not pass silently: the dialog has to be showing a few frames after
    // the start.
    ASSERT_TRUE(Globals::dialogBox->isActive());
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), bytes);
}

}  // namespace
