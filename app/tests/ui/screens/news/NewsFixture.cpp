/*
 * Drives a news screen against the scripted server. A test scripts answers built with answerWith()
 * and jpeg(), then open() replaces any earlier screen and returns once the new one's request is
 * over. The rows' pictures load later, so waitForPictures() is a separate step. close() leaves the
 * shared screen pointer set, which lets a test examine a screen that has left the stage.
 */
#include "ui/screens/news/NewsFixture.h"

#include "Globals.h"
#include "platform/Services.h"
#include "platform/qt/FileStorage.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/screens/news/NewsItem.h"
#include "ui/screens/news/NewsScreen.h"

#include <algorithm>

namespace testsupport {

namespace {

void element(std::string& out, const char* name, const std::optional<std::string>& value)
{
    // The text goes in unescaped, so it must already be valid XML content. An empty string still
    // writes an empty element.
    if (value) out += std::string("<") + name + ">" + *value + "</" + name + ">";
}

}  // namespace

void NewsFixture::SetUp()
{
    ShellFixture::SetUp();
    Globals::scale = 1080.0 / 415.0;
    Globals::topBarHeight = 146;
    Globals::windowHeight = 2340 - 146;
}

void NewsFixture::TearDown()
{
    close();
    waitForPictures();
    ShellFixture::TearDown();
}

std::string NewsFixture::answerWith(const std::vector<Article>& articles)
{
    std::string xml = "<response><news>";
    for (const Article& a : articles) {
        xml += "<article>";
        element(xml, "title", a.title);
        element(xml, "entry_date", a.entry_date);
        element(xml, "body", a.body);
        element(xml, "image_url", a.image_url);
        xml += "</article>";
    }
    return xml + "</news></response>";
}

std::string NewsFixture::jpeg(std::uint32_t rgb, int w, int h)
{
    platform::Image picture;
    picture.width = w;
    picture.height = h;
    // Pixels are laid out as 0xAARRGGBB with full alpha: 0xE02020 becomes 0xFFE02020, and
    // colourOf() shifts the same bytes out again.
    picture.pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(w * h), 0xFF000000u | rgb);
    const platform::Bytes bytes = platform::services().images->encodeJpeg(picture, 95);
    return {bytes.begin(), bytes.end()};
}

std::array<int, 3> NewsFixture::colourOf(const platform::Image& picture)
{
    const std::uint32_t p = picture.pixels->front();
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
}

std::shared_ptr<NewsScreen> NewsFixture::open()
{
    close();
    screen = NewsScreen::make();
    screen->setY(Globals::topBarHeight);
    shell->stage().addChildAt(screen, 0);
    waitForRequests();
    return screen;
}

void NewsFixture::close()
{
    // The parent check makes a second call harmless, as when TearDown() follows a test that has
    // already closed its screen.
    if (screen && screen->parent()) screen->parent()->removeChild(screen.get());
}

bool NewsFixture::waitForPictures() const
{
    const bool done = platform::testing::TestEventLoop::waitUntil([this] {
        if (!screen) return true;
        return std::none_of(screen->items().begin(), screen->items().end(),
                            [](const auto& item) { return item->pictureLoading(); });
    });
    // The rows' result is kept until the writes have finished too, so files can be checked even
    // after a false.
    static_cast<platform::FileStorage&>(*platform::services().storage).waitForWrites();
    platform::testing::TestEventLoop::processEvents();  // the writes' completions
    return done;
}

}  // namespace testsupport
