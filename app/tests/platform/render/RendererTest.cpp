#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/render/Renderer.h"

#include "support/GuiApp.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;

namespace {

std::shared_ptr<Shape> rect(double x, double y, double w, double h, Color c, double fillAlpha = 1)
{
    auto s = std::make_shared<Shape>();
    s->setPosition(x, y);
    s->graphics().beginFill(c, fillAlpha);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    return s;
}

struct RenderFixture : ::testing::Test {
    static void SetUpTestSuite() { testsupport::ensureGuiApp(); }
    Stage stage{100, 80};
    Renderer renderer;

    std::uint32_t pixel(const Image& img, int x, int y) { return (*img.pixels)[static_cast<std::size_t>(y * img.width + x)]; }
    std::uint32_t at(int x, int y) { return pixel(renderer.render(stage), x, y); }
};

}  // namespace

TEST_F(RenderFixture, BackgroundAndFilledRectangles)
{
    stage.setBackgroundColor(0x286185);
    stage.addChild(rect(10, 10, 30, 20, 0xFF0000));
    const Image& img = renderer.render(stage);
    ASSERT_EQ(img.width, 100);
    ASSERT_EQ(img.height, 80);
    EXPECT_EQ(pixel(img, 20, 20), 0xFFFF0000u);
    EXPECT_EQ(pixel(img, 5, 5), 0xFF286185u);
    EXPECT_EQ(pixel(img, 40, 20), 0xFF286185u) << "the right edge is exclusive";
}

TEST_F(RenderFixture, AlphaMultipliesDownTheTreeAndHiddenSubtreesAreSkipped)
{
    stage.setBackgroundColor(0x000000);
    auto group = std::make_shared<Container>();
    group->setAlpha(0.5);
    auto white = rect(0, 0, 50, 50, 0xFFFFFF, 0.5);
    group->addChild(white);
    stage.addChild(group);
    const std::uint32_t quarter = at(10, 10);
    EXPECT_NEAR(static_cast<int>(quarter & 0xFF), 64, 2) << "0.5 x 0.5 of white over black";

    white->setVisible(false);
    EXPECT_EQ(at(10, 10), 0xFF000000u);
    white->setVisible(true);
    group->setAlpha(0);
    EXPECT_EQ(at(10, 10), 0xFF000000u);
}

TEST_F(RenderFixture, PixelHintedLinesCoverWholePixels)
{
    stage.setBackgroundColor(0xFFFFFF);
    auto lines = std::make_shared<Shape>();
    lines->graphics().lineStyle(1, 0x000000, 1, true, Graphics::Caps::None);
    lines->graphics().moveTo(10, 10.3);
    lines->graphics().lineTo(60, 10.3);
    lines->graphics().moveTo(80, 5);
    lines->graphics().lineTo(80, 40);
    stage.addChild(lines);
    EXPECT_EQ(at(30, 10), 0xFF000000u);
    EXPECT_EQ(at(30, 9), 0xFFFFFFFFu);
    EXPECT_EQ(at(30, 11), 0xFFFFFFFFu);
    EXPECT_EQ(at(60, 10), 0xFFFFFFFFu) << "no caps: the line ends at its end point";
    EXPECT_EQ(at(80, 20), 0xFF000000u);
    EXPECT_EQ(at(81, 20), 0xFFFFFFFFu);
}

TEST_F(RenderFixture, MaskedContentIsClippedAndTheMaskIsNotDrawn)
{
    stage.setBackgroundColor(0xFFFFFF);
    auto content = rect(0, 0, 100, 80, 0x0000FF);
    auto mask = std::make_shared<Shape>();
    mask->graphics().beginFill(0xFF0000);
    mask->graphics().drawCircle(50, 40, 20);
    mask->graphics().endFill();
    stage.addChild(content);
    stage.addChild(mask);
    content->setMask(mask);
    EXPECT_EQ(at(50, 40), 0xFF0000FFu) << "inside the circle: content, not the mask's red";
    EXPECT_EQ(at(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(at(33, 23), 0xFFFFFFFFu) << "inside the circle's box but outside the circle";

    auto boxMask = std::make_shared<Container>();  // no graphics: its bounds clip
    boxMask->addChild(std::make_shared<TextField>());
    boxMask->setPosition(60, 0);
    stage.addChild(boxMask);
    content->setMask(boxMask);
    EXPECT_EQ(at(70, 10), 0xFF0000FFu);
    EXPECT_EQ(at(20, 70), 0xFFFFFFFFu);
    EXPECT_EQ(at(50, 40), 0xFFFF0000u) << "no longer a mask: drawn again";
}

TEST_F(RenderFixture, CachedSubtreesAreReusedUntilTheyChange)
{
    stage.setBackgroundColor(0xFFFFFF);
    auto panel = std::make_shared<Container>();
    auto square = rect(0, 0, 20, 20, 0x00FF00);
    panel->addChild(square);
    panel->setPosition(10, 10);
    panel->setCacheAsBitmap(true);
    stage.addChild(panel);

    EXPECT_EQ(at(15, 15), 0xFF00FF00u);
    EXPECT_EQ(renderer.cachePaints(), 1u);
    renderer.render(stage);
    EXPECT_EQ(renderer.cachePaints(), 1u) << "unchanged: reused";
    Image kept = renderer.render(stage);
    panel->setX(12);
    EXPECT_EQ(pixel(renderer.render(stage), 10, 15), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(kept, 10, 15), 0xFF00FF00u) << "a frame the caller keeps is never painted over";

    panel->setPosition(50, 40);
    panel->setAlpha(0.999);
    EXPECT_EQ(at(55, 45) | 0x00010001, 0xFF01FF01u) << "drawn at its new place";
    EXPECT_EQ(at(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(renderer.cachePaints(), 1u) << "moving the cached element keeps its bitmap";

    square->graphics().clear();
    square->graphics().beginFill(0xFF0000);
    square->graphics().drawRect(0, 0, 20, 20);
    EXPECT_EQ(at(55, 45) | 0x00010101, 0xFFFF0101u);
    EXPECT_EQ(renderer.cachePaints(), 2u) << "a change inside repaints it";

    panel->setScale(2);
    EXPECT_EQ(at(85, 75) | 0x00010101, 0xFFFF0101u) << "a new scale is painted at device resolution";
    EXPECT_EQ(renderer.cachePaints(), 3u);
}

TEST_F(RenderFixture, TextPaintsGlyphsInItsColour)
{
    stage.setBackgroundColor(0xFFFFFF);
    auto label = std::make_shared<TextField>();
    TextFormat f;
    f.size = 40;
    f.color = 0x000000;
    f.bold = true;
    label->setDefaultTextFormat(f);
    label->setText("MW");
    label->setAutoSize(TextField::AutoSize::Left);
    stage.addChild(label);
    const Image& img = renderer.render(stage);
    int dark = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) dark += (pixel(img, x, y) & 0xFF) < 64;
    EXPECT_GT(dark, 200);

    const std::string path = ::testing::TempDir() + "/velmora-render-test.png";
    ASSERT_TRUE(Renderer::savePng(img, path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_EQ(magic[1], 'P');
    std::remove(path.c_str());
}
