// The view pans while the board is up so the focused field stays in sight, as a phone does:
// how far for each kind of field, when it changes, and that clicks land on what the user sees.
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/hosts/WindowMapping.h"
#include "platform/keyboard/KeyboardOverlay.h"
#include "platform/testing/TestEventLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::EventType;
using platform::Point;
using platform::TextField;

class KeyboardPanTest : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::TestEventLoop::processEvents(); }  // text fields need the application

    std::shared_ptr<TextField> inputAt(double y, double height, platform::Container& parent)
    {
        auto field = std::make_shared<TextField>();
        field->setType(TextField::Type::Input);
        field->setPosition(40, y);
        field->setWidth(1000);
        field->setHeight(height);
        parent.addChild(field);
        return field;
    }
    std::shared_ptr<TextField> inputAt(double y, double height = 120) { return inputAt(y, height, *stage); }
    double boardTop() { return overlay.board().top(); }
    double boardHeight() { return overlay.board().height(); }
    // The y at which a field of this height just clears the board with the margin to spare.
    double clearingY(double height) { return boardTop() - overlay.panMargin() - height; }

    std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(1080, 2340);
    platform::KeyboardOverlay overlay{*stage, [](double) {}};
};

TEST_F(KeyboardPanTest, TheViewRisesJustEnoughForTheFocusedFieldToClearTheBoard)
{
    struct Case {
        std::string what;
        double lower;  // than where the field would just clear the board
        double pan;    // a negative value stands for the board's height
    };
    const std::vector<Case> cases = {
        {"well above the board", -500, 0}, {"exactly clearing it", 0, 0},
        {"covered by a pixel", 1, 1},      {"covered", 400, 400},
        {"below the screen", 3000, -1},  // never more than the board
    };
    for (const Case& c : cases) {
        auto field = inputAt(clearingY(120) + c.lower);
        stage->setFocus(field.get());
        EXPECT_NEAR(overlay.panOffset(), c.pan < 0 ? boardHeight() : c.pan, 1e-9) << c.what;
        stage->setFocus(nullptr);
        field->removeFromParent();
    }
    auto covered = inputAt(2000);
    stage->setFocus(covered.get());
    const platform::Rect shown = covered->boundsIn(nullptr);
    EXPECT_DOUBLE_EQ(shown.bottom() - overlay.panOffset() + overlay.panMargin(), stage->stageHeight() - boardHeight());
}

TEST_F(KeyboardPanTest, ThePanFollowsTheFocusTheBoardAndTheFieldAsItMoves)
{
    auto low = inputAt(2000), high = inputAt(300);
    EXPECT_EQ(overlay.panOffset(), 0);
    stage->setFocus(low.get());
    const double panned = overlay.panOffset();
    EXPECT_GT(panned, 0);

    stage->setFocus(high.get());  // the board stays up for an uncovered field
    EXPECT_TRUE(overlay.shown());
    EXPECT_EQ(overlay.panOffset(), 0);
    stage->setFocus(low.get());
    EXPECT_DOUBLE_EQ(overlay.panOffset(), panned);
    stage->setFocus(nullptr);
    EXPECT_EQ(overlay.panOffset(), 0);

    stage->setFocus(high.get());
    high->setY(2100);  // the app moved the field under the board
    overlay.updatePan();
    EXPECT_DOUBLE_EQ(overlay.panOffset(), panned + 100);
    high->setY(clearingY(120) - 1);
    overlay.updatePan();
    EXPECT_EQ(overlay.panOffset(), 0);  // never lower than its place
    stage->setSize(1080, 1800);         // a shorter screen brings the board up over the field
    EXPECT_NEAR(overlay.panOffset(), high->boundsIn(nullptr).bottom() + overlay.panMargin() - boardTop(), 1e-9);
    EXPECT_GT(overlay.panOffset(), 0);
}

TEST_F(KeyboardPanTest, AFieldTheUserCannotSeeLeavesTheViewWhereItIs)
{
    struct Case {
        std::string what;
        std::function<void(TextField&, platform::Container&)> hide;
    };
    const std::vector<Case> cases = {
        {"hidden itself", [](TextField& f, platform::Container&) { f.setVisible(false); }},
        // How the app's soft keyboard component works: a hidden container's input takes the keys.
        {"in a hidden container", [](TextField&, platform::Container& c) { c.setVisible(false); }},
        {"in a transparent container", [](TextField&, platform::Container& c) { c.setAlpha(0); }},
        {"of no size", [](TextField& f, platform::Container&) { f.setHeight(0); }},
    };
    for (const Case& c : cases) {
        auto helper = std::make_shared<platform::Container>();
        stage->addChild(helper);
        auto field = inputAt(2000, 120, *helper);
        c.hide(*field, *helper);
        stage->setFocus(field.get());
        EXPECT_TRUE(overlay.shown()) << c.what;
        EXPECT_EQ(overlay.panOffset(), 0) << c.what;
        stage->setFocus(nullptr);
        helper->removeFromParent();
    }
}

TEST_F(KeyboardPanTest, ClicksLandOnWhatThePannedWindowShows)
{
    auto low = inputAt(2000), high = inputAt(300);
    std::vector<const TextField*> tapped;
    for (const auto& f : {low, high})
        f->on(EventType::Tap, [&tapped, f = f.get()](platform::Event&) { tapped.push_back(f); });
    const platform::WindowMapping window{0.4};
    // Where the window paints a stage point, by the same mapping its paint event uses.
    auto paintedAt = [&](Point stagePoint) {
        const platform::Rect frame = window.appFrame(stage->stageWidth(), stage->stageHeight(), overlay.panOffset());
        return Point{frame.x + stagePoint.x * window.scale, frame.y + stagePoint.y * window.scale};
    };
    auto click = [&](Point windowPoint) {
        overlay.injectPress(window.toScreen(windowPoint));
        overlay.injectRelease(window.toScreen(windowPoint));
    };

    const Point lowCentre{540, 2060}, highCentre{540, 360};
    click(paintedAt(lowCentre));  // the press focuses and pans; the release still lands on the field
    EXPECT_GT(overlay.panOffset(), 0);
    EXPECT_EQ(tapped, std::vector<const TextField*>{low.get()});

    const Point seen = paintedAt(lowCentre);
    EXPECT_LT(window.toScreen(seen).y, boardTop());  // shown above the board now
    click(seen);
    click(paintedAt(highCentre));
    EXPECT_EQ(tapped, (std::vector<const TextField*>{low.get(), low.get(), high.get()}));
    EXPECT_EQ(stage->focus(), high.get());
}

TEST_F(KeyboardPanTest, TheBoardTakesItsKeysUnpanned)
{
    auto low = inputAt(2000);
    stage->setFocus(low.get());
    ASSERT_GT(overlay.panOffset(), 0);
    for (const platform::KeyCap& key : overlay.board().keys()) {
        if (key.kind != platform::KeyCap::Kind::Character || key.text != "q") continue;
        overlay.injectPress(key.centre());
        overlay.injectRelease(key.centre());
    }
    EXPECT_EQ(low->text(), "q");
}

}  // namespace
