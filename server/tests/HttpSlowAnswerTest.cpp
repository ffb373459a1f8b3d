// An answer is written for as long as the client keeps taking it: a large picture reaches a slow
// but steady client whole, however long that takes, while a client that stops taking it, or
// takes it too slowly, is cut. Through the link simulator, with the limits scaled down.
#include "support/TestServer.h"

#include "LinkSimulator.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace velmora::test {
namespace {

namespace net = boost::asio;
using link::LinkSimulator;
using link::Shaping;
using namespace std::chrono_literals;

// Pictures of random bytes, so nothing on the way can shrink them.
class Pictures {
public:
    Pictures() : dir_(std::filesystem::temp_directory_path() / ("velmora-pictures-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(dir_);
    }
    ~Pictures() { std::filesystem::remove_all(dir_); }
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    const std::string& add(const std::string& name, std::size_t size)
    {
        std::mt19937 random(static_cast<unsigned>(size));
        std::string& bytes = bytes_[name];
        bytes.resize(size);
        for (char& byte : bytes) byte = static_cast<char>(random());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return bytes;
    }
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::map<std::string, std::string> bytes_;
};

struct Case {
    const char* name;
    std::size_t size;                 // of the picture asked for
    std::size_t rate;                 // the link's speed towards the client (0: open)
    std::chrono::milliseconds pause;  // if any, the client reads nothing this long, then the link opens
    bool whole;
};

TEST(HttpSlowAnswer, AnAnswerIsWrittenWhileTheClientTakesItAndCutWhenItStopsOrDrips)
{
    const std::vector<Case> cases = {
        {"steady at 1 MB/s for two seconds", 2000 * 1000, 1000 * 1000, 0ms, true},
        {"dripping at 300 kB/s", 2000 * 1000, 300 * 1000, 1800ms, false},
        // Read again before a whole window has passed, so only the stall can have cut it.
        {"not read for a while", 16 * 1000 * 1000, 0, 900ms, false},
    };
    Pictures pictures;
    // Loopback shows a client's progress to the server in 64 kB steps: a minimum rate this high
    // lets the rate rule, not the stall rule, catch the dripping client.
    TestServer server(ServerLimits{.stallTimeout = 500ms, .minBytesPerSecond = 500 * 1000, .rateWindow = 1000ms},
                      pictures.dir());
    LinkSimulator link(LinkSimulator::loopback(server.port()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::to_string(c.size) + ".jpg";
        const std::string& picture = pictures.add(name, c.size);
        link.rules().shape(Shaping{0ms, 0, c.rate});
        net::io_context context;
        net::ip::tcp::socket socket(context);
        socket.connect(link.address());
        // A safety net only: a server that never cuts fails the test instead of hanging it.
        const timeval wait{10, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        net::write(socket, net::buffer("GET /images/" + name + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        if (c.pause > 0ms) {
            std::this_thread::sleep_for(c.pause);
            link.rules().shape({});
        }

        std::string answer;
        boost::system::error_code ended;
        net::read(socket, net::dynamic_buffer(answer), ended);
        EXPECT_TRUE(ended == net::error::eof || ended == net::error::connection_reset) << ended.message();
        ASSERT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer.substr(0, 200);
        const auto body = answer.find("\r\n\r\n");
        ASSERT_NE(body, std::string::npos);
        const std::string_view got = std::string_view(answer).substr(body + 4);
        if (c.whole)
            EXPECT_TRUE(got == picture) << got.size() << " of " << picture.size() << " bytes";
        else
            EXPECT_LT(got.size(), picture.size()) << "cut short";
    }
}

}  // namespace
}  // namespace velmora::test
