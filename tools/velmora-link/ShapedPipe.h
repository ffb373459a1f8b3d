#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::link {

// What one direction of the link does to bytes: they leave at most at `bytesPerSecond` (0: as
// fast as they come) and arrive `delay` after they left.
struct PipeShape {
    std::chrono::milliseconds delay{0};
    std::size_t bytesPerSecond = 0;
};

// One direction of the simulated link: writes bytes to a socket at the time the link would
// deliver them. A token bucket without burst: each slice leaves when the previous one has left,
// so a transfer takes its size over the rate, then the delay.
class ShapedPipe {
public:
    enum class Ending { Shutdown, Close, Reset };
    struct Hooks {
        std::function<PipeShape()> shape;
        std::function<void(std::size_t)> written;  // bytes that reached the socket
        std::function<void()> drained;             // the queue went below its high-water mark
        std::function<void()> ended;               // the ending asked for has happened
        std::function<void()> failed;              // a write failed
    };

    // `owner` keeps whoever owns the socket and this pipe alive while a write or wait is pending.
    ShapedPipe(boost::asio::ip::tcp::socket& to, Hooks hooks);
    void setOwner(std::weak_ptr<void> owner) { owner_ = std::move(owner); }

    // `hold` keeps these bytes back that much longer than the link would (and, as the queue is in
    // order, whatever follows them).
    void send(std::string_view bytes, std::chrono::milliseconds hold = {});
    // After the bytes queued so far are delivered: FIN, a plain close or a reset (RST).
    void finish(Ending ending);
    void stop();
    // More is queued than the link should hold: the sender stops reading until drained.
    [[nodiscard]] bool full() const { return queued_ >= kHighWater; }

private:
    struct Slice {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    static constexpr std::size_t kHighWater = 16 * 1024;

    void pump();
    void end();

    boost::asio::ip::tcp::socket& to_;
    boost::asio::steady_timer timer_;
    Hooks hooks_;
    std::weak_ptr<void> owner_;
    std::deque<Slice> queue_;
    std::size_t queued_ = 0;
    std::chrono::steady_clock::time_point linkFree_{};
    bool busy_ = false;
    bool stopped_ = false;
    std::optional<Ending> ending_;
};

}  // namespace velmora::link
