// The picture slot's picker on a headless stage: a tap asks the picture source, the picture is
// fitted whole inside the frame and drawn there, a cancelled or stale choice changes nothing,
// and the picture reaches app storage only through keepPicture.
#include "Globals.h"
#include "platform/Services.h"
#include "platform/display/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/testing/FakePictureSource.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/screens/MobileLoadFixture.h"
#include "ui/screens/subscriptions/PicturePicker.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

// The tests place a real picture slot on the stage, tap it, and answer the fake picture source
// with solid-colour images of chosen sizes. The outcome is read from the picture the picker holds,
// the bitmap drawn inside its frame, the rendered pixels and the stored file. An answer has to
// follow the tap that opened the chooser, since it is delivered to the waiting request. The picker
// is a part of the slot, so the pointer to it is good only while the slot lives.
platform::Image solid(int w, int h, std::uint32_t argb)
{
    return {w, h, std::make_shared<const std::vector<std::uint32_t>>(static_cast<std::size_t>(w) * h, argb)};
}

class PicturePickerTest : public testsupport::MobileLoadFixture {
protected:
    void SetUp() override
    {
        MobileLoadFixture::SetUp();
        // Built from the layout library, so the picker is tested inside its real slot with the
        // frame, prompt and badge that the layout supplies.
        slot = platform::LayoutLibrary::instance().create(PicturePicker::slotLayoutName);
        slot->setScale(Globals::scale);
        slot->setPosition(40, 300);
        shell->stage().addChild(slot);
        picker = &slot->part<PicturePicker>("image");
        pictures = static_cast<platform::testing::FakePictureSource*>(platform::services().pictures.get());
    }
    void tapSlot()
    {
        shell->tap(*slot);
        shell->frames(1);
    }
    // Both rectangles are taken in the picker's own coordinates, so they can be compared directly
    // whatever the slot's scale and position.
    platform::Rect shownBounds() const { return picker->part("picture").boundsIn(picker); }
    platform::Rect frameBounds() const { return picker->part("transparentObject").boundsIn(picker); }

    std::shared_ptr<platform::Symbol> slot;
    PicturePicker* picker = nullptr;
    platform::testing::FakePictureSource* pictures = nullptr;
};

TEST_F(PicturePickerTest, PickedPictureIsFittedWholeAndCentredInTheFrame)
{
    struct Case {
        const char* name;
        int w, h;
        bool fillsWidth;
        int keptWidth;
    };
    // A picture is kept at no more than 1600 wide here: the 4000 by 3000 photo becomes 1600 by
    // 1200, while the smaller ones keep their size. Drawing is separate from that: the 10 by 8
    // picture is held as it is but enlarged on the stage to the full frame height.
    for (const Case c : {Case{"wide", 800, 200, true, 800}, Case{"tall", 300, 900, false, 300},
                         Case{"tiny", 10, 8, false, 10}, Case{"a phone photo", 4000, 3000, false, 1600}}) {
        SCOPED_TRACE(c.name);
        tapSlot();
        ASSERT_EQ(pictures->waiting(), 1u);
        ASSERT_TRUE(pictures->answer(solid(c.w, c.h, 0xFF2E7D32)));
        ASSERT_NE(picker->picture(), nullptr);
        EXPECT_EQ(picker->picture()->width, c.keptWidth) << "kept at the size uploads send";
        // The height follows from the kept width in whole numbers: 1600 * 3000 / 4000 = 1200.
        EXPECT_EQ(picker->picture()->height, c.keptWidth * c.h / c.w);

        const platform::Rect frame = frameBounds(), shown = shownBounds();
        EXPECT_NEAR(shown.width / shown.height, static_cast<double>(c.w) / c.h, 1e-6) << "not distorted";
        if (c.fillsWidth)
            EXPECT_NEAR(shown.width, frame.width, 1e-6);
        else
            EXPECT_NEAR(shown.height, frame.height, 1e-6);
        EXPECT_LE(shown.width, frame.width + 1e-6);
        EXPECT_LE(shown.height, frame.height + 1e-6);
        EXPECT_NEAR(shown.x + shown.width / 2, frame.x + frame.width / 2, 1e-6);
        EXPECT_NEAR(shown.y + shown.height / 2, frame.y + frame.height / 2, 1e-6);
        EXPECT_FALSE(picker->part("prompt").visible());
        EXPECT_TRUE(picker->part("changeBadge").visible());
    }
    // Four pictures have been chosen by now, so any bitmap left over from an earlier round would
    // raise this count above one.
    int shown = 0;
    for (const auto& child : picker->children()) shown += dynamic_cast<platform::Bitmap*>(child.get()) != nullptr;
    EXPECT_EQ(shown, 1) << "each new picture replaces the one shown";
}

TEST_F(PicturePickerTest, RenderedSlotShowsThePictureOverTheGreyFrame)
{
    tapSlot();
    pictures->answer(solid(800, 200, 0xFFC62828));
    platform::Renderer renderer;
    const platform::Image& frame = renderer.render(shell->stage());
    const auto pixel = [&](platform::Point p) {
        // Pixels lie row by row, so y * width + x finds one: in a frame 100 wide, the point (3, 2)
        // is entry 203. The mask drops the alpha byte, leaving only the colour to compare.
        return (*frame.pixels)[static_cast<std::size_t>(p.y) * frame.width + static_cast<std::size_t>(p.x)] & 0xFFFFFF;
    };
    const platform::Rect slotBox = slot->boundsIn(nullptr);
    const platform::Rect shown = picker->part("picture").boundsIn(nullptr);
    EXPECT_EQ(pixel({shown.x + shown.width / 2, shown.y + shown.height / 2}), 0xC62828u);
    // At four times as wide as high, the picture fills the frame's width and leaves bands above
    // and below it; a point 12 pixels under the slot's top edge lies in the upper band.
    EXPECT_EQ(pixel({slotBox.x + slotBox.width / 2, slotBox.y + 12}), 0xEEEEEEu) << "above the wide picture";
}

TEST_F(PicturePickerTest, CancelledStaleAndRepeatedChoicesChangeNothing)
{
    tapSlot();
    tapSlot();
    EXPECT_EQ(pictures->waiting(), 1u) << "one chooser at a time";
    pictures->answer(solid(40, 30, 0xFF000000));
    const platform::Image* first = picker->picture();
    ASSERT_NE(first, nullptr);

    tapSlot();
    // An empty answer stands for a chooser closed without a choice.
    pictures->answer(std::nullopt);
    ASSERT_NE(picker->picture(), nullptr) << "cancelling keeps the picture";
    EXPECT_EQ(picker->picture()->width, 40);
    EXPECT_TRUE(picker->part("changeBadge").visible());

    // The slot is cleared (the form reset) while a chooser is open: its late answer is dropped.
    tapSlot();
    picker->clear();
    EXPECT_EQ(picker->picture(), nullptr);
    EXPECT_EQ(picker->findPart("picture"), nullptr);
    EXPECT_TRUE(picker->part("prompt").visible());
    EXPECT_FALSE(picker->part("changeBadge").visible());
    pictures->answer(solid(50, 50, 0xFF000000));
    EXPECT_EQ(picker->picture(), nullptr);
    tapSlot();
    EXPECT_EQ(pictures->waiting(), 1u) << "clearing closes the stale choice";

    // An answer after the slot is gone reaches nothing.
    shell->stage().removeChild(slot.get());
    // The stage and the fixture each share ownership, so both must let go before the slot is
    // destroyed. The source still has a request waiting and reports true, but its callback must
    // not touch the destroyed picker, and neither may the test from here on.
    slot.reset();
    EXPECT_TRUE(pictures->answer(solid(50, 50, 0xFF000000)));
}

TEST_F(PicturePickerTest, PictureReachesStorageOnlyThroughKeepPicture)
{
    picker->setSaveName("sc");
    std::optional<bool> result;
    // With nothing to write, the callback runs before keepPicture returns, so the result can be
    // checked without waiting.
    picker->keepPicture([&](bool ok) { result = ok; });
    EXPECT_EQ(result, false) << "no picture yet";

    tapSlot();
    pictures->answer(solid(64, 48, 0xFF286185));
    shell->frames(3);
    EXPECT_FALSE(Globals::fileExists("sc")) << "picking writes nothing";

    // Cleared so that the wait below ends on the new answer and not on the false left from the
    // first call.
    result.reset();
    picker->keepPicture([&](bool ok) {
        result = ok;
        EXPECT_TRUE(Globals::fileExists("sc")) << "done runs once the file is there";
    });
    // A real write finishes later through the event loop, unlike the immediate refusal above.
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    std::optional<platform::Image> read;
    bool answered = false;
    Globals::readBitmapData("sc", [&](std::optional<platform::Image> picture) {
        read = std::move(picture);
        answered = true;
    });
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil([&] { return answered; }));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->width, 64);
    EXPECT_EQ(read->height, 48);

    picker->setSaveName("");
    result.reset();
    picker->keepPicture([&](bool ok) { result = ok; });
    EXPECT_EQ(result, false) << "no save name";
}

}  // namespace
