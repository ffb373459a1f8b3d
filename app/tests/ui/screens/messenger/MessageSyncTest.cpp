// The synchronisation cycle against a scripted server: uploads one after another, oldest first
// and people before the fleet, each with the client id it keeps through retries; the refused
// fleet reply; pulls stored unread, once by their server ids, and acknowledged by the next
// pull; requests that never run beside themselves; the 301-frame cadence; rows from before
// client ids existed.
#include "Globals.h"
#include "platform/Services.h"
#include "platform/testing/SequenceRandom.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/screens/messenger/MessageSync.h"
#include "ui/screens/messenger/MessengerPaths.h"
#include "ui/sidebar/ShellFixture.h"

#include <algorithm>
#include <regex>

namespace {

using namespace messengertest;
using platform::testing::TestEventLoop;
using V = std::vector<std::string>;

class MessageSyncTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        static_cast<platform::testing::SequenceRandom&>(*platform::services().random)
            .setValues({0.1, 0.5, 0.9, 0.3, 0.7});
        Globals::controlID = "10021";
        Globals::isCrew = "1";
        Globals::fleet_code = "FLT-1";
        Globals::status_code = "ONBOARD";
        server.answer(pushPath, 200, "<PushMessage><id>1</id><response>true</response></PushMessage>");
        server.answer(fleetReplyPath, 200, "<response>true</response>");
        server.answer(popPath, 200, "<Messages/>");
        server.answer(fleetPath, 200, "<FleetMessages/>");
        sync->setHooks({[this] { ++listRefreshes; }, [this] { ++threadRefreshes; },
                        [this](const std::string& id) { labels.push_back(id); }, [this] { return thread; },
                        [this] { return active; }});
    }
    void TearDown() override
    {
        for (const char* path : {pushPath, popPath, fleetPath}) server.release(path);
        ShellFixture::TearDown();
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
    // The request targets for `path`, with their queries, in arrival order.
    V sent(const std::string& path) const
    {
        V out;
        for (const std::string& target : server.requests())
            if (target.substr(0, target.find('?')) == path) out.push_back(target);
        return out;
    }
    static std::string param(const std::string& target, const std::string& name)
    {
        const std::regex pattern("[?&]" + name + "=([^&]*)");
        std::smatch match;
        return std::regex_search(target, match, pattern) ? match[1].str() : "<none>";
    }
    static std::string clientIdOf(std::int64_t id)
    {
        return Globals::executeSQL("SELECT client_id FROM messages WHERE ID = :id", "", {{":id", id}})
            .front()["client_id"];
    }
    static V rows()
    {
        V out;
        for (const SqlRow& r : Globals::executeSQL(
                 "SELECT sender_cid, receiver_cid, message, read, can_reply, datetime_uploaded IS NOT NULL AS up "
                 "FROM messages ORDER BY ID"))
            out.push_back(r["sender_cid"] + ">" + r["receiver_cid"] + " " + r["message"] + " r" + r["read"] + " c" +
                          r["can_reply"] + " u" + r["up"]);
        return out;
    }

    std::shared_ptr<MessageSync> sync = std::make_shared<MessageSync>();
    int listRefreshes = 0, threadRefreshes = 0;
    V labels;
    std::string thread;
    bool active = false;
};

TEST_F(MessageSyncTest, OneCheckUploadsEveryPendingMessageInTurnPeopleFirstEachWithItsOwnClientId)
{
    const auto a = write("10021", "20031", "first to Maria");
    const auto reply = write("10021", "0", "ready to sign off");
    const auto b = write("10021", "20032", "then to Ana & co?");
    write("20031", "10021", "kept for another person's session");  // not the user's: never uploaded
    check();
    const V pushes = sent(pushPath), replies = sent(fleetReplyPath);
    ASSERT_EQ(pushes.size(), 2u);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(sent(popPath).size(), 1u);
    EXPECT_EQ(sent(fleetPath).size(), 1u);
    EXPECT_EQ(labels, (V{std::to_string(a), std::to_string(b), std::to_string(reply)}));
    EXPECT_EQ(pushes[0],
              std::string(pushPath) +
                  "?sender_control_id=10021&recipient_control_id=20031&message=first%20to%20Maria&client_id=" +
                  clientIdOf(a));
    EXPECT_EQ(pushes[1].substr(pushes[1].find('?')),
              "?sender_control_id=10021&recipient_control_id=20032&message=then%20to%20Ana%20%26%20co%3F&client_id=" +
                  clientIdOf(b));
    EXPECT_EQ(replies[0], std::string(fleetReplyPath) +
                              "?fleet_code=FLT-1&status_code=ONBOARD&message=ready%20to%20sign%20off&responded_by=10021"
                              "&client_id=" +
                              clientIdOf(reply));
    const std::regex hex32("[0-9a-f]{32}");
    for (const auto id : {a, b, reply}) EXPECT_TRUE(std::regex_match(clientIdOf(id), hex32)) << clientIdOf(id);
    EXPECT_NE(clientIdOf(a), clientIdOf(b));
    EXPECT_NE(clientIdOf(b), clientIdOf(reply));
    EXPECT_EQ(sync->uploadingMessageID, "");
    EXPECT_FALSE(sync->uploading);
    EXPECT_EQ(Globals::executeSQL("SELECT COUNT(*) AS n FROM messages WHERE datetime_uploaded IS NULL").front()["n"],
              "1");
}

// An install from before client ids: its rows stay, and a pending one gets its id before its
// first upload and keeps it for the retry after a lost answer.
TEST_F(MessageSyncTest, RowsFromBeforeClientIdsAreKeptAndAPendingOneKeepsItsNewIdThroughRetries)
{
    Globals::executeSQL("DROP TABLE messages");
    Globals::executeSQL(
        "CREATE TABLE messages (ID INTEGER PRIMARY KEY AUTOINCREMENT, receiver_cid TEXT NOT NULL, "
        "sender_cid TEXT NOT NULL, datetime DATETIME DEFAULT CURRENT_TIMESTAMP, message TEXT NOT NULL, "
        "datetime_uploaded DATETIME, read INTEGER DEFAULT 1, can_reply INTEGER DEFAULT 1)");
    Globals::executeSQL(
        "INSERT INTO messages (receiver_cid, sender_cid, message, datetime_uploaded, read) "
        "VALUES ('10021', '20031', 'Ingat!', '2025-12-20 08:00:00', 0)");
    const auto pending = write("10021", "20031", "typed offline");
    Globals::executeSQL("DELETE FROM cache WHERE content = 'Ver4'");
    Globals::closeDatabase();
    ASSERT_TRUE(Globals::initialize());
    EXPECT_EQ(rows(), (V{"20031>10021 Ingat! r0 c1 u1", "10021>20031 typed offline r1 c1 u0"}));
    EXPECT_EQ(Globals::executeSQL("SELECT * FROM cache WHERE content = 'Ver4'").size(), 1u);
    EXPECT_TRUE(Globals::executeSQL("SELECT client_id FROM messages WHERE ID = :id", "0", {{":id", pending}})
                    .front()
                    .isNull("client_id"));

    server.answer(pushPath, 502, "Bad Gateway");
    check();
    const std::string given = clientIdOf(pending);
    EXPECT_EQ(given.size(), 32u);
    server.answer(pushPath, 200, "<PushMessage><id>1</id><response>true</response></PushMessage>");
    check();
    const V pushes = sent(pushPath);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(param(pushes[0], "client_id"), given);
    EXPECT_EQ(param(pushes[1], "client_id"), given);
    EXPECT_EQ(rows().back(), "10021>20031 typed offline r1 c1 u1");
}

// A refusal marks the message not sent and the queue goes on behind it; after a fault that a
// retry may mend (no answer, a time-out, a rate limit, the server's own trouble) the queue
// waits for the next check. (A 401 ends the session instead.)
TEST_F(MessageSyncTest, ARefusedUploadIsMarkedNotSentAndTheNextGoesAPassingFaultKeepsItPending)
{
    const struct {
        int status;  // 0: no server answers
        bool refused;
    } cases[] = {{400, true},  {403, true},  {404, true},  {413, true},  {0, false},
                 {408, false}, {429, false}, {500, false}, {503, false}, {502, false}};
    const std::string root = server.root();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Globals::executeSQL("DELETE FROM messages");
        labels.clear();
        const auto a = write("10021", "20031", "to a contact the server refuses");
        write("10021", "0", "reply behind it");
        server.answer(pushPath, c.status, "<Error>refused</Error>");
        Globals::setServerRoot(c.status == 0 ? "http://127.0.0.1:9/" : root);
        check();
        EXPECT_EQ(
            Globals::executeSQL("SELECT not_sent FROM messages WHERE ID = :id", "0", {{":id", a}}).front()["not_sent"],
            c.refused ? "1" : "0");
        const V expected = {"10021>20031 to a contact the server refuses r1 c1 u0",
                            std::string("10021>0 reply behind it r1 c1 u") + (c.refused ? "1" : "0")};
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(labels.size(), c.refused ? 2u : 0u);
        EXPECT_FALSE(sync->uploading);
    }
    // A message marked not sent waits for the user: later checks do not send it.
    Globals::setServerRoot(root);
    server.answer(pushPath, 200, "<PushMessage><id>1</id><response>true</response></PushMessage>");
    Globals::executeSQL("UPDATE messages SET not_sent = 1");
    const int before = server.count(pushPath);
    check();
    EXPECT_EQ(server.count(pushPath), before);
}

TEST_F(MessageSyncTest, FleetRefusalIsStampedAndShowsItsReasonOtherRefusalsAreNotSentFaultsStayPending)
{
    const auto id = write("10021", "0", "can I go home?");
    server.answer(fleetReplyPath, 503, "Service Unavailable");
    check();
    EXPECT_EQ(rows(), (V{"10021>0 can I go home? r1 c1 u0"}));
    server.answer(fleetReplyPath, 400, "the message is too long");
    check();
    EXPECT_EQ(Globals::executeSQL("SELECT not_sent FROM messages").front()["not_sent"], "1");
    Globals::executeSQL("UPDATE messages SET not_sent = 0");
    labels.clear();
    server.answer(fleetReplyPath, 403,
                  "<Error><ExceptionMessage>No replies to this message.</ExceptionMessage></Error>");
    check();
    EXPECT_EQ(rows(), (V{"10021>0 No replies to this message. r1 c1 u1"}));
    EXPECT_EQ(labels, (V{std::to_string(id)}));
    EXPECT_FALSE(sync->uploading);
}

TEST_F(MessageSyncTest, PullsAreStoredUnreadOnceEachAndRefreshTheListAndTheOpenThread)
{
    thread = "20031";
    active = true;
    // Person-to-person ids and the fleet's two id spaces may share numbers.
    server.answer(popPath, 200,
                  "<Messages>"
                  "<Message><id>5</id><to>10021</to><message>Ingat!</message><d/><n/><from>20031</from></Message>"
                  "<Message><id>6</id><to>10021</to><message></message><d/><n/><from>20032</from></Message>"
                  "<Message><id>7</id><to>10021</to><message>Kumusta</message><d/><n/><from>20032</from></Message>"
                  "</Messages>");
    server.answer(
        fleetPath, 200,
        "<FleetMessages>"
        "<FleetMessage><id>5</id><sent_by_fleet>true</sent_by_fleet><message>Bulletin</message><can_reply>false</"
        "can_reply></FleetMessage>"
        "<FleetMessage><id>5</id><sent_by_fleet>false</sent_by_fleet><message>Noted</message><can_reply>true</"
        "can_reply></FleetMessage>"
        "<FleetMessage><id>6</id><sent_by_fleet>TRUE</sent_by_fleet><message>Crew change</message></FleetMessage>"
        "</FleetMessages>");
    check();
    const V expected = {"0>10021 Bulletin r0 c0 u1", "0>10021 Crew change r0 c1 u1", "10021>0 Noted r1 c1 u1",
                        "20031>10021 Ingat! r0 c1 u1", "20032>10021 Kumusta r0 c1 u1"};
    auto stored = rows();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(listRefreshes, 2);
    EXPECT_EQ(threadRefreshes, 1);  // only the pull held a message of the open thread
    EXPECT_NE(sent(fleetPath).front().find("?status_code=ONBOARD&fleet_code=FLT-1&responded_by=10021&count=0&wait=25"),
              std::string::npos);

    // The same messages offered again (a lost answer, or a pull beside a pull) are not doubled;
    // the fleet pull counts the fleet's own rows only, not the crew member's reply.
    check();
    stored = rows();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(param(sent(fleetPath).back(), "count"), "2");
    EXPECT_EQ(listRefreshes, 2);  // nothing new, nothing refreshed
    EXPECT_EQ(threadRefreshes, 1);
}

// The pull acknowledges what the device holds: a non-empty answer is followed at once by the
// pull that says so; a message that can never be stored is acknowledged too, or it would be
// offered for ever.
TEST_F(MessageSyncTest, EachPullAcknowledgesTheMessagesOfTheAnswerBefore)
{
    Globals::isCrew = "2";
    server.answer(popPath, 200,
                  "<Messages>"
                  "<Message><id>7</id><to>10021</to><message>Ingat!</message><d/><n/><from>20031</from></Message>"
                  "<Message><id>8</id><to>10021</to><message></message><d/><n/><from>20031</from></Message>"
                  "</Messages>");
    check();
    // The scripted server ignores acknowledgements and offers both again: stored once, and
    // with nothing new to acknowledge no third pull follows.
    V pulls = sent(popPath);
    ASSERT_EQ(pulls.size(), 2u);
    EXPECT_EQ(pulls[0], std::string(popPath) + "?recipient_control_id=10021&ack=&wait=25");
    EXPECT_EQ(pulls[1], std::string(popPath) + "?recipient_control_id=10021&ack=7%2C8&wait=25");
    EXPECT_EQ(rows(), (V{"20031>10021 Ingat! r0 c1 u1"}));
    EXPECT_EQ(Globals::executeSQL("SELECT server_id FROM messages").front()["server_id"], "p:7");

    server.answer(popPath, 200, "<Messages/>");
    check();
    check();
    pulls = sent(popPath);
    ASSERT_EQ(pulls.size(), 4u);
    EXPECT_EQ(param(pulls[2], "ack"), "7%2C8");  // the answer before held them still
    EXPECT_EQ(param(pulls[3], "ack"), "");
    EXPECT_EQ(listRefreshes, 1);
}

TEST_F(MessageSyncTest, AnUnreadableAnswerStoresNothingAndKeepsTheAcknowledgement)
{
    Globals::isCrew = "2";
    sync->ack = {"3"};
    server.answer(popPath, 200, "not xml at all");
    check();
    check();
    const V pulls = sent(popPath);
    ASSERT_EQ(pulls.size(), 2u);
    EXPECT_EQ(param(pulls[1], "ack"), "3");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(sent(fleetPath).size(), 0u);  // an allottee has no fleet thread
    EXPECT_EQ(listRefreshes, 0);
    EXPECT_FALSE(sync->pulling);
}

// A server that holds the pulls (nothing new yet, or a slow link): later checks send neither
// again, an upload goes meanwhile, and the fleet message that the slow pull brings is stored
// once and counted, so the next fleet pull neither doubles nor skips.
TEST_F(MessageSyncTest, HeldPullsAreNotSentAgainAndAnUploadDoesNotWaitBehindThem)
{
    server.hold(popPath);
    server.hold(fleetPath);
    sync->checkNewMessages();
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return server.count(popPath) == 1 && server.count(fleetPath) == 1; }));
    const auto id = write("10021", "20031", "while the pulls wait");
    sync->uploadPending();
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return labels.size() == 1; }));
    EXPECT_EQ(labels.front(), std::to_string(id));
    sync->checkNewMessages();
    sync->checkNewMessages();

    server.answer(fleetPath, 200,
                  "<FleetMessages><FleetMessage><id>9</id><sent_by_fleet>true</sent_by_fleet>"
                  "<message>Muster at 0800</message><can_reply>true</can_reply></FleetMessage></FleetMessages>");
    server.release(fleetPath);
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return !sync->pullingFleet; }));
    server.answer(fleetPath, 200, "<FleetMessages/>");
    sync->checkNewMessages();
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return server.count(fleetPath) == 2 && !sync->pullingFleet; }));
    EXPECT_EQ(param(sent(fleetPath).back(), "count"), "1");
    EXPECT_EQ(Globals::executeSQL("SELECT COUNT(*) AS n FROM messages WHERE sender_cid = '0'").front()["n"], "1");
    server.release(popPath);
    ASSERT_TRUE(waitForRequests());
    // Everything sent has arrived by now: the checks in between sent neither pull again.
    EXPECT_EQ(server.count(popPath), 1);
    EXPECT_EQ(server.count(fleetPath), 2);
    EXPECT_EQ(server.count(pushPath), 1);
}

TEST_F(MessageSyncTest, ChecksRunEvery301Frames)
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
    for (int i = 0; i < 300; ++i) sync->frame();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(pulls(), 1);
    sync->frame();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(pulls(), 2);
}

}  // namespace
