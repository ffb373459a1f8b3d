// Pulls held open while there is nothing to give: woken by a write of this server at once, by
// another process's write at the re-check, answered empty when the wait is over or the server
// stops, and never in the way of other connections.
#include "support/HttpClient.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <future>
#include <thread>

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

// Both people used below are seeded by the test server: 10021 writes, 20032 receives.
const std::string kMessenger = "/KDXMobileAPI/api/messenger/";
// The query already holds one parameter, so the tests append more with a leading ampersand. Two
// tests also compare against this prefix or the fleet one to tell which person and topic a target
// belongs to.
const std::string kPull = kMessenger + "popmessage?recipient_control_id=20032";
// The count must equal the number of fleet messages already in the thread. With 2 there is nothing
// new to give and the pull is held; a lower count would be answered at once.
const std::string kFleetPull =
    kMessenger + "getfleetmessage?status_code=ONBOARD&fleet_code=FLT-ASIA1&responded_by=10021&count=2";
// Far below the longest wait: an answer this late came from the wait's end, not a wake-up.
constexpr auto kWellBeforeTheWaitEnds = 25s;

// The duration lets a test tell a wake-up from a wait that ran out, since both are answered with
// status 200.
struct Timed {
    HttpReply reply;
    std::chrono::steady_clock::duration took;
};

// One request on a connection of its own, answered on another thread.
std::future<Timed> sendAsync(TestServer& server, const std::string& person, const std::string& target)
{
    // The token is made on the calling thread and captured by value, but the server is captured by
    // reference and must outlive the task. It does, because the future of std::async waits for its
    // task when destroyed and the tests declare it after the server.
    return std::async(std::launch::async, [&server, token = server.tokenFor(person), target] {
        HttpClient client(server.port(), token);
        // Started after the client is built, so only the request itself is measured.
        const auto started = std::chrono::steady_clock::now();
        HttpReply reply = client.get(target);
        return Timed{std::move(reply), std::chrono::steady_clock::now() - started};
    });
}

// Polls the condition for up to 20 s.
bool eventually(const std::function<bool()>& condition)
{
    // The steady clock keeps the limit right if the system time is changed meanwhile.
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look, so that a condition that came true during the final sleep still counts.
    return condition();
}

std::vector<std::string> texts(const std::string& body)
{
    std::vector<std::string> out;
    // The nodes walked below belong to this object, so it has to stay a named local until the loop
    // is done.
    const XmlAnswer answer(body);
    for (auto message : XmlAnswer::children(answer.root()))
        out.emplace_back(message.child("message").text().as_string());
    return out;
}

TEST(HttpHeldPull, APushAnswersItAtOnceWhileOtherConnectionsAreServed)
{
    // Re-checks later than the longest wait: only the push's wake-up can answer early.
    TestServer server(ServerLimits{.holdRecheck = 60s});
    auto held = sendAsync(server, "20032", kPull + "&ack=&wait=50");
    // The push may only follow once the pull is registered. Sent earlier, the message would be
    // found straight away and the test would pass without any wake-up.
    ASSERT_TRUE(eventually([&] { return server.notifier().listeners("inbox:20032") == 1; }));

    // Enough connections to land on every serving thread, the held person's own among them.
    std::vector<std::future<Timed>> others;
    // Odd rounds sign in as 20032 and even ones as 10021, four connections each.
    for (int i = 0; i < 8; ++i)
        others.push_back(sendAsync(
            server, i % 2 ? "20032" : "10021",
            "/KDXMobileAPI/api/system/checkupdates?recipient_control_id=" + std::string(i % 2 ? "20032" : "10021")));
    for (auto& other : others) EXPECT_EQ(other.get().reply.status, 200);
    // Still one listener after all eight answers, so they were served during the hold and not
    // after it.
    EXPECT_EQ(server.notifier().listeners("inbox:20032"), 1u) << "answered before the others were";

    HttpClient sender(server.port(), server.tokenFor("10021"));
    ASSERT_EQ(
        sender.get(kMessenger + "pushmessage?sender_control_id=10021&recipient_control_id=20032&message=hi").status,
        200);
    const Timed answered = held.get();
    EXPECT_EQ(texts(answered.reply.body), std::vector<std::string>{"hi"});
    // 25 s lies below both the 50 s wait and the 60 s re-check, so neither of them can explain an
    // answer in time.
    EXPECT_LT(answered.took, kWellBeforeTheWaitEnds);
    EXPECT_EQ(server.notifier().listeners("inbox:20032"), 0u);
}

TEST(HttpHeldPull, AWriteOfAnotherProcessIsSeenAtTheRecheck)
{
    // The write gets the store itself, and the text is what the held pull must then bring.
    struct Case {
        const char* name;
        std::string target;
        std::function<void(Store&, std::int64_t now)> write;
        std::string text;
    };
    // A plain pull, one with an ack parameter and a fleet pull each have to look again on their
    // own, so each has a case.
    const std::vector<Case> cases = {
        {"pull", kPull + "&wait=50",
         [](Store& store, std::int64_t now) {
             store.addMessage(Message{0, "10021", "20032", "from afar", now});
         },
         "from afar"},
        {"acknowledged pull", kPull + "&ack=&wait=50",
         [](Store& store, std::int64_t now) {
             store.addMessage(Message{0, "10021", "20032", "from afar", now});
         },
         "from afar"},
        {"fleet pull", kFleetPull + "&wait=50",
         [](Store& store, std::int64_t now) {
             store.addFleetMessage(FleetMessage{0, "FLT-ASIA1", "", "office", true, now});
         },
         "office"},
    };
    for (const auto& c : cases) {
        // A new server for each case, so a message written in one cannot answer the next pull
        // before it is held. The 1 s re-check leaves ample room below the 25 s limit.
        TestServer server(ServerLimits{.holdRecheck = 1s});
        const std::string person = c.target.starts_with(kPull) ? "20032" : "10021";
        auto held = sendAsync(server, person, c.target);
        const std::string topic = person == "20032" ? "inbox:20032" : "fleet:FLT-ASIA1";
        ASSERT_TRUE(eventually([&] { return server.notifier().listeners(topic) == 1; })) << c.name;
        // Straight into the store, as velmora-admin or a second server would: nothing is notified.
        c.write(server.store(), server.clock().now());
        const Timed answered = held.get();
        EXPECT_EQ(texts(answered.reply.body), std::vector<std::string>{c.text}) << c.name;
        EXPECT_LT(answered.took, kWellBeforeTheWaitEnds) << c.name;
    }
}

TEST(HttpHeldPull, ItIsAnsweredEmptyWhenTheWaitIsOverOrTheServerStops)
{
    // A hold outlasts the time-out of reads and writes, and the stop's grace would outlast the wait.
    TestServer server(ServerLimits{.idleTimeout = 1s, .stallTimeout = 1s, .shutdownGrace = 60s});
    // Two seconds is longer than the 1 s idle and stall time-outs, so a hold cut short by either
    // would fail here.
    for (const std::string& target : {kPull + "&wait=2", kFleetPull + "&wait=2"}) {
        const bool fleet = target.starts_with(kFleetPull);
        auto held = sendAsync(server, fleet ? "10021" : "20032", target);
        EXPECT_TRUE(eventually([&] {
            return server.notifier().listeners(fleet ? "fleet:FLT-ASIA1" : "inbox:20032") == 1;
        })) << target;
        const HttpReply reply = held.get().reply;
        EXPECT_EQ(reply.status, 200);
        // An empty answer is still a complete XML document, not an empty body.
        EXPECT_TRUE(XmlAnswer(reply.body).ok());
        EXPECT_TRUE(texts(reply.body).empty());
    }

    auto held = sendAsync(server, "20032", kPull + "&ack=&wait=50");
    ASSERT_TRUE(eventually([&] { return server.notifier().listeners("inbox:20032") == 1; }));
    // Stopping has to answer the hold itself. If it only waited for open connections, the 60 s
    // grace would let the pull run its full 50 s and miss the 25 s limit.
    server.stop();
    const Timed answered = held.get();
    EXPECT_EQ(answered.reply.status, 200);
    EXPECT_TRUE(texts(answered.reply.body).empty());
    EXPECT_LT(answered.took, kWellBeforeTheWaitEnds);
}

TEST(HttpHeldPull, AConnectionClosedWhileHeldLeavesNothingBehind)
{
    TestServer server;
    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
        // Written on a bare socket, because the client's get would wait for the answer. The
        // closing blank line completes the request; without it the server would have nothing to
        // hold.
        boost::asio::write(socket, boost::asio::buffer("GET " + kPull +
                                                       "&wait=50 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                       "Authorization: Bearer " +
                                                       server.tokenFor("20032") + "\r\n\r\n"));
        // Checked inside the block: the socket closes at its end, and that must happen while the
        // pull is held.
        ASSERT_TRUE(eventually([&] { return server.notifier().listeners("inbox:20032") == 1; }));
    }
    // Let go long before its wait would end.
    EXPECT_TRUE(eventually([&] { return server.notifier().listeners("inbox:20032") == 0; }));
    // The same person can pull again on a new connection after the dropped one.
    HttpClient client(server.port(), server.tokenFor("20032"));
    EXPECT_EQ(client.get(kPull).status, 200);
}

TEST(HttpHeldPull, OnlyAnEmptyAnswerWithAWaitIsHeldAndForAtMostFiftySeconds)
{
    TestServer server;
    const std::string auth = "Bearer " + server.tokenFor("20032");
    struct Case {
        std::string query;
        int status;
        std::optional<std::chrono::seconds> hold;
    };
    // A wait above the limit is cut to 50 s, even one too large for 32 bits, while an empty,
    // negative or fractional one is refused with 400. Zero means no hold.
    const std::vector<Case> cases = {
        {"", 200, std::nullopt},         {"&wait=0", 200, std::nullopt},   {"&wait=7", 200, 7s},
        {"&ack=&wait=51", 200, 50s},     {"&wait=99999999999", 200, 50s},  {"&wait=", 400, std::nullopt},
        {"&wait=-1", 400, std::nullopt}, {"&wait=1.5", 400, std::nullopt},
    };
    for (const auto& c : cases) {
        // The router is asked directly: it returns the hold as part of the response, so its length
        // can be checked without sitting through it.
        const Response response = server.router().handle("GET", kPull + c.query, "", auth, "");
        EXPECT_EQ(response.status, c.status) << c.query;
        // Compared as optionals, so a hold where none is due fails just as a wrong length does.
        EXPECT_EQ(response.hold ? std::optional(response.hold->upTo) : std::nullopt, c.hold) << c.query;
        if (response.hold) {
            EXPECT_EQ(response.hold->topic, "inbox:20032");
        }
    }
    HttpClient sender(server.port(), server.tokenFor("10021"));
    ASSERT_EQ(
        sender.get(kMessenger + "pushmessage?sender_control_id=10021&recipient_control_id=20032&message=hi").status,
        200);
    // With a message waiting, the wait is ignored and the answer goes out without a hold.
    EXPECT_FALSE(server.router().handle("GET", kPull + "&ack=&wait=7", "", auth, "").hold) << "something to give";
}

}  // namespace
}  // namespace velmora::test
