// The HTTP SMS gateway against a receiver on loopback: what it sends, when it tries again, and
// what it logs when it gives up.
#include "services/gateways/GatewayUrl.h"
#include "services/gateways/HttpSmsGateway.h"
#include "support/LoopbackReceiver.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

// Eleven digits, of which a log line may show only the last three, 567.
constexpr const char* kNumber = "09171234567";
// Holds a code and the word "verification", which the failure test searches for in the log to show
// that no part of the text gets there.
constexpr const char* kText = "Your Velmora verification code is 48213. It expires in 5 minutes.";

// Back-offs and time-outs short enough for a test; the same code paths as the defaults.
HttpSmsGateway::Options quick()
{
    HttpSmsGateway::Options options;
    // Ample for a receiver on loopback. The tests with a receiver that never answers mostly
    // shorten it, since there each attempt lasts this long.
    options.timeout = 2s;
    options.attempts = 3;
    options.firstBackOff = 1ms;
    options.maxBackOff = 4ms;
    return options;
}

// Collects what a gateway logs. The sink keeps a pointer to this object, so it must outlive the
// gateway: the tests declare it first, and locals are destroyed in reverse order.
class SmsLog {
public:
    HttpSmsGateway::Log sink()
    {
        return [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            // Copies the characters, because a string_view does not keep the line alive after the
            // call.
            lines_.emplace_back(line);
        };
    }
    std::vector<std::string> lines() const
    {
        // The copy is made under the lock, so a test can walk through it while the gateway may
        // still be logging.
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Until the gateway has settled `texts` texts one way or the other (at most 20 s).
bool settled(const SmsGateway& gateway, std::uint64_t texts)
{
    for (int i = 0; i < 2000 && gateway.sent() + gateway.failed() < texts; ++i) std::this_thread::sleep_for(10ms);
    return gateway.sent() + gateway.failed() >= texts;
}

TEST(HttpSmsGateway, PostsTheNumberAndTextAsJsonWithTheBearerSecret)
{
    LoopbackReceiver receiver({200});
    SmsLog log;
    HttpSmsGateway gateway(GatewayUrl::parse(receiver.url()), "s3cret-token", quick(), log.sink());
    // A quote, a backslash and a line break are characters that JSON must escape.
    gateway.send(kNumber, "say \"hi\"\\\n");
    ASSERT_TRUE(settled(gateway, 1));

    const auto received = receiver.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/send");
    EXPECT_EQ(received[0].authorization, "Bearer s3cret-token");
    EXPECT_EQ(received[0].contentType, "application/json");
    // In this raw string the final \n is two characters, a backslash and an n, as it must stand on
    // the wire, and not a line break.
    EXPECT_EQ(received[0].body, R"({"to":"09171234567","text":"say \"hi\"\\\n"})");
    EXPECT_EQ(received[0].idempotencyKey.size(), 32u);
    EXPECT_EQ(gateway.sent(), 1u);
    EXPECT_EQ(gateway.failed(), 0u);
    // A delivered text leaves no line; only failures are logged.
    EXPECT_TRUE(log.lines().empty());
}

// One row of the table below. GoogleTest uses the name as part of the test's name, so it may hold
// only letters, digits and underscores.
struct Outcome {
    const char* name;
    // What the receiver answers, in order; the last one repeats, so {500} alone serves all three
    // attempts.
    std::vector<int> statuses;
    std::size_t requests;
    // sent and failed count texts, not attempts: 503, 502, 202 makes three requests but one sent
    // and none failed.
    std::uint64_t sent;
    std::uint64_t failed;
};

class GatewayOutcome : public ::testing::TestWithParam<Outcome> {};

// Busy or broken for now (5xx, 429, 408) is tried again, up to the attempts; a refusal is final.
TEST_P(GatewayOutcome, RetriesWhatMayPassAndCountsTheResult)
{
    const Outcome& expected = GetParam();
    LoopbackReceiver receiver(expected.statuses);
    SmsLog log;
    HttpSmsGateway gateway(GatewayUrl::parse(receiver.url()), "secret", quick(), log.sink());
    gateway.send(kNumber, kText);
    ASSERT_TRUE(settled(gateway, 1));

    const auto received = receiver.received();
    // Has to stop the test on a mismatch, since the loop compares with front().
    ASSERT_EQ(received.size(), expected.requests);
    for (const auto& request : received) {
        EXPECT_EQ(request.body, received.front().body);
        // The same key lets a receiver recognise a retry of a text it has already taken.
        EXPECT_EQ(request.idempotencyKey, received.front().idempotencyKey) << "one key over the retries";
    }
    EXPECT_EQ(gateway.sent(), expected.sent);
    EXPECT_EQ(gateway.failed(), expected.failed);
    // One line for each text given up, none for an attempt that a later one makes good.
    EXPECT_EQ(log.lines().size(), expected.failed);
}

// quick() allows three attempts, so the rows with two failures succeed on the last one. Both 200
// and 202 count as delivered, and a 307 is final like a refusal.
INSTANTIATE_TEST_SUITE_P(Statuses, GatewayOutcome,
                         ::testing::Values(Outcome{"DeliveredAtOnce", {200}, 1, 1, 0},
                                           Outcome{"FailsTwiceThenAccepts", {503, 502, 202}, 3, 1, 0},
                                           Outcome{"BusyThenAccepts", {429, 408, 200}, 3, 1, 0},
                                           Outcome{"AlwaysFailing", {500}, 3, 0, 1},
                                           Outcome{"RefusedIsFinal", {401}, 1, 0, 1},
                                           Outcome{"RedirectIsNotFollowed", {307}, 1, 0, 1}),
                         [](const ::testing::TestParamInfo<Outcome>& each) { return each.param.name; });

TEST(HttpSmsGateway, AFailureIsLoggedWithTheStatusAndAMaskedNumberOnly)
{
    LoopbackReceiver receiver({503});
    SmsLog log;
    HttpSmsGateway gateway(GatewayUrl::parse(receiver.url()), "s3cret-token", quick(), log.sink());
    gateway.send(kNumber, kText);
    ASSERT_TRUE(settled(gateway, 1));

    ASSERT_EQ(log.lines().size(), 1u);
    const std::string line = log.lines().front();
    // Eight stars for the first eight digits, then the last three.
    EXPECT_NE(line.find("********567"), std::string::npos) << line;
    EXPECT_NE(line.find("status 503 after 3 attempts"), std::string::npos) << line;
    for (const char* secret : {"48213", "0917123", "verification", "s3cret"})
        EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line;
}

TEST(HttpSmsGateway, AGatewayThatNeverAnswersCostsOneTimeOutAnAttempt)
{
    // Status 0 stands for a receiver that takes the request and never answers.
    LoopbackReceiver receiver({0});
    SmsLog log;
    auto options = quick();
    // Two attempts of 200 ms and a short back-off come to under half a second, far below the limit
    // in settled().
    options.timeout = 200ms;
    options.attempts = 2;
    HttpSmsGateway gateway(GatewayUrl::parse(receiver.url()), "secret", options, log.sink());
    gateway.send(kNumber, kText);
    ASSERT_TRUE(settled(gateway, 1));

    EXPECT_EQ(receiver.received().size(), 2u);
    EXPECT_EQ(gateway.failed(), 1u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines().front().find("time-out"), std::string::npos) << log.lines().front();
}

TEST(HttpSmsGateway, AFullQueueGivesUpAtOnceInsteadOfHoldingTheSignIn)
{
    LoopbackReceiver receiver({0});
    SmsLog log;
    auto options = quick();
    options.queueCapacity = 1;
    HttpSmsGateway gateway(GatewayUrl::parse(receiver.url()), "secret", options, log.sink());
    // At most one text is with the hanging gateway and one waits; the third has no room.
    for (int i = 0; i < 3; ++i) gateway.send(kNumber, kText);
    // One or two, depending on timing: if the first text has not left the queue when the second
    // arrives, the second finds no room either. There is no wait before this check, so send() must
    // count the failure before it returns.
    EXPECT_GE(gateway.failed(), 1u);
    // at() throws on an empty log, which fails the test instead of reading past the end.
    EXPECT_NE(log.lines().at(0).find("queue is full"), std::string::npos) << log.lines().at(0);
}

TEST(HttpSmsGateway, TextsStillWaitingAtTheStopAreCountedAsFailed)
{
    LoopbackReceiver receiver({0});
    SmsLog log;
    // Counted from the log, because the gateway and its counters are gone once the block ends.
    std::uint64_t failed = 0;
    {
        auto options = quick();
        options.timeout = 300ms;
        options.attempts = 1;
        HttpSmsGateway gateway(GatewayUrl::parse(receiver.url()), "secret", options, log.sink());
        gateway.send(kNumber, kText);
        gateway.send(kNumber, kText);
        // Makes sure the first text is already with the receiver when the gateway is destroyed, so
        // the stop meets one text under way and one waiting.
        ASSERT_TRUE(receiver.waitFor(1));
        // Destroying the gateway must neither hang nor lose count of the text that never left.
    }
    // The comparison adds 1 for each line that says so. Both texts must appear: the one that timed
    // out and the one still queued.
    for (const auto& line : log.lines()) failed += line.find("was not sent") != std::string::npos;
    EXPECT_EQ(failed, 2u);
}

// Rows for refused addresses stop after accepted. The remaining fields are then false and null,
// which the test never reads because it returns early for them.
struct Address {
    const char* name;
    const char* text;
    bool accepted;
    bool tls;
    const char* port;
    const char* target;
};

class GatewayAddress : public ::testing::TestWithParam<Address> {};

// Plain http would carry the bearer secret and the codes readable: only to this machine.
TEST_P(GatewayAddress, IsTakenOnlyWhenItKeepsTheSecretOffTheWire)
{
    const Address& address = GetParam();
    if (!address.accepted) {
        EXPECT_THROW((void)GatewayUrl::parse(address.text), std::invalid_argument);
        return;
    }
    const GatewayUrl url = GatewayUrl::parse(address.text);
    EXPECT_EQ(url.tls, address.tls);
    EXPECT_EQ(url.port, address.port);
    EXPECT_EQ(url.target, address.target);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, GatewayAddress,
    ::testing::Values(Address{"Https", "https://sms.example.com/v1/send?acct=7", true, true, "443", "/v1/send?acct=7"},
                      Address{"HttpsWithPort", "https://sms.example.com:8443", true, true, "8443", "/"},
                      Address{"HttpLoopback", "http://127.0.0.1:9001/send", true, false, "9001", "/send"},
                      Address{"HttpLocalhost", "http://localhost/send", true, false, "80", "/send"},
                      Address{"HttpLoopbackV6", "http://[::1]:9001/", true, false, "9001", "/"},
                      Address{"HttpElsewhere", "http://sms.example.com/send", false},
                      Address{"HttpPrivateNetwork", "http://10.0.0.7/send", false},
                      Address{"OtherScheme", "ftp://sms.example.com/", false},
                      Address{"UserInTheAddress", "https://me:pw@sms.example.com/", false},
                      Address{"NoHost", "https:///send", false},
                      Address{"PortZero", "https://sms.example.com:0/", false},
                      Address{"PortTooLarge", "https://sms.example.com:70000/", false},
                      Address{"Space", "https://sms.example.com/a b", false}),
    [](const ::testing::TestParamInfo<Address>& each) { return each.param.name; });

}  // namespace
}  // namespace velmora::test
