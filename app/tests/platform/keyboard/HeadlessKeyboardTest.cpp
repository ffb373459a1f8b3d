// The headless host's keyboard: frames show it over the bottom of the screen while an input
// has the focus, and the app measures its height through the keyboard-height extension.
#include "Globals.h"
#include "Main.h"
#include "Settings.h"
#include "platform/display/Container.h"
#include "platform/display/Graphics.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/hosts/Host.h"
#include "platform/keyboard/KeyboardOverlay.h"
#include "platform/testing/TempStorage.h"
#include "ui/MainContainer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

// Each test gets its own temporary directory, and the host's data goes into a folder beneath it,
// so tests share no stored state.
class HeadlessKeyboardTest : public ::testing::Test {
protected:
    platform::HostOptions optionsOfSize(int width, int height)
    {
        platform::HostOptions options;
        options.dataDir = (std::filesystem::path(dir.root()) / "data").string();
        options.width = width;
        options.height = height;
        return options;
    }
    static std::shared_ptr<platform::TextField> inputOn(platform::Container& parent)
    {
        auto field = std::make_shared<platform::TextField>();
        field->setType(platform::TextField::Type::Input);
        parent.addChild(field);
        return field;
    }
    static const platform::KeyCap& keyOf(const platform::OnScreenKeyboard& board, platform::KeyCap::Kind kind)
    {
        for (const platform::KeyCap& k : board.keys())
            if (k.kind == kind) return k;
        // Only the keys of the page now on the board are searched; throwing makes the test fail
        // here instead of going on with a wrong key.
        throw std::runtime_error("no such key");
    }
    static platform::Color pixel(const platform::Image& image, double x, double y)
    {
        // Pixels lie row by row, so (2, 779) in an image 360 wide is entry 779 * 360 + 2 = 280442.
        // The mask drops the top byte and leaves the RGB colour; the point must lie inside the
        // image.
        return (*image.pixels)[static_cast<int>(y) * image.width + static_cast<int>(x)] & 0xFFFFFF;
    }

    platform::testing::TempStorage dir;
};

TEST_F(HeadlessKeyboardTest, FramesShowTheBoardOnlyWhileAnInputHasTheFocus)
{
    platform::HeadlessHost host(optionsOfSize(360, 780));
    std::shared_ptr<platform::TextField> field;
    // This callback fills the stage in place of the real app, and the field is kept outside it so
    // the test can use it later.
    host.start([&](platform::Stage& stage, const platform::HostOptions&) {
        stage.setBackgroundColor(0x286185);
        field = inputOn(stage);
    });
    const double bottom = 779;
    // A frame taken before any focus shows the app's background in the last row, the baseline for
    // the same pixel later.
    EXPECT_EQ(pixel(host.render(), 2, bottom), 0x286185u);

    platform::services().keyboard->request(*field);
    const platform::OnScreenKeyboard& board = host.keyboard().board();
    // The height the app reads through the service must be that of the board drawn in the frame.
    EXPECT_EQ(platform::services().keyboardHeight->height(), board.height());
    const platform::Image& shown = host.render();
    EXPECT_EQ(pixel(shown, 2, bottom), 0xE3E6EAu);             // the board
    EXPECT_EQ(pixel(shown, 180, board.top() - 2), 0x286185u);  // the app above it
    const platform::Rect cap = keyOf(board, platform::KeyCap::Kind::Character).cap;
    EXPECT_EQ(pixel(shown, cap.x + cap.width / 2, cap.y + cap.height * 0.15), 0xFFFFFFu);

    host.keyboard().type("ok");
    EXPECT_EQ(field->text(), "ok");
    platform::services().keyboard->close();
    EXPECT_EQ(platform::services().keyboardHeight->height(), 0);
    EXPECT_EQ(pixel(host.render(), 2, bottom), 0x286185u);
}

TEST_F(HeadlessKeyboardTest, FramesShowTheAppRaisedOverTheBoardWhileItCoversTheFocusedField)
{
    platform::HeadlessHost host(optionsOfSize(360, 780));
    std::shared_ptr<platform::TextField> field;
    host.start([&](platform::Stage& stage, const platform::HostOptions&) {
        stage.setBackgroundColor(0x286185);
        // The red shape covers the same area as the field, so its colour in a frame tells where
        // the field has been moved to.
        auto marker = std::make_shared<platform::Shape>();  // painted where the field is
        marker->graphics().beginFill(0xFF0000);
        marker->graphics().drawRect(0, 600, 360, 40);
        stage.addChild(marker);
        field = inputOn(stage);
        field->setPosition(0, 600);
        field->setWidth(360);
        field->setHeight(40);
    });
    host.stage().setFocus(field.get());
    // The board takes 0.35 * 780 = 273 pixels and starts at 507, while the field ends at 640. The
    // pan is therefore 133 plus the margin kept above the board.
    const double pan = host.keyboard().panOffset();
    ASSERT_GT(pan, 0);
    const platform::Image& shown = host.render();
    // Stage y 620 is the middle of the marker; taking off the pan gives where it appears in the
    // frame.
    EXPECT_EQ(pixel(shown, 180, 620 - pan), 0xFF0000u);
    EXPECT_EQ(pixel(shown, 180, 640 - pan + 2), 0x286185u);  // the margin above the board
    EXPECT_EQ(pixel(shown, 2, 620), 0xE3E6EAu);              // where the field lies on the stage: the board
}

TEST_F(HeadlessKeyboardTest, TheMainContainerMeasuresTheBoardWhenItFirstComesUp)
{
    {
        // The inner scope destroys the host before the globals are reset below, so the app is not
        // left running on cleared state.
        platform::HeadlessHost host(optionsOfSize(1080, 2340));
        host.start(&Main::start);
        host.frame();
        auto field = inputOn(*Globals::mainContainer);
        ASSERT_EQ(Globals::keyboardHeight, 0);

        platform::services().keyboard->request(*field);
        // The counter moves as soon as the field is focused; the measured height is checked only
        // after the host has run a frame.
        EXPECT_EQ(Globals::mainContainer->keyboardAcquired(), 1);
        host.frame();
        EXPECT_EQ(Globals::keyboardHeight, host.keyboard().board().height());
        EXPECT_EQ(Globals::mainContainer->ctr(), 1);

        host.keyboard().type("\n");  // Enter keeps the focus; only hiding ends the measuring
        EXPECT_EQ(Globals::mainContainer->keyboardAcquired(), 1);
        const platform::KeyCap& hide = keyOf(host.keyboard().board(), platform::KeyCap::Kind::Hide);
        // Hiding goes through a real press and release on the key, which must also take the focus
        // from the field and move the counter from 1 to 2.
        host.keyboard().injectPress(hide.centre());
        host.keyboard().injectRelease(hide.centre());
        EXPECT_EQ(Globals::mainContainer->keyboardAcquired(), 2);
        EXPECT_EQ(host.stage().focus(), nullptr);
    }
    // The app keeps its state in globals that outlive the host, so they are put back here for the
    // tests that run afterwards.
    Globals::reset();
    Settings::load("");
}

}  // namespace
