// The promotions list: rows from an answer (texts, looks, stacking), the picture that makes a
// row grow and restacks the list, and the description overlay that a tap fades in and out.
#include "Globals.h"
#include "platform/display/Bitmap.h"
#include "platform/display/TextField.h"
#include "ui/screens/FeedFixture.h"
#include "ui/screens/promotions/PromotionItem.h"
#include "ui/screens/promotions/PromotionsScreen.h"

namespace {

// Each test scripts the feed's answer, opens the screen on it, and then reads the rows back or
// drives them with taps, finger moves and single frames. The answer has to be registered before
// the screen opens, which is why the tests go through one helper that does both in that order.
// Pictures arrive after the rows do, so a test that measures a grown row first waits until no row
// is still loading. Fades advance one step per frame, so their alpha values can be checked
// exactly.
class PromotionsScreenTest : public testsupport::FeedFixture {
protected:
    static constexpr const char* path = "/KDXMobileAPI/api/promotions/getall";

    PromotionsScreen& openWith(const std::vector<testsupport::Entry>& entries)
    {
        server.answer(path, 200, answerOf("promotions", entries));
        return openFeed<PromotionsScreen>();
    }
    // Polls the rows until none reports a load in progress. A failed picture also counts as
    // finished, so true means settled, not that every row has an image.
    bool waitForPictures(PromotionsScreen& s)
    {
        return waitForLoads([&s] {
            for (std::size_t i = 0; i < s.items().size(); ++i)
                if (s.row(i).pictureLoading()) return false;
            return true;
        });
    }
};

TEST_F(PromotionsScreenTest, RowsFollowTheAnswerWithTheirTextsLooksAndPlaces)
{
    auto& s = openWith({
        {{"title", "Double load"}, {"entry_date", "2025-06-01T00:00:00"}, {"description", "Buy  load\nfor   Fridays"}},
        {{"title", "Free handset"}, {"entry_date", "2025-05-25"}},
        {{"title", "Zero fee"}},
    });
    ASSERT_EQ(s.items().size(), 3u);
    const char* dates[] = {"2025-06-01", "2025-05-25", ""};
    // Running sum of the heights so far: the first row is expected at 0 and each later one
    // directly below the row before it, with no gap.
    double y = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.row(i).txtDate().text(), dates[i]);
        // The looks alternate by position: rows 0 and 2 show look 2, row 1 shows look 1.
        EXPECT_EQ(s.row(i).currentLook(), i % 2 == 0 ? 2 : 1);
        EXPECT_NEAR(s.row(i).y(), y, 1e-6);
        EXPECT_NEAR(s.row(i).width(), Globals::screenWidth, 0.01);
        EXPECT_DOUBLE_EQ(s.row(i).scaleY(), s.row(i).scaleX());
        EXPECT_EQ(s.row(i).promotionDetails().alpha(), 0);
        y += s.row(i).height();
    }
    EXPECT_EQ(s.row(0).txtHeader().text(), "Double load");
    // Pairs of spaces and line breaks vanish without leaving a space: the two spaces after "Buy"
    // and the newline after "load" are dropped, while the three spaces before "Fridays" leave one.
    EXPECT_EQ(s.row(0).txtContent().text(), "Buyloadfor Fridays");
    const auto sent = server.requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::string(path) + "?page_number=0"), sent.end());
}

TEST_F(PromotionsScreenTest, ALongDescriptionWrapsAt390UnitsCentredOnTheBackdrop)
{
    auto& s = openWith({{{"description", "Short"}},
                        {{"description",
                          "Subscribe an allottee to the plan for twelve months and get a smartphone "
                          "for free, delivered to the allottee's home within two weeks"}}});
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& field = s.row(i).txtContent();
        // Only the second text is long enough to wrap; the short one keeps wrapping off and stays
        // at its natural width.
        EXPECT_EQ(field.wordWrap(), i == 1);
        EXPECT_LE(field.width(), PromotionItem::contentWrapWidth + 1e-9);
        EXPECT_NEAR(field.y(), (s.row(i).greyBG().height() - field.height()) / 2, 1e-9);
    }
}

TEST_F(PromotionsScreenTest, APictureSpansTheRowAndRestacksTheList)
{
    // At 320 by 400 the picture is enlarged to the row's 415 units, which makes it 415 * 400 / 320
    // = 518.75 high.
    server.answer("/images/promotions/tall.jpg", 200, jpeg(0x3366CC, 320, 400));
    // The first address uses backslashes and no leading slash, yet it must reach the forward-slash
    // path scripted above. The second has no scripted answer, so its load fails.
    auto& s = openWith({{{"title", "Tall"}, {"image_url", "images\\promotions\\tall.jpg"}},
                        {{"title", "Missing"}, {"image_url", "images/promotions/none.jpg"}}});
    // Read before the wait, so the check at the end compares the row with its state before the
    // failed load.
    const double headerY = s.row(1).txtHeader().y();
    ASSERT_TRUE(waitForPictures(s));

    PromotionItem& tall = s.row(0);
    ASSERT_TRUE(tall.image().has_value());
    const auto& picture = tall.part<platform::Bitmap>("picture");
    EXPECT_EQ(tall.indexOf(&picture), 0);  // beneath everything
    EXPECT_NEAR(picture.width(), 415, 1e-6);
    EXPECT_NEAR(picture.height(), 415.0 * 400 / 320, 1e-6);
    EXPECT_NEAR(tall.bottomThing().y(), picture.height(), 1e-6);
    EXPECT_NEAR(tall.greyBG().height(), picture.height(), 1e-6);
    // The texts stack upwards from the bottom part: with its top at 518.75, the header ends at
    // 498.75 and the date ends where the header begins.
    EXPECT_NEAR(tall.txtHeader().y() + tall.txtHeader().height(), tall.bottomThing().y() - 20, 1e-6);
    EXPECT_NEAR(tall.txtDate().y() + tall.txtDate().height(), tall.txtHeader().y(), 1e-6);
    EXPECT_NEAR(s.row(1).y(), tall.height(), 1e-6);  // restacked below the grown row

    // A picture that cannot be loaded leaves the row as drawn.
    EXPECT_FALSE(s.row(1).image().has_value());
    EXPECT_NEAR(s.row(1).txtHeader().y(), headerY, 1e-9);
    // No image cache for promotions.
    EXPECT_FALSE(Globals::fileExists("cache/images/tall.jpg"));
}

TEST_F(PromotionsScreenTest, ATapOpensOneOverlayAtATimeAndASecondTapFadesItOut)
{
    auto& s = openWith({{{"title", "One"}}, {{"title", "Two"}}});
    PromotionItem& one = s.row(0);
    PromotionItem& two = s.row(1);
    shell->tap(one);
    EXPECT_TRUE(one.showDetails);
    // Each frame doubles the alpha and adds 0.02: 0.02, 0.06, 0.14, 0.30, 0.62, and then 1.26,
    // which is capped at 1.
    for (const double alpha : {0.02, 0.06, 0.14, 0.30, 0.62, 1.0}) {
        shell->frames(1);
        EXPECT_NEAR(one.promotionDetails().alpha(), alpha, 1e-9);
    }
    EXPECT_FALSE(one.txtHeader().visible());
    EXPECT_FALSE(one.txtDate().visible());

    shell->tap(two);
    EXPECT_FALSE(one.showDetails);
    EXPECT_TRUE(two.showDetails);
    shell->frames(1);
    // Fading out multiplies the alpha by 0.7 per frame, here from 1.0. The header is visible again
    // from the first of these frames, while the overlay is still fading.
    EXPECT_NEAR(one.promotionDetails().alpha(), 0.7, 1e-9);
    EXPECT_TRUE(one.txtHeader().visible());

    shell->tap(two);
    EXPECT_FALSE(two.showDetails);
    // This overlay was still fading in when the second tap came, so the factor is checked against
    // the measured alpha and not against 1.
    const double before = two.promotionDetails().alpha();
    shell->frames(1);
    EXPECT_NEAR(two.promotionDetails().alpha(), before * 0.7, 1e-9);
}

TEST_F(PromotionsScreenTest, OnlyAFingerThatMovedLessThan50PixelsTaps)
{
    auto& s = openWith({{{"title", "One"}}});
    // The limit is exclusive and ignores direction: 49 and -49 still count as taps, 50 and -50 do
    // not.
    const std::pair<double, bool> moves[] = {{0, true},   {49, true},   {-49, true},
                                             {50, false}, {-50, false}, {200, false}};
    for (const auto& [dy, opens] : moves) {
        SCOPED_TRACE(dy);
        // A tap toggles the overlay, so one left open by the previous move would be closed by the
        // next tap and the result would read the wrong way round.
        s.row(0).showDetails = false;
        pressMoveRelease(s.row(0), dy);
        EXPECT_EQ(s.row(0).showDetails, opens);
    }
}

}  // namespace
