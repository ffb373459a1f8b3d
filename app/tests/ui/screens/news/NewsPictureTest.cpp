// The rows' pictures: fetched from CMSAPIURL + image_url, stored in the image cache under the
// address's last segment, loaded from there on later visits, fitted to cover the frame, shown
// in the details; a picture that fails or arrives after its row has gone changes nothing.
#include "Globals.h"
#include "TransparentObject.h"
#include "platform/display/Bitmap.h"
#include "platform/display/TextField.h"
#include "platform/qt/QtImageCodec.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/screens/FeedPicture.h"
#include "ui/screens/news/NewsDetails.h"
#include "ui/screens/news/NewsFixture.h"
#include "ui/screens/news/NewsItem.h"
#include "ui/screens/news/NewsScreen.h"

#include <cmath>

namespace {

using testsupport::Article;

// Each colour has one strong channel, 0xE0 = 224, and 0x20 = 32 in the channel that is strong in
// the other.
constexpr std::uint32_t red = 0xE02020, blue = 0x2040E0;

class NewsPictureTest : public testsupport::NewsFixture {
protected:
    NewsItem& row(std::size_t i) const { return *screen->items().at(i); }
    platform::Symbol& frame(std::size_t i) const { return row(i).part<platform::Symbol>("imageContainer"); }
    // JPEG is lossy, so the channels are compared with wide limits: red 224 passes > 180 and blue
    // 32 passes < 90.
    static bool isRed(const platform::Image& p) { return colourOf(p)[0] > 180 && colourOf(p)[2] < 90; }
    static bool isBlue(const platform::Image& p) { return colourOf(p)[2] > 180 && colourOf(p)[0] < 90; }
};

TEST_F(NewsPictureTest, AddressesAndCacheNamesComeFromTheImageUrl)
{
    Globals::setServerRoot("http://news.example/");
    EXPECT_EQ(FeedPicture::address("images\\news\\a.jpg"), "http://news.example/images/news/a.jpg");
    // The path is appended to the root as it stands; its leading slash is kept beside the root's
    // own, which gives two.
    EXPECT_EQ(FeedPicture::address("/x/b.png"), "http://news.example//x/b.png");
    EXPECT_EQ(FeedPicture::fileName("http://news.example/images/news/a.jpg"), "a.jpg");
    // An address that ends in a slash has an empty last segment, and so an empty cache name.
    EXPECT_EQ(FeedPicture::fileName("http://news.example/images/"), "");
}

TEST_F(NewsPictureTest, APictureIsFetchedStoredUnderItsNameAndFitted)
{
    // Scripted with forward slashes although the article's image_url has backslashes: the request
    // matches because the address is converted first.
    server.answer("/images/news/flights.jpg", 200, jpeg(red));
    server.answer(newsPath, 200, answerWith({{"Flights", "", "", "images\\news\\flights.jpg"}}));
    open();
    ASSERT_TRUE(waitForPictures());
    EXPECT_EQ(server.count("/images/news/flights.jpg"), 1);
    EXPECT_EQ(row(0).filename(), "flights.jpg");
    ASSERT_TRUE(row(0).image().has_value());
    EXPECT_TRUE(isRed(*row(0).image()));
    EXPECT_TRUE(Globals::fileExists("cache/images/flights.jpg"));
    EXPECT_TRUE(row(0).cacheAsBitmap());
    auto& f = frame(0);
    EXPECT_EQ(f.findPart("loadingIcon"), nullptr);
    auto* picture = dynamic_cast<platform::Bitmap*>(f.childAt(0));
    ASSERT_NE(picture, nullptr);  // beneath the frame's other content
    // The frame's own part serves as the mask, which hides whatever overhangs the frame once the
    // picture is scaled to cover it.
    EXPECT_EQ(picture->mask(), f.findPart("transparentObject"));
}

TEST_F(NewsPictureTest, ThePictureCoversTheFrameCentredOnTheLongerSide)
{
    // The shapes lie on either side of the frame's: 400 x 40 is ten times as wide as high, 60 x
    // 120 half as wide as high.
    server.answer("/wide.jpg", 200, jpeg(red, 400, 40));
    server.answer("/tall.jpg", 200, jpeg(blue, 60, 120));
    server.answer(newsPath, 200, answerWith({{"Wide", "", "", "wide.jpg"}, {"Tall", "", "", "tall.jpg"}}));
    open();
    ASSERT_TRUE(waitForPictures());
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto& f = frame(i);
        const auto& box = f.part("transparentObject");
        auto* picture = dynamic_cast<platform::Bitmap*>(f.childAt(0));
        ASSERT_NE(picture, nullptr);
        // One scale for both axes, with neither side shorter than the box, means the picture
        // covers the frame undistorted.
        EXPECT_NEAR(picture->scaleX(), picture->scaleY(), 1e-12);
        EXPECT_GE(picture->width(), box.width() - 1e-6);
        EXPECT_GE(picture->height(), box.height() - 1e-6);
        EXPECT_NEAR(picture->x() + picture->width() / 2, box.x() + box.width() / 2, 1e-6);
        EXPECT_NEAR(picture->y() + picture->height() / 2, box.y() + box.height() / 2, 1e-6);
    }
    // The wide picture fills the frame's height and overhangs sideways; the tall one the reverse.
    EXPECT_NEAR(frame(0).childAt(0)->height(), frame(0).part("transparentObject").height(), 1e-6);
    EXPECT_NEAR(frame(1).childAt(0)->width(), frame(1).part("transparentObject").width(), 1e-6);
}

TEST_F(NewsPictureTest, ALaterVisitLoadsTheStoredPictureWithoutAsking)
{
    server.answer("/images/news/flights.jpg", 200, jpeg(red));
    server.answer(newsPath, 200, answerWith({{"Flights", "", "", "images/news/flights.jpg"}}));
    open();
    ASSERT_TRUE(waitForPictures());
    // From here on the server would refuse the picture, so a red one on the second visit can come
    // from the cache file alone.
    server.answer("/images/news/flights.jpg", 404, "gone");
    open();
    ASSERT_TRUE(waitForPictures());
    // The count runs over both visits: one request from the first and none from the second.
    EXPECT_EQ(server.count("/images/news/flights.jpg"), 1);
    ASSERT_TRUE(row(0).image().has_value());
    EXPECT_TRUE(isRed(*row(0).image()));
}

TEST_F(NewsPictureTest, TwoAddressesWithOneFileNameShareTheFirstStoredPicture)
{
    server.answer("/a/same.jpg", 200, jpeg(red));
    server.answer("/b/same.jpg", 200, jpeg(blue));
    // Both addresses end in same.jpg, so the two pictures compete for a single cache file,
    // cache/images/same.jpg.
    server.answer(newsPath, 200, answerWith({{"A", "", "", "a/same.jpg"}, {"B", "", "", "b/same.jpg"}}));
    open();
    ASSERT_TRUE(waitForPictures());
    ASSERT_TRUE(row(0).image() && row(1).image());
    EXPECT_TRUE(isRed(*row(0).image()));  // the first visit shows each its own
    EXPECT_TRUE(isBlue(*row(1).image()));
    // Which of the two ends up in the file is left open; the test reads the file and holds the
    // second visit to that colour.
    const bool redStored =
        isRed(*platform::services().images->decode(*platform::services().storage->read("cache/images/same.jpg")));
    open();
    ASSERT_TRUE(waitForPictures());
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(row(i).image().has_value());
        // Both rows must agree with the file: if it is red, row 1 turns red although its own
        // address serves blue.
        EXPECT_EQ(isRed(*row(i).image()), redStored) << i;
    }
}

TEST_F(NewsPictureTest, APictureThatCannotBeLoadedLeavesTheSpinnerAndStoresNothing)
{
    server.answer("/broken.jpg", 200, "not a picture");
    // Two kinds of failure: missing.jpg has no scripted answer, while broken.jpg arrives with
    // status 200 but does not decode.
    server.answer(newsPath, 200, answerWith({{"Missing", "", "", "missing.jpg"}, {"Broken", "", "", "broken.jpg"}}));
    open();
    // True here means that the loads have ended, not that they succeeded; a failed row no longer
    // counts as loading.
    ASSERT_TRUE(waitForPictures());
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(row(i).image().has_value());
        EXPECT_NE(frame(i).findPart("loadingIcon"), nullptr);
        EXPECT_FALSE(row(i).cacheAsBitmap());
    }
    // Bytes that do not decode must stay out of the cache, or later visits would find them there
    // in place of a picture.
    EXPECT_TRUE(platform::services().storage->list("cache/images/").empty());
}

TEST_F(NewsPictureTest, APictureArrivingAfterItsRowHasGoneIsIgnored)
{
    server.answer("/late.jpg", 200, jpeg(red));
    server.answer(newsPath, 200, answerWith({{"Late", "", "", "late.jpg"}}));
    open();
    // Fetched before close(), which empties the screen's list; the row itself is still examined
    // afterwards.
    const auto item = screen->items().front();
    // The load must still be under way at this point, otherwise leaving the screen would interrupt
    // nothing and the test would prove nothing.
    ASSERT_TRUE(item->pictureLoading());
    close();
    EXPECT_FALSE(item->pictureLoading());
    // Keeps the event loop running so that a reply already on its way has time to arrive and be
    // ignored.
    platform::testing::TestEventLoop::runFor(300);
    EXPECT_FALSE(item->image().has_value());
    EXPECT_FALSE(Globals::fileExists("cache/images/late.jpg"));
}

// Decoded at the size the frame shows it, fetched or from the cache file, and held once: the
// row's picture is the frame's. The cache file keeps the picture as it came.
TEST_F(NewsPictureTest, APictureIsHeldAtTheSizeItIsShown)
{
    server.answer("/big.jpg", 200, jpeg(red, 1080, 720));
    server.answer(newsPath, 200, answerWith({{"Big", "", "", "big.jpg"}}));
    // The passes run the same checks. The first one's waitForPictures() also waits for the file to
    // be written, so the second finds it.
    for (const char* visit : {"fetched", "from the cache file"}) {
        SCOPED_TRACE(visit);
        open();
        ASSERT_TRUE(waitForPictures());
        const platform::Element& box = frame(0).part("transparentObject");
        ASSERT_TRUE(row(0).image().has_value());
        const platform::Image& held = *row(0).image();
        // The box is measured in stage units; multiplying by the scale gives device pixels,
        // rounded up so the picture is not narrower than its frame.
        EXPECT_EQ(held.width, static_cast<int>(std::ceil(box.width() * Globals::scale)));
        // The height keeps the 1080 x 720 proportions and is rounded up too: a width of 301 would
        // give 200.67, held as 201.
        EXPECT_EQ(held.height, static_cast<int>(std::ceil(720.0 * held.width / 1080)));
        EXPECT_TRUE(held.opaque);  // drawn from these pixels, without a converted copy
        auto* picture = dynamic_cast<platform::Bitmap*>(frame(0).childAt(0));
        ASSERT_NE(picture, nullptr);
        // Compares the pointers to the pixel buffers, not their contents: row and bitmap must
        // share one buffer.
        EXPECT_EQ(picture->image().pixels, held.pixels);
        EXPECT_NEAR(picture->width(), box.width(), 1e-6);
        EXPECT_GE(picture->height(), box.height());
    }
    EXPECT_EQ(server.count("/big.jpg"), 1);
    // Read straight from disk at full size, to show that the reduced picture was not written back
    // over the original.
    const auto stored =
        platform::QtImageCodec::decodeFile(platform::services().storage->root() + "/cache/images/big.jpg");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->width, 1080);
    EXPECT_EQ(stored->height, 720);
}

// A row far from the screen lets its picture go and shows its loading look; when it comes
// back the picture is decoded again from the cache file, not fetched again. Rows far down a
// new list do not fetch theirs until they come near.
TEST_F(NewsPictureTest, APictureFarOffScreenIsFreedAndComesBack)
{
    std::vector<Article> articles;
    // Even rows are red and odd ones blue, so row 0 and row 15, the two under test, can be told
    // apart.
    for (int i = 0; i < 16; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        server.answer("/" + name, 200, jpeg(i % 2 ? blue : red));
        articles.push_back({"Row", "", "", name});
    }
    server.answer(newsPath, 200, answerWith(articles));
    open();
    ASSERT_TRUE(waitForPictures());
    NewsItem& first = row(0);
    NewsItem& last = row(15);
    ASSERT_TRUE(first.image().has_value());
    EXPECT_FALSE(last.image().has_value());
    // A row whose picture has not been fetched yet counts as released as well, and the wait above
    // does not hold out for it.
    EXPECT_TRUE(last.pictureReleased());

    screen->newsItemContainer().setY(Globals::windowHeight - (last.y() + last.height()));  // the end
    // The move alone is not enough: a frame has to run so that the screen acts on the new position
    // before the wait begins.
    shell->frames(1);
    ASSERT_TRUE(waitForPictures());
    EXPECT_TRUE(first.pictureReleased());
    EXPECT_FALSE(first.image().has_value());
    // The bitmap has to leave the frame as well, since it shares the row's pixels and would keep
    // them in memory.
    EXPECT_EQ(frame(0).findPart("picture"), nullptr);
    EXPECT_NE(frame(0).findPart("loadingIcon"), nullptr);
    EXPECT_FALSE(first.cacheAsBitmap());
    ASSERT_TRUE(last.image().has_value());
    EXPECT_TRUE(isBlue(*last.image()));

    screen->newsItemContainer().setY(0);  // back at the top
    shell->frames(1);
    ASSERT_TRUE(waitForPictures());
    ASSERT_TRUE(first.image().has_value());
    EXPECT_TRUE(isRed(*first.image()));
    EXPECT_NE(frame(0).findPart("picture"), nullptr);
    EXPECT_EQ(frame(0).findPart("loadingIcon"), nullptr);
    EXPECT_TRUE(first.cacheAsBitmap());
    // Still one request after loading, releasing and loading again: the return was served from the
    // cache file.
    EXPECT_EQ(server.count("/p0.jpg"), 1);
}

TEST_F(NewsPictureTest, TheDetailsShowTheRowsPictureAcrossTheWidthOrNone)
{
    server.answer("/p.jpg", 200, jpeg(red, 200, 100));
    // The second article has no image_url element at all, so its details have no picture to show.
    server.answer(newsPath, 200, answerWith({{"With", "", "", "p.jpg"}, {"Without", "", "", {}}}));
    open();
    ASSERT_TRUE(waitForPictures());
    auto& details = screen->newsDetails();
    shell->tap(row(0));
    ASSERT_TRUE(details.picture().visible());
    EXPECT_NEAR(details.picture().width(), 415, 1e-6);
    // 200 x 100 stretched to a width of 415 is scaled by 2.075, which makes the height 207.5; the
    // body text starts right below that.
    EXPECT_NEAR(details.picture().height(), 207.5, 1e-6);
    EXPECT_NEAR(details.newsBody().y(), 207.5, 1e-6);
    // A higher index is drawn later, so the picture lies over the body text where the two meet.
    EXPECT_GT(details.indexOf(&details.picture()), details.indexOf(&details.newsBody()));
    shell->tap(row(1));
    EXPECT_FALSE(details.picture().visible());
    // The same panel serves both articles, so the offset left by the first one's picture must be
    // taken back.
    EXPECT_NEAR(details.newsBody().y(), 0, 1e-9);
}

}  // namespace
