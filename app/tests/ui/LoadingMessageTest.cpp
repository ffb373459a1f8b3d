/*
 * Checks the overlay shown while a request runs, and the two spinners, without a network. Bare
 * PendingRequest objects stand for the running requests. The overlay holds one target at a time:
 * allowInterrupt sets it together with the message, progress counts only for that request, and
 * dismissing or cancelling clears it. Both looks share one message, so switching looks must not
 * lose it.
 */
#include "ui/LoadingMessage.h"

#include "Globals.h"
#include "platform/display/TextField.h"
#include "ui/LoadingIcon.h"
#include "ui/LoadingIconWhite.h"
#include "ui/ToolkitStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::ToolkitStage;

class LoadingMessageTest : public ::testing::Test {
protected:
    ToolkitStage ui;
    std::shared_ptr<LoadingMessage> overlay = ToolkitStage::create<LoadingMessage>("LoadingMessage");
    PendingRequestPtr first = std::make_shared<PendingRequest>(1);
    PendingRequestPtr second = std::make_shared<PendingRequest>(2);

    LoadingMessageTest() { ui.addScaledToWidth(overlay); }
    // What the request machinery does when a request completes.
    void complete(const PendingRequestPtr& request)
    {
        // Only the current target may hide the overlay, so an earlier request that ends late
        // leaves the later one's message up.
        if (overlay->targetLoader() == request) overlay->dismiss();
    }
};

TEST_F(LoadingMessageTest, StartsHiddenOnTheFirstLook)
{
    EXPECT_EQ(Globals::loadingMessage, overlay.get());
    EXPECT_FALSE(overlay->visible());
    EXPECT_EQ(overlay->currentLook(), 1);
    EXPECT_EQ(overlay->targetLoader(), nullptr);
}

TEST_F(LoadingMessageTest, OnlyTheLatestRequestHidesIt)
{
    overlay->allowInterrupt(first, "Getting PDOS data...");
    overlay->allowInterrupt(second, "Getting PEME data...");
    EXPECT_EQ(overlay->label().text(), "Getting PEME data...");
    complete(first);
    EXPECT_TRUE(overlay->visible()) << "the first request's completion leaves it up";
    complete(second);
    EXPECT_FALSE(overlay->visible());
    EXPECT_EQ(overlay->targetLoader(), nullptr);
}

TEST_F(LoadingMessageTest, MessageShowsInWhicheverLookComesUp)
{
    overlay->gotoLook(2);
    overlay->allowInterrupt(first, "Uploading...");
    EXPECT_EQ(overlay->label().text(), "Uploading...");
    overlay->gotoLook(1);
    EXPECT_EQ(overlay->label().text(), "Uploading...");
}

TEST_F(LoadingMessageTest, ProgressFollowsTheMessageOnlyForTheRequestItBelongsTo)
{
    overlay->gotoLook(1);
    overlay->setCancelVisible(true);
    overlay->allowInterrupt(first, "Uploading...");
    // The figure is added to the message given to allowInterrupt, so 45 turns "Uploading..." into
    // "Uploading... 45%".
    overlay->showProgress(first, 45);
    EXPECT_EQ(overlay->label().text(), "Uploading... 45%");
    overlay->gotoLook(2);
    EXPECT_EQ(overlay->label().text(), "Uploading... 45%") << "in either look";
    overlay->gotoLook(1);
    EXPECT_TRUE(overlay->part("btnCancel").visible()) << "the cancel stays";

    overlay->allowInterrupt(second, "Sending...");
    EXPECT_EQ(overlay->label().text(), "Sending...") << "a new request starts without a figure";
    overlay->showProgress(first, 90);
    EXPECT_EQ(overlay->label().text(), "Sending...") << "not the overlay's request any more";
    overlay->dismiss();
    overlay->showProgress(second, 100);
    // Dismissing clears the target but not the text, so progress for the request that was just
    // shown is ignored too.
    EXPECT_EQ(overlay->label().text(), "Sending...");
    EXPECT_FALSE(overlay->visible());
}

TEST_F(LoadingMessageTest, CancelClosesTheTargetAndHides)
{
    overlay->gotoLook(1);
    overlay->setCancelVisible(true);
    overlay->allowInterrupt(first, "Getting payroll info...");
    ui.frames(1);
    ui.tap(overlay->part("btnCancel"));
    // Cancel closes the request itself as well as hiding the overlay.
    EXPECT_TRUE(first->closed());
    EXPECT_FALSE(overlay->visible());
    EXPECT_EQ(overlay->targetLoader(), nullptr);
}

TEST_F(LoadingMessageTest, ShownOverlayTakesPressesMeantForTheScreenBeneath)
{
    int presses = 0;
    ui.addScreenBeneath(presses);
    overlay->gotoLook(2);
    overlay->allowInterrupt(first, "Please wait...");
    // One press near the top and one far down, so the overlay has to cover the screen over its
    // height.
    ui.press({540, 40});
    ui.press({540, 2300});
    EXPECT_EQ(presses, 0);
    overlay->dismiss();
    ui.press({540, 40});
    EXPECT_EQ(presses, 1);
}

// Both spinners show at 0.3 and turn 30 degrees a step: every fourth frame, or every frame.
struct Spin {
    const char* symbol;
    int framesPerStep;
};

class LoadingIcons : public ::testing::TestWithParam<Spin> {
protected:
    ToolkitStage ui;
};

TEST_P(LoadingIcons, TurnThirtyDegreesAStepAndStopWhenRemoved)
{
    const Spin s = GetParam();
    auto icon = platform::LayoutLibrary::instance().create(s.symbol);
    // The white spinner has to be a LoadingIcon too, as both symbols pass through this cast.
    ASSERT_TRUE(dynamic_cast<LoadingIcon*>(icon.get()));
    ui.stage().addChild(icon);
    EXPECT_DOUBLE_EQ(icon->alpha(), 0.3);
    for (int frame = 1; frame <= 48; ++frame) {
        ui.frames(1);
        // The integer division counts finished steps. With 4 frames a step, frames 1 to 3 give 0
        // and frame 4 gives 30 degrees; frame 48 gives 12 steps, and fmod brings 360 back to 0.
        EXPECT_DOUBLE_EQ(icon->rotation(), std::fmod(30.0 * (frame / s.framesPerStep), 360)) << "frame " << frame;
    }
    ui.stage().removeChild(icon.get());
    const double stopped = icon->rotation();
    ui.frames(12);
    EXPECT_EQ(icon->rotation(), stopped);
}

INSTANTIATE_TEST_SUITE_P(Both, LoadingIcons, ::testing::Values(Spin{"LoadingIcon", 4}, Spin{"LoadingIconWhite", 1}));

}  // namespace
