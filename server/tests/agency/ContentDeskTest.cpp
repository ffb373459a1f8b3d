// Writing, editing and withdrawing feed items, checked against the app's feeds, its picture
// address and its update counters.
#include "DeskFixture.h"

#include "services/access/SessionGuard.h"
#include "services/access/Sessions.h"
#include "services/agency/ContentDesk.h"
#include "services/agency/DeskError.h"
#include "services/api/ContentService.h"
#include "services/api/ImageFiles.h"
#include "services/rules/TimeText.h"
#include "support/XmlAnswer.h"

#include <jpeglib.h>
#include <png.h>

#include <fstream>

namespace velmora::test {
namespace {

// The file is read as raw bytes; binary mode keeps the image data from newline translation. A name
// that does not exist gives an empty string here and no error, so the mistake shows up later,
// where the picture is used.
std::string seedPicture(const std::string& name)
{
    std::ifstream in(std::string(VELMORA_SERVER_SOURCE_DIR) + "/seed/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG of one colour and alpha, made here so the test owns its fixture.
std::string png(unsigned width, unsigned height, std::array<std::uint8_t, 4> rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels;
    // Four bytes per pixel in RGBA order with no row padding, which matches the row stride of 0
    // passed below. A 50 by 100 picture makes 20000 bytes.
    for (unsigned i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed. The second call does the writing,
    // so both must be given the same image and pixels.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    return bytes;
}

// The size and the middle pixel of a JPEG, decoded whole.
struct Decoded {
    unsigned width = 0, height = 0;
    std::array<int, 3> middle{};
};
// The bytes must hold a JPEG, since libjpeg's standard error handler ends the process on a fatal
// error. The steps follow the order libjpeg demands: error handler, create, source, header, start,
// rows, finish, destroy.
Decoded decodeJpeg(const std::string& bytes)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // The source keeps a pointer to the bytes and does not copy them, so the string has to outlive
    // the decoding.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output size is settled by jpeg_start_decompress, so it is read after that call.
    Decoded out{info.output_width, info.output_height, {}};
    // Room for three samples per pixel, as a colour JPEG decodes to: 1920 samples for a row of
    // 640.
    std::vector<JSAMPLE> row(info.output_width * 3);
    JSAMPROW rows[1] = {row.data()};
    while (info.output_scanline < info.output_height) {
        // Taken before the read, because reading moves output_scanline on to the next row.
        const auto y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        // For a 200 by 200 picture this is row 100, samples 300 to 302. The remaining rows are
        // still decoded, since jpeg_finish_decompress expects them all to have been read.
        if (y == out.height / 2)
            for (int c = 0; c < 3; ++c) out.middle[c] = row[out.width / 2 * 3 + c];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// Puts the staff's side (desk_) and the app's side (content_) over the same context, so a test
// writes through one and checks the result through the other.
class ContentDeskTest : public DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this check the lines
        // below would use a context that was not built.
        if (IsSkipped()) return;
        desk_ = std::make_unique<ContentDesk>(context());
        sessions_ = std::make_unique<Sessions>(store(), clock_);
        guard_ = std::make_unique<SessionGuard>(store(), *sessions_);
        content_ = std::make_unique<ContentService>(context(), *guard_);
        // This session and the person 10021 are the row that newsCounter() looks up.
        store().addSession("phone", "10021", "", clock_.now(), 0);
    }

    // The feed's items as the app reads them: one element each, with its children.
    std::vector<pugi::xml_node> feed(const char* collection)
    {
        // The returned nodes are handles into the parsed answer, so the answer is kept in a
        // member. The next call to feed() replaces it, and nodes from an earlier call must not be
        // used after that.
        answer_ = std::make_unique<XmlAnswer>(content_->feed(collection, request("page_number=0")).body);
        return XmlAnswer::children(answer_->root().first_child());
    }
    // Reads the counter from the store, not through the app's service. The result is dereferenced
    // unchecked, so the "phone" session from SetUp has to exist.
    std::int64_t newsCounter() { return store().sessionAndUpdateCounters("phone", 0, "10021")->counters->news; }
    // A draft that is complete apart from what the caller varies; leaving out the picture gives an
    // item without one.
    static ContentDraft article(std::string title, std::optional<std::string> picture = {})
    {
        ContentDraft draft;
        draft.title = std::move(title);
        draft.text = "Body of the article.";
        draft.picture = std::move(picture);
        return draft;
    }

    // Members are destroyed in reverse order, so the content service goes before the guard, and
    // the guard before the sessions it was built from.
    std::unique_ptr<ContentDesk> desk_;
    std::unique_ptr<Sessions> sessions_;
    std::unique_ptr<SessionGuard> guard_;
    std::unique_ptr<ContentService> content_;
    std::unique_ptr<XmlAnswer> answer_;
};

TEST_P(ContentDeskTest, NewsIsPublishedWithAFittedPictureServedUnderImages)
{
    const auto first = desk_->write(Feed::News, article("Port strike ends"));
    // The clock does not move between the two writes, so the newest-first order checked below has
    // to hold for items with equal times.
    const auto second = desk_->write(Feed::News, article("  Family day  ", seedPicture("news/news-family-day.jpg")));
    EXPECT_EQ(second.subject, "news item " + std::to_string(second.id));
    auto items = feed("news");
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(std::string(items[0].child("title").text().as_string()), "Family day") << "newest first, trimmed";
    EXPECT_EQ(std::string(items[0].child("entry_date").text().as_string()), TimeText::dateTime(clock_.now()));
    EXPECT_EQ(std::string(items[1].child("image_url").text().as_string()), "");
    const std::string address = items[0].child("image_url").text().as_string();
    // An assertion, not an expectation, because the rest of the test builds its request from this
    // address.
    ASSERT_TRUE(address.starts_with("images/news/news-")) << address;

    Request get;
    get.path = "/" + address;
    // Serving from the same images folder shows that the address in the feed leads to a file the
    // desk really stored.
    const auto served = ImageFiles(context().settings.imagesDir).serve(get);
    EXPECT_EQ(served.contentType, "image/jpeg");
    const auto picture = decodeJpeg(served.body);
    EXPECT_EQ(picture.width, 640U);
    EXPECT_EQ(picture.height, 360U);

    // An hour passes so that the original entry date and the time of the edit differ; the expected
    // date below is now minus 3600.
    clock_.advance(3600);
    auto draft = article("Family day moved", seedPicture("news/news-crew-change-manila.jpg"));
    desk_->edit(Feed::News, second.id, draft);
    items = feed("news");
    EXPECT_EQ(std::string(items[0].child("title").text().as_string()), "Family day moved") << "keeps its place";
    EXPECT_EQ(std::string(items[0].child("entry_date").text().as_string()), TimeText::dateTime(clock_.now() - 3600));
    EXPECT_NE(items[0].child("image_url").text().as_string(), address) << "a new picture gets a new name";
    // Removal is asked for by the flag together with an absent picture. The title and text stay in
    // the draft, as an edit is given the whole item.
    draft.picture.reset();
    draft.dropPicture = true;
    desk_->edit(Feed::News, second.id, draft);
    EXPECT_EQ(std::string(feed("news")[0].child("image_url").text().as_string()), "");
    // The other item is opened last to show that two edits of its neighbour left it alone.
    EXPECT_EQ(desk_->open(Feed::News, first.id).fields.get("title"), "Port strike ends");
}

TEST_P(ContentDeskTest, WithdrawnItemsLeaveTheFeedButTheBadgeCounterNeverFalls)
{
    // Later checks are relative to this value, so the test does not depend on where the counter
    // starts.
    const auto before = newsCounter();
    const auto old = desk_->write(Feed::News, article("Old"));
    EXPECT_EQ(newsCounter(), before + 1);
    desk_->withdraw(Feed::News, old.id);
    EXPECT_TRUE(feed("news").empty());
    EXPECT_EQ(newsCounter(), before + 1) << "a withdrawal never shows as a negative badge";
    // A counter that was just the number of live items would go +1, 0, +1 over these steps. The
    // expected +1, +1, +2 shows that it counts publications.
    desk_->write(Feed::News, article("New"));
    EXPECT_EQ(newsCounter(), before + 2) << "a new item after a withdrawal still shows as new";
    // With true as second argument the list gives the withdrawn item first, although "New" is the
    // later one.
    EXPECT_EQ(desk_->list(Feed::News, true).at(0).id, old.id);
    EXPECT_THROW(desk_->withdraw(Feed::News, old.id), DeskError);
    EXPECT_THROW(desk_->edit(Feed::News, old.id, article("x")), DeskError);
}

TEST_P(ContentDeskTest, GreetingsTakeIdsNeverGivenBefore)
{
    // Put straight into the store with id 7, so the desk has to number onwards from an entry it
    // did not write.
    store().addEntry("greetings", "", Entry{"7", Fields{{"id", "7"}, {"content", "Seeded"}}});
    ContentDraft draft;
    draft.text = "Merry Christmas from the agency!";
    const auto first = desk_->write(Feed::Greetings, draft);
    desk_->withdraw(Feed::Greetings, first.id);
    // After the withdrawal 7 is the highest id left in the feed. Taking the highest plus one would
    // hand out 8 again, so the desk has to remember that 8 was used.
    const auto second = desk_->write(Feed::Greetings, draft);
    const auto items = feed("greetings");
    // The seeded greeting and the second one remain. Greetings run oldest first, unlike news, so
    // the new one is at index 1.
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(std::string(items[1].child("id").text().as_string()), "9") << "8 went to the withdrawn one";
    EXPECT_EQ(std::string(items[1].child("content").text().as_string()), draft.text);
    draft.text = "Edited";
    desk_->edit(Feed::Greetings, second.id, draft);
    EXPECT_EQ(std::string(feed("greetings")[1].child("id").text().as_string()), "9") << "an edit keeps the id";
}

TEST_P(ContentDeskTest, RefusesWhatTheAppCouldNotShow)
{
    ContentDraft link;
    link.title = "Agency site";
    const std::string jpeg = seedPicture("news/news-family-day.jpg");
    // Each draft is wrong in one respect: no title, bytes that are no image, a JPEG cut in half, a
    // picture on a careers item, three bad link addresses and a greeting without text.
    const std::vector<std::pair<Feed, ContentDraft>> refused = {
        {Feed::News, article("")},
        {Feed::News, article("A", std::string("not a picture"))},
        {Feed::News, article("A", jpeg.substr(0, jpeg.size() / 2))},
        {Feed::Careers, article("A", jpeg)},
        {Feed::Links,
         [&] {
             // Works on a copy, so the shared draft keeps its empty address for the later case
             // that needs it.
             auto d = link;
             d.link = "javascript:alert(1)";
             return d;
         }()},
        {Feed::Links,
         [&] {
             // An accepted scheme with no host after it, so checking the prefix alone would not be
             // enough.
             auto d = link;
             d.link = "https://";
             return d;
         }()},
        {Feed::Links, link},
        {Feed::Greetings, ContentDraft{}},
    };
    for (const auto& [feedKind, draft] : refused)
        EXPECT_THROW(desk_->write(feedKind, draft), DeskError) << draft.title << " " << draft.link;
    // Three of the refused drafts were news, so an empty list shows that a refusal leaves nothing
    // behind.
    EXPECT_TRUE(desk_->list(Feed::News).empty());
    EXPECT_THROW((void)desk_->open(Feed::Links, 12345), DeskError);

    link.link = "https://www.example.org/crew";
    // The source is twice as high as wide, yet the stored logo must come out as a 200 by 200
    // square.
    link.picture = png(50, 100, {255, 0, 0, 0});  // fully transparent: laid on white
    desk_->write(Feed::Links, link);
    const auto items = feed("links");
    ASSERT_EQ(items.size(), 1U);
    Request get;
    get.path = "/" + std::string(items[0].child("image_url").text().as_string());
    const auto logo = decodeJpeg(ImageFiles(context().settings.imagesDir).serve(get).body);
    EXPECT_EQ(logo.width, 200U);
    EXPECT_EQ(logo.height, 200U);
    // Dropping the alpha would leave red, with green and blue near 0. The bound is 250 and not 255
    // because JPEG is lossy.
    for (const int c : logo.middle) EXPECT_GT(c, 250);
}

// TEST_P bodies run through these instantiations, once per engine.
INSTANTIATE_TEST_SUITE_P(Sqlite, ContentDeskTest, ::testing::Values(Engine::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, ContentDeskTest, ::testing::Values(Engine::Postgres));

}  // namespace
}  // namespace velmora::test
