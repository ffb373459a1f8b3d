// The links grid: two columns laid out in pixels with margins that tell a fresh answer from the
// stored one, the logos shown whole through the image cache, and a tap that hands the link to
// the browser, which opens web addresses only.
#include "Globals.h"
#include "TransparentObject.h"
#include "platform/display/Bitmap.h"
#include "platform/display/TextField.h"
#include "platform/testing/RecordingBrowser.h"
#include "ui/screens/FeedFixture.h"
#include "ui/screens/links/LinkItem.h"
#include "ui/screens/links/LinksScreen.h"

namespace {

using testsupport::Entry;

class LinksScreenTest : public testsupport::FeedFixture {
protected:
    static constexpr const char* path = "/KDXMobileAPI/api/links/getall";

    // Titles count from 1 while the list counts from 0, so the first address belongs to "Site 1".
    static std::string answerWith(const std::vector<std::string>& urls)
    {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < urls.size(); ++i)
            entries.push_back({{"title", "Site " + std::to_string(i + 1)}, {"link", urls[i]}});
        return answerOf("links", entries);
    }
    // A picture that failed also stops loading, so this returns even when a logo is missing. The
    // rows are asked again on each check.
    bool waitForPictures(LinksScreen& s)
    {
        return waitForLoads([&s] {
            for (std::size_t i = 0; i < s.items().size(); ++i)
                if (s.row(i).pictureLoading()) return false;
            return true;
        });
    }
};

// The margin in pixels is the visible difference between the two sources: 30 for a fresh answer,
// 25 for the stored one.
struct Grid {
    const char* name;
    bool fresh;
    double margin;
};

class LinksGrid : public LinksScreenTest, public ::testing::WithParamInterface<Grid> {};

TEST_P(LinksGrid, FiveEntriesMakeThreeLinesTheFifthAloneOnTheLeft)
{
    const std::string answer =
        answerWith({"https://a.ph", "https://b.ph", "https://c.ph", "https://d.ph", "https://e.ph"});
    if (GetParam().fresh) {
        server.answer(path, 200, answer);
    } else {
        // The stored answer only stays on the screen because the request fails; a good answer
        // would replace it.
        Globals::saveFile(LinksScreen::cacheEntry, answer);
        server.answer(path, 500, "error");
    }
    auto& s = openFeed<LinksScreen>();
    ASSERT_EQ(s.items().size(), 5u);
    const double m = GetParam().margin, w = Globals::screenWidth;
    // The first line lies 20 pixels down and each further one a row's height plus 20 lower. With
    // rows of height h the lines start at 20, 40 + h and 60 + 2h.
    double y = 20;
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const LinkItem& row = s.row(k);
        EXPECT_NEAR(row.scaleX(), Globals::scale, 1e-12);
        EXPECT_NEAR(row.scaleY(), Globals::scale, 1e-12);
        EXPECT_NEAR(row.y(), y, 1e-6);
        // Even entries stand on the left at the margin. Odd ones are measured from the right edge,
        // so both sides keep the same margin whatever the row's width.
        EXPECT_NEAR(row.x(), k % 2 == 0 ? m : w - row.width() - m, 1e-6);
        // Only the right-hand entry ends a line, so entries 0 and 1 share one y, and entry 4
        // stands alone on the third.
        if (k % 2 == 1) y += row.height() + 20;
    }
    const auto sent = server.requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::string(path) + "?page_number=0"), sent.end());
}

INSTANTIATE_TEST_SUITE_P(Answers, LinksGrid, ::testing::Values(Grid{"Fresh", true, 30}, Grid{"Stored", false, 25}),
                         [](const ::testing::TestParamInfo<Grid>& p) { return std::string(p.param.name); });

TEST_F(LinksScreenTest, TheGreyGroundFillsTheWindowBeneathTheGrid)
{
    // With a failed request and nothing stored there are no rows, and the ground must fill the
    // window all the same.
    server.answer(path, 500, "error");
    auto& s = openFeed<LinksScreen>();
    const auto& ground = s.part("backdrop");
    EXPECT_NEAR(ground.width(), Globals::screenWidth, 1e-6);
    EXPECT_NEAR(ground.height(), Globals::windowHeight, 1e-6);
    // A lower index is drawn first, so the ground lies behind the rows.
    EXPECT_LT(s.indexOf(&ground), s.indexOf(&s.itemHolder()));
    EXPECT_TRUE(s.items().empty());
}

TEST_F(LinksScreenTest, ATapOpensWebAddressesOnlyAndNotAfterAScroll)
{
    server.answer(
        path, 200,
        answerWith({"https://www.sss.gov.ph", "javascript:alert(1)", "file:///etc/passwd", "http://owwa.gov.ph"}));
    auto& s = openFeed<LinksScreen>();
    ASSERT_EQ(s.items().size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) shell->tap(s.row(k));
    // The screen hands over all four links, and the browser sorts them: http and https are opened,
    // the other two refused.
    EXPECT_EQ(browser->opened(), (std::vector<std::string>{"https://www.sss.gov.ph", "http://owwa.gov.ph"}));
    EXPECT_EQ(browser->refused(), (std::vector<std::string>{"javascript:alert(1)", "file:///etc/passwd"}));
    EXPECT_TRUE(s.onStage());  // the screen stays open behind the browser

    // From 50 pixels on, up or down, a movement counts as a scroll and opens nothing. The 49
    // pixels below still count as a tap and add the third address.
    for (const double dy : {50.0, -50.0, 120.0}) pressMoveRelease(s.row(0), dy);
    EXPECT_EQ(browser->opened().size(), 2u);
    pressMoveRelease(s.row(0), 49);
    EXPECT_EQ(browser->opened().size(), 3u);
}

// A logo is shown whole: wider than the row, it spans the frame's width; otherwise its height.
TEST_F(LinksScreenTest, LogosAreShownWholeAndStoredInTheImageCache)
{
    server.answer("/images/links/square.jpg", 200, jpeg(0xCC3333, 200, 200));
    server.answer("/images/links/wide.jpg", 200, jpeg(0x33CC33, 400, 100));
    // The first address uses backslashes, yet the picture is scripted under forward slashes, so
    // the screen has to convert them before asking. The third picture is not scripted and its
    // request fails.
    server.answer(
        path, 200,
        answerOf("links", {{{"title", "Square"}, {"link", "https://a.ph"}, {"image_url", "images\\links\\square.jpg"}},
                           {{"title", "Wide"}, {"link", "https://b.ph"}, {"image_url", "images/links/wide.jpg"}},
                           {{"title", "Missing"}, {"link", "https://c.ph"}, {"image_url", "images/links/none.jpg"}}}));
    auto& s = openFeed<LinksScreen>();
    ASSERT_TRUE(waitForPictures(s));
    // Only the first two rows have a picture to measure; the third is checked at the end.
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        auto& frame = s.row(k).imageContainer();
        const auto& mask = frame.part("transparentObject");
        const auto& picture = frame.part<platform::Bitmap>("picture");
        // The picture sits at the bottom of the frame, beneath the mask.
        EXPECT_EQ(frame.indexOf(&picture), 0);
        EXPECT_EQ(frame.findPart("loadingIcon"), nullptr);
        if (k == 0) {
            // The square logo, 200 by 200, takes the mask's height and is centred across it. The
            // wide one, 400 by 100, takes the width and is centred from top to bottom.
            EXPECT_NEAR(picture.height(), mask.height(), 1e-6);
            EXPECT_NEAR(picture.x(), mask.x() + (mask.width() - picture.width()) / 2, 1e-6);
        } else {
            EXPECT_NEAR(picture.width(), mask.width(), 1e-6);
            EXPECT_NEAR(picture.y(), mask.y() + (mask.height() - picture.height()) / 2, 1e-6);
        }
        EXPECT_TRUE(s.row(k).cacheAsBitmap());
    }
    // Folders are dropped from the name, and the cache stores the picture under the file name
    // alone.
    EXPECT_EQ(s.row(0).filename(), "square.jpg");
    EXPECT_TRUE(Globals::fileExists("cache/images/square.jpg"));
    EXPECT_TRUE(Globals::fileExists("cache/images/wide.jpg"));
    EXPECT_NE(s.row(2).imageContainer().findPart("loadingIcon"), nullptr);  // kept while nothing came
    EXPECT_FALSE(Globals::fileExists("cache/images/none.jpg"));
}

}  // namespace
