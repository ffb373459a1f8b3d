/*
 * Asks the stage which element lies under a point and checks how stacking, visibility, mouse flags
 * and masks change the answer. The fixture overlaps two squares in one group, so a point can be
 * chosen that lies in one, both or neither. Each test switches settings one after another without
 * resetting them, so the later expectations depend on the earlier calls. The last test goes below
 * the tree and checks the hit area of drawn graphics directly.
 */
#include "platform/display/Container.h"
#include "platform/display/Stage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::shared_ptr<Shape> rect(double x, double y, double w, double h)
{
    auto s = std::make_shared<Shape>();
    s->setPosition(x, y);
    s->graphics().beginFill(0x000000);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    return s;
}

struct HitFixture : ::testing::Test {
    Stage stage{200, 200};
    std::shared_ptr<Container> group = std::make_shared<Container>();
    // Below covers 0..100 and above covers 50..150 on both axes, so (75, 75) lies in both and (25,
    // 25) in below alone. Above is added last and therefore sits on top.
    std::shared_ptr<Shape> below = rect(0, 0, 100, 100);
    std::shared_ptr<Shape> above = rect(50, 50, 100, 100);

    void SetUp() override
    {
        stage.addChild(group);
        group->addChild(below);
        group->addChild(above);
    }
};

}  // namespace

TEST_F(HitFixture, TopmostVisibleShapeWinsAndAlphaZeroStillHits)
{
    EXPECT_EQ(stage.hitTest({75, 75}), above.get());
    EXPECT_EQ(stage.hitTest({25, 25}), below.get());
    // A miss gives null and not the stage itself.
    EXPECT_EQ(stage.hitTest({180, 20}), nullptr);

    above->setAlpha(0);
    EXPECT_EQ(stage.hitTest({75, 75}), above.get()) << "transparent hit areas take presses";
    above->setVisible(false);
    EXPECT_EQ(stage.hitTest({75, 75}), below.get());
    group->setVisible(false);
    EXPECT_EQ(stage.hitTest({25, 25}), nullptr) << "an invisible container hides its subtree";
}

TEST_F(HitFixture, MouseEnabledAndMouseChildren)
{
    above->setMouseEnabled(false);
    EXPECT_EQ(stage.hitTest({75, 75}), below.get()) << "the pointer goes through";
    group->setMouseChildren(false);
    EXPECT_EQ(stage.hitTest({25, 25}), group.get()) << "the container takes its children's hits";
    // With children already switched off, the group was the last candidate, so disabling it leaves
    // nothing to hit.
    group->setMouseEnabled(false);
    EXPECT_EQ(stage.hitTest({25, 25}), nullptr);
}

TEST_F(HitFixture, MaskedElementsAreHitOnlyInsideTheMaskAndTheMaskItselfIsNeverHit)
{
    auto mask = rect(0, 0, 60, 60);
    stage.addChild(mask);  // a mask is an element of the display list, on top here
    group->setMask(mask);
    EXPECT_TRUE(mask->isMask());
    EXPECT_EQ(stage.hitTest({25, 25}), below.get()) << "inside the mask";
    // The mask covers 0..60 and above starts at 50, so this point lies in the small square where
    // both overlap.
    EXPECT_EQ(stage.hitTest({55, 55}), above.get());
    EXPECT_EQ(stage.hitTest({75, 75}), nullptr) << "outside the mask";

    mask->setX(100);  // the mask follows its own transform
    EXPECT_EQ(stage.hitTest({25, 25}), nullptr);
    // The mask now spans x 100..160 and y 0..60, and above reaches x 150, so (120, 55) lies in
    // both.
    EXPECT_EQ(stage.hitTest({120, 55}), above.get());

    group->setMask(nullptr);
    EXPECT_FALSE(mask->isMask());
    // Once released, the mask is an ordinary element again. Neither square covers (120, 20), so
    // the hit can come just from the mask.
    EXPECT_EQ(stage.hitTest({120, 20}), mask.get());
}

TEST(HitShape, GraphicsHitByTheirFilledAreaAndStrokes)
{
    auto s = std::make_shared<Shape>();
    s->graphics().beginFill(0x0);
    s->graphics().drawCircle(50, 50, 50);
    s->graphics().endFill();
    s->graphics().lineStyle(4, 0x0);
    s->graphics().moveTo(0, 120);
    s->graphics().lineTo(100, 120);
    EXPECT_TRUE(s->graphics().hits({50, 50}));
    // The corner is about 66 from the centre, beyond the radius of 50.
    EXPECT_FALSE(s->graphics().hits({3, 3})) << "a circle's bounding-box corner";
    // A stroke 4 wide around y 120 reaches from 118 to 122, so 121.5 hits and 125 misses. The
    // bounds include the stroke's outer half, hence the bottom of 122.
    EXPECT_TRUE(s->graphics().hits({50, 121.5}));
    EXPECT_FALSE(s->graphics().hits({50, 125}));
    const Rect b = s->graphics().bounds();
    EXPECT_DOUBLE_EQ(b.bottom(), 122);
}
