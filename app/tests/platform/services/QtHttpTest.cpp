/*
 * Exercises the HTTP client against a real local server, from plain requests to time-outs, size
 * limits, aborts and redirects. One server process serves the whole suite, while each test gets
 * its own client, so inFlight() speaks only of that test's requests. Completions arrive through
 * the event loop: a test sends, then runs the loop until the callback has set a flag or a result.
 * The server's paths, such as /echo, /hang and /drip, choose the behaviour under test.
 */
#include "platform/qt/QtHttp.h"
#include "platform/services/LoopbackServer.h"
#include "platform/testing/TestEventLoop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using platform::HttpRequest;
using platform::HttpResponse;
using platform::testing::TestEventLoop;

std::string text(const platform::Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

class QtHttpTest : public ::testing::Test {
protected:
    // Starting a Python process is slow compared with a request, so the server is shared. Tests
    // must therefore not depend on state left in it by others.
    static void SetUpTestSuite() { server_ = new LoopbackServer; }
    static void TearDownTestSuite() { delete server_; }

    void SetUp() override
    {
        TestEventLoop::processEvents();
        // A fatal failure in SetUp keeps the test body from running, so a server that did not
        // start shows up as this message and not as a string of odd request errors.
        ASSERT_TRUE(server_->running()) << "python3 " VELMORA_SOURCE_DIR
                                           "/app/tests/support/http_test_server.py did not start";
    }

    // Sends and waits for the completion; fails the test when none arrives.
    HttpResponse fetch(HttpRequest request)
    {
        // The optional separates "no completion yet" from a completion that carries a failed
        // response, which also ends the wait.
        std::optional<HttpResponse> response;
        http_.send(std::move(request), [&](const HttpResponse& r) { response = r; });
        EXPECT_TRUE(TestEventLoop::waitUntil([&] { return response.has_value(); }, 10000));
        // After a time-out the default response is returned, so the caller's checks can go on
        // without reading an empty optional.
        return response.value_or(HttpResponse{});
    }

    static HttpRequest get(const std::string& url)
    {
        HttpRequest request;
        request.url = url;
        return request;
    }

    static LoopbackServer* server_;
    platform::QtHttp http_;
};

LoopbackServer* QtHttpTest::server_ = nullptr;

TEST_F(QtHttpTest, GetSendsHeadersAndUserAgentAndIsDeliveredLater)
{
    HttpRequest request = get(server_->url("/echo"));
    request.headers = {{"Accept", "application/xml;q=0.9"}, {"X-Token", "abc"}};
    request.userAgent = "VelmoraTest/1.0";
    bool completed = false;
    HttpResponse response;
    http_.send(request, [&](const HttpResponse& r) {
        completed = true;
        response = r;
    });
    // Callers may rely on send() returning before the completion runs, for example to store the
    // request handle first.
    EXPECT_FALSE(completed) << "the completion ran inside send()";
    EXPECT_TRUE(http_.inFlight());
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return completed; }));

    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.status, 200);
    // The server answers with the headers it received, one "name: value" per line and with names
    // in lower case. That is why "X-Token" is looked for as "x-token".
    const std::string echoed = text(response.body);
    EXPECT_NE(echoed.find("accept: application/xml;q=0.9\n"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("x-token: abc\n"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("user-agent: VelmoraTest/1.0\n"), std::string::npos) << echoed;
    EXPECT_FALSE(http_.inFlight());
}

TEST_F(QtHttpTest, ErrorStatusesFailWithTheirBody)
{
    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    // An error status still delivers its body, and an empty one stays empty. The last path is
    // percent-encoded: %3C, %3E and %2F stand for <, > and /, which gives the expected XML text.
    for (const Case& c : {Case{"/status/404?body=gone", 404, "gone"}, Case{"/status/500", 500, ""},
                          Case{"/status/503?body=%3Cerror%3Ebusy%3C%2Ferror%3E", 503, "<error>busy</error>"}}) {
        const HttpResponse response = fetch(get(server_->url(c.path)));
        EXPECT_FALSE(response.ok) << c.path;
        EXPECT_EQ(response.status, c.status) << c.path;
        EXPECT_EQ(text(response.body), c.body) << c.path;
    }
}

TEST_F(QtHttpTest, TransportErrorHasStatusZeroAndNoAddressInItsText)
{
    // The query carries a value that must not turn up in the error text, since such texts may end
    // in logs or on the screen.
    const std::string url = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/x?pin=1234";
    const HttpResponse response = fetch(get(url));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.error.empty());
    EXPECT_EQ(response.error.find("1234"), std::string::npos) << response.error;
}

TEST_F(QtHttpTest, HungServerEndsInFailureAfterTheTransferTimeOut)
{
    HttpRequest request = get(server_->url("/hang"));
    request.timeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse response = fetch(request);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    // The lower bound is 50 ms under the 300 ms time-out, to allow for timers that fire a little
    // early. It shows that the failure came from waiting and not from a refused connection.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_FALSE(http_.inFlight());
}

TEST_F(QtHttpTest, ADrippingAnswerEndsAtTheDeadline)
{
    // The time-out measures silence and the deadline the whole request. With a piece about every
    // 100 ms, the 5000 ms of silence never occurs, so the end has to come from the 800 ms
    // deadline.
    HttpRequest request = get(server_->url("/drip?every=100"));
    request.timeoutMs = 5000;  // never silent that long: only the deadline can end it
    request.deadlineMs = 800;
    const HttpResponse response = fetch(request);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "deadline passed");
    EXPECT_GT(response.received, 0) << "bytes were still coming";
    // Bytes that had arrived are counted in received, but a partial body is not handed over.
    EXPECT_TRUE(response.body.empty());
    EXPECT_FALSE(http_.inFlight());
}

TEST_F(QtHttpTest, AnAnswerPastItsLimitFailsWithoutBeingHeld)
{
    constexpr std::int64_t limit = 1 << 20;
    struct Case {
        std::string path;
        bool ok;
    };
    // The limit is inclusive: 1048576 bytes pass and 1048577 fail. The endless answer has no end
    // of its own, so only a check made while reading can stop it.
    for (const Case& c : {Case{"/bytes/" + std::to_string(limit), true},
                          Case{"/bytes/" + std::to_string(limit + 1), false}, Case{"/endless", false}}) {
        SCOPED_TRACE(c.path);
        HttpRequest request = get(server_->url(c.path));
        request.maxAnswerBytes = limit;
        const HttpResponse response = fetch(request);
        EXPECT_EQ(response.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(static_cast<std::int64_t>(response.body.size()), limit);
            continue;
        }
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.error, "answer too large");
        EXPECT_TRUE(response.body.empty());
        // One byte past the limit is enough to know that the answer is too large, so received may
        // reach limit + 1 and no more.
        EXPECT_LE(response.received, limit + 1) << "read on after the limit";
    }
    EXPECT_FALSE(http_.inFlight());
}

TEST_F(QtHttpTest, UploadProgressRisesToTheWholeBodyBeforeTheCompletion)
{
    HttpRequest request = get(server_->url("/echo"));
    request.method = HttpRequest::Method::Post;
    request.body.assign(300000, 'p');
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    bool completed = false;
    std::size_t reportsAtCompletion = 0;
    // The callback captures locals of this test, so the test has to wait for the completion before
    // it returns. Each report is checked against the flag to prove that progress never follows the
    // completion.
    request.progress = [&](std::int64_t sent, std::int64_t total) {
        EXPECT_FALSE(completed) << "progress after the completion";
        reports.emplace_back(sent, total);
    };
    http_.send(request, [&](const HttpResponse& r) {
        EXPECT_TRUE(r.ok);
        completed = true;
        reportsAtCompletion = reports.size();
    });
    EXPECT_TRUE(reports.empty()) << "reported inside send()";
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return completed; }));
    ASSERT_FALSE(reports.empty());
    // Equal counts mean that no report was added between the completion and the end of the wait.
    EXPECT_EQ(reportsAtCompletion, reports.size());
    // Neighbouring reports may be equal but must not fall, and the last one must name the whole
    // body as both sent and total.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t{300000}, std::int64_t{300000}));
}

TEST_F(QtHttpTest, AbortedRequestNeverCompletes)
{
    int completions = 0;
    const auto quick = http_.send(get(server_->url("/echo")), [&](const HttpResponse&) { ++completions; });
    http_.abort(quick);  // before the loop ran: the answer would come at once
    const auto hung = http_.send(get(server_->url("/hang")), [&](const HttpResponse&) { ++completions; });
    TestEventLoop::runFor(50);  // connected and waiting
    http_.abort(hung);
    http_.abort(12345);  // unknown: ignored
    EXPECT_FALSE(http_.inFlight());
    // Runs the loop well past the time a quick answer would need, so a completion that was wrongly
    // kept would be counted.
    TestEventLoop::runFor(300);
    EXPECT_EQ(completions, 0);
}

TEST_F(QtHttpTest, AbortFromInsideAnotherCompletionIsSafe)
{
    int hungCompletions = 0;
    // The hanging request is still open when the echo completes, so the abort reaches the client
    // while it is in the middle of delivering another completion.
    const auto hung = http_.send(get(server_->url("/hang")), [&](const HttpResponse&) { ++hungCompletions; });
    bool done = false;
    http_.send(get(server_->url("/echo")), [&](const HttpResponse&) {
        http_.abort(hung);
        done = true;
    });
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return done; }));
    // The loop runs on after the abort, so that cleaning up the aborted request happens within the
    // test, where a late callback would be seen.
    TestEventLoop::runFor(100);
    EXPECT_EQ(hungCompletions, 0);
    EXPECT_FALSE(http_.inFlight());
}

TEST_F(QtHttpTest, PostBodyArrivesIntact)
{
    HttpRequest request = get(server_->url("/echo"));
    request.method = HttpRequest::Method::Post;
    request.headers = {{"Content-Type", "multipart/form-data; boundary=abc"}};
    // Since 7 and 256 share no factor, i * 7 cut to one byte goes through all 256 values before
    // repeating. 70000 bytes hold 273 full rounds.
    for (int i = 0; i < 70000; ++i)
        request.body.push_back(static_cast<std::uint8_t>(i * 7));  // every byte value, CR LF and NUL included
    const HttpResponse response = fetch(request);
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.body, request.body);
}

TEST_F(QtHttpTest, RedirectsKeepTheirScheme)
{
    const HttpResponse same = fetch(get(server_->url("/redirect?to=/status/200?body=landed")));
    EXPECT_TRUE(same.ok);
    EXPECT_EQ(text(same.body), "landed");

    // Nothing listens on this port. Had the redirect been followed, the result would be a
    // transport error with status 0, so the 302 below shows that the client stopped at the
    // redirect itself.
    const std::string elsewhere = "https://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/";
    const HttpResponse changed = fetch(get(server_->url("/redirect?to=" + elsewhere)));
    EXPECT_FALSE(changed.ok);
    EXPECT_EQ(changed.status, 302);
    EXPECT_EQ(changed.error, "redirect to another scheme refused");
}

TEST_F(QtHttpTest, CredentialsFollowARedirectOnlyToTheSameHostAndPort)
{
    // 127.0.0.1 and localhost are the same server but another host by name.
    std::string otherHost = server_->url("/echo");
    otherHost.replace(otherHost.find("127.0.0.1"), 9, "localhost");
    struct Case {
        const char* name;
        std::string to;
        bool credentials;
        const char* refusal;  // nullptr: followed
    };
    // The host is changed only by name, and credentials are present or not. Only the two together
    // are refused; a request without the Authorization header may go to the other host.
    const Case cases[] = {
        {"same host with credentials", "/echo", true, nullptr},
        {"other host without credentials", otherHost, false, nullptr},
        {"other host with credentials", otherHost, true, "redirect to another host refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = get(server_->url("/redirect?to=" + c.to));
        if (c.credentials) request.headers = {{"Authorization", "Bearer secret"}};
        const HttpResponse response = fetch(request);
        if (c.refusal) {
            EXPECT_FALSE(response.ok);
            EXPECT_EQ(response.error, c.refusal);
            continue;
        }
        EXPECT_TRUE(response.ok) << response.error;
        // The echo shows what reached the final address: the header must be there exactly when it
        // was sent.
        EXPECT_EQ(text(response.body).find("authorization: Bearer secret") != std::string::npos, c.credentials);
    }
}

}  // namespace
