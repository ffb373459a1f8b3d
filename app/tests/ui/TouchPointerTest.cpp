/*
 * Checks the ripple that a pressed button shows through the shared touch pointer: when it starts,
 * how it grows and fades, and when it ends. Two buttons sit on a scaled screen with the pointer
 * above them, and the tests call advance() themselves to step the ripple. Because the pointer
 * covers the button while it ripples, the later tests check that touches landing on it still reach
 * the button.
 */
#include "ui/TouchPointer.h"

#include "AnimatedButton.h"
#include "AnimatedButtonUp.h"
#include "Globals.h"
#include "ui/ToolkitStage.h"

#include <gtest/gtest.h>

namespace {

using platform::EventType;
using platform::Point;
using testsupport::ToolkitStage;

class TouchPointerTest : public ::testing::Test {
protected:
    ToolkitStage ui;
    std::shared_ptr<platform::Container> screen = std::make_shared<platform::Container>();
    std::shared_ptr<AnimatedButton> first = ToolkitStage::create<AnimatedButton>("NumpadKey");
    std::shared_ptr<AnimatedButton> second = ToolkitStage::create<AnimatedButton>("NumpadKey");
    std::shared_ptr<TouchPointer> pointer = ToolkitStage::create<TouchPointer>("TouchPointer");
    int firstPresses = 0;

    TouchPointerTest()
    {
        first->setPosition(100, 300);
        second->setPosition(100, 600);
        // The buttons are drawn at twice their size, so `first` starts at (200, 600) on the stage,
        // while a fresh ripple must still have a scale of 1.
        screen->setScale(2);
        screen->addChild(first);
        screen->addChild(second);
        ui.stage().addChild(screen);
        ui.stage().addChild(pointer);  // last: above everything
        first->on(EventType::Press, [this](platform::Event&) { ++firstPresses; });
    }
    // The main container's ripple step.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) pointer->advance(ui.stage().pointer());
    }
    // The state right after a start, before any advance(): full size and opacity, cut to the
    // button's own shape. It holds only until the next frame.
    void expectFreshRippleOn(AnimatedButton& button)
    {
        EXPECT_EQ(pointer->clippedBy(), &button);
        EXPECT_EQ(pointer->clip(), button.clipShape().get());
        EXPECT_EQ(pointer->alpha(), 1);
        EXPECT_EQ(pointer->scaleX(), 1);
        EXPECT_EQ(pointer->scaleY(), 1);
    }
};

TEST_F(TouchPointerTest, RegistersWhenShownAndStartsIdle)
{
    EXPECT_EQ(Globals::touchPointer, pointer.get());
    EXPECT_FALSE(pointer->visible());
    EXPECT_EQ(pointer->alpha(), 0);
    EXPECT_EQ(pointer->clip(), nullptr);
}

TEST_F(TouchPointerTest, PressStartsARippleThatLastsTwentyThreeFrames)
{
    ui.press(*first);
    expectFreshRippleOn(*first);
    int shown = 0;
    // By the fade rule of the next test, n frames leave 1.1 * 0.9^n - 0.1: about 0.008 after 22
    // and just under zero after 23. The pointer is still visible at frame 23 and hidden from 24
    // on; the extra frames show it stays hidden.
    for (int frame = 1; frame <= 30; ++frame) {
        frames(1);
        if (pointer->visible()) ++shown;
        if (frame <= 23) {
            EXPECT_TRUE(pointer->visible()) << "frame " << frame;
        }
    }
    EXPECT_EQ(shown, 23);
    EXPECT_EQ(pointer->clip(), nullptr) << "the clipping goes with the ripple";
    const Point finger = ui.stage().pointer();
    EXPECT_EQ(pointer->x(), finger.x);
    EXPECT_EQ(pointer->y(), finger.y);
}

TEST_F(TouchPointerTest, RippleGrowsByHalfAndFadesEachFrame)
{
    ui.press(*first);
    frames(2);
    // Scale goes 1, 1.5, 2.25 and alpha 1, 0.89, 0.791.
    EXPECT_DOUBLE_EQ(pointer->scaleX(), 2.25);
    EXPECT_DOUBLE_EQ(pointer->alpha(), (1 * 0.9 - 0.01) * 0.9 - 0.01);
}

TEST_F(TouchPointerTest, SecondButtonTakesTheRippleOverAtFullOpacity)
{
    ui.press(*first);
    ui.release(ToolkitStage::centreOf(*first));
    // Five frames leave the first ripple enlarged and at about 0.55 opacity, so the check below
    // can pass only if the second press really restarts it.
    frames(5);
    ui.press(*second);
    expectFreshRippleOn(*second);
}

TEST_F(TouchPointerTest, RemovingTheButtonEndsItsRippleAtOnce)
{
    ui.press(*first);
    frames(3);
    // No frame runs after this, so the clean-up has to come from the removal itself and not from
    // the next advance().
    screen->removeChild(first.get());
    EXPECT_EQ(pointer->clip(), nullptr);
    EXPECT_EQ(pointer->clippedBy(), nullptr);
    EXPECT_FALSE(pointer->visible());
    EXPECT_EQ(pointer->alpha(), 0);
}

TEST_F(TouchPointerTest, QuickSecondTapOnThePointerStillReachesTheButton)
{
    const Point p = ToolkitStage::centreOf(*first);
    ui.tap(p);
    frames(3);
    ASSERT_TRUE(pointer->visible());
    // Makes sure the test means something: if the pointer were not the topmost hit here, the press
    // would reach the button directly.
    ASSERT_EQ(ui.stage().hitTest(p), pointer->hitTest(p)) << "the second touch lands on the pointer";
    int stagePresses = 0;
    ui.stage().on(EventType::Press, [&](platform::Event&) { ++stagePresses; });
    ui.press(p);
    EXPECT_EQ(firstPresses, 2);
    // The press must be passed on without the stage also hearing the original one, which would
    // make the count 2.
    EXPECT_EQ(stagePresses, 1) << "heard once, through the button";
    expectFreshRippleOn(*first);
}

TEST_F(TouchPointerTest, ButtonUpRipplesOnReleaseAndGetsReleasesThatLandOnThePointer)
{
    // Loaded before create() below, which looks the symbol up by name. Its \"dimensions\" part
    // gives it a hit area of the same 120 x 48 as its fill.
    platform::LayoutLibrary::instance().loadString(
        R"(<layouts><symbol name="TestConfirmButton" class="AnimatedButtonUp" width="120" height="48">
             <rect w="120" h="48" fill="primary"/>
             <symbol name="dimensions" class="TransparentObject"><hit w="120" h="48"/></symbol>
           </symbol></layouts>)",
        "TouchPointerTest");
    auto up = ToolkitStage::create<AnimatedButtonUp>("TestConfirmButton");
    up->setPosition(100, 900);
    screen->addChild(up);
    int releases = 0;
    up->on(EventType::Release, [&](platform::Event&) { ++releases; });
    const Point p = ToolkitStage::centreOf(*up);
    ui.press(p);
    EXPECT_EQ(pointer->clip(), nullptr) << "a press does not start it";
    ui.release(p);
    expectFreshRippleOn(*up);
    // Keeps the ripple running, so that the second press and release meet the pointer above the
    // button.
    frames(3);
    ui.press(p);
    ui.release(p);  // lands on the pointer
    EXPECT_EQ(releases, 2);
    expectFreshRippleOn(*up);
}

}  // namespace
