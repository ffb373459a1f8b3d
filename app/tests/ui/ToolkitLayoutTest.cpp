// The toolkit's artwork: every part the code looks up exists in its look, and the looks that
// matter paint as designed (dim over the screen, white card, buttons in the primary colour).
// Each painted look is also written to <build>/screens/ for a person to look at.
#include "ui/DialogBox.h"
#include "ui/LoadingMessage.h"
#include "ui/SoftNumpad.h"
#include "ui/ToolkitStage.h"

#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::ToolkitStage;

// One look of one symbol. Parts are slash-separated paths from the symbol's root, and look 0
// stands for a symbol that is used as created, without choosing a look.
struct LookParts {
    const char* symbol;
    int look;
    std::vector<const char*> parts;
};

class ToolkitLayouts : public ::testing::TestWithParam<LookParts> {
protected:
    // Not used by name in the test, but its constructor registers the toolkit's classes, which has
    // to happen before a symbol is created.
    ToolkitStage ui;
};

TEST_P(ToolkitLayouts, EveryPartTheCodeUsesIsThere)
{
    const LookParts& p = GetParam();
    auto symbol = platform::LayoutLibrary::instance().create(p.symbol);
    // The look is chosen before the search because the parts differ between looks: DialogBox has
    // btnOk in look 1, but btnOption1 and btnOption2 in look 2.
    if (p.look > 0) symbol->gotoLook(p.look);
    for (const char* part : p.parts)
        EXPECT_NE(symbol->findPart(part), nullptr) << p.symbol << " look " << p.look << ": " << part;
}

INSTANTIATE_TEST_SUITE_P(
    Toolkit, ToolkitLayouts,
    ::testing::Values(
        LookParts{"DialogBox", 1, {"msgContainer", "msgContainer/txtTitle", "msgContainer/txtMessage", "btnOk"}},
        LookParts{"DialogBox",
                  2,
                  {"msgContainer", "msgContainer/txtTitle", "msgContainer/txtMessage", "btnOption1", "btnOption2"}},
        LookParts{"DialogBox", 3, {"txtTitle", "txtMessage", "btnOk"}},
        LookParts{"DialogBox", 4, {"msgContainer2", "msgContainer2/txtMessage", "btn2Option1", "btn2Option2"}},
        LookParts{
            "DialogBox",
            5,
            {"msgContainer3", "msgContainer3/txtTitle", "msgContainer3/txtMessage", "msgContainer3/checkBox",
             "msgContainer3/checkBox/chkRememberMe", "msgContainer3/btnHolder", "msgContainer3/btnHolder/btnOption1",
             "msgContainer3/btnHolder/btnOption2", "msgContainer3/btnHolder/yesText", "msgContainer3/btnHolder/noText",
             "msgContainer3/btnHolder/blur"}},
        LookParts{"LoadingMessage", 1, {"content/txtLabel", "btnCancel"}},
        LookParts{"LoadingMessage", 2, {"content/txtLabel"}},
        LookParts{"SoftNumpad",
                  0,
                  {"btn0", "btn1", "btn2", "btn3", "btn4", "btn5", "btn6", "btn7", "btn8", "btn9", "btnDel", "btnOk",
                   "dimensions"}}));

class ToolkitPaint : public ::testing::Test {
protected:
    ToolkitStage ui;
    platform::Renderer renderer;

    // The press handler of the screen beneath holds a reference to this counter, so it has to live
    // in the fixture and not in the constructor.
    int presses = 0;

    // A screen beneath, so the dim shows.
    ToolkitPaint() { ui.addScreenBeneath(presses); }
    // Reads one pixel from rows stored one after another, taking one stage unit as one pixel: on a
    // 1080 wide image (540, 2300) is index 2300 * 1080 + 540 = 2484540. The mask drops the top
    // byte, so colours compare as plain RGB. The point must lie inside the image, as nothing
    // checks it.
    platform::Color pixel(const platform::Image& image, platform::Point stagePoint) const
    {
        const auto x = static_cast<std::size_t>(stagePoint.x), y = static_cast<std::size_t>(stagePoint.y);
        return (*image.pixels)[y * static_cast<std::size_t>(image.width) + x] & 0xFFFFFF;
    }
    // Renders the stage as it stands, without running a frame, and saves the picture under `name`;
    // a second call with the same name writes to the same path. A failed save is reported but the
    // image is still returned, so the pixel checks go on.
    const platform::Image& paint(const std::string& name)
    {
        const platform::Image& image = renderer.render(ui.stage());
        const std::filesystem::path dir = std::filesystem::path(VELMORA_BINARY_DIR) / "screens";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(platform::Renderer::savePng(image, (dir / (name + ".png")).string()));
        return image;
    }
};

const char* const agreement =
    "<p>We keep your name, SIM number and crew records only to serve you in this app.</p>"
    "<p><b>What we store.</b> Your sign-in, the modules you use and the messages you send.</p>"
    "<p><b>What we share.</b> Nothing, unless the law requires it.</p>"
    "<p>Read the whole text, then tick the box below to accept it.</p>";

TEST_F(ToolkitPaint, DialogLooks)
{
    auto dialog = ToolkitStage::create<DialogBox>("DialogBox");
    ui.addScaledToWidth(dialog);
    // The order matters: the call at index i must bring up look i + 1, and the file names, button
    // names and checks below all rely on that.
    const std::vector<std::function<void()>> looks = {
        [&] {
            dialog->displayMessage(
                "Unable to connect to Corvalen servers. Please check your network connection and try again.",
                "Payslip");
        },
        [&] {
            dialog->yesNo(
                "Unable to connect to Corvalen servers. Would you like to view last payslip data?", [] {}, {},
                "Payslip");
        },
        [&] {
            dialog->displayMessage_(
                "Gross amount: $2,450.00\nDeduction: $120.00\nNet amount: $2,330.00\n\nForex rate: 56.12",
                "Payslip for May 2024");
        },
        [&] { dialog->yesNo2("Are you sure you want to log out?", [] {}); },
        [&] {
            dialog->yesNo3(
                agreement, [] {}, {}, "Privacy Policy", "Accept", "Decline");
        },
    };
    for (std::size_t i = 0; i < looks.size(); ++i) {
        looks[i]();
        ui.frames(4);
        const int look = static_cast<int>(i) + 1;
        const platform::Image& image = paint("dialog-look" + std::to_string(look));
        // Bounds in stage coordinates, the same ones pixel() reads, so the panel's scaling to the
        // screen width is already included.
        const platform::Rect card = dialog->part("card").boundsIn(nullptr);
        EXPECT_EQ(pixel(image, {card.x + 12, card.y + card.height / 2}), 0xFFFFFFu) << "look " << look;
        // A point near the bottom edge, clear of the coloured top bar, where the screen beneath is
        // white. Half dimmed, 255 becomes about 127.5, so the lowest byte must be within 2 of
        // 0x80.
        const platform::Color dimmed = pixel(image, {540, 2300});
        EXPECT_NEAR(static_cast<int>(dimmed & 0xFF), 0x80, 2) << "half dim over white, look " << look;
        // The button whose colour is checked. Look 5 gives null and skips that check.
        const char* yes = look == 1 || look == 3 ? "btnOk"
                          : look == 2            ? "btnOption1"
                          : look == 4            ? "btn2Option1"
                                                 : nullptr;
        if (yes) {
            // Sampled 20 pixels in from the left edge at half height, to hit the button's fill and
            // not the label in its middle.
            const platform::Rect b = dialog->part(yes).boundsIn(nullptr);
            EXPECT_EQ(pixel(image, {b.x + 20, b.y + b.height / 2}), 0x286185u) << "look " << look;
        }
        // Close it the way a user does, so the next look can open.
        const char* close = look == 1 || look == 3 ? "btnOk"
                            : look == 2            ? "btnOption2"
                            : look == 4            ? "btn2Option2"
                                                   : "msgContainer3/btnHolder/btnOption2";
        // A tap is a press and a release at the same point, so it works whichever of the two the
        // button acts on.
        ui.tap(dialog->part(close));
        // Ends the whole test if the dialog stays open, because the pictures of the remaining
        // looks would then mean nothing.
        ASSERT_FALSE(dialog->isActive()) << "look " << look;
    }
}

TEST_F(ToolkitPaint, LoadingOverlayLooks)
{
    auto overlay = ToolkitStage::create<LoadingMessage>("LoadingMessage");
    ui.addScaledToWidth(overlay);
    for (int look : {1, 2}) {
        overlay->gotoLook(look);
        // Only look 1 lists a btnCancel among its parts, so the cancel button is asked for there
        // and turned off for look 2.
        overlay->setCancelVisible(look == 1);
        // Shows the overlay with its label and no interrupt callback, since nothing here presses
        // cancel.
        overlay->allowInterrupt(nullptr, "Getting payroll info...");
        ui.frames(8);
        const platform::Image& image = paint("loading-look" + std::to_string(look));
        const platform::Rect card = overlay->part("card").boundsIn(nullptr);
        EXPECT_EQ(pixel(image, {card.x + 8, card.y + card.height / 2}), 0xFFFFFFu);
    }
}

TEST_F(ToolkitPaint, Numpad)
{
    auto numpad = ToolkitStage::create<SoftNumpad>("SoftNumpad");
    // The start-up size rule with the numbers of the 1080 x 2340 stage: 936 high, top at 1404,
    // centred on x 540.
    numpad->setHeight(2340 / 2.5);
    numpad->setScaleX(numpad->scaleY());
    numpad->setPosition(540 - numpad->width() / 2, 2340 - numpad->height());
    ui.stage().addChild(numpad);
    // Painted straight after placing, with no frames run: a numpad that is not attached sinks out
    // of sight as it updates.
    const platform::Image& image = paint("numpad");
    const platform::Rect ok = numpad->part("btnOk").boundsIn(nullptr);
    EXPECT_EQ(pixel(image, {ok.x + 10, ok.y + ok.height / 2}), 0x286185u);
    // The half pixel leaves room for rounding, as the width comes from a scale worked out from the
    // height.
    EXPECT_LE(numpad->width(), 1080.5) << "fits the width of a tall phone";
}

}  // namespace
