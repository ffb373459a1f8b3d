// The contact directory and the conversation list: the refresh request and what it stores,
// the Velmora Team row that survives it, and the list's order, sub-texts and unread counts.
#include "Globals.h"
#include "ui/screens/messenger/Contacts.h"
#include "ui/sidebar/ShellFixture.h"

#include <algorithm>

namespace {

// The path alone is enough to script an answer. Recorded requests carry their query as well, so
// the tests append the expected query to this constant before comparing.
constexpr const char* contactsPath = "/QuorlinVRDSWebAPI/API/MobileApp/GetCrewAllotteeInfo";

// Each test starts as crew member 10021 of fleet ABC1 with one stored contact, the team row.
// Refresh tests script the server, run refresh() and compare directory(). List tests skip the
// server, write rows with message() and read Contacts::conversations(), which works from the
// stored tables.
class ContactsTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Globals::controlID = "10021";
        Globals::isCrew = "1";
        Globals::fleet_code = "ABC1";
        // The row carries a reply flag of 0 and a picture, values that differ from what a
        // refreshed contact gets (1 and an empty picture), so a refresh that rewrote it would show
        // in directory().
        Globals::executeSQL(
            "INSERT INTO contact_list (control_id, name, can_reply, image_url) "
            "VALUES ('100', 'Velmora Team', 0, 'http://pictures/team.png')");
    }

    // Runs the refresh to its end; true when it reported success.
    bool refresh()
    {
        // Counters rather than flags, so that a callback run twice is caught too: one success and
        // one failure add up to 2 and fail the check below. The callbacks hold references to these
        // locals, so the request has to end before this method returns.
        int success = 0, failure = 0;
        Contacts::updateContactList([&] { ++success; }, [&] { ++failure; });
        EXPECT_TRUE(waitForRequests());
        EXPECT_EQ(success + failure, 1);
        return success == 1;
    }

    // Joins the columns of each contact with bars, for example "20032|ANA O'NEIL|1|", where
    // nothing after the last bar means no picture. Rows come by ID, so the order of insertion is
    // part of what a comparison checks.
    static std::vector<std::string> directory()
    {
        std::vector<std::string> rows;
        for (const SqlRow& row :
             Globals::executeSQL("SELECT control_id, name, can_reply, image_url FROM contact_list ORDER BY ID"))
            rows.push_back(row["control_id"] + "|" + row["name"] + "|" + row["can_reply"] + "|" + row["image_url"]);
        return rows;
    }

    // Stores a message directly, past the sync code. The read flag defaults to 1, so a row that
    // should count as unread must pass 0.
    static void message(const std::string& from, const std::string& to, const std::string& text,
                        const std::string& datetime, int read = 1)
    {
        Globals::executeSQL(
            "INSERT INTO messages (sender_cid, receiver_cid, message, datetime, read) "
            "VALUES (:from, :to, :text, :at, :read)",
            "0",
            {{":from", from},
             {":to", to},
             {":text", text},
             {":at", datetime},
             {":read", static_cast<std::int64_t>(read)}});
    }
};

// Of the five people in the answer two remain. Both spellings of the relation Self are dropped, as
// is the son without an id.
TEST_F(ContactsTest, CrewRefreshSendsItsParametersAndStoresEveryoneButSelf)
{
    // This contact is missing from the answer and must be gone afterwards, which shows that a
    // refresh replaces the directory rather than adding to it.
    Globals::executeSQL("INSERT INTO contact_list (control_id, name) VALUES ('999', 'Old Contact')");
    // The second self entry has id 10099, which is not the user's, so it is the relation and not
    // the id that excludes it. The apostrophe in O'NEIL checks that a name reaches the table
    // unharmed by SQL quoting.
    server.answer(
        contactsPath, 200,
        "<CrewAllotteeInfo>"
        "<Person><Relation>Self</Relation><KinControlID>10021</KinControlID><FullName>JUAN</FullName></Person>"
        "<Person><Relation>WIFE</Relation><KinControlID>20031</KinControlID><FullName>MARIA R DELA "
        "CRUZ</FullName></Person>"
        "<Person><Relation>self</Relation><KinControlID>10099</KinControlID><FullName>X</FullName></Person>"
        "<Person><Relation>SON</Relation><KinControlID></KinControlID><FullName>NO ID</FullName></Person>"
        "<Person><Relation>DAUGHTER</Relation><KinControlID>20032</KinControlID><FullName>ANA "
        "O'NEIL</FullName></Person>"
        "</CrewAllotteeInfo>");
    ASSERT_TRUE(refresh());
    // The team row keeps its place and its columns, and the new contacts follow in the order of
    // the answer with replies allowed.
    EXPECT_EQ(directory(), (std::vector<std::string>{"100|Velmora Team|0|http://pictures/team.png",
                                                     "20031|MARIA R DELA CRUZ|1|", "20032|ANA O'NEIL|1|"}));
    // The target is compared whole, so the empty parameters and their order count too. isCrew is
    // sent as False even though the session is a crew member's.
    const auto sent = server.requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        std::string(contactsPath) +
                            "?controlID=10021&lastName=&firstName=&middleName=&idNumber=&kinControlID=&isCrew=False"),
              sent.end());
}

// For an allottee the answer is read from other elements: the id from ControlID and the name from
// three parts joined by blanks, so ANA, B and CRUZ become "ANA B CRUZ".
TEST_F(ContactsTest, AllotteeContactIsTheCrewMemberByFullName)
{
    Globals::controlID = "20031";
    Globals::isCrew = "2";
    server.answer(
        contactsPath, 200,
        "<CrewAllotteeInfo><Person><Relation>WIFE</Relation><ControlID>10021</ControlID>"
        "<CrewFirstName>ANA</CrewFirstName><CrewMiddleName>B</CrewMiddleName><CrewLastName>CRUZ</CrewLastName>"
        "</Person></CrewAllotteeInfo>");
    ASSERT_TRUE(refresh());
    EXPECT_EQ(directory().back(), "10021|ANA B CRUZ|1|");
    // The user's own id goes into kinControlID and controlID stays empty, the reverse of the crew
    // request.
    EXPECT_EQ(server.requests().back(),
              std::string(contactsPath) +
                  "?controlID=&lastName=&firstName=&middleName=&idNumber=&kinControlID=20031&isCrew=False");
    // No fleet for an allottee.
    const auto list = Contacts::conversations();
    // The fleet code from SetUp is still set, so it is the kind of user that keeps the fleet entry
    // out. Only the team row and the crew member remain.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].controlID, "100");
    EXPECT_EQ(list[1].controlID, "10021");
}

// An error status, and an answer that is no XML at all (an error page served with 200).
class ContactsRefreshFailure : public ContactsTest,
                               public ::testing::WithParamInterface<std::pair<int, const char*>> {};

// Two rows are stored beforehand, the team and MARIA. A refresh that cleared the table before it
// had checked the answer would lose them.
TEST_P(ContactsRefreshFailure, KeepsTheStoredContacts)
{
    Globals::executeSQL("INSERT INTO contact_list (control_id, name) VALUES ('20031', 'MARIA')");
    const auto before = directory();
    server.answer(contactsPath, GetParam().first, GetParam().second);
    EXPECT_FALSE(refresh());
    EXPECT_EQ(directory(), before);
}

// The first body is well-formed XML, so only the status can make that case fail. The second has a
// good status, so only its content can.
INSTANTIATE_TEST_SUITE_P(Answers, ContactsRefreshFailure,
                         ::testing::Values(std::pair<int, const char*>{500, "<Error/>"},
                                           std::pair<int, const char*>{200, "Service temporarily unavailable"}));

// The latest message in either direction places a conversation. The user's own 11:30 reply puts
// 202 first, then come 203 at 10:00, 201 at 09:00 and the team at 08:00. The fleet and 204 have no
// messages and follow, the fleet ahead although it has no contact row.
TEST_F(ContactsTest, ConversationsWithMessagesComeNewestFirstThenTheRestInOrder)
{
    for (const char* id : {"201", "202", "203", "204"})
        Globals::executeSQL("INSERT INTO contact_list (control_id, name) VALUES (:id, :name)", "0",
                            {{":id", std::string(id)}, {":name", std::string("Contact ") + id}});
    message("201", "10021", "nine", "2025-06-01 09:00:00");
    message("202", "10021", "eleven", "2025-06-01 11:00:00", 0);
    // The reply changes the sub-text and time of 202 but not its unread count, which stays 1 for
    // the 11:00 message.
    message("10021", "202", "my own later reply, unsent", "2025-06-01 11:30:00");
    message("203", "10021", "ten", "2025-06-01 10:00:00", 0);
    message("203", "10021", "ten again", "2025-06-01 10:00:00", 0);
    message("100", "10021", "welcome", "2025-06-01 08:00:00", 0);

    const auto list = Contacts::conversations();
    std::vector<std::string> order;
    for (const auto& c : list) order.push_back(c.controlID);
    // Contact 203's two rows share one time: the one written last is its newest.
    EXPECT_EQ(order, (std::vector<std::string>{"202", "203", "201", "100", "0", "204"}));

    struct Expected {
        const char* id;
        const char* subText;
        const char* date;
        std::int64_t unread;
        const char* canReply;
    };
    // These rows stand in the order checked above, as the loop below pairs them with the list by
    // index.
    const Expected expected[] = {
        {"202", "You: my own later reply, unsent", "2025-06-01 11:30:00", 1, "1"},
        {"203", "ten again", "2025-06-01 10:00:00", 2, "1"},
        {"201", "nine", "2025-06-01 09:00:00", 0, "1"},
        {"100", "welcome", "2025-06-01 08:00:00", 1, "0"},
        {"0", Contacts::noMessages, "", 0, "0"},
        {"204", Contacts::noMessages, "", 0, "1"},
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(list[i].subText, expected[i].subText);
        EXPECT_EQ(list[i].date, expected[i].date);
        EXPECT_EQ(list[i].newItems, expected[i].unread);
        EXPECT_EQ(list[i].canReply, expected[i].canReply);
    }
    // Index 4 is the fleet entry, whose name is built from the fleet code. Index 3 is the team,
    // whose stored picture address is passed through.
    EXPECT_EQ(list[4].name, "Fleet Messages (ABC1)");
    EXPECT_EQ(list[3].imageURL, "http://pictures/team.png");
}

// The fleet's two unread messages count and the user's 09:30 reply does not. The 10:00 bulletin is
// the newest, so the entry shows its text.
TEST_F(ContactsTest, FleetEntryCountsOnlyTheFleetsUnreadRowsAndCarriesItsReplyFlag)
{
    message("0", "10021", "crew change", "2025-06-01 09:00:00", 0);
    // Written out in SQL because message() leaves can_reply at the column's default. The 0 given
    // here is what the entry reports below.
    Globals::executeSQL(
        "INSERT INTO messages (sender_cid, receiver_cid, message, datetime, read, can_reply) "
        "VALUES ('0', '10021', 'bulletin', '2025-06-01 10:00:00', 0, 0)");
    message("10021", "0", "ready", "2025-06-01 09:30:00");
    const auto list = Contacts::conversations();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].controlID, "0");
    EXPECT_EQ(list[0].subText, "bulletin");
    EXPECT_EQ(list[0].newItems, 2);
    EXPECT_EQ(list[0].canReply, "0");
}

}  // namespace
