// Requests to the servers against a real loopback server: addresses, answers, failures, the
// time-out, the loading overlay's hand-over, the picture upload, and the session token: sent
// only to the server root, and its refusal there.
#include "Globals.h"
#include "Settings.h"
#include "UploadPostHelper.h"
#include "network/ServerAccess.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/services/LoopbackServer.h"
#include "platform/testing/TestEventLoop.h"
#include "platform/testing/TestServices.h"
#include "ui/AppClasses.h"
#include "ui/LoadingMessage.h"
#include "ui/sidebar/ScriptedServer.h"

#include "LinkSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

using platform::testing::TestEventLoop;

// Loopback paths such as /status/200 take the body to send back from the query, so braces,
// ampersands and spaces in it have to be encoded.
std::string queryEncoded(const std::string& text)
{
    return ServerAccess::urlEncode(text);
}

// A picture that does not compress much, as a photo does not.
platform::Image noise(int width, int height)
{
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width) * height);
    // Each pixel multiplies its index by a large odd factor, drops the low 8 bits and forces the
    // top byte to FF, which makes it opaque: index 1 gives 2654435761 >> 8 = 0x9E3779, hence
    // 0xFF9E3779. Neighbours differ strongly, which keeps the JPEG large.
    for (std::size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    return platform::Image{width, height, pixels};
}

// With full false the url is put behind the server root and KDXMobileAPI/; with full true it
// stands as given. The first parameter follows a question mark, or an ampersand if the url already
// holds a query, and without parameters no separator is added. Insertion order is kept, so z comes
// before a. Values are percent-encoded byte by byte: a space gives %20, and é gives %C3%A9.
TEST(ServerAccessAddress, ParametersJoinInOrderAfterTheRightSeparator)
{
    Globals::setServerRoot("http://h/");
    const struct {
        const char* url;
        Globals::Variables vars;
        bool full;
        const char* expected;
    } cases[] = {
        {"api/news/getall", {{"page_number", "0"}}, false, "http://h/KDXMobileAPI/api/news/getall?page_number=0"},
        {"api/system/checkupdates?recipient_control_id=7",
         {},
         false,
         "http://h/KDXMobileAPI/api/system/checkupdates?recipient_control_id=7"},
        {"api/x?a=1", {{"b", "2"}, {"c", "3"}}, false, "http://h/KDXMobileAPI/api/x?a=1&b=2&c=3"},
        {"http://other/op", {{"z", "1"}, {"a", "2"}}, true, "http://other/op?z=1&a=2"},
        {"http://other/op", {{"q", "a+b c/?;&=\xC3\xA9"}}, true, "http://other/op?q=a%2Bb%20c%2F%3F%3B%26%3D%C3%A9"},
        {"http://other/op", {{"empty", ""}}, true, "http://other/op?empty="},
    };
    for (const auto& c : cases) EXPECT_EQ(ServerAccess::address(c.url, c.vars, c.full), c.expected) << c.url;
}

// Gives each test a stage, test services, a LoadingMessage overlay and a loopback server of its
// own. Answers are handled while the test event loop runs, so a test can still change the token or
// other state between sending a request and waiting for it.
class ServerAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The services are given the bare stage pointer, so the stage is made first; it is also
        // declared before them, so it is destroyed after them.
        stage = std::make_shared<platform::Stage>(1080, 2340);
        services = platform::testing::installTestServices(stage.get());
        Settings::load("");
        Globals::reset();
        registerAppClasses();
        overlay = platform::LayoutLibrary::instance().create<LoadingMessage>("LoadingMessage");
        stage->addChild(overlay);
        ASSERT_TRUE(server.running());
    }
    void TearDown() override
    {
        stage->removeChildren();
        // A handler set by a test captures its locals by reference, so it must not stay installed
        // once that test has returned.
        ServerAccess::setSessionEndedHandler(nullptr);
        Globals::reset();
    }

    // done tells that a callback ran at all and ok which of the two it was, so a request whose
    // callbacks were dropped shows as done still false.
    struct Outcome {
        bool done = false;
        bool ok = false;
        std::string text;
    };

    std::shared_ptr<Outcome> get(const std::string& path, const std::string& message = "",
                                 const Globals::Variables& vars = {})
    {
        // Shared by both callbacks and the test, so a late answer still has somewhere to write
        // after the test has let go of it.
        auto outcome = std::make_shared<Outcome>();
        Globals::httpGet(
            server.url(path),
            [outcome](const std::string& t) {
                *outcome = {true, true, t};
            },
            [outcome](const std::string& t) {
                *outcome = {true, false, t};
            },
            message, vars, true);
        return outcome;
    }
    static void wait(const std::shared_ptr<Outcome>& o)
    {
        // A time-out here records a fatal failure but returns from this helper alone; the calling
        // test goes on to its checks.
        ASSERT_TRUE(TestEventLoop::waitUntil([&] { return o->done; }));
    }
    // For requests whose callbacks must not run.
    static void waitForRequests()
    {
        // Dropped callbacks never set done, so the end is seen by the HTTP service having nothing
        // in flight.
        ASSERT_TRUE(TestEventLoop::waitUntil([] { return !platform::services().http->inFlight(); }));
    }

    std::shared_ptr<platform::Stage> stage;
    platform::testing::TestServices services;
    std::shared_ptr<LoadingMessage> overlay;
    LoopbackServer server;
};

TEST_F(ServerAccessTest, AnswersReachTheSuccessCallbackNormalised)
{
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        {R"({"response":"VALID"})", "<response><response>VALID</response></response>"},
        {R"({"n":3,"r":2.5,"z":null,"big":4294967296,"t":true})",
         "<response><n>3</n><r/><z/><big/><t>true</t></response>"},
        {R"({"a":{"b":"x"},"c":"1 < 2 & 3"})", "<response><a><b>x</b></a><c>1 &lt; 2 &amp; 3</c></response>"},
        {R"(<Answer xmlns="http://tempuri.org/"><ID>7</ID></Answer>)", "<Answer><ID>7</ID></Answer>"},
        {"  true \n", "true"},
    };
    for (const auto& c : cases) {
        const auto o = get("/status/200?body=" + queryEncoded(c.body));
        wait(o);
        EXPECT_TRUE(o->ok) << c.body;
        EXPECT_EQ(o->text, c.expected) << c.body;
    }
}

TEST_F(ServerAccessTest, TheServerReceivesTheQueryAndTheFixedHeaders)
{
    // A raw plus could be read as a space and a raw ampersand would start another parameter, so
    // both must arrive encoded: p+w&d becomes p%2Bw%26d.
    const auto q = get("/query", "", {{"Username", "crew one"}, {"Password", "p+w&d"}});
    wait(q);
    EXPECT_EQ(q->text, "/query?Username=crew%20one&Password=p%2Bw%26d");

    const auto h = get("/echo");
    wait(h);
    EXPECT_NE(h->text.find(std::string("accept: ") + ServerAccess::acceptHeader), std::string::npos) << h->text;
    EXPECT_NE(h->text.find(std::string("user-agent: ") + ServerAccess::userAgent), std::string::npos) << h->text;
}

TEST_F(ServerAccessTest, FailuresGiveTheBodyOrTheEmptyText)
{
    const struct {
        std::string url;
        const char* expected;
    } cases[] = {
        {server.url("/status/500?body=server%20down"), "server down"},
        {server.url("/status/404"), ""},
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/x", ""},
    };
    for (const auto& c : cases) {
        auto outcome = std::make_shared<Outcome>();
        Globals::httpGet(
            c.url,
            [outcome](const std::string& t) {
                *outcome = {true, true, t};
            },
            [outcome](const std::string& t) {
                *outcome = {true, false, t};
            },
            "Loading...", {}, true);
        wait(outcome);
        EXPECT_FALSE(outcome->ok) << c.url;
        EXPECT_EQ(outcome->text, c.expected) << c.url;
        EXPECT_FALSE(overlay->visible()) << c.url;
    }
}

// Each bound from its setting: silence, the whole request's time, the answer's size.
TEST_F(ServerAccessTest, UnboundedAnswersEndInTheFailureCallbackWithTheOverlayGone)
{
    // /drip sends a piece every 100 ms, so the silence keeps being broken and it takes the 600 ms
    // deadline to end it; /endless keeps sending until the 65536 byte limit stops it.
    const struct {
        const char* path;
        const char* setting;
        const char* value;
    } cases[] = {
        {"/hang", "request_timeout_ms", "300"},
        {"/drip?every=100", "request_deadline_ms", "600"},
        {"/endless", "max_answer_bytes", "65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Loaded afresh so that the low bound of the case before does not end this request first.
        Settings::load("");
        Settings::set(c.setting, c.value);
        const auto o = get(c.path, "Processing request...");
        EXPECT_TRUE(overlay->visible());
        wait(o);
        EXPECT_FALSE(o->ok);
        EXPECT_EQ(o->text, "");
        EXPECT_FALSE(overlay->visible());
    }
}

// A pull the server may hold is silent for that long: its time-outs grow by the hold, and
// nobody (a script's settle, say) waits for it.
TEST_F(ServerAccessTest, AHeldGetOutlastsTheSilenceByItsHoldAndKeepsNobodyWaiting)
{
    Settings::set("request_timeout_ms", "300");
    // The answer comes after 900 ms. With hold 0 the 300 ms limit ends the request, giving status
    // 0 and no text; with hold 2, in seconds, the limit grows to 2300 ms and the answer gets
    // through.
    for (const int hold : {0, 2}) {
        SCOPED_TRACE(hold);
        // Minus one means unanswered, since 0 is itself reported for a failure without an HTTP
        // status.
        int status = -1;
        std::string answer;
        ServerAccess::httpGetWithStatus(
            server.url("/later?ms=900"), [&](const std::string& t) { status = 200, answer = t; },
            [&](int s, const std::string&) { status = s; }, {}, true, hold);
        EXPECT_TRUE(platform::services().http->inFlight());
        EXPECT_EQ(platform::services().http->awaitingAnswer(), hold == 0);
        ASSERT_TRUE(TestEventLoop::waitUntil([&] { return status != -1; }, 10000));
        EXPECT_EQ(status, hold ? 200 : 0);
        EXPECT_EQ(answer, hold ? "late" : "");
    }
}

TEST_F(ServerAccessTest, TheOverlayBelongsToTheLatestRequestWithAMessage)
{
    // Three requests overlap. The second takes the overlay from the first, and the third brings no
    // message and leaves it alone, so the ends of the first and third must not hide it or change
    // its label.
    const auto first = get("/status/200?body=one", "First...");
    const auto second = get("/hang", "Second...");
    const auto silent = get("/status/200?body=quiet");
    EXPECT_EQ(overlay->label().text(), "Second...");
    wait(first);
    wait(silent);
    EXPECT_TRUE(overlay->visible());
    EXPECT_EQ(overlay->label().text(), "Second...");
    overlay->targetLoader()->close();  // what a cancel press does
    overlay->dismiss();
    TestEventLoop::runFor(100);
    EXPECT_FALSE(second->done);
}

TEST_F(ServerAccessTest, ACallbackThatStartsARequestKeepsTheOverlayUpForIt)
{
    std::shared_ptr<Outcome> chained;
    bool firstDone = false;
    Globals::httpGet(
        server.url("/status/200?body=a"),
        [&](const std::string&) {
            // The callback runs while the first request is still finishing. That request must then
            // see that the overlay has passed to the chained one and leave it visible.
            firstDone = true;
            chained = get("/status/200?body=b", "Next...");
        },
        nullptr, "First...", {}, true);
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return firstDone; }));
    EXPECT_TRUE(overlay->visible());
    EXPECT_EQ(overlay->label().text(), "Next...");
    wait(chained);
    EXPECT_FALSE(overlay->visible());
}

TEST_F(ServerAccessTest, ACallbackThatThrowsDoesNotLeaveTheOverlayUp)
{
    bool ran = false;
    // The body decodes to an opening bracket and "broken", which reaches the success callback
    // because text that does not parse is handed on unchanged. The throw must not escape from the
    // event loop, and the overlay must be put away all the same.
    Globals::httpGet(
        server.url("/status/200?body=%3Cbroken"),
        [&](const std::string&) {
            ran = true;
            throw std::runtime_error("cannot read the answer");
        },
        nullptr, "Loading...", {}, true);
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return ran; }));
    TestEventLoop::runFor(50);
    EXPECT_FALSE(overlay->visible());
}

TEST_F(ServerAccessTest, UploadsPostTheMultipartBodyAndHandTheAnswerOverRaw)
{
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(16, 0xFF00FF00);
    const platform::Image picture{4, 4, pixels};
    bool done = false;
    std::string answer;
    Globals::uploadImage(
        server.url("/echo"), picture, "file", {{"id", "42"}},
        [&](const std::string& t) {
            answer = t;
            done = true;
        },
        nullptr, "Uploading...");
    EXPECT_TRUE(overlay->visible());
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return done; }));
    // /echo returns the posted body, so encoding the same picture at the same quality and reusing
    // the run's boundary must give equal bytes. The answer is compared byte for byte, so no
    // normalising may touch it.
    const auto jpeg = services.images->encodeJpeg(picture, ServerAccess::uploadJpegQuality);
    const auto expected = UploadPostHelper::getPostData("file", jpeg, {{"id", "42"}});
    EXPECT_EQ(answer, std::string(expected.begin(), expected.end()));
    EXPECT_FALSE(overlay->visible());
}

// A large photo goes up scaled to 1600 pixels on its long side, aspect kept; a small one as it
// is. The overlay counts the upload up to 100% before the answer's callback runs.
TEST_F(ServerAccessTest, UploadsScaleLargePicturesDownAndShowTheirProgress)
{
    // The factor is 1600 over the longer side: 4000 by 3000 scales by 0.4 to 1600 by 1200, and
    // 1200 by 2400 by two thirds to 800 by 1600. A picture of 800 by 600 is not enlarged.
    const struct {
        int width, height;
        int sentWidth, sentHeight;
    } cases[] = {
        {4000, 3000, 1600, 1200},
        {1200, 2400, 800, 1600},
        {800, 600, 800, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        bool done = false;
        std::string answer, labelAtAnswer;
        Globals::uploadImage(
            server.url("/echo"), noise(c.width, c.height), "file", {{"id", "42"}},
            [&](const std::string& t) {
                answer = t;
                // Read inside the callback, since the overlay is put away once the request is
                // over.
                labelAtAnswer = overlay->label().text();
                done = true;
            },
            nullptr, "Uploading...");
        ASSERT_TRUE(TestEventLoop::waitUntil([&] { return done; }, 10000));
        EXPECT_EQ(labelAtAnswer, "Uploading... 100%");
        const std::string head = "Content-Type: image/jpeg\r\n\r\n";
        const auto from = answer.find(head) + head.size();
        // The picture lies between its header's blank line and the last delimiter. The search runs
        // from the end because JPEG data may itself hold these four bytes.
        const auto to = answer.rfind("\r\n--");
        ASSERT_LT(from, to);
        const auto sent = services.images->decode(platform::Bytes(answer.begin() + from, answer.begin() + to));
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->width, c.sentWidth);
        EXPECT_EQ(sent->height, c.sentHeight);
    }
}

// The body leaves the app at once and the link takes seconds to carry it, with nothing coming
// back meanwhile: an upload waits for its body's time at the lowest rate besides the silence.
TEST_F(ServerAccessTest, AnUploadOverASlowLinkOutlastsTheSilenceTimeOut)
{
    const std::string direct = server.url("/");
    const auto port = static_cast<unsigned short>(std::stoi(direct.substr(direct.rfind(':') + 1)));
    velmora::link::LinkSimulator link(velmora::link::LinkSimulator::loopback(port));
    constexpr std::size_t linkBytesPerSecond = 20000;
    constexpr std::size_t silenceMs = 300;
    link.rules().shape({std::chrono::milliseconds(50), linkBytesPerSecond, 0});
    Settings::set("request_timeout_ms", std::to_string(silenceMs));
    Settings::set("upload_min_rate_bps", std::to_string(linkBytesPerSecond * 8 / 2));  // half the link's rate
    bool done = false, ok = false;
    std::size_t answered = 0;
    Globals::uploadImage(
        "http://127.0.0.1:" + std::to_string(link.address().port()) + "/echo", noise(200, 200), "file", {},
        [&](const std::string& t) { done = ok = true, answered = t.size(); }, [&](const std::string&) { done = true; },
        "Uploading...");
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return done; }, 20000));
    EXPECT_TRUE(ok);
    // /echo sends the body back, so the answer's size tells the link time in ms: beyond 600 ms
    // means more than 12000 bytes at 20000 a second. Without this check the test could pass with a
    // body too small to outlast the silence limit.
    EXPECT_GT(answered * 1000 / linkBytesPerSecond, 2 * silenceMs) << "the link took the body longer than that";
    EXPECT_FALSE(overlay->visible());
}

TEST_F(ServerAccessTest, TheTokenGoesOnlyToTheServerRootAndOnlyWhileHeld)
{
    const std::string root = server.url("/");
    // Takes the digits between the last colon and the closing slash: with the colon at index 16
    // and a length of 23, 23 - 16 - 2 = 5 digits.
    const std::string port = root.substr(root.rfind(':') + 1, root.size() - root.rfind(':') - 2);
    const struct {
        const char* name;
        std::string root;
        const char* token;
        bool sent;
    } cases[] = {
        {"on the root", root, "tok123", true},
        {"no token held", root, "", false},
        {"another path of the host", server.url("/KDXMobileAPI/"), "tok123", false},
        // A root without its slash must not take in a longer port.
        {"a port that merely starts alike", "http://127.0.0.1:" + port.substr(0, port.size() - 1), "tok123", false},
    };
    for (const auto& c : cases) {
        Globals::setServerRoot(c.root);
        Globals::session_token = c.token;
        const auto o = get("/echo");
        wait(o);
        EXPECT_EQ(o->text.find("authorization: Bearer tok123\n") != std::string::npos, c.sent) << c.name << o->text;
        // Looks for the header name alone, so a header with an empty or different token fails as
        // well.
        EXPECT_EQ(o->text.find("authorization") != std::string::npos, c.sent) << c.name;
    }
}

TEST_F(ServerAccessTest, UploadsCarryTheTokenToTheServerRootOnly)
{
    // Both servers get the same upload while the token is held and differ in which one is the
    // root. Both answers are awaited before the headers are read from the servers' records.
    testsupport::ScriptedServer root, elsewhere;
    for (auto* s : {&root, &elsewhere}) s->answer("/up", 200, "ok");
    Globals::setServerRoot(root.root());
    Globals::session_token = "tok123";
    const platform::Image picture{1, 1, std::make_shared<std::vector<std::uint32_t>>(1, 0xFF000000)};
    int done = 0;
    for (auto* s : {&root, &elsewhere})
        Globals::uploadImage(
            s->root() + "up", picture, "file", {}, [&](const std::string&) { ++done; }, nullptr);
    ASSERT_TRUE(TestEventLoop::waitUntil([&] { return done == 2; }));
    EXPECT_EQ(root.authorization("/up"), "Bearer tok123");
    EXPECT_EQ(elsewhere.authorization("/up"), "");
}

// Refusals of the held token end the session once; refusals of a token already given up (a
// sign-in since, or no token at all) end nothing. No refused request runs its callbacks, and
// each still puts its overlay away. A refusal from another host is an ordinary failure.
TEST_F(ServerAccessTest, ARefusalFromTheRootEndsTheHeldSessionOnce)
{
    int ended = 0;
    ServerAccess::setSessionEndedHandler([&] { ++ended; });
    Globals::setServerRoot(server.url("/"));

    Globals::session_token = "first";
    // Both requests leave with the token "first". Whichever refusal is handled first clears the
    // token and calls the handler; the other then finds its token no longer held and adds nothing,
    // so ended is 1.
    const auto a = get("/status/401", "Loading...");
    const auto b = get("/status/401");
    waitForRequests();
    EXPECT_FALSE(a->done);
    EXPECT_FALSE(b->done);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Globals::session_token, "");
    EXPECT_FALSE(overlay->visible());

    // unsigned_ leaves without a token, and stale leaves with "old" while "second" is held at the
    // answer, so neither refusal concerns the current session and "second" must survive.
    const auto unsigned_ = get("/status/401");
    Globals::session_token = "old";
    const auto stale = get("/status/401", "Loading...");
    Globals::session_token = "second";  // signed in again before the answer came
    waitForRequests();
    EXPECT_FALSE(unsigned_->done);
    EXPECT_FALSE(stale->done);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Globals::session_token, "second");
    EXPECT_FALSE(overlay->visible());

    // Moving the root away makes the test server foreign, so its 401 runs the failure callback
    // with the body and leaves the session as it is.
    Globals::setServerRoot("http://127.0.0.1:1/");
    const auto foreign = get("/status/401?body=no");
    wait(foreign);
    EXPECT_FALSE(foreign->ok);
    EXPECT_EQ(foreign->text, "no");
    EXPECT_EQ(Globals::session_token, "second");
    EXPECT_EQ(ended, 1);
}

// Whatever answers a request sent in a session that has ended since, its callbacks do not run:
// they would file the last person's data for whoever signs in next.
TEST_F(ServerAccessTest, AnswersForAnEndedSessionAreDropped)
{
    Globals::setServerRoot(server.url("/"));
    struct Case {
        const char* name;
        const char* sentWith;
        const char* heldAtAnswer;
        bool callbacksRun;
    };
    // What counts is the token at sending against the one held at the answer. "tok" followed by
    // none or by "tok2" means the session has ended; none followed by "tok" does not, as no
    // session was open when the request left, so its callbacks run.
    const Case cases[] = {
        {"same session", "tok", "tok", true},
        {"logged out meanwhile", "tok", "", false},
        {"another sign-in meanwhile", "tok", "tok2", false},
        {"sent before sign-in", "", "tok", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* path : {"/status/200?body=hi", "/status/500?body=down"}) {
            Globals::session_token = c.sentWith;
            const auto outcome = get(path, "Loading...");
            // Changed before the event loop runs again, so the answer cannot have been handled
            // yet.
            Globals::session_token = c.heldAtAnswer;
            waitForRequests();
            TestEventLoop::processEvents();
            EXPECT_EQ(outcome->done, c.callbacksRun) << path;
            EXPECT_FALSE(overlay->visible()) << path;
        }
    }
}

}  // namespace
