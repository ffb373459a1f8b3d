// The update check against a scripted server: badge arithmetic for the messenger and the three
// feeds (negative counts included), the values handed on in vars, the version entries, the
// busy flag, and failures that change nothing.
#include "Globals.h"
#include "ui/sidebar/ShellFixture.h"
#include "ui/sidebar/Sidebar.h"
#include "ui/sidebar/SidebarItem.h"

#include <optional>

namespace {

using testsupport::ToolkitStage;
using Badges = std::map<std::string, std::string>;

constexpr const char* updatesPath = "/KDXMobileAPI/api/system/checkupdates";
constexpr const char* greetingsPath = "/KDXMobileAPI/api/greetings/getall";

// The counters are passed as text so that a test can send an empty one or one that is no number.
// The answer's careers_count turns up as latest_career in the cache and in vars.
std::string updates(const std::string& messages, const std::string& news, const std::string& promotions,
                    const std::string& careers, const std::string& app = "1.0", const std::string& policy = "3")
{
    return "<Updates><new_message_count>" + messages + "</new_message_count><app_version>" + app +
           "</app_version><privacy_policy_version>" + policy + "</privacy_policy_version><latest_news>" + news +
           "</latest_news><latest_promotion>" + promotions + "</latest_promotion><careers_count>" + careers +
           "</careers_count></Updates>";
}

class SidebarUpdateCheckTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Has to be the receiver_cid that addUnread writes, or the unread messages would not
        // belong to this user.
        Globals::controlID = "10021";
        // Opening the sidebar also checks for greetings; an empty list answers that without
        // bringing up a dialog.
        server.answer(greetingsPath, 200, "<response><greetings/></response>");
        storeModules({{3, "Messenger"}, {1, "News and Updates"}, {2, "Promotions"}, {-1, "Careers"}, {4, "Links"}});
        sidebar = ToolkitStage::create<Sidebar>("Sidebar");
        // Putting the sidebar on the stage starts a greetings check of its own, so a request can
        // already be under way when a test begins.
        shell->stage().addChildAt(sidebar, 0);
    }

    void addUnread(int n)
    {
        for (int i = 0; i < n; ++i)
            Globals::executeSQL(
                "INSERT INTO messages (receiver_cid, sender_cid, message, read) VALUES ('10021', '20031', 'hi', 0)");
    }
    // Opens the sidebar and waits for the check to finish.
    void openAndWait()
    {
        // Needs a closed sidebar, since toggle() would close an open one. Tests that call this
        // again close the sidebar in between.
        sidebar->toggle();
        ASSERT_TRUE(waitForRequests());
    }
    Badges badges() const
    {
        Badges shown;
        for (const auto& r : sidebar->sidebarItemContainer().children())
            if (auto* i = dynamic_cast<SidebarItem*>(r.get()); i && i->badgeVisible())
                shown[i->shownName()] = i->badgeLabel();
        return shown;
    }
    // Gives nullopt for a missing entry, which keeps it apart from an entry with empty text.
    static std::optional<std::string> var(const std::string& name)
    {
        if (!Globals::vars.contains(name)) return std::nullopt;
        return Globals::varText(name);
    }

    std::shared_ptr<Sidebar> sidebar;
};

TEST_F(SidebarUpdateCheckTest, BadgeArithmetic)
{
    // A feed's badge is the server's counter minus the stored one, with a missing entry counting
    // as 0: 57 - 0 gives "57 new", 10 - 12 gives "-2 new", and a difference of 0 gives no badge.
    // The messenger adds instead: 3 waiting on the server and 2 unread in the local table give "5
    // new". In the last case "many" against a stored 1 gives no badge; read as 0 it would have
    // given "-1 new".
    const struct {
        const char* what;
        std::map<std::string, std::string> stored;  // cache entries before the check
        int unread;
        std::string answer;
        Badges expected;
    } cases[] = {
        {"fresh install", {}, 0, updates("0", "57", "0", "0"), {{"News and Updates", "57 new"}}},
        {"server counter two below the stored one",
         {{"latest_news", "12"}, {"latest_promotion", "0"}, {"latest_career", "0"}},
         0,
         updates("0", "10", "0", "0"),
         {{"News and Updates", "-2 new"}}},
        {"counters as stored",
         {{"latest_news", "10"}, {"latest_promotion", "4"}, {"latest_career", "2"}},
         0,
         updates("0", "10", "4", "2"),
         {}},
        {"unread local messages only",
         {{"latest_news", "0"}, {"latest_promotion", "0"}, {"latest_career", "0"}},
         4,
         updates("0", "0", "0", "0"),
         {{"Messenger", "4 new"}}},
        {"waiting and unread add up",
         {{"latest_news", "0"}, {"latest_promotion", "0"}, {"latest_career", "0"}},
         2,
         updates("3", "0", "0", "0"),
         {{"Messenger", "5 new"}}},
        {"promotions and careers",
         {{"latest_news", "1"}, {"latest_promotion", "3"}, {"latest_career", "5"}},
         0,
         updates("", "1", "7", "4"),
         {{"Promotions", "4 new"}, {"Careers", "-1 new"}}},
        {"counters that are no numbers", {{"latest_news", "1"}}, 0, updates("x", "many", "", "0"), {}},
    };
    for (const auto& c : cases) {
        // Clears what the case before stored, so that a feed missing from the case's entries
        // really has no stored counter.
        Globals::executeSQL("DELETE FROM cache");
        Globals::executeSQL("DELETE FROM messages");
        for (const auto& [entry, value] : c.stored) Globals::saveFile(entry, value);
        addUnread(c.unread);
        // Links appears in none of the expected badges, so this one has to be gone once the
        // sidebar has opened.
        sidebar->updateBadge("Links", "stale");
        server.answer(updatesPath, 200, c.answer);
        openAndWait();
        EXPECT_EQ(badges(), c.expected) << c.what;
        EXPECT_FALSE(sidebar->imBusy) << c.what;
        // Closes the sidebar so that the next case's openAndWait() opens it.
        sidebar->toggle();
    }
}

TEST_F(SidebarUpdateCheckTest, NewCountersWaitInVarsAndUnchangedOnesLeaveThem)
{
    Globals::saveFile("latest_news", "10");
    // The server's news counter equals the stored 10, so this value must survive the check.
    // Promotions and careers have no stored counter, and their new values do go into vars.
    Globals::vars["latest_news"] = std::string("old");
    server.answer(updatesPath, 200, updates("0", "10", "6", "2"));
    openAndWait();
    EXPECT_EQ(var("latest_news"), "old");
    EXPECT_EQ(var("latest_promotion"), "6");
    EXPECT_EQ(var("latest_career"), "2");
    // The check itself never marks a feed as seen.
    EXPECT_EQ(Globals::readFile("latest_promotion", true, "none"), "none");
}

TEST_F(SidebarUpdateCheckTest, RecordsNewerVersionsOnly)
{
    // The app's own version is not newer, so no entry is written and the fallback "none" comes
    // back. Privacy policy version 3 is recorded because nothing was stored before.
    server.answer(updatesPath, 200, updates("0", "0", "0", "0", Globals::getVersion(), "3"));
    openAndWait();
    EXPECT_EQ(Globals::readFile("app_version", true, "none"), "none");
    EXPECT_EQ(Globals::readFile("privacy_policy_version"), "3");
    sidebar->toggle();
    server.answer(updatesPath, 200, updates("0", "0", "0", "0", "9.9.9", "4"));
    openAndWait();
    EXPECT_EQ(Globals::readFile("app_version"), "9.9.9");
    EXPECT_EQ(Globals::readFile("privacy_policy_version"), "4");
}

TEST_F(SidebarUpdateCheckTest, SendsTheControlIdEncoded)
{
    // Sent as it stands, the & would end the value and is_crew=2 would become a parameter of its
    // own. Encoded as %26 and %3D, the whole text remains one value.
    Globals::controlID = "10021&is_crew=2";
    server.answer(updatesPath, 200, updates("0", "0", "0", "0"));
    openAndWait();
    std::vector<std::string> sent;
    // The request log also holds the greetings checks, so only targets that begin with the update
    // path are kept. Comparing with a list of one then proves that a single check was sent.
    for (const std::string& target : server.requests())
        if (target.rfind(updatesPath, 0) == 0) sent.push_back(target);
    EXPECT_EQ(sent, std::vector<std::string>{std::string(updatesPath) + "?recipient_control_id=10021%26is_crew%3D2"});
}

TEST_F(SidebarUpdateCheckTest, FailedOrUnreadableAnswersChangeNothingButTheBusyFlag)
{
    server.answer(updatesPath, 200, updates("2", "0", "0", "0"));
    openAndWait();
    const Badges before{{"Messenger", "2 new"}};
    ASSERT_EQ(badges(), before);
    // The first answer is well-formed and fails by its status alone; the second has status 200 but
    // breaks off after a readable 9, which must not be used either.
    for (const auto& [status, body] :
         {std::pair<int, std::string>{500, updates("0", "9", "9", "9")}, {200, "<Updates><latest_news>9</latest"}}) {
        server.answer(updatesPath, status, body);
        // Called directly because toggle() would rebuild the rows and lose the very badges that
        // have to stay.
        sidebar->checkUpdates();
        EXPECT_TRUE(sidebar->imBusy);
        ASSERT_TRUE(waitForRequests());
        EXPECT_FALSE(sidebar->imBusy) << status;
        EXPECT_EQ(badges(), before) << status;
        EXPECT_EQ(Globals::varText("latest_news"), "0") << status;
    }
}

TEST_F(SidebarUpdateCheckTest, OpeningTwiceDuringACheckSendsOneRequestButTwoGreetingChecks)
{
    ASSERT_TRUE(waitForRequests());  // the greetings check of the first showing
    // Removes the greetings marker, which would otherwise hold back the greetings checks counted
    // below.
    Globals::executeSQL("DELETE FROM cache");
    const int greetingsBefore = server.count(greetingsPath);
    server.answer(updatesPath, 200, updates("0", "0", "0", "0"));
    // Open, close, open, all before any answer is handled. The second opening finds imBusy set and
    // sends no update request, but the marker is not stored yet, so it does send another greetings
    // request.
    sidebar->toggle();
    EXPECT_TRUE(sidebar->imBusy);
    sidebar->toggle();
    sidebar->toggle();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(server.count(updatesPath), 1);
    EXPECT_EQ(server.count(greetingsPath) - greetingsBefore, 2);
    EXPECT_FALSE(sidebar->imBusy);
    // The sidebar is open after three calls, so this one closes it and the next opens it. With
    // imBusy cleared, that opening sends the second update request.
    sidebar->toggle();
    sidebar->toggle();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(server.count(updatesPath), 2);
}

}  // namespace
