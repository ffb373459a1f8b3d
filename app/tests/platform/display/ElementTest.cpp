/*
 * Checks the geometry, change tracking and tree rules of display elements on small trees built
 * without a stage. Boxes of known size go into containers, a setter or tree call is made, and the
 * resulting points, bounds, scales, revision numbers or child order are compared. The revision
 * checks rely on a snapshot taken just before the change under test, because they compare earlier
 * and later values and not absolute ones.
 */
#include "platform/display/Container.h"
#include "platform/display/Stage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::shared_ptr<Shape> box(double w, double h)
{
    auto s = std::make_shared<Shape>();
    s->graphics().beginFill(0xFF0000);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    return s;
}

void expectNear(Point p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

}  // namespace

TEST(ElementTransform, ScaleRotateTranslateInThatOrder)
{
    auto parent = std::make_shared<Container>();
    parent->setPosition(100, 50);
    parent->setScale(2);
    auto child = box(10, 20);
    parent->addChild(child);
    child->setPosition(5, 0);
    child->setRotation(90);  // clockwise on screen: +x turns into +y

    // The local point (10, 0) is rotated to (0, 10), moved by the child's position to (5, 10),
    // doubled by the parent to (10, 20) and then shifted to (110, 70). Another order of steps
    // would give a different point.
    expectNear(child->localToGlobal({10, 0}), 100 + 2 * 5, 50 + 2 * 10);
    expectNear(child->globalToLocal(child->localToGlobal({3, 7})), 3, 7);
    // A null target means global space. Rotation turns the 10 by 20 box into x -20..0 and y 0..10;
    // the child's position makes that x -15..5, and the parent maps it to a left edge of 70 and a
    // size of 40 by 20.
    const Rect b = child->boundsIn(nullptr);
    EXPECT_NEAR(b.x, 100 + 2 * (5 - 20), 1e-9);
    EXPECT_NEAR(b.width, 40, 1e-9);
    EXPECT_NEAR(b.height, 20, 1e-9);
    const Rect inParent = child->boundsIn(parent.get());
    EXPECT_NEAR(inParent.x, -15, 1e-9);
    EXPECT_NEAR(inParent.width, 20, 1e-9);
}

TEST(ElementTransform, WidthAndHeightSettersChangeTheScale)
{
    auto parent = std::make_shared<Container>();
    auto a = box(100, 40);
    auto b = box(50, 10);
    b->setX(200);  // the container spans 0..250
    parent->addChild(a);
    parent->addChild(b);

    // The setter derives a scale from the unscaled content: 500 / 250 gives 2, and the vertical
    // scale is left as it was.
    parent->setWidth(500);
    EXPECT_DOUBLE_EQ(parent->scaleX(), 2);
    EXPECT_DOUBLE_EQ(parent->scaleY(), 1);
    EXPECT_DOUBLE_EQ(parent->width(), 500);
    parent->setScaleY(parent->scaleX());  // the uniform-scale idiom of the app
    EXPECT_DOUBLE_EQ(parent->height(), 80);

    auto empty = std::make_shared<Container>();
    empty->setWidth(100);  // nothing to scale: left alone
    EXPECT_DOUBLE_EQ(empty->scaleX(), 1);
}

TEST(ElementRevision, ContentChangesReachAncestorsButMovingOnlyStalesTheParent)
{
    auto root = std::make_shared<Container>();
    auto cached = std::make_shared<Container>();
    auto leaf = box(10, 10);
    root->addChild(cached);
    cached->addChild(leaf);

    const auto r0 = root->revision(), c0 = cached->revision();
    cached->setPosition(30, 40);
    cached->setAlpha(0.5);
    EXPECT_EQ(cached->revision(), c0) << "moving or fading an element keeps its own bitmap valid";
    EXPECT_GT(root->revision(), r0);

    // The leaf's own move counts as a change in its container, unlike the container's move above.
    leaf->setX(3);
    EXPECT_GT(cached->revision(), c0) << "a child moving changes how the container looks";
    const auto c1 = cached->revision();
    leaf->graphics().drawRect(0, 0, 1, 1);
    EXPECT_GT(cached->revision(), c1);

    const auto c2 = cached->revision();
    cached->setX(30);  // unchanged value: no invalidation
    leaf->setX(3);
    EXPECT_EQ(cached->revision(), c2);
}

TEST(ElementTree, AddingMovesAndCyclesAreRefused)
{
    auto a = std::make_shared<Container>();
    auto b = std::make_shared<Container>();
    auto c = box(1, 1);
    a->addChild(c);
    b->addChild(c);
    EXPECT_EQ(a->numChildren(), 0u);
    EXPECT_EQ(c->parent(), b.get());
    a->addChild(b);
    EXPECT_THROW(b->addChild(a), std::logic_error);

    auto d = box(1, 1), e = box(1, 1);
    b->addChildAt(d, 0);
    // An index past the end is clamped, so the order becomes d, c, e and e lands at 2.
    b->addChildAt(e, 99);
    EXPECT_EQ(b->indexOf(d.get()), 0);
    EXPECT_EQ(b->indexOf(e.get()), 2);
    b->setChildIndex(e.get(), 0);
    EXPECT_EQ(b->childAt(0), e.get());
}
