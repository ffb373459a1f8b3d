// A request is read as long as it keeps coming: a slow but steady upload finishes however long
// it takes, while a stalled or dripping one, or a header slower than the idle limit, is cut.
// Through the link simulator, with the limits scaled down to fractions of a second.
#include "support/TestServer.h"

#include "LinkSimulator.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <thread>

namespace velmora::test {
namespace {

namespace net = boost::asio;
using link::LinkSimulator;
using link::Shaping;
using namespace std::chrono_literals;

ServerLimits scaledLimits()
{
    ServerLimits limits;
    limits.idleTimeout = 500ms;
    limits.stallTimeout = 500ms;
    limits.rateWindow = 1000ms;
    limits.minBytesPerSecond = 1000;
    return limits;
}

std::string header(std::size_t contentLength, std::size_t padding = 0)
{
    return "POST /KDXMobileAPI/api/messenger/pushmessage HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
           "X-Padding: " +
           std::string(padding, 'p') + "\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

struct Case {
    const char* name;
    std::string atOnce;  // sent on an open link
    std::size_t rate;    // then the link slows to this many bytes a second ...
    std::string slowly;  // ... for these
    bool answered;
};

TEST(HttpSlowUpload, ARequestIsReadWhileItKeepsComingAndCutWhenItStallsOrDrips)
{
    const std::vector<Case> cases = {
        {"steady at 3 kB/s for 1.5 s", header(4500), 3000, std::string(4500, 'b'), true},
        {"stalled after 1.5 kB", header(4500) + std::string(1500, 'b'), 0, "", false},
        {"dripping at 400 B/s", header(2000), 400, std::string(2000, 'b'), false},
        {"a fast start, then dripping", header(5000) + std::string(3000, 'b'), 400, std::string(2000, 'b'), false},
        {"a header slower than the idle limit", "", 3000, header(10, 3000) + std::string(10, 'b'), false},
    };
    TestServer server(scaledLimits());
    LinkSimulator link(LinkSimulator::loopback(server.port()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.rules().shape({});
        link.rules().resetStats();
        net::io_context context;
        net::ip::tcp::socket socket(context);
        socket.connect(link.address());
        // A safety net only: a server that never cuts fails the test instead of hanging it.
        const timeval wait{10, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        net::write(socket, net::buffer(c.atOnce));
        for (int i = 0; i < 500 && link.rules().stats().up < c.atOnce.size(); ++i) std::this_thread::sleep_for(2ms);
        link.rules().shape(Shaping{0ms, c.rate, 0});
        net::write(socket, net::buffer(c.slowly));

        std::string answer;
        boost::system::error_code ended;
        net::read(socket, net::dynamic_buffer(answer), ended);
        EXPECT_TRUE(ended == net::error::eof || ended == net::error::connection_reset) << ended.message();
        if (c.answered)
            EXPECT_EQ(answer.rfind("HTTP/1.1 ", 0), 0u) << answer;
        else
            EXPECT_EQ(answer, "") << "cut without an answer";
    }
}

}  // namespace
}  // namespace velmora::test
