/*
 * Puts a feed screen on the news fixture's stage, builds the XML the scripted server answers with,
 * and waits for the loads to settle. One feed is on the stage at a time, held in `feed`.
 */
#include "ui/screens/FeedFixture.h"

#include "Globals.h"
#include "platform/qt/FileStorage.h"
#include "platform/testing/TestEventLoop.h"

namespace testsupport {

void FeedFixture::TearDown()
{
    // The screen leaves the stage before the base fixture takes its test bed down.
    closeFeed();
    NewsFixture::TearDown();
}

std::string FeedFixture::answerOf(const std::string& list, const std::vector<Entry>& entries)
{
    std::string xml = "<response><" + list + ">";
    for (const Entry& entry : entries) {
        xml += "<item>";
        // Names and values go in unescaped, so they must already be valid XML. The map sorts them
        // by name: description comes before title.
        for (const auto& [name, value] : entry) xml += "<" + name + ">" + value + "</" + name + ">";
        xml += "</item>";
    }
    return xml + "</" + list + "></response>";
}

void FeedFixture::placeFeed(bool wait)
{
    feed->setY(Globals::topBarHeight);
    shell->stage().addChildAt(feed, 0);
    if (wait) waitForRequests();
}

void FeedFixture::closeFeed()
{
    // Harmless when no feed was opened or it has already left. `feed` keeps its screen, so it can
    // still be examined.
    if (feed && feed->parent()) feed->parent()->removeChild(feed.get());
}

void FeedFixture::pressMoveRelease(const platform::Element& row, double dy)
{
    const platform::Point at = ToolkitStage::centreOf(row);
    shell->press(at);
    shell->move({at.x, at.y + dy});
    shell->release({at.x, at.y + dy});
}

bool FeedFixture::waitForLoads(const std::function<bool()>& done) const
{
    const bool ok = platform::testing::TestEventLoop::waitUntil(done);
    static_cast<platform::FileStorage&>(*platform::services().storage).waitForWrites();
    platform::testing::TestEventLoop::processEvents();  // the writes' completions
    return ok;
}

}  // namespace testsupport
