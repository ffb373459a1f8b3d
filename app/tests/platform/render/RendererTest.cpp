/*
 * Paints small display trees on a 100 x 80 stage and checks the frames by single ARGB pixels and
 * by the renderer's counters of work done. The fixture gives each test its own stage and renderer.
 * A renderer carries bitmaps and its last frame over from one render to the next, so the order of
 * changes and renders inside a test matters, and counters are compared with an earlier reading or
 * a known total. Where a frame needs a reference, a new renderer, which has nothing to reuse,
 * paints the same scene.
 */
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/render/Renderer.h"

#include "support/GuiApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

// The position goes on the element and the rectangle starts at the element's own origin, so a
// later setX() or setPosition() places its top left corner directly. rect(10, 10, 30, 20, c) fills
// columns 10 to 39 and rows 10 to 29.
std::shared_ptr<Shape> rect(double x, double y, double w, double h, Color c, double fillAlpha = 1)
{
    auto s = std::make_shared<Shape>();
    s->setPosition(x, y);
    s->graphics().beginFill(c, fillAlpha);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    return s;
}

// GoogleTest makes a new fixture object for each test, so cached bitmaps and counters start
// afresh, while the GUI application is ensured once, before the first stage or renderer is made.
struct RenderFixture : ::testing::Test {
    static void SetUpTestSuite() { testsupport::ensureGuiApp(); }
    Stage stage{100, 80};
    Renderer renderer;

    std::uint32_t pixel(const Image& img, int x, int y)
    {
        // Rows follow each other without padding: (20, 20) in a frame 100 wide is index 2020.
        // Nothing checks the range, and an x past the width would read the next row.
        return (*img.pixels)[static_cast<std::size_t>(y * img.width + x)];
    }
    // Each call renders a frame, so it can also move the counters. To read several pixels of one
    // frame, keep the image and use pixel().
    std::uint32_t at(int x, int y) { return pixel(renderer.render(stage), x, y); }
};

}  // namespace

TEST_F(RenderFixture, BackgroundAndFilledRectangles)
{
    // Colours go in as 0xRRGGBB and come back as 0xAARRGGBB, so the opaque background reads
    // 0xFF286185.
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
    // 255 x 0.5 x 0.5 is 63.75. Over black the blue byte is that share itself, and the tolerance
    // of 2 takes up rounding at each blending step.
    EXPECT_NEAR(static_cast<int>(quarter & 0xFF), 64, 2) << "0.5 x 0.5 of white over black";

    white->setVisible(false);
    EXPECT_EQ(at(10, 10), 0xFF000000u);
    // The child is shown again before the group's alpha drops to 0, so the last check rests on
    // alpha alone and not on the hidden child.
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
    // A whole coordinate has the same problem: centred on x 80 the line would cover 79.5 to 80.5,
    // half of two columns. Hinted, column 80 is full black.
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
    // The mask is an ordinary child of the stage, above the content. Only the setMask() call keeps
    // its red from being painted over the blue.
    stage.addChild(mask);
    content->setMask(mask);
    EXPECT_EQ(at(50, 40), 0xFF0000FFu) << "inside the circle: content, not the mask's red";
    EXPECT_EQ(at(5, 5), 0xFFFFFFFFu);
    // The circle's box runs from 30 to 70 and from 20 to 60. This point is 17 from the centre on
    // both axes, so about 24 away, beyond the radius of 20.
    EXPECT_EQ(at(33, 23), 0xFFFFFFFFu) << "inside the circle's box but outside the circle";

    auto boxMask = std::make_shared<Container>();  // no graphics: its bounds clip
    boxMask->addChild(std::make_shared<TextField>());
    boxMask->setPosition(60, 0);
    stage.addChild(boxMask);
    // Replacing the mask frees the circle, which is painted again as a plain child. The new clip
    // starts at x 60, so (70, 10) shows content, (20, 70) does not, and (50, 40) shows the
    // circle's own red.
    content->setMask(boxMask);
    EXPECT_EQ(at(70, 10), 0xFF0000FFu);
    EXPECT_EQ(at(20, 70), 0xFFFFFFFFu);
    EXPECT_EQ(at(50, 40), 0xFFFF0000u) << "no longer a mask: drawn again";
}

// The paint counter goes 1, 2, 3 through this test: first use, a change inside the panel, a new
// scale. Moving the panel or changing its alpha must leave it alone.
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
    // Copying an Image shares its pixel buffer. While the caller holds this copy, the next frame
    // has to go into another buffer, or the kept picture would change.
    Image kept = renderer.render(stage);
    // The panel's left edge goes from 10 to 12, so column 10 turns white in the new frame and
    // stays green in the kept one.
    panel->setX(12);
    EXPECT_EQ(pixel(renderer.render(stage), 10, 15), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(kept, 10, 15), 0xFF00FF00u) << "a frame the caller keeps is never painted over";

    panel->setPosition(50, 40);
    panel->setAlpha(0.999);
    // At alpha 0.999 over white, red and blue come to 255 x 0.001, about 0.26, which may round to
    // 0 or 1. Setting their lowest bits makes both results read 01.
    EXPECT_EQ(at(55, 45) | 0x00010001, 0xFF01FF01u) << "drawn at its new place";
    EXPECT_EQ(at(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(renderer.cachePaints(), 1u) << "moving the cached element keeps its bitmap";

    square->graphics().clear();
    square->graphics().beginFill(0xFF0000);
    square->graphics().drawRect(0, 0, 20, 20);
    // The lowest bit of all three colours is set now, so red may be 254 or 255 and the other two 0
    // or 1.
    EXPECT_EQ(at(55, 45) | 0x00010101, 0xFFFF0101u);
    EXPECT_EQ(renderer.cachePaints(), 2u) << "a change inside repaints it";

    panel->setScale(2);
    // At scale 2 the square reaches from (50, 40) to (90, 80). Unscaled it ended at (70, 60), so
    // this point is covered only by the enlarged one.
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
    // Counts near-black ink by the blue byte: white is 255, and the lighter greys along smoothed
    // glyph edges are left out.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) dark += (pixel(img, x, y) & 0xFF) < 64;
    // The exact count depends on the font that is found, so 200 of the 8,000 pixels is only a
    // floor.
    EXPECT_GT(dark, 200);

    const std::string path = ::testing::TempDir() + "/velmora-render-test.png";
    ASSERT_TRUE(Renderer::savePng(img, path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, file), 4u);
    std::fclose(file);
    // A PNG file starts with the byte 0x89 and then the letters PNG, so index 1 holds the P.
    EXPECT_EQ(magic[1], 'P');
    std::remove(path.c_str());
}

// The clip of a mask outside a cached subtree is part of the subtree's bitmap: the bitmap must
// follow the mask when the mask moves or changes shape, and when the subtree moves under it.
TEST_F(RenderFixture, CachedSubtreeFollowsAMaskOutsideIt)
{
    stage.setBackgroundColor(0xFFFFFF);
    auto panel = std::make_shared<Container>();
    auto content = rect(0, 0, 100, 80, 0x0000FF);
    panel->addChild(content);
    panel->setCacheAsBitmap(true);
    auto window = rect(10, 10, 20, 20, 0xFF0000);
    stage.addChild(panel);
    stage.addChild(window);
    // The content lies inside the cached panel and its mask beside the panel on the stage. What
    // the panel's bitmap shows therefore depends on where both of them stand.
    content->setMask(window);
    EXPECT_EQ(at(15, 15), 0xFF0000FFu);
    EXPECT_EQ(at(55, 45), 0xFFFFFFFFu);

    window->setPosition(50, 40);
    EXPECT_EQ(at(55, 45), 0xFF0000FFu) << "the mask moved";
    EXPECT_EQ(at(15, 15), 0xFFFFFFFFu);

    window->graphics().clear();
    window->graphics().beginFill(0xFF0000);
    window->graphics().drawRect(0, 0, 40, 20);
    // The window starts at x 50 and is now 40 wide, so it reaches column 89. Before, it ended at
    // column 69 and this point was white.
    EXPECT_EQ(at(85, 45), 0xFF0000FFu) << "the mask grew";

    panel->setX(-60);
    EXPECT_EQ(at(55, 45), 0xFFFFFFFFu) << "the panel moved out from under the mask";
    // With the panel at -60 the content ends at column 39, short of the window at 50, so nothing
    // shows. Column 25 is the old column 85 shifted by 60: it would be blue if the bitmap had been
    // moved with its old clip still in it.
    EXPECT_EQ(at(25, 45), 0xFFFFFFFFu) << "the old clip does not travel with the panel";
    panel->setX(0);
    EXPECT_EQ(at(55, 45), 0xFF0000FFu);
    const std::uint64_t paints = renderer.cachePaints();
    // A new background calls for a new frame without touching panel or mask, so an unchanged count
    // means that the bitmap itself was reused.
    stage.setBackgroundColor(0xFFFFFE);
    // Called for its render; the pixel is not needed.
    at(0, 0);
    EXPECT_EQ(renderer.cachePaints(), paints) << "nothing moved: the bitmap is reused";
}

namespace {

// Three hundred numbered lines, far taller than the stage (and than one bitmap band).
std::shared_ptr<TextField> longText(double y)
{
    auto field = std::make_shared<TextField>();
    TextFormat f;
    f.size = 10;
    field->setDefaultTextFormat(f);
    field->setMultiline(true);
    field->setWordWrap(true);
    field->setWidth(96);
    std::string text;
    // The numbers make the lines differ, so a band placed at the wrong row shows up as different
    // pixels.
    for (int i = 1; i <= 300; ++i) text += "line " + std::to_string(i) + " WWW\n";
    field->setText(text);
    field->setAutoSize(TextField::AutoSize::Left);
    field->setY(y);
    return field;
}

int darkPixels(const Image& img, int top, int bottom)
{
    int dark = 0;
    // Rows are contiguous, so a band of them is one run of indices: rows 20 to 49 at width 100 are
    // 2000 to 4999. The row at bottom is not included.
    for (std::size_t i = static_cast<std::size_t>(top * img.width); i < static_cast<std::size_t>(bottom * img.width);
         ++i)
        dark += ((*img.pixels)[i] & 0xFF) < 128;
    return dark;
}

// Bitmaps of text are composited once more than text painted directly: a step of rounding.
bool withinOneStep(std::uint32_t a, std::uint32_t b)
{
    // Each of the four bytes is compared by itself: 0xFF808080 and 0xFF7F8180 match, while
    // 0xFF808080 and 0xFF7E8080 differ by two in red and do not.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
    return true;
}

// The same text on a stage of its own, unclipped; painted directly when focused.
std::vector<std::uint32_t> unclipped(double y, bool focused)
{
    Stage plain(100, 80);
    plain.setBackgroundColor(0xFFFFFF);
    auto whole = longText(y);
    plain.addChild(whole);
    if (focused) plain.setFocus(whole.get());
    Renderer renderer;
    // Returned as a copy, since the stage, the field and the renderer all go at the end of this
    // function.
    return *renderer.render(plain).pixels;
}

}  // namespace

// A long text in a small window paints only the lines near the window (its bitmaps hold bands
// of rows), and they look as the same text painted whole.
TEST_F(RenderFixture, ClippedTextPaintsOnlyTheLinesInViewAndLooksTheSame)
{
    stage.setBackgroundColor(0xFFFFFF);
    auto field = longText(0);
    auto window = rect(0, 20, 100, 30, 0xFF0000);
    stage.addChild(field);
    stage.addChild(window);
    // The text has to be this tall for the positions below: at y -1824 the window's first row, 20,
    // shows row 1844 of the text.
    ASSERT_GT(field->height(), 3000);
    field->setMask(window);

    // Moves by whole pixels reuse the bitmaps exactly; a fractional one would reuse them up to
    // half a pixel off, so that text is first painted there, by a new renderer.
    Renderer fresh;
    for (const double y : {-1800.0, -1824.0, -20.0, -1801.5}) {
        Renderer& painter = y == std::floor(y) ? renderer : fresh;
        field->setY(y);
        // The counter runs on over all frames of a renderer, so the cost of one frame is the
        // difference around its render.
        const std::uint64_t before = painter.textLinesPainted();
        const Image& img = painter.render(stage);
        const std::vector<std::uint32_t> masked = *img.pixels;
        EXPECT_GT(darkPixels(img, 20, 50), 40) << "the lines in the window are painted, at y " << y;
        EXPECT_EQ(darkPixels(img, 0, 20) + darkPixels(img, 50, 80), 0) << "nothing outside the window, at y " << y;
        EXPECT_LE(painter.textLinesPainted() - before, 50u) << "of 300 lines, a band or two, at y " << y;

        // The unfocused reference goes through bitmaps as the masked text does and must match
        // exactly. The focused one is painted directly and may differ by one step of rounding.
        const std::vector<std::uint32_t> cached = unclipped(y, false), direct = unclipped(y, true);
        for (std::size_t i = 20 * 100; i < 50 * 100; ++i) {
            ASSERT_EQ(masked[i], cached[i]) << "at " << i % 100 << "," << i / 100 << ", text at y " << y;
            ASSERT_TRUE(withinOneStep(masked[i], direct[i]))
                << "at " << i % 100 << "," << i / 100 << ", text at y " << y;
        }
    }

    stage.setFocus(field.get());  // painted directly, line by line
    // The field still stands at y -1801.5, where fresh has its bands already. Focus makes it paint
    // line by line, so the bound is set by the view, not by the height of a band: 6 lines against
    // 50 above.
    const std::uint64_t before = fresh.textLinesPainted();
    fresh.render(stage);
    EXPECT_LE(fresh.textLinesPainted() - before, 6u) << "the window's three lines, and one either side";
}

// Text fields keep their bitmaps while they only move; a change of text or scale paints anew.
TEST_F(RenderFixture, TextBitmapsAreReusedWhileAFieldOnlyMoves)
{
    stage.setBackgroundColor(0xFFFFFF);
    auto label = std::make_shared<TextField>();
    TextFormat f;
    f.size = 20;
    label->setDefaultTextFormat(f);
    label->setText("MW");
    label->setAutoSize(TextField::AutoSize::Left);
    auto other = rect(0, 70, 5, 5, 0x00FF00);
    stage.addChild(label);
    stage.addChild(other);
    const Image& first = renderer.render(stage);
    // A copy of its own, to compare with the frame after the move whatever later renders do to the
    // buffer.
    const std::vector<std::uint32_t> before = *first.pixels;
    const std::uint64_t painted = renderer.textLinesPainted();
    ASSERT_EQ(painted, 1u);

    // Moving the square forces a new frame. Without it an unchanged count could simply mean that
    // nothing was painted at all.
    other->setX(50);
    renderer.render(stage);
    EXPECT_EQ(renderer.textLinesPainted(), painted) << "unchanged: reused";

    label->setPosition(30, 20);
    const Image& moved = renderer.render(stage);
    EXPECT_EQ(renderer.textLinesPainted(), painted) << "moved: reused";
    // The field moved by (30, 20), so old pixel (5, 6) must equal new pixel (35, 26), exactly,
    // since the move is in whole pixels. The square at row 70 lies outside both blocks compared.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixel(moved, x + 30, y + 20), before[static_cast<std::size_t>(y * 100 + x)]) << x << "," << y;

    label->setText("MWM");
    renderer.render(stage);
    EXPECT_EQ(renderer.textLinesPainted(), painted + 1) << "new text";
    label->setScale(1.5);
    renderer.render(stage);
    EXPECT_EQ(renderer.textLinesPainted(), painted + 2) << "new scale";
}

// A decoded JPEG is opaque: it is drawn from the element's own pixels, and only a picture with
// transparency costs a converted copy. Both look as they should.
TEST_F(RenderFixture, OpaquePicturesAreDrawnWithoutACopy)
{
    stage.setBackgroundColor(0x000000);
    const auto picture = [](std::uint32_t argb, bool opaque) {
        return Image{4, 4, std::make_shared<std::vector<std::uint32_t>>(16, argb), opaque};
    };
    auto solid = std::make_shared<Bitmap>(picture(0xFFFF0000u, true));
    auto seeThrough = std::make_shared<Bitmap>(picture(0x800000FFu, false));
    seeThrough->setX(10);
    stage.addChild(solid);
    stage.addChild(seeThrough);
    EXPECT_EQ(at(1, 1), 0xFFFF0000u);
    const std::uint32_t blended = at(11, 1);
    // Alpha 0x80 is 128 of 255, so full blue over black comes to about 128, and red and green get
    // nothing.
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 128, 2);
    EXPECT_EQ(blended & 0xFFFF00u, 0u);
    // Two frames were rendered above, yet the count is 1: the opaque picture needs no copy, and
    // the copy of the other is kept between frames.
    EXPECT_EQ(renderer.pictureCopies(), 1u);
}

namespace {

// A small scene for damage: a moving group (a rectangle and a text), a rectangle under a mask,
// and a hidden panel.
struct DamageScene {
    Stage& stage;
    std::shared_ptr<Container> group = std::make_shared<Container>();
    std::shared_ptr<Shape> red = rect(0, 0, 20, 10, 0xFF0000);
    std::shared_ptr<TextField> label = std::make_shared<TextField>();
    // Its mask shares the top left corner but is 20 x 20, so only columns 50 to 69 and rows 40 to
    // 59 of this 30 x 30 rectangle show at first.
    std::shared_ptr<Shape> blue = rect(50, 40, 30, 30, 0x0000FF, 0.5);
    std::shared_ptr<Shape> window = rect(50, 40, 20, 20, 0x000000);
    std::shared_ptr<Container> hidden = std::make_shared<Container>();
    std::shared_ptr<Shape> green = rect(0, 0, 30, 30, 0x00FF00);

    // The order of adding gives the child indices: group 0, blue 1, window 2, hidden 3. Moving the
    // group to index 3 therefore puts it on top.
    explicit DamageScene(Stage& s) : stage(s)
    {
        stage.setBackgroundColor(0xFFFFFF);
        label->setText("Hi");
        label->setY(12);
        group->addChild(red);
        group->addChild(label);
        group->setPosition(10, 10);
        stage.addChild(group);
        stage.addChild(blue);
        stage.addChild(window);
        blue->setMask(window);
        hidden->addChild(green);
        hidden->setVisible(false);
        stage.addChild(hidden);
    }
};

// Overlapping rectangles are counted twice, so the sum is at least the area really covered.
double area(const std::vector<Rect>& rects)
{
    double a = 0;
    for (const Rect& r : rects) a += r.width * r.height;
    return a;
}

}  // namespace

TEST_F(RenderFixture, FramesPaintOnlyWhatChangedAndMatchAWholeFrame)
{
    DamageScene scene(stage);
    renderer.render(stage);
    EXPECT_EQ(area(renderer.lastPainted()), 100.0 * 80) << "the first frame is painted whole";
    renderer.render(stage);
    EXPECT_TRUE(renderer.lastPainted().empty()) << "nothing changed: nothing painted";

    struct Change {
        const char* what;
        std::function<void(DamageScene&)> apply;
        bool paints;
    };
    // The steps build on each other and depend on their order: the panel changes while hidden and
    // is shown afterwards, and green leaves that panel before it joins the group.
    const std::vector<Change> changes = {
        // Whole pixels for the group: a text moved by a fraction keeps its bitmap, by design.
        {"a group moves", [](DamageScene& s) { s.group->setX(14); }, true},
        {"a child inside it moves", [](DamageScene& s) { s.red->setPosition(0.5, 3.25); }, true},
        {"a text changes", [](DamageScene& s) { s.label->setText("Hello"); }, true},
        {"a shape is redrawn", [](DamageScene& s) { s.red->graphics().beginFill(0x00FFFF); }, true},
        {"alpha", [](DamageScene& s) { s.group->setAlpha(0.4); }, true},
        {"the stacking order", [](DamageScene& s) { s.stage.setChildIndex(s.group.get(), 3); }, true},
        {"the mask moves", [](DamageScene& s) { s.window->setX(60); }, true},
        {"a hidden panel changes", [](DamageScene& s) { s.green->setX(40); }, false},
        {"it is shown", [](DamageScene& s) { s.hidden->setVisible(true); }, true},
        {"a child is removed", [](DamageScene& s) { s.hidden->removeChild(s.green.get()); }, true},
        {"and added elsewhere", [](DamageScene& s) { s.group->addChild(s.green); }, true},
        {"a group is hidden", [](DamageScene& s) { s.group->setVisible(false); }, true},
        {"the background", [](DamageScene& s) { s.stage.setBackgroundColor(0x286185); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(scene);
        const Image& painted = renderer.render(stage);
        EXPECT_EQ(!renderer.lastPainted().empty(), c.paints);
        // A new renderer has no earlier frame and paints everything. Comparing after each step
        // catches a stale patch right at the change that left it behind.
        Renderer whole;
        EXPECT_EQ(*whole.render(stage).pixels, *painted.pixels) << "painted by parts as painted whole";
    }
    scene.group->setVisible(true);
    scene.green->setX(0);
    renderer.render(stage);
    // Both changes land in one frame. Green covers 30 x 30, or 900 of the stage's 8,000 pixels,
    // and the limit is 4,000.
    EXPECT_LT(area(renderer.lastPainted()), 100.0 * 80 / 2) << "a small move repaints a small area";
}
