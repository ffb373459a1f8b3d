/*
 * Drives a software keyboard through simulated taps, keys and frame updates, and checks which text
 * field it serves, when it lets go and where the caret stands. A tap on either field calls
 * attachTo with that field, the shared caret and callbacks that bump the counters. Injected text
 * enters the keyboard's own input, which holds the focus, and from there reaches the field on
 * show. Each update() stands for one frame, so tests call it where the caret has to follow or a
 * pending watch has to run down.
 */
#include "SoftKeyboard.h"

#include "Caret.h"
#include "Globals.h"
#include "platform/display/TextField.h"
#include "ui/ToolkitStage.h"

#include <gtest/gtest.h>

namespace {

using platform::TextField;
using testsupport::ToolkitStage;

class SoftKeyboardTest : public ::testing::Test {
protected:
    ToolkitStage ui;
    std::shared_ptr<SoftKeyboard> keyboard = std::make_shared<SoftKeyboard>();
    std::shared_ptr<platform::Container> panel = std::make_shared<platform::Container>();
    std::shared_ptr<TextField> fieldA = field(100, "hello");
    std::shared_ptr<TextField> fieldB = field(300, "");
    std::shared_ptr<Caret> caret = ToolkitStage::create<Caret>("Caret");
    int activated = 0, detached = 0, typed = 0;

    SoftKeyboardTest()
    {
        ui.stage().addChild(keyboard);
        panel->addChild(fieldA);
        panel->addChild(fieldB);
        panel->addChild(caret);
        ui.stage().addChild(panel);
        for (const auto& f : {fieldA, fieldB}) {
            // The listener is stored in the field itself, so it captures a bare pointer; a
            // shared_ptr here would make the field own itself.
            TextField* raw = f.get();
            f->on(platform::EventType::Tap, [this, raw](platform::Event&) {
                keyboard->attachTo(
                    *raw, *caret, [this] { ++activated; }, [this] { ++detached; }, [this] { ++typed; });
            });
        }
    }
    static std::shared_ptr<TextField> field(double y, const std::string& text)
    {
        auto f = std::make_shared<TextField>();
        platform::TextFormat format;
        format.size = 30;
        f->setDefaultTextFormat(format);
        f->setPosition(40, y);
        f->setWidth(600);
        f->setHeight(60);
        f->setText(text);
        return f;
    }
    // Measures with a self-sizing probe in the same size-30 format as field(); a different format
    // here would shift the expected caret positions.
    static double widthOf(const std::string& text, bool masked)
    {
        TextField probe;
        platform::TextFormat format;
        format.size = 30;
        probe.setDefaultTextFormat(format);
        probe.setDisplayAsPassword(masked);
        probe.setAutoSize(TextField::AutoSize::Left);
        probe.setText(text);
        return probe.width();
    }
    bool keyboardUp() { return ui.stage().focus() == &keyboard->input(); }
};

TEST_F(SoftKeyboardTest, FirstTapAttachesAndTypingFillsTheVisibleField)
{
    EXPECT_EQ(Globals::softKeyboard, keyboard.get());
    EXPECT_FALSE(caret->visible()) << "a caret hides itself when first shown";
    // Index 5 is the end of "hello", so the injected "ab" is appended.
    fieldA->setSelection(5, 5);
    ui.tap(*fieldA);
    ASSERT_EQ(keyboard->currentTarget(), fieldA.get()) << "the lift of the attaching tap does not release it";
    EXPECT_TRUE(keyboardUp());
    EXPECT_TRUE(caret->visible());
    EXPECT_EQ(activated, 1);

    ui.stage().injectText("ab");
    EXPECT_EQ(fieldA->text(), "helloab") << "the whole visible text is replaced at every key";
    EXPECT_EQ(typed, 2);
    EXPECT_DOUBLE_EQ(caret->x(), fieldA->x() + widthOf("helloab", false));
    // Left moves the insertion point from 7, the end of "helloab", to 6, and the caret follows at
    // the next update().
    ui.stage().injectKey(platform::Stage::Key::Left);
    keyboard->update();
    EXPECT_EQ(keyboard->currentCaretIndex(), 6);
    EXPECT_DOUBLE_EQ(caret->x(), fieldA->x() + widthOf("helloa", false))
        << "the caret sits after the text before the insertion point";
}

TEST_F(SoftKeyboardTest, MaskedFieldPlacesTheCaretByTheMaskedText)
{
    fieldA->setDisplayAsPassword(true);
    fieldA->setText("");
    ui.tap(*fieldA);
    ui.stage().injectText("abc");
    EXPECT_DOUBLE_EQ(caret->x(), fieldA->x() + widthOf("abc", true));
    EXPECT_NE(widthOf("abc", true), widthOf("abc", false));
}

TEST_F(SoftKeyboardTest, TappingTheAttachedFieldAgainKeepsTheKeyboardUp)
{
    ui.tap(*fieldA);
    keyboard->update();
    ui.tap(*fieldA);
    EXPECT_EQ(keyboard->currentTarget(), fieldA.get()) << "the release after the second tap is swallowed once";
    EXPECT_FALSE(keyboard->preventDismiss);
    EXPECT_TRUE(keyboardUp());
    EXPECT_EQ(activated, 3) << "the second tap, then the swallowed release, ask for the keyboard";
    EXPECT_TRUE(keyboard->caretWatchRunning());
}

TEST_F(SoftKeyboardTest, CaretWatchAsksForTheKeyboardAgainAfterFiveFrames)
{
    // Two taps with no frame between them leave the watch at its full length: four updates keep it
    // running, the fifth calls the activation callback once and ends it, and the sixth changes
    // nothing.
    ui.tap(*fieldA);
    ui.tap(*fieldA);
    const int before = activated;
    for (int frame = 1; frame <= 4; ++frame) {
        keyboard->update();
        EXPECT_TRUE(keyboard->caretWatchRunning()) << "frame " << frame;
    }
    EXPECT_EQ(activated, before);
    keyboard->update();
    EXPECT_FALSE(keyboard->caretWatchRunning());
    EXPECT_EQ(activated, before + 1);
    keyboard->update();
    EXPECT_EQ(activated, before + 1);
}

TEST_F(SoftKeyboardTest, CaretPlacedByTheSecondTapIsWhereTypingContinues)
{
    fieldA->setSelection(5, 5);
    ui.tap(*fieldA);
    ui.tap(*fieldA);
    keyboard->update();
    fieldA->setSelection(2, 2);  // where the tap put it, known a frame later
    // The moved selection, 5 to 2, ends the watch before its five frames are up, and index 2 is
    // copied to the keyboard's input so that the X goes in after "he".
    keyboard->update();
    EXPECT_FALSE(keyboard->caretWatchRunning());
    EXPECT_EQ(keyboard->currentCaretIndex(), 2);
    EXPECT_EQ(keyboard->input().caretIndex(), 2);
    ui.stage().injectText("X");
    EXPECT_EQ(fieldA->text(), "heXllo");
}

TEST_F(SoftKeyboardTest, TapOnAnotherFieldReleasesTheFirstAndAttachesNothing)
{
    ui.tap(*fieldA);
    keyboard->update();
    // fieldB carries the same tap listener, yet its first tap is spent on releasing fieldA; it
    // takes another one to attach.
    ui.tap(*fieldB);
    EXPECT_EQ(keyboard->currentTarget(), nullptr);
    EXPECT_EQ(detached, 1);
    EXPECT_FALSE(keyboardUp());
    EXPECT_FALSE(caret->visible());
    keyboard->update();
    ui.tap(*fieldB);
    EXPECT_EQ(keyboard->currentTarget(), fieldB.get()) << "a further tap attaches it";
}

TEST_F(SoftKeyboardTest, PointerLeavingTheFieldReleasesIt)
{
    ui.tap(*fieldA);
    keyboard->update();
    ui.press(*fieldA);
    ui.move({540, 2000});
    EXPECT_EQ(keyboard->currentTarget(), nullptr);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(fieldA->autoSize(), TextField::AutoSize::Left);
    ui.stage().injectText("zz");
    EXPECT_EQ(fieldA->text(), "hello") << "keys no longer reach the field";
}

TEST_F(SoftKeyboardTest, PreventDismissSwallowsOneRelease)
{
    ui.tap(*fieldA);
    // The flag is spent by the first detach(), which keeps the target and just hides the caret;
    // the second detach() finds it false and releases.
    keyboard->preventDismiss = true;
    keyboard->detach();
    EXPECT_EQ(keyboard->currentTarget(), fieldA.get());
    EXPECT_FALSE(keyboard->preventDismiss);
    EXPECT_FALSE(caret->visible());
    keyboard->update();
    EXPECT_TRUE(caret->visible()) << "it shows again on the next frame";
    keyboard->detach();
    EXPECT_EQ(keyboard->currentTarget(), nullptr);
    EXPECT_EQ(detached, 1);
}

TEST_F(SoftKeyboardTest, OwnerMayAttachAgainFromItsReleaseCallback)
{
    // Works only if detach() clears its target before it calls the owner: cleared afterwards, the
    // new attachment to fieldB would be lost. Callbacks may be left empty.
    keyboard->attachTo(*fieldA, *caret, {}, [this] { keyboard->attachTo(*fieldB, *caret, {}, {}); });
    keyboard->detach();
    EXPECT_EQ(keyboard->currentTarget(), fieldB.get());
}

}  // namespace
