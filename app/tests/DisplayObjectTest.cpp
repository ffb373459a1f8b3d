/*
 * Checks that display objects get their added hook once, when first reaching a stage, and their
 * removal hook on each departure, counted by a small subclass, and that a white object turns
 * transparent when shown.
 */
#include "DisplayObject.h"

#include "WhiteObject.h"
#include "platform/display/Stage.h"

#include <gtest/gtest.h>

namespace {

class Probe : public DisplayObject {
public:
    int added = 0;
    int removed = 0;

protected:
    void onAdded() override { ++added; }
    void onRemove() override { ++removed; }
};

TEST(DisplayObject, SetsUpOnceAndCleansUpOnEveryRemoval)
{
    auto stage = std::make_shared<platform::Stage>(100, 100);
    auto holder = std::make_shared<platform::Container>();
    auto probe = std::make_shared<Probe>();
    holder->addChild(probe);
    EXPECT_EQ(probe->added, 0) << "not on the display yet";
    stage->addChild(holder);
    EXPECT_EQ(probe->added, 1);
    // Taking the holder away reaches the nested probe too, so this is its first removal; the
    // direct removal below is the second.
    stage->removeChild(holder.get());
    stage->addChild(holder);
    holder->removeChild(probe.get());
    EXPECT_EQ(probe->added, 1);
    EXPECT_EQ(probe->removed, 2);
}

TEST(WhiteObject, TurnsTransparentWhenFirstShown)
{
    auto stage = std::make_shared<platform::Stage>(100, 100);
    auto white = WhiteObject::make(40, 30);
    EXPECT_EQ(white->alpha(), 1);
    EXPECT_EQ(white->width(), 40);
    stage->addChild(white);
    EXPECT_EQ(white->alpha(), 0);
}

}  // namespace
