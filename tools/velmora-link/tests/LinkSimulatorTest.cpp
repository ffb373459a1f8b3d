// The link simulator against a tiny upstream: each fault hits the request it targets and does
// what it says, keep-alive answers are framed, bytes are counted, shaping slows a transfer, and
// the control port takes the same commands.
#include "LinkControl.h"
#include "LinkSimulator.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace velmora::link {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Answers every request with `size` bytes of 'x' (a query "size=N", default 1000), chunked when
// the query says "chunked", and remembers which paths it was asked for and how many answers it
// finished writing.
class TinyUpstream {
public:
    // Port 0 lets the system pick a free port, and this acceptor constructor binds and listens at
    // once, so address() is usable as soon as the object exists.
    TinyUpstream() : acceptor_(context_, {net::ip::address_v4::loopback(), 0})
    {
        // Queued before the thread starts: run() returns when it has no work, and without a
        // pending accept the thread could end before a client connects.
        accept();
        thread_ = std::thread([this] { context_.run(); });
    }
    ~TinyUpstream()
    {
        // stop() makes run() return even with accepts or reads pending. The join must come before
        // the members go, since handlers on that thread use them.
        context_.stop();
        thread_.join();
    }
    [[nodiscard]] tcp::endpoint address() const { return acceptor_.local_endpoint(); }
    std::vector<std::string> targets()
    {
        // Returns a copy made under the lock, because the network thread may append while a test
        // looks at the result.
        std::lock_guard lock(mutex_);
        return targets_;
    }
    int written() const { return written_; }

    static std::string answerBody(const std::string& target)
    {
        // Skips the five characters of "size=" and lets stoul stop at the first non-digit:
        // "/a?size=4000" gives 4000 bytes. A "size=" with no number after it makes stoul throw.
        const auto at = target.find("size=");
        return std::string(at == std::string::npos ? 1000 : std::stoul(target.substr(at + 5)), 'x');
    }

private:
    // One accepted connection, alternating read() and answer(). The pending handler holds the
    // shared_ptr, so the session lives as long as an operation is outstanding and closes its
    // socket when a handler returns without starting another.
    struct Session : std::enable_shared_from_this<Session> {
        Session(tcp::socket s, TinyUpstream& u) : socket(std::move(s)), upstream(u) {}
        void read()
        {
            // The message is emptied for the next request, but buffer is kept: a read may have
            // taken in bytes that already belong to that next request.
            request = {};
            http::async_read(socket, buffer, request, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (!ec) self->answer();
            });
        }
        void answer()
        {
            const std::string target(request.target());
            {
                // Recorded before the answer is written, so a client that has received an answer
                // finds its request in targets(). The block ends the lock before the write starts.
                std::lock_guard lock(upstream.mutex_);
                upstream.targets_.push_back(target);
            }
            response = {http::status::ok, 11};
            // A POST is answered with the size of the body that arrived, so "got 7000" shows that
            // an upload came through whole.
            response.body() = request.method() == http::verb::post ? "got " + std::to_string(request.body().size())
                                                                   : answerBody(target);
            // Follows the client's wish: "Connection: close" ends the session after this answer.
            // The framing below is then either chunked or a Content-Length set by
            // prepare_payload().
            response.keep_alive(request.keep_alive());
            if (target.find("chunked") != std::string::npos)
                response.chunked(true);
            else
                response.prepare_payload();
            // response is a member because the asynchronous write refers to it until the handler
            // runs; a local would be gone by then.
            http::async_write(socket, response, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return;
                // Counted before the handler lets go of the session and thereby closes the socket.
                // A client that reads a closing answer directly to eof therefore finds it counted
                // already.
                ++self->upstream.written_;
                if (self->response.keep_alive()) self->read();
            });
        }
        tcp::socket socket;
        TinyUpstream& upstream;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::string_body> response;
    };

    void accept()
    {
        // Handles one connection and then queues the next accept; an error ends the chain. The
        // handlers all run on the one thread in run(), so sessions need no locking among
        // themselves.
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            std::make_shared<Session>(std::move(socket), *this)->read();
            accept();
        });
    }

    // Declared before acceptor_, which is built from it, and so destroyed after it.
    net::io_context context_;
    tcp::acceptor acceptor_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> targets_;
    std::atomic<int> written_{0};
};

struct Received {
    std::string bytes;
    beast::error_code ended;  // how the connection ended: eof, a reset ...
};

// Writes the bytes on a fresh connection and reads until the connection ends.
Received exchange(const tcp::endpoint& at, const std::string& bytes)
{
    // Never run, as the calls here are blocking. Connecting and writing throw on failure, while
    // the end of the read is a result and goes into ended. The read has no size limit, so a
    // request that keeps the connection alive would block here until the other side closes.
    net::io_context context;
    tcp::socket socket(context);
    socket.connect(at);
    net::write(socket, net::buffer(bytes));
    Received out;
    net::read(socket, net::dynamic_buffer(out.bytes), out.ended);
    return out;
}

std::string get(const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
}

std::string post(const std::string& target, std::size_t size, bool close = true)
{
    // With close false the header is left out, and HTTP/1.1 then keeps the connection open for a
    // further request.
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(size) +
           (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + std::string(size, 'b');
}

// The answer a client gets with no link in between.
std::string direct(const TinyUpstream& upstream, const std::string& target)
{
    // This request also shows up in the upstream's targets() and written(), which the expected
    // counts in the tests include. The answers carry no date or other changing field, so two
    // answers for one target can be compared byte for byte.
    return exchange(upstream.address(), get(target)).bytes;
}

template <class Done>
bool eventually(Done done)
{
    // Polls for about 5 seconds at most (500 times 10 ms). The condition is evaluated once more at
    // the end, so a change during the last sleep still counts.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(LinkSimulator, EachFaultHitsOnlyItsRequestsAndDoesWhatItSays)
{
    struct Case {
        const char* name;
        Fault fault;
        bool forwarded;
        bool written;  // the server wrote its whole answer
        std::function<void(const Received&, const std::string& plain)> check;
    };
    const std::vector<Case> cases = {
        {"cut after 120 bytes",
         {Fault::Kind::CutAfter, 120, "popmessage", 1},
         true,
         false,
         [](const Received& r, const std::string& plain) {
             // The 120 bytes are counted from the start of the answer, status line and headers
             // included, not from the start of the body.
             EXPECT_EQ(r.bytes, plain.substr(0, 120));
             EXPECT_EQ(r.ended, net::error::eof);
         }},
        {"reset after the server wrote",
         {Fault::Kind::ResetAfterWrite, 0, "popmessage", 1},
         true,
         true,
         [](const Received& r, const std::string&) {
             EXPECT_EQ(r.bytes, "");
             EXPECT_EQ(r.ended, net::error::connection_reset);
         }},
        {"injected 502",
         {Fault::Kind::BadGateway, 0, "popmessage", 1},
         false,
         false,
         [](const Received& r, const std::string&) {
             EXPECT_EQ(r.bytes.rfind("HTTP/1.1 502 ", 0), 0u) << r.bytes;
             EXPECT_EQ(r.ended, net::error::eof);
         }},
    };
    const std::string target = "/api/messenger/popmessage?size=3000";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new upstream and link for each case, so the counts start at zero and no fault is left
        // over from the case before.
        TinyUpstream upstream;
        const std::string plain = direct(upstream, target);
        LinkSimulator link(upstream.address());
        link.rules().addFault(c.fault);

        EXPECT_EQ(direct(upstream, "/api/news/getall"), exchange(link.address(), get("/api/news/getall")).bytes)
            << "a request on another path passes untouched";
        // Taken after the untouched request and just before the one the fault should hit, so the
        // difference belongs to that one.
        const int writtenBefore = upstream.written();
        c.check(exchange(link.address(), get(target)), plain);
        // Three requests have reached the server by now whatever the fault: the direct pull for
        // plain, then the news request directly and through the link. A forwarded pull makes it 4,
        // an injected 502 leaves it at 3.
        EXPECT_EQ(upstream.targets().size(), c.forwarded ? 4u : 3u);
        // False means not checked, rather than expected not to happen: with a cut the server may
        // or may not get its whole answer out. When checked, it is polled, as the upstream counts
        // on its own thread and the client may see the reset first.
        if (c.written) {
            EXPECT_TRUE(eventually([&] { return upstream.written() == writtenBefore + 1; }));
        }
        EXPECT_EQ(exchange(link.address(), get(target)).bytes, plain) << "count=1: the next pull is not hit";
    }
}

TEST(LinkSimulator, ADroppedRequestIsNeverForwardedAndStaysSilentUntilClosed)
{
    TinyUpstream upstream;
    LinkSimulator link(upstream.address());
    link.rules().addFault({Fault::Kind::Drop, 0, "pushmessage", 1});
    Received received;
    // The client needs its own thread because its read blocks until the link closes the
    // connection. received may be looked at only after the join.
    std::thread client([&] { received = exchange(link.address(), post("/api/messenger/pushmessage", 500)); });
    // Closing before the link has counted the request could end the connection too early, and the
    // test would then pass without a drop having taken place.
    ASSERT_TRUE(eventually([&] { return link.rules().stats().requests == 1; }));
    link.closeConnections();
    client.join();
    EXPECT_EQ(received.bytes, "");
    EXPECT_EQ(received.ended, net::error::eof);
    EXPECT_TRUE(upstream.targets().empty());
}

TEST(LinkSimulator, KeepAliveAnswersAreFramedSoAFaultHitsOnlyTheOneItTargets)
{
    TinyUpstream upstream;
    LinkSimulator link(upstream.address());
    // The count of 0 does not switch the fault off: the first matching pull below is cut.
    link.rules().addFault({Fault::Kind::CutAfter, 50, "popmessage", 0});
    net::io_context context;
    tcp::socket socket(context);
    socket.connect(link.address());
    beast::flat_buffer buffer;

    // A chunked answer, then an upload with a body, on one connection: both come through whole.
    http::request<http::string_body> first{http::verb::get, "/api/news/chunked?size=5000", 11};
    // Carries no Connection header, so HTTP/1.1 keeps the connection open. The target asks for
    // chunks by its path and for 5000 bytes by its query.
    http::write(socket, first);
    http::response<http::string_body> answer;
    // The same buffer serves both parsed answers, since a read may take in more than the answer it
    // completes. The body is compared after the chunk framing has been removed.
    http::read(socket, buffer, answer);
    EXPECT_EQ(answer.body(), std::string(5000, 'x'));
    EXPECT_TRUE(answer.chunked());

    net::write(socket, net::buffer(post("/api/messenger/pushmessage", 7000, false)));
    answer = {};
    http::read(socket, buffer, answer);
    EXPECT_EQ(answer.body(), "got 7000");

    // The third request is the pull: only its answer is cut.
    net::write(socket, net::buffer("GET /api/messenger/popmessage HTTP/1.1\r\nHost: x\r\n\r\n", 51));
    // Bytes the parser read ahead would belong to the third answer, so they are moved to the front
    // of rest and the raw read appends to them. Otherwise the total could fall short of 50.
    std::string rest(buffer.size(), '\0');
    net::buffer_copy(net::buffer(rest), buffer.data());
    beast::error_code ended;
    net::read(socket, net::dynamic_buffer(rest), ended);
    EXPECT_EQ(rest.size(), 50u);
    EXPECT_EQ(rest.rfind("HTTP/1.1 200 OK", 0), 0u);
    // All three requests reached the server, so the cut fell on the answer and not on the request.
    EXPECT_EQ(upstream.targets().size(), 3u);
}

TEST(LinkSimulator, CountsThePayloadBothWaysAndTheRequestsUntilReset)
{
    TinyUpstream upstream;
    LinkSimulator link(upstream.address());
    const std::string one = get("/a?size=4000"), two = post("/b", 2500);
    const std::size_t down = exchange(link.address(), one).bytes.size() + exchange(link.address(), two).bytes.size();
    const auto stats = link.rules().stats();
    // Whole messages count, request line and headers included, not just the 2500 bytes of body.
    EXPECT_EQ(stats.up, one.size() + two.size());
    EXPECT_EQ(stats.down, down);
    // Guards against two empty exchanges agreeing with a count of 0: the first body alone has 4000
    // bytes, and headers come on top.
    EXPECT_GT(down, 4000u);
    EXPECT_EQ(stats.requests, 2u);
    link.rules().resetStats();
    const auto after = link.rules().stats();
    EXPECT_EQ(after.up + after.down + after.requests, 0u);
}

TEST(LinkSimulator, ShapingSlowsTransfersWithoutChangingThem)
{
    struct Case {
        const char* name;
        Shaping shaping;
        std::string request;
        std::string expectedEnd;
        // A lower bound only, so a slow machine cannot fail the test. 10000 bytes at 10000 per
        // second need about a second and 500 ms are asked for; the delay case asks for its full
        // sum, 300 ms for the request plus 300 ms for the answer.
        std::chrono::milliseconds atLeast;
    };
    const std::vector<Case> cases = {
        {"10 kB down at 10 kB/s",
         {std::chrono::milliseconds(0), 0, 10000},
         get("/big?size=10000"),
         std::string(10000, 'x'),
         std::chrono::milliseconds(500)},
        {"10 kB up at 10 kB/s",
         {std::chrono::milliseconds(0), 10000, 0},
         post("/upload", 10000),
         "got 10000",
         std::chrono::milliseconds(500)},
        {"300 ms each way",
         {std::chrono::milliseconds(300), 0, 0},
         get("/small?size=10"),
         "xxxxxxxxxx",
         std::chrono::milliseconds(600)},
    };
    TinyUpstream upstream;
    LinkSimulator link(upstream.address());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole shaping of the one link the cases share; the exchange then opens a
        // new connection under it.
        link.rules().shape(c.shaping);
        const auto began = Clock::now();
        const auto received = exchange(link.address(), c.request);
        EXPECT_GE(Clock::now() - began, c.atLeast);
        // Must stop the test here: with a shorter answer the subtraction below would wrap around
        // and substr would throw.
        ASSERT_GE(received.bytes.size(), c.expectedEnd.size());
        EXPECT_EQ(received.bytes.substr(received.bytes.size() - c.expectedEnd.size()), c.expectedEnd);
    }
}

TEST(LinkSimulator, ADelayedAnswerIsWrittenAtOnceAndArrivesWholeButLate)
{
    TinyUpstream upstream;
    const std::string target = "/api/messenger/popmessage?size=2000";
    const std::string plain = direct(upstream, target);
    LinkSimulator link(upstream.address());
    Fault late{Fault::Kind::DelayAnswer, 0, "popmessage", 1};
    late.hold = std::chrono::milliseconds(700);
    link.rules().addFault(late);
    // The direct pull above was read to its eof and is already counted, so one more can only be
    // the delayed request.
    const int writtenBefore = upstream.written();
    const auto began = Clock::now();
    Received received;
    std::thread client([&] { received = exchange(link.address(), get(target)); });
    EXPECT_TRUE(eventually([&] { return upstream.written() == writtenBefore + 1; }));
    client.join();
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(700));
    EXPECT_EQ(received.bytes, plain);
}

TEST(LinkSimulator, ARawLinkCarriesBytesItCannotReadAndCountsThemButTakesNoFault)
{
    TinyUpstream upstream;
    // The last argument is the one main() sets to false for --raw. The control endpoint is given
    // so that the refusal of a fault can be seen.
    LinkSimulator link(upstream.address(), LinkSimulator::loopback(0), LinkSimulator::loopback(0), false);
    const auto port =
        link.controlAddress()->address().to_string() + ":" + std::to_string(link.controlAddress()->port());
    // A fault has to be refused with an error, rather than accepted and then never take effect.
    EXPECT_EQ(LinkControl::send(port, "fault 502").rfind("error: ", 0), 0u);
    const std::string request = get("/api/messenger/popmessage?size=3000");
    const auto received = exchange(link.address(), request);
    EXPECT_EQ(received.bytes, direct(upstream, "/api/messenger/popmessage?size=3000"));
    const auto stats = link.rules().stats();
    EXPECT_EQ(stats.up, request.size());
    EXPECT_EQ(stats.down, received.bytes.size());
}

TEST(LinkSimulator, TheControlPortTakesOneCommandALine)
{
    TinyUpstream upstream;
    LinkSimulator link(upstream.address(), LinkSimulator::loopback(0), LinkSimulator::loopback(0));
    const auto port =
        link.controlAddress()->address().to_string() + ":" + std::to_string(link.controlAddress()->port());
    // The lines run in this order against one link, so state carries over: the rates set by the
    // second line are still there for the bare "shape" to clear, and the last line arms the fault
    // used below. The zero stats show that control traffic is not counted.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"shape delay_ms=0 rate_bps=0", "ok"},
        {"shape up_rate_bps=9000 down_rate_bps=8000", "ok"},
        {"shape warp=9", "error: unknown shape setting 'warp'"},
        {"shape delay_ms=soon", "error: delay_ms expects a number"},
        {"fault cut-after=abc", "error: cut-after expects a number"},
        {"fault teleport", "error: expected a fault"},
        {"fault delay-answer=later", "error: delay-answer expects a number"},
        {"fault drop colour=red", "error: unknown fault setting 'colour'"},
        {"frobnicate", "error: unknown command 'frobnicate'"},
        {"stats", "up=0 down=0 requests=0"},
        {"shape", "ok"},
        {"fault 502 path=popmessage count=1", "ok"},
    };
    // Only the beginning of each reply is compared, so an error may go on to say more, such as
    // which faults exist.
    for (const auto& [line, answer] : lines) EXPECT_EQ(LinkControl::send(port, line).rfind(answer, 0), 0u) << line;
    // The second line had set this rate to 8000.
    EXPECT_EQ(link.rules().shaping().downBytesPerSecond, 0u) << "a bare shape is a plain link";

    EXPECT_EQ(exchange(link.address(), get("/popmessage")).bytes.rfind("HTTP/1.1 502 ", 0), 0u);
    // The request counts as sent up although the link answers it with the 502 itself. The
    // comparison stops at "down=", leaving the size of that answer open.
    EXPECT_EQ(LinkControl::send(port, "stats").rfind("up=" + std::to_string(get("/popmessage").size()) + " down=", 0),
              0u);
    EXPECT_EQ(LinkControl::send(port, "reset-stats"), "ok");
    EXPECT_EQ(LinkControl::send(port, "stats"), "up=0 down=0 requests=0");
    // Nothing is expected to listen on port 1, so this checks that a failed connection is thrown
    // and not returned as if it were a reply.
    EXPECT_THROW(LinkControl::send("127.0.0.1:1", "stats"), std::runtime_error);
}

}  // namespace
}  // namespace velmora::link
