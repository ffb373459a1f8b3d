// The synchronisation cycle against a scripted server: one upload per check, oldest first and
// people before the fleet; the refused fleet reply; the pulls stored unread; the busy flag and
// the 301-frame cadence.
#include "Globals.h"
#include "ui/screens/messenger/MessageSync.h"
#include "ui/screens/messenger/MessengerPaths.h"
#include "ui/sidebar/ShellFixture.h"

#include <algorithm>

namespace {

using namespace messengertest;

class MessageSyncTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Globals::controlID = "10021";
        Globals::isCrew = "1";
        Globals::fleet_code = "FLT-1";
        Globals::status_code = "ONBOARD";
        server.answer(pushPath, 200, "<PushMessage><response>true</response></PushMessage>");
        server.answer(fleetReplyPath, 200, "<response>true</response>");
        server.answer(popPath, 200, "<Messages/>");
        server.answer(fleetPath, 200, "<FleetMessages/>");
        sync->setHooks({[this] { ++listRefreshes; }, [this] { ++threadRefreshes; },
                        [this](const std::string& id) { labels.push_back(id); }, [this] { return thread; },
                        [this] { return active; }});
    }

    static std::int64_t write(const std::string& from, const std::string& to, const std::string& text)
    {
        Globals::executeSQL("INSERT INTO messages (sender_cid, receiver_cid, message) VALUES (:f, :t, :m)", "0",
                            {{":f", from}, {":t", to}, {":m", text}});
        return std::stoll(Globals::executeSQL("SELECT MAX(ID) AS id FROM messages").front()["id"]);
    }
    void check()
    {
        sync->checkNewMessages();
        ASSERT_TRUE(waitForRequests());
    }
    // The paths of the requests since the last call, without their queries.
    std::vector<std::string> sentSinceLast()
    {
        const auto all = server.requests();
        std::vector<std::string> paths;
        for (std::size_t i = seen; i < all.size(); ++i) paths.push_back(all[i].substr(0, all[i].find('?')));
        seen = all.size();
        return paths;
    }
    static std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (const SqlRow& r : Globals::executeSQL(
                 "SELECT sender_cid, receiver_cid, message, read, can_reply, datetime_uploaded IS NOT NULL AS up "
                 "FROM messages ORDER BY ID"))
            out.push_back(r["sender_cid"] + ">" + r["receiver_cid"] + " " + r["message"] + " r" + r["read"] + " c" +
                          r["can_reply"] + " u" + r["up"]);
        return out;
    }

    std::shared_ptr<MessageSync> sync = std::make_shared<MessageSync>();
    int listRefreshes = 0, threadRefreshes = 0;
    std::vector<std::string> labels;
    std::string thread;
    bool active = false;
    std::size_t seen = 0;
};

TEST_F(MessageSyncTest, EachCheckUploadsOneMessageOldestFirstAndPeopleBeforeTheFleet)
{
    const auto a = write("10021", "20031", "first to Maria");
    const auto reply = write("10021", "0", "ready to sign off");
    const auto b = write("10021", "20032", "then to Ana & co?");
    const std::vector<std::vector<std::string>> expected = {
        {pushPath}, {pushPath}, {fleetReplyPath}, {fleetPath, popPath}};
    for (const auto& paths : expected) {
        check();
        auto sent = sentSinceLast();
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, paths);
        EXPECT_FALSE(sync->imBusy);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{std::to_string(a), std::to_string(b), std::to_string(reply)}));
    EXPECT_EQ(sync->uploadingMessageID, "");
    const auto requests = server.requests();
    EXPECT_EQ(requests[0], std::string(pushPath) + "?sender_control_id=10021&recipient_control_id=20031&message=first%20to%20Maria");
    EXPECT_EQ(requests[1].substr(requests[1].find('?')), "?sender_control_id=10021&recipient_control_id=20032&message=then%20to%20Ana%20%26%20co%3F");
    EXPECT_EQ(requests[2], std::string(fleetReplyPath) +
                               "?fleet_code=FLT-1&status_code=ONBOARD&message=ready%20to%20sign%20off&responded_by=10021");
    EXPECT_EQ(Globals::executeSQL("SELECT COUNT(*) AS n FROM messages WHERE datetime_uploaded IS NULL").front()["n"], "0");
}

TEST_F(MessageSyncTest, FailedUploadStaysPendingAndIsSentAgain)
{
    write("10021", "20031", "hello");
    server.answer(pushPath, 500, "");
    check();
    EXPECT_EQ(rows(), (std::vector<std::string>{"10021>20031 hello r1 c1 u0"}));
    EXPECT_TRUE(labels.empty());
    EXPECT_FALSE(sync->imBusy);
    server.answer(pushPath, 200, "<response>true</response>");
    check();
    EXPECT_EQ(sentSinceLast(), (std::vector<std::string>{pushPath, pushPath}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"10021>20031 hello r1 c1 u1"}));
}

TEST_F(MessageSyncTest, FleetRefusalIsStampedAndShowsItsReasonOtherFailuresStayPending)
{
    const auto id = write("10021", "0", "can I go home?");
    server.answer(fleetReplyPath, 503, "Service Unavailable");
    check();
    EXPECT_EQ(rows(), (std::vector<std::string>{"10021>0 can I go home? r1 c1 u0"}));
    server.answer(fleetReplyPath, 403, "<Error><ExceptionMessage>No replies to this message.</ExceptionMessage></Error>");
    check();
    EXPECT_EQ(rows(), (std::vector<std::string>{"10021>0 No replies to this message. r1 c1 u1"}));
    EXPECT_EQ(labels, (std::vector<std::string>{std::to_string(id)}));
    EXPECT_FALSE(sync->imBusy);
}

TEST_F(MessageSyncTest, PullsAreStoredUnreadAndRefreshTheListAndTheOpenThread)
{
    thread = "20031";
    active = true;
    server.answer(popPath, 200,
                  "<Messages>"
                  "<Message><id>1</id><to>10021</to><message>Ingat!</message><d/><n/><from>20031</from></Message>"
                  "<Message><id>2</id><to>10021</to><message></message><d/><n/><from>20032</from></Message>"
                  "<Message><id>3</id><to>10021</to><message>Kumusta</message><d/><n/><from>20032</from></Message>"
                  "</Messages>");
    server.answer(fleetPath, 200,
                  "<FleetMessages>"
                  "<FleetMessage><sent_by_fleet>true</sent_by_fleet><message>Bulletin</message><can_reply>false</can_reply></FleetMessage>"
                  "<FleetMessage><sent_by_fleet>false</sent_by_fleet><message>Noted</message><can_reply>true</can_reply></FleetMessage>"
                  "<FleetMessage><sent_by_fleet>TRUE</sent_by_fleet><message>Crew change</message></FleetMessage>"
                  "</FleetMessages>");
    check();
    auto stored = rows();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"0>10021 Bulletin r0 c0 u1", "0>10021 Crew change r0 c1 u1",
                                                "10021>0 Noted r1 c1 u1", "20031>10021 Ingat! r0 c1 u1",
                                                "20032>10021 Kumusta r0 c1 u1"}));
    EXPECT_EQ(listRefreshes, 2);
    EXPECT_EQ(threadRefreshes, 1);  // only the pull held a message of the open thread
    const auto requests = server.requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), std::string(popPath) + "?recipient_control_id=10021"), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(),
                        std::string(fleetPath) + "?status_code=ONBOARD&fleet_code=FLT-1&responded_by=10021&count=0"),
              requests.end());

    // The next fleet pull counts the fleet's own rows only, not the crew member's reply.
    server.answer(popPath, 200, "<Messages/>");
    server.answer(fleetPath, 200, "<FleetMessages/>");
    check();
    const auto again = server.requests();
    EXPECT_NE(std::find(again.begin(), again.end(),
                        std::string(fleetPath) + "?status_code=ONBOARD&fleet_code=FLT-1&responded_by=10021&count=2"),
              again.end());
    EXPECT_EQ(listRefreshes, 2);  // empty answers refresh nothing
}

TEST_F(MessageSyncTest, AllotteePullsOnlyTheirMessagesAndUnreadableAnswersStoreNothing)
{
    Globals::isCrew = "2";
    server.answer(popPath, 200, "not xml at all");
    check();
    EXPECT_EQ(sentSinceLast(), (std::vector<std::string>{popPath}));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(listRefreshes, 0);
    EXPECT_FALSE(sync->imBusy);
}

TEST_F(MessageSyncTest, ChecksRunEvery301FramesAndABusyCheckIsSkipped)
{
    Globals::isCrew = "2";
    const auto pulls = [this] { return server.count(popPath); };
    for (int i = 0; i < 300; ++i) sync->frame();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(pulls(), 0);
    sync->frame();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(pulls(), 1);
    EXPECT_EQ(sync->checkIntervalCounter, 0);

    // An outstanding request skips the check, and the interval starts again.
    sync->imBusy = true;
    for (int i = 0; i < 301; ++i) sync->frame();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(pulls(), 1);
    EXPECT_EQ(sync->checkIntervalCounter, 0);
    sync->imBusy = false;
    for (int i = 0; i < 300; ++i) sync->frame();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(pulls(), 1);
    sync->frame();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(pulls(), 2);
}

}  // namespace
