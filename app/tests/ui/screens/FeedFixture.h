#pragma once
// The test bed of the promotions, careers and links feeds: the news feed's (stage, database,
// scripted server, phone metrics, pictures to serve), with a feed screen of any kind.

#include "ui/screens/FeedScreen.h"
#include "ui/screens/news/NewsFixture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// One entry of an answer: its child elements by name.
using Entry = std::map<std::string, std::string>;

class FeedFixture : public NewsFixture {
protected:
    void TearDown() override;

    // <response><list>...</list></response> with one <item> per entry.
    static std::string answerOf(const std::string& list, const std::vector<Entry>& entries);

    // A new screen of that kind on the stage, beneath the dialog box; with `wait`, once its
    // request has completed.
    template <class Screen>
    Screen& openFeed(bool wait = true)
    {
        closeFeed();
        auto s = Screen::make();
        feed = s;
        placeFeed(wait);
        return *s;
    }
    // Takes the screen off the stage, as leaving the module does.
    void closeFeed();
    // Presses at the centre of `row`, moves by dy and releases there.
    void pressMoveRelease(const platform::Element& row, double dy);
    // Until every picture load of the process has finished and the cache files are written.
    bool waitForLoads(const std::function<bool()>& done) const;

    std::shared_ptr<FeedScreen> feed;

private:
    void placeFeed(bool wait);
};

}  // namespace testsupport
