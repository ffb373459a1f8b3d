// The daily greetings check against a scripted server: at most one fetch per day of the month,
// the first greeting not yet shown, the marker, and failures that leave the marker alone.
#include "Globals.h"
#include "ui/DialogBox.h"
#include "ui/sidebar/ShellFixture.h"
#include "ui/sidebar/Sidebar.h"

namespace {

using testsupport::ToolkitStage;

constexpr const char* greetingsPath = "/KDXMobileAPI/api/greetings/getall";
// The order of the ids matters to the tests: with id 1 already recorded as shown, they expect the
// greeting with id 2.
constexpr const char* threeGreetings =
    "<response><greetings>"
    "<greeting><id>1</id><content>Good day from the Velmora team!</content></greeting>"
    "<greeting><id>2</id><content>Happy Seafarers' Day!</content></greeting>"
    "<greeting><id>3</id><content>Review your document checklist.</content></greeting>"
    "</greetings></response>";

class SidebarGreetingsTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        server.answer(greetingsPath, 200, threeGreetings);
        // Not on the stage: only the calls of each test fetch.
        sidebar = ToolkitStage::create<Sidebar>("Sidebar");
    }
    // Returns after the requests are done, so tests can read counts, tables and the dialog
    // straight away. A failing ASSERT in here ends this helper, not the test that called it.
    void fetch()
    {
        sidebar->getDailyMessages();
        ASSERT_TRUE(waitForRequests());
    }
    static std::vector<std::string> readGreetings()
    {
        std::vector<std::string> ids;
        for (const auto& row : Globals::executeSQL("SELECT ID FROM read_greetings ORDER BY ID"))
            ids.push_back(row["ID"]);
        return ids;
    }
    static bool hasMarker() { return Globals::fileDatetime("Quorlin.cch").has_value(); }

    std::shared_ptr<Sidebar> sidebar;
};

TEST_F(SidebarGreetingsTest, FetchesAtMostOncePerDayOfTheMonth)
{
    // What counts is the day of the month on the device's clock. A marker from 5 May or from 5
    // June a year ago therefore blocks a fetch on 5 June. With an offset of 8 hours, 20:00 UTC on
    // the 4th is 04:00 on the 5th, the same day as 01:00 UTC on the 5th (09:00), so nothing is
    // fetched. In the last case the marker falls on the 6th and now on the 5th: the days differ,
    // so it fetches although the marker is later than now.
    const struct {
        const char* marker;  // the marker's write time, UTC; nullptr: none
        const char* now;     // UTC
        int offset;          // the device's offset from UTC, seconds
        bool fetches;
    } cases[] = {
        {nullptr, "2025-06-05 12:00:00", 0, true},
        {"2025-05-05 10:00:00", "2025-06-05 12:00:00", 0, false},
        {"2024-06-05 10:00:00", "2025-06-05 12:00:00", 0, false},
        {"2025-06-05 01:00:00", "2025-06-05 23:00:00", 0, false},
        {"2025-06-04 23:00:00", "2025-06-05 01:00:00", 0, true},
        {"2025-06-04 20:00:00", "2025-06-05 01:00:00", 8 * 3600, false},
        {"2025-06-05 20:00:00", "2025-06-05 10:00:00", 8 * 3600, true},
    };
    for (const auto& c : cases) {
        // Removes the marker that a fetching case before this one has stored. Without this the
        // next case would not start from its own marker.
        Globals::executeSQL("DELETE FROM cache");
        if (c.marker) {
            Globals::saveFile("Quorlin.cch", "-");
            // Overwrites the entry's write time directly in the table, so the case does not depend
            // on the time saveFile gave it.
            Globals::executeSQL("UPDATE cache SET timestamp = :t WHERE name = 'Quorlin.cch'", "0", {{":t", c.marker}});
        }
        clock->setNow(DateTime::fromUtcText(c.now, 0)->utcMillis());
        clock->setUtcOffset(c.offset);
        // The server counts over the whole test, so each case looks at the difference.
        const int before = server.count(greetingsPath);
        fetch();
        EXPECT_EQ(server.count(greetingsPath) - before, c.fetches ? 1 : 0)
            << (c.marker ? c.marker : "no marker") << " / " << c.now << " / " << c.offset;
    }
}

TEST_F(SidebarGreetingsTest, ShowsTheFirstGreetingNotShownYetAndStoresTheMarker)
{
    Globals::executeSQL("INSERT INTO read_greetings (ID) VALUES (1)");
    fetch();
    EXPECT_TRUE(dialog->isActive());
    EXPECT_EQ(dialogMessage(), "Happy Seafarers' Day!");
    EXPECT_EQ(dialogTitle(), "");
    EXPECT_EQ(readGreetings(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Globals::readFile("Quorlin.cch"), "-");
    const auto target = server.requests().back();
    EXPECT_EQ(target, std::string(greetingsPath) + "?page_number=0");
}

TEST_F(SidebarGreetingsTest, AGreetingDroppedByABusyDialogStillCountsAsShown)
{
    // The dialog is taken before the greeting arrives. Id 1 must then be recorded although its
    // text did not replace the message on show.
    ASSERT_TRUE(dialog->displayMessage("Something else"));
    fetch();
    EXPECT_EQ(dialogMessage(), "Something else");
    EXPECT_EQ(readGreetings(), (std::vector<std::string>{"1"}));
}

TEST_F(SidebarGreetingsTest, AllShownGivesNoDialogButStillStoresTheMarker)
{
    for (int id : {1, 2, 3})
        Globals::executeSQL("INSERT INTO read_greetings (ID) VALUES (:id)", "0", {{":id", std::int64_t{id}}});
    fetch();
    EXPECT_FALSE(dialog->isActive());
    EXPECT_TRUE(hasMarker());
}

TEST_F(SidebarGreetingsTest, FailedOrUnreadableFetchLeavesTheMarkerSoTheNextCallTriesAgain)
{
    // The 500 answer carries a well-formed body, so it has to be refused for its status; the other
    // has a good status but XML that breaks off. Two calls giving two requests show that the first
    // left nothing behind to block the second.
    for (const auto& [status, body] : {std::pair<int, std::string>{500, threeGreetings}, {200, "<response><greet"}}) {
        server.answer(greetingsPath, status, body);
        const int before = server.count(greetingsPath);
        fetch();
        fetch();
        EXPECT_EQ(server.count(greetingsPath) - before, 2) << status;
        EXPECT_FALSE(hasMarker()) << status;
        EXPECT_TRUE(readGreetings().empty()) << status;
    }
}

}  // namespace
