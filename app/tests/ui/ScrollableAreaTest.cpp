/*
 * Drives a scroll area with simulated presses, moves, releases and frames, and checks where its
 * content ends up. The fixture places a drawn rectangle and the area under one parent and makes
 * the rectangle the area's target, so positions of both can be compared directly. A move reaches
 * the content only when a frame runs, so the tests alternate the two and measure the difference.
 * Most cases go through build(), then dragBy(), which leaves the finger down, then a release that
 * starts the fling or the easing back.
 */
#include "ui/ScrollableArea.h"

#include "TransparentObject.h"
#include "ui/ToolkitStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using platform::Container;
using platform::Point;

namespace {

// The viewport therefore ends at x 320 and y 500, the edges that the expected positions are worked
// out from.
constexpr double left = 20, top = 100, viewW = 300, viewH = 400;

class ScrollableAreaTest : public ::testing::Test {
protected:
    testsupport::ToolkitStage ui;
    std::shared_ptr<Container> parent = std::make_shared<Container>();
    std::shared_ptr<Container> content = std::make_shared<Container>();
    std::shared_ptr<ScrollableArea> area = std::make_shared<ScrollableArea>();

    // Sets the size and the options before the area is added, because adding it fixes the
    // viewport, and hands over the target last. A stretchLimit of 0 gives hard bounds, 0.6 a
    // rubber band. scrollsX is not touched, so a test that needs it sets it before calling this.
    void build(double contentHeight, double stretchLimit, bool snapsToBottom = false, double contentWidth = viewW)
    {
        ui.stage().addChild(parent);
        content->graphics().beginFill(0x3366AA);
        content->graphics().drawRect(0, 0, contentWidth, contentHeight);
        content->graphics().endFill();
        parent->addChild(content);
        area->setPosition(left, top);
        area->setWidth(viewW);
        area->setHeight(viewH);
        area->scrollsY = true;
        area->stretchLimit = stretchLimit;
        area->snapsToBottom = snapsToBottom;
        parent->addChild(area);
        area->updateSelf();
        area->setTarget(content);
    }
    // Content 200 high rests at 100, or at 100 + 400 - 200 = 300 when it snaps to the bottom.
    // Content at least as high as the viewport rests at the top either way.
    double restY() const
    {
        const double h = content->height();
        return area->snapsToBottom && h < viewH ? top + viewH - h : top;
    }
    // Presses on the content inside the viewport and moves the finger by (dx, dy) each frame.
    Point dragBy(double dx, double dy, int frames)
    {
        // The larger of the two tops keeps the press inside the viewport when the content has been
        // scrolled up past it, and on the content when it rests lower down. With content at 300
        // the finger lands at y 350.
        Point from{left + viewW / 2, std::max(top, content->y()) + 50};
        ui.press(from);
        for (int i = 0; i < frames; ++i) {
            from = {from.x + dx, from.y + dy};
            ui.move(from);
            ui.frames(1);
        }
        // The finger is still down here; the caller needs this point to go on dragging or to
        // release.
        return from;
    }
};

TEST_F(ScrollableAreaTest, FixesItsViewportWhenFirstAdded)
{
    build(200, 0);
    EXPECT_EQ(area->myWidth, viewW);
    EXPECT_EQ(area->myHeight, viewH);
    // With the scale at 1, children such as the scroll bar are not stretched by the size that was
    // set.
    EXPECT_EQ(area->scaleX(), 1);
    EXPECT_EQ(area->scaleY(), 1);
    EXPECT_EQ(area->childByName("whiteObject"), nullptr);
    ASSERT_NE(content->mask(), nullptr);
    EXPECT_EQ(content->mask()->width(), viewW);
    EXPECT_EQ(content->mask()->height(), viewH);
    EXPECT_EQ(content->x(), left);
    EXPECT_EQ(content->y(), top);
}

// Short content rests at the top (or, bottom-snapping, at the bottom); pulled down it follows
// the finger ever more slowly; released, the gap keeps 0.6 of itself each frame and closes
// exactly once, in the frame after it fell below one pixel.
class EaseBack : public ScrollableAreaTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EaseBack, ShortContentEasesBackAndClosesOnceBelowAPixel)
{
    build(200, 0.6, GetParam());
    ui.frames(40);
    ASSERT_EQ(content->y(), restY());

    const Point end = dragBy(0, 12, 8);
    EXPECT_GT(content->y() - restY(), 40);
    // Every frame of the pull moved the content less than the finger, and less than the one before.
    ui.move({end.x, end.y + 12});
    double before = content->y();
    ui.frames(1);
    const double pull1 = content->y() - before;
    // Both moves are measured from the same end point, so the finger travels 12 pixels in each of
    // the two frames.
    ui.move({end.x, end.y + 24});
    before = content->y();
    ui.frames(1);
    const double pull2 = content->y() - before;
    EXPECT_LT(pull1, 12);
    EXPECT_LT(pull2, pull1);

    ui.release({end.x, end.y + 24});
    double gap = content->y() - restY();
    int closings = 0, frames = 0;
    // A gap of 50 would go 30, 18, 10.8, 6.48, 3.89, 2.33, 1.40, 0.84 and then 0. The limit of 100
    // frames ends the loop if the gap never closes.
    while (gap != 0 && frames < 100) {
        ui.frames(1);
        ++frames;
        const double next = content->y() - restY();
        if (std::abs(gap) >= 1)
            EXPECT_NEAR(next, gap * 0.6, 1e-9) << "frame " << frames;
        else {
            EXPECT_EQ(next, 0) << "a gap below a pixel closes at once";
            ++closings;
        }
        gap = next;
    }
    EXPECT_EQ(gap, 0);
    EXPECT_EQ(closings, 1);
    ui.frames(5);
    EXPECT_EQ(content->y(), restY());
}

INSTANTIATE_TEST_SUITE_P(TopAndBottomSnapping, EaseBack, ::testing::Values(false, true));

TEST_F(ScrollableAreaTest, RubberBandStopsNearItsLimit)
{
    // With 0.6 the pull gives out at 21.6% of the viewport height.
    build(200, 0.6);
    // The finger travels 600 pixels, far beyond the limit of 0.216 * 400 = 86.4, so the content
    // must have stopped between 76.4 and 96.4.
    dragBy(0, 10, 60);
    const double overscroll = area->checkExceedBounds();
    EXPECT_GT(overscroll, 0.216 * viewH - 10);
    EXPECT_LT(overscroll, 0.216 * viewH + 10);
}

struct HardCase {
    double contentHeight;
    double fingerStep;
};

class HardBounds : public ScrollableAreaTest, public ::testing::WithParamInterface<HardCase> {};

// Content 1200 high can scroll 800 pixels, and 30 steps of 40 move the finger 1200, so the upward
// pull runs well past the lower bound. Short content must not move at all.
TEST_P(HardBounds, ContentNeverLeavesItsBounds)
{
    const HardCase c = GetParam();
    build(c.contentHeight, 0);
    ui.press({left + viewW / 2, top + 100});
    Point p{left + viewW / 2, top + 100};
    for (int i = 0; i < 30; ++i) {
        p.y += c.fingerStep;
        ui.move(p);
        ui.frames(1);
        const double y = content->y(), h = content->height();
        if (h < viewH) {
            EXPECT_EQ(y, top) << "frame " << i;
        } else {
            EXPECT_LE(y, top) << "frame " << i;
            EXPECT_GE(y + h, top + viewH) << "frame " << i;
        }
    }
    ui.release(p);
}

INSTANTIATE_TEST_SUITE_P(PullBothWays, HardBounds,
                         ::testing::Values(HardCase{200, 25}, HardCase{200, -25}, HardCase{1200, 40},
                                           HardCase{1200, -40}));

TEST_F(ScrollableAreaTest, FlingSlowsByFivePercentAFrame)
{
    // The great height leaves 5600 pixels to scroll, so no bound interferes with the slowing. A
    // speed of -30 would become -28.5, then -27.075.
    build(6000, 0.6);
    const Point end = dragBy(0, -30, 5);
    ui.release(end);
    double speed = area->moveY;
    ASSERT_LT(speed, -20);
    for (int i = 0; i < 20; ++i) {
        const double before = content->y();
        ui.frames(1);
        EXPECT_NEAR(area->moveY, speed * 0.95, 1e-9);
        EXPECT_NEAR(content->y() - before, area->moveY, 1e-9);
        speed = area->moveY;
    }
}

TEST_F(ScrollableAreaTest, FlingPastTheEndStopsThereAndEasesBack)
{
    build(1200, 0.6);
    const Point end = dragBy(0, -60, 8);  // 480 pixels up: 320 left to the end
    ui.release(end);
    int frame = 0;
    // Ends with the first update that lifts the content's lower edge above the viewport's.
    while (content->y() + content->height() >= top + viewH && frame < 50) {
        ui.frames(1);
        ++frame;
    }
    ASSERT_LT(frame, 50) << "the fling never reached the end";
    EXPECT_EQ(area->moveY, 0) << "the speed drops to 0 in the update that passes the bound";
    double gap = top + viewH - (content->y() + content->height());
    ui.frames(1);
    EXPECT_NEAR(top + viewH - (content->y() + content->height()), gap * 0.6, 1e-9);
}

TEST_F(ScrollableAreaTest, HorizontalFlingStopsDeadAtTheBound)
{
    area->scrollsX = true;
    build(viewH, 0.6, false, 900);
    const Point end = dragBy(-80, 0, 5);
    ui.release(end);
    ui.frames(20);
    // The bound is 20 + 300 - 900 = -580. It is met exactly although stretchLimit is 0.6, so a
    // sideways fling has no overshoot to ease back from.
    EXPECT_EQ(content->x(), left + viewW - 900);
    EXPECT_EQ(area->moveX, 0);
}

TEST_F(ScrollableAreaTest, ReleaseOutsideTheAreaEndsTheDrag)
{
    build(2000, 0.6);
    dragBy(0, -20, 3);
    ASSERT_TRUE(area->dragging());
    ui.release({1050, 2300});  // nowhere near the area
    EXPECT_FALSE(area->dragging());
    ui.frames(200);  // the fling dies out
    const double rest = content->y();
    // With the finger up, a move must no longer drag the content.
    ui.move({500, 50});
    ui.frames(5);
    EXPECT_EQ(content->y(), rest);
}

TEST_F(ScrollableAreaTest, VerticalOnlyAreaHoldsTheTargetsX)
{
    build(2000, 0.6);
    const Point end = dragBy(35, -20, 6);
    EXPECT_EQ(content->x(), left);
    ui.release(end);
    ui.frames(3);
    EXPECT_EQ(content->x(), left);
    EXPECT_LT(content->y(), top);
}

TEST_F(ScrollableAreaTest, ScrollBarIsDrawnOnceThenMovedAndFaded)
{
    build(1600, 0);
    area->setScrollbar(0, 2, 15, 2, 0x123456);
    auto* bar = static_cast<TransparentObject*>(area->childByName("scrollbarY"));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->graphics().commands().size(), 1u);
    const auto& line = bar->graphics().commands().front();
    EXPECT_EQ(line.line.thickness, 2);
    EXPECT_EQ(line.line.color, 0x123456u);
    EXPECT_TRUE(line.line.pixelHinting);
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_DOUBLE_EQ(line.points[0].x, viewW - 15);
    // The bar is to its track as the viewport is to the content: 400 * 400 / 1600 = 100 pixels.
    // Content scrolled up by 200 puts it at y 50.
    EXPECT_DOUBLE_EQ(line.points[1].y - line.points[0].y, viewH * viewH / 1600);
    EXPECT_EQ(bar->alpha(), 0);

    const Point end = dragBy(0, -40, 5);
    EXPECT_EQ(bar->alpha(), 1) << "full strength while dragged";
    EXPECT_DOUBLE_EQ(bar->y(), (top - content->y()) * viewH / 1600);
    ui.release(end);
    ui.frames(1);
    EXPECT_EQ(bar->alpha(), 1) << "still fast: the fling keeps it strong";
    ui.frames(300);
    EXPECT_LT(bar->alpha(), 0.01) << "halved each frame once slow";
    // Still the single line: the bar was moved and faded through its y and alpha, not drawn again.
    EXPECT_EQ(bar->graphics().commands().size(), 1u);
}

TEST_F(ScrollableAreaTest, ScrollToBottomAndOverscroll)
{
    build(1000, 0.6);
    EXPECT_EQ(area->checkExceedBounds(), 0);
    area->scrollToBottom();
    EXPECT_EQ(content->y(), top + viewH - 1000);
    // The overshoot is positive at either end: y 130 gives 30, y -525 gives 25. No frame runs in
    // between, so nothing eases the content back first.
    content->setY(top + 30);
    EXPECT_EQ(area->checkExceedBounds(), 30);
    content->setY(top + viewH - 1000 - 25);
    EXPECT_EQ(area->checkExceedBounds(), 25);
}

TEST_F(ScrollableAreaTest, RemovalReleasesTheTargetAndStops)
{
    build(3000, 0.6);
    const Point end = dragBy(0, -30, 4);
    ui.release(end);
    // Removed in the middle of a fling. The fixture's own pointer keeps the area alive, so its
    // target can still be read afterwards.
    parent->removeChild(area.get());
    EXPECT_EQ(content->mask(), nullptr);
    EXPECT_EQ(area->target(), nullptr);
    EXPECT_FALSE(ui.stage().hasListener(platform::EventType::Release));
    const double y = content->y();
    ui.frames(3);
    EXPECT_EQ(content->y(), y);
}

}  // namespace
