// Messages over HTTP: exactly-once pulls under concurrency, hand-over again after a failed
// write, links between people, and the fleet thread with its refusals.
#include "services/api/MessengerService.h"
#include "support/HttpClient.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

namespace velmora::test {
namespace {

const std::string kMessenger = "/KDXMobileAPI/api/messenger/";

// Holds the server and the request helpers the tests share. Google Test builds the fixture anew
// for each test, so messages and acknowledgements of one test do not reach the next and the counts
// below can rely on the seed.
class HttpMessenger : public ::testing::Test {
protected:
    // Sent on a connection signed in as `as`, the sender unless told otherwise.
    HttpReply push(const std::string& from, const std::string& to, const std::string& text, std::string as = {},
                   std::optional<std::string> clientId = {})
    {
        // Signing in as somebody other than the named sender lets a test name a sender who does
        // not exist.
        HttpClient client(server_.port(), server_.tokenFor(as.empty() ? from : as));
        std::map<std::string, std::string> params{
            {"sender_control_id", from}, {"recipient_control_id", to}, {"message", text}};
        // No value leaves the parameter out, while an empty string sends it empty. The server
        // treats the two differently: the first is a plain upload, the second is refused.
        if (clientId) params.emplace("client_id", *clientId);
        return client.get(kMessenger + "pushmessage?" + HttpClient::query(params));
    }
    // The texts of one pull, read by position as the app reads them (3rd text, 6th sender).
    static std::vector<std::pair<std::string, std::string>> messagesOf(const std::string& body)
    {
        // Pairs of text and sender, in the order of the answer.
        std::vector<std::pair<std::string, std::string>> out;
        const XmlAnswer answer(body);  // named: its nodes live only as long as it does
        for (auto message : XmlAnswer::children(answer.root())) {
            const auto fields = XmlAnswer::children(message);
            // Positions count from 0, so 2 is the third element and 5 the sixth. An element added
            // or moved before them would break the app's reading, and this one with it.
            out.emplace_back(fields.at(2).text().as_string(), fields.at(5).text().as_string());
        }
        return out;
    }
    HttpReply fleet(HttpClient& client, const std::string& operation, std::map<std::string, std::string> params)
    {
        return client.get(kMessenger + operation + "?" + HttpClient::query(params));
    }

    TestServer server_;
};

TEST_F(HttpMessenger, ConcurrentPullsHandEachMessageOverExactlyOnce)
{
    constexpr int kMessages = 120;
    // All messages are stored before the first puller starts, so the eight threads compete for the
    // same backlog.
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(push("10021", "20032", "note " + std::to_string(i)).status, 200);
    const std::string token = server_.tokenFor("20032");

    std::mutex mutex;
    // A multiset keeps repeats. Were one message handed over twice, it would hold 121 texts and
    // the set made from it at the end only 120.
    std::multiset<std::string> received;
    std::vector<std::thread> pullers;
    for (int t = 0; t < 8; ++t) {
        pullers.emplace_back([&] {
            HttpClient client(server_.port(), token);
            // Eight threads with 20 rounds make 160 pulls for 120 messages.
            for (int round = 0; round < 20; ++round) {
                // Without an ack parameter a pull takes the messages with it, so no two threads
                // may get the same one.
                const auto reply = client.get(kMessenger + "popmessage?recipient_control_id=20032");
                // Locked only after the answer has arrived; held around the request, it would make
                // the pulls run one after another.
                std::lock_guard lock(mutex);
                for (const auto& [text, from] : messagesOf(reply.body)) {
                    EXPECT_EQ(from, "10021");
                    received.insert(text);
                }
            }
        });
    }
    // The set is read without the lock from here on, which needs all threads to have ended.
    for (auto& thread : pullers) thread.join();
    EXPECT_EQ(received.size(), static_cast<std::size_t>(kMessages));
    EXPECT_EQ(std::set<std::string>(received.begin(), received.end()).size(), received.size()) << "a duplicate";
}

TEST_F(HttpMessenger, AMessageWhoseAnswerWasNotWrittenComesAgainAtTheNextPull)
{
    // The token is needed twice: for the client's connection and for the header given to the
    // router directly.
    const std::string token = server_.tokenFor("10021");
    HttpClient client(server_.port(), token);
    ASSERT_EQ(push("20031", "10021", "are you there?").status, 200);
    // The seed holds two messages for 10021 already.
    auto lost =
        server_.router().handle("GET", kMessenger + "popmessage?recipient_control_id=10021", "", "Bearer " + token, "");
    // Two from the seed and the one just pushed.
    ASSERT_EQ(messagesOf(lost.body).size(), 3u);
    // Checked first, because calling an empty std::function throws.
    ASSERT_TRUE(lost.onSent);
    // Stands in for the connection reporting that the answer could not be written. Going through
    // the router makes this failure certain, where a broken socket would leave it to timing.
    lost.onSent(false);
    const auto again = client.get(kMessenger + "popmessage?recipient_control_id=10021");
    // Compares texts, senders and order at once.
    EXPECT_EQ(messagesOf(again.body), messagesOf(lost.body));
    // The pull before this one was really written to the client, so now the messages are gone.
    EXPECT_TRUE(messagesOf(client.get(kMessenger + "popmessage?recipient_control_id=10021").body).empty());
}

TEST_F(HttpMessenger, AcknowledgedPullsOfferWhatIsNotAcknowledgedAgainInOrder)
{
    HttpClient client(server_.port(), server_.tokenFor("10021"));
    // The ack parameter is sent even when empty. Its presence alone turns the pull into one that
    // keeps messages until they are acknowledged, unlike the plain pull, which has none.
    auto pull = [&](const std::string& ack) {
        const auto reply = client.get(kMessenger + "popmessage?" +
                                      HttpClient::query({{"recipient_control_id", "10021"}, {"ack", ack}}));
        EXPECT_EQ(reply.status, 200) << reply.body;
        std::vector<std::string> ids;
        const XmlAnswer answer(reply.body);
        for (auto message : XmlAnswer::children(answer.root()))
            ids.emplace_back(message.child("id").text().as_string());
        return ids;
    };
    ASSERT_EQ(push("20031", "10021", "three").status, 200);
    // The seed holds two messages for 10021 already, and one of his for 20031.
    const auto offered = pull("");
    ASSERT_EQ(offered.size(), 3u);
    // Compared as numbers, since as text "10" would sort before "9".
    EXPECT_LT(std::stoll(offered[0]), std::stoll(offered[1]));
    EXPECT_LT(std::stoll(offered[1]), std::stoll(offered[2]));
    EXPECT_EQ(pull(""), offered) << "nothing acknowledged: the same again";
    // Acknowledging the first leaves the second and third, still in order.
    EXPECT_EQ(pull(offered[0]), (std::vector<std::string>{offered[1], offered[2]}));

    HttpClient daughter(server_.port(), server_.tokenFor("20031"));
    // An empty ack shows her message without removing it, so it is still waiting when he tries to
    // acknowledge it.
    const XmlAnswer hers(daughter.get(kMessenger + "popmessage?recipient_control_id=20031&ack=").body);
    ASSERT_EQ(XmlAnswer::children(hers.root()).size(), 1u);
    const std::string herId = XmlAnswer::children(hers.root()).front().child("id").text().as_string();
    // A foreign id in the list is passed over without spoiling the rest: his second message is
    // acknowledged and only the third remains.
    EXPECT_EQ(pull(herId + "," + offered[1]), (std::vector<std::string>{offered[2]}));
    EXPECT_EQ(server_.store().countWaitingMessages("20031"), 1) << "his ack of her message changed nothing";

    // Not a number, an empty piece in the middle, a trailing comma, a negative id and a space
    // instead of a comma: each makes the whole request a 400.
    for (const std::string bad : {"x", "1,,2", "1,", "-1", "1 2"})
        EXPECT_EQ(
            client
                .get(kMessenger + "popmessage?" + HttpClient::query({{"recipient_control_id", "10021"}, {"ack", bad}}))
                .status,
            400)
            << bad;
    // One id and 200 more make 201, too many for one request even though they are all the same.
    std::string tooMany = "1";
    for (int i = 0; i < 200; ++i) tooMany += ",1";
    EXPECT_EQ(client.get(kMessenger + "popmessage?recipient_control_id=10021&ack=" + tooMany).status, 400);
    // The last acknowledgement comes with its own pull, so the answer is already empty and the
    // store below has nothing left waiting.
    EXPECT_TRUE(pull(offered[2]).empty());
    EXPECT_EQ(server_.store().countWaitingMessages("10021"), 0);
}

// A full pull acknowledged whole must offer the next ones at once, not an empty answer while
// messages wait.
TEST_F(HttpMessenger, AcknowledgingAFullPullOffersTheNextOnes)
{
    HttpClient client(server_.port(), server_.tokenFor("10021"));
    // Returns the ids joined by commas, which is the form the ack parameter takes, so one pull's
    // result can be passed straight to the next.
    auto pull = [&](const std::string& ack) {
        const XmlAnswer answer(
            client
                .get(kMessenger + "popmessage?" + HttpClient::query({{"recipient_control_id", "10021"}, {"ack", ack}}))
                .body);
        std::string ids;
        for (auto message : XmlAnswer::children(answer.root()))
            ids += (ids.empty() ? "" : ",") + std::string(message.child("id").text().as_string());
        return ids;
    };
    // With the seed's two, 55 wait.
    for (int i = 0; i < 53; ++i) server_.store().addMessage(Message{0, "20031", "10021", "m", 1000});
    const std::string full = pull("");
    // A list of n ids has n - 1 commas, so this says that the first pull was filled to its limit.
    ASSERT_EQ(std::count(full.begin(), full.end(), ','), MessengerService::kMaxPull - 1);
    const std::string rest = pull(full);
    // Four commas are five ids: of the 55 waiting, 50 went with the first pull and the other five
    // come in the answer that acknowledges them.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), ','), 4) << rest;
    EXPECT_TRUE(pull(rest).empty());
}

TEST_F(HttpMessenger, OnlyLinkedPeopleCanWriteToEachOther)
{
    // The link works from the allottee's side too, not only from the crew member's.
    EXPECT_EQ(push("20031", "10021", "hello").status, 200);
    EXPECT_EQ(push("20031", "20032", "hello").status, 403) << "two allottees";
    EXPECT_EQ(push("10022", "20031", "hello").status, 403) << "another crew member's allottee";
    // An unknown sender is answered 404, not 403, although the connection is signed in as someone
    // else.
    EXPECT_EQ(push("99999", "10021", "hello", "20031").status, 404);
    EXPECT_EQ(push("20031", "10021", "").status, 400);
}

TEST_F(HttpMessenger, AnUploadSentAgainIsAnsweredAsTheFirstAndStoredOnce)
{
    const std::string key = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    // Taken as a baseline, so the check below does not depend on what the seed holds for this
    // person.
    const auto waiting = server_.store().countWaitingMessages("20032");
    const auto first = push("10021", "20032", "hello", {}, key);
    ASSERT_EQ(first.status, 200);
    EXPECT_FALSE(XmlAnswer(first.body).text("id").empty());
    // The whole body must match, the id included, so the app cannot tell a repeat from the first
    // answer.
    EXPECT_EQ(push("10021", "20032", "hello", {}, key).body, first.body);
    EXPECT_EQ(server_.store().countWaitingMessages("20032"), waiting + 1);
    EXPECT_NE(push("10021", "20032", "hello").body, first.body) << "without a key every upload is new";
    // Refused are an empty key, a space, a slash, bytes outside ASCII and 65 characters. The next
    // check shows that 64 are still accepted.
    for (const std::string& bad : std::vector<std::string>{"", "a b", "a/b", "caf\xc3\xa9", std::string(65, 'a')})
        EXPECT_EQ(push("10021", "20032", "hello", {}, bad).status, 400) << bad;
    EXPECT_EQ(push("10021", "20032", "hello", {}, std::string(64, 'a')).status, 200);

    HttpClient client(server_.port(), server_.tokenFor("10021"));
    // Uses the key that already served for a message of the same person. The reply is stored all
    // the same, so the two operations do not take each other's keys for repeats.
    const std::map<std::string, std::string> reply{{"status_code", "ONBOARD"},
                                                   {"fleet_code", "FLT-ASIA1"},
                                                   {"responded_by", "10021"},
                                                   {"message", "Ready"},
                                                   {"client_id", key}};
    const auto accepted = fleet(client, "RespondToFleetMessage", reply);
    ASSERT_EQ(accepted.status, 200);
    // The office's latest message takes no replies now; the repeat was accepted before it.
    server_.store().addFleetMessage(FleetMessage{0, "FLT-ASIA1", "", "Bulletin", false, server_.clock().now()});
    // The repeat has to be recognised before the check whether replies are open; the other way
    // round it would get a 403 for something already stored.
    EXPECT_EQ(fleet(client, "RespondToFleetMessage", reply).body, accepted.body);
    EXPECT_EQ(server_.store().fleetResponses("FLT-ASIA1", "ONBOARD", "10021").size(), 1u);
}

TEST_F(HttpMessenger, FleetThreadGivesOnlyWhatTheDeviceDoesNotHold)
{
    HttpClient client(server_.port(), server_.tokenFor("10021"));
    const std::map<std::string, std::string> me{
        {"status_code", "ONBOARD"}, {"fleet_code", "FLT-ASIA1"}, {"responded_by", "10021"}};
    // Inserting into a map keeps the entries already there, so a value given by the test would win
    // over the common ones.
    auto with = [&](std::map<std::string, std::string> extra) {
        extra.insert(me.begin(), me.end());
        return extra;
    };
    ASSERT_EQ(fleet(client, "RespondToFleetMessage", with({{"message", "Ready to sign off"}})).status, 200);
    // A count of 0 says the device holds nothing, so the whole thread comes back.
    const XmlAnswer all(fleet(client, "getfleetmessage", with({{"count", "0"}})).body);
    std::vector<std::string> senders;
    for (auto message : XmlAnswer::children(all.root()))
        senders.emplace_back(message.child("sent_by_fleet").text().as_string());
    // Two messages of the office and then his own reply, which closes the thread.
    EXPECT_EQ(senders, (std::vector<std::string>{"true", "true", "false"}));
    EXPECT_EQ(XmlAnswer::children(all.root()).front().child("can_reply").text().as_string(), std::string("false"));
    // The thread has three entries, yet a count of 2 already gets an empty answer: the count
    // covers the office's messages, and his own reply is not sent on its own.
    EXPECT_TRUE(
        XmlAnswer::children(XmlAnswer(fleet(client, "getfleetmessage", with({{"count", "2"}})).body).root()).empty());
    // Naming another person than the one signed in is refused, here an allottee's id on the crew
    // member's connection.
    EXPECT_EQ(
        fleet(client, "getfleetmessage",
              {{"status_code", "ONBOARD"}, {"fleet_code", "FLT-ASIA1"}, {"responded_by", "20031"}, {"count", "0"}})
            .status,
        403);
}

// The fleet and status of a pull or a reply are the crew record's, whatever the request names.
TEST_F(HttpMessenger, FleetAndStatusComeFromTheCrewRecord)
{
    HttpClient client(server_.port(), server_.tokenFor("10021"));
    // The answer to the correct names, against which the answers to wrong ones are compared.
    const auto own =
        fleet(client, "getfleetmessage",
              {{"status_code", "ONBOARD"}, {"fleet_code", "FLT-ASIA1"}, {"responded_by", "10021"}, {"count", "0"}});
    ASSERT_EQ(own.status, 200);
    // One pair has a wrong fleet and the other a wrong status, so each is tried alone.
    const auto others = {std::pair{"FLT-OTHER", "ONBOARD"}, std::pair{"FLT-ASIA1", "VACATION"}};
    for (const auto& [fleetCode, status] : others)
        EXPECT_EQ(fleet(client, "getfleetmessage",
                        {{"fleet_code", fleetCode}, {"status_code", status}, {"responded_by", "10021"}, {"count", "0"}})
                      .body,
                  own.body)
            << fleetCode << ' ' << status;
    // A loop of its own, after the pulls: a reply adds to the thread, and sent in between it would
    // make the later bodies differ from the first.
    for (const auto& [fleetCode, status] : others)
        EXPECT_EQ(
            fleet(client, "RespondToFleetMessage",
                  {{"fleet_code", fleetCode}, {"status_code", status}, {"responded_by", "10021"}, {"message", "ok"}})
                .status,
            200)
            << fleetCode << ' ' << status;
    // Both replies are filed under the recorded fleet and status, not under the names they were
    // sent with.
    EXPECT_EQ(server_.store().fleetResponses("FLT-ASIA1", "ONBOARD", "10021").size(), 2u);
}

TEST_F(HttpMessenger, RefusedFleetRepliesCarryTheReason)
{
    HttpClient client(server_.port(), server_.tokenFor("10021"));
    // The latest office message decides whether replies are open, and the false here closes them.
    server_.store().addFleetMessage(FleetMessage{0, "FLT-ASIA1", "", "Bulletin", false, server_.clock().now()});
    const auto refused =
        fleet(client, "RespondToFleetMessage",
              {{"fleet_code", "FLT-ASIA1"}, {"status_code", "ONBOARD"}, {"message", "ok"}, {"responded_by", "10021"}});
    EXPECT_EQ(refused.status, 403);
    // Only the presence of a reason is checked, so its wording may change freely.
    EXPECT_FALSE(XmlAnswer(refused.body).text("ExceptionMessage").empty());
}

}  // namespace
}  // namespace velmora::test
