/*
 * Queues copies of bytes for one socket, each with the time it is due, and writes them in order.
 * send() fills the queue, and pump() takes one step at a time, a timer wait or a write, whose
 * handler calls pump() again. finish() lets the queue run out and then ends the socket as asked,
 * while stop() abandons the queue and calls no hook.
 */
#include "ShapedPipe.h"

#include <boost/asio/write.hpp>

#include <algorithm>

namespace velmora::link {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

ShapedPipe::ShapedPipe(net::ip::tcp::socket& to, Hooks hooks)
    : to_(to), timer_(to.get_executor()), hooks_(std::move(hooks))
{
}

void ShapedPipe::send(std::string_view bytes, std::chrono::milliseconds hold)
{
    if (stopped_ || ending_ || bytes.empty()) return;
    const PipeShape shape = hooks_.shape();
    const auto now = Clock::now();
    if (shape.bytesPerSecond == 0) {
        queue_.push_back({now + shape.delay + hold, std::string(bytes)});
    } else {
        // Slices of 50 ms each, so a slow answer trickles instead of arriving in bursts.
        const std::size_t slice = std::max<std::size_t>(1, shape.bytesPerSecond / 20);
        // At 1000 bytes per second a slice is 50 bytes, so 120 bytes sent on an idle link become
        // 50, 50 and 20, which have left after 50, 100 and 120 ms. A 200 ms delay makes them due
        // at 250, 300 and 320 ms.
        for (std::size_t at = 0; at < bytes.size(); at += slice) {
            const auto piece = bytes.substr(at, slice);
            // Bytes line up behind earlier ones still using the link, and idle time earns no
            // credit for a later burst.
            const auto leaves = std::max(now, linkFree_);
            linkFree_ = leaves + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                     static_cast<double>(piece.size()) / static_cast<double>(shape.bytesPerSecond)));
            queue_.push_back({linkFree_ + shape.delay + hold, std::string(piece)});
        }
    }
    queued_ += bytes.size();
    pump();
}

void ShapedPipe::finish(Ending ending)
{
    if (ending_ || stopped_) return;
    ending_ = ending;
    pump();
}

void ShapedPipe::stop()
{
    stopped_ = true;
    queue_.clear();
    timer_.cancel();
}

void ShapedPipe::pump()
{
    if (busy_ || stopped_) return;
    if (queue_.empty()) {
        if (ending_) end();
        return;
    }
    busy_ = true;
    // The handlers use this pipe, a part of its owner, so they hold the owner until they have run.
    auto keep = owner_.lock();
    if (queue_.front().due > Clock::now()) {
        timer_.expires_at(queue_.front().due);
        timer_.async_wait([this, keep](const boost::system::error_code& ec) {
            busy_ = false;
            if (!ec) pump();
        });
        return;
    }
    net::async_write(to_, net::buffer(queue_.front().bytes),
                     [this, keep](const boost::system::error_code& ec, std::size_t bytes) {
                         busy_ = false;
                         // stop() has emptied the queue by then, so there is no front element left
                         // to pop.
                         if (stopped_) return;
                         if (ec) {
                             hooks_.failed();
                             return;
                         }
                         // Taken before queued_ shrinks, so that the drained hook runs only on the
                         // step from full to not full.
                         const bool wasFull = full();
                         queue_.pop_front();
                         queued_ -= bytes;
                         hooks_.written(bytes);
                         if (wasFull && !full()) hooks_.drained();
                         pump();
                     });
}

void ShapedPipe::end()
{
    boost::system::error_code ignored;
    switch (*ending_) {
        case Ending::Shutdown:
            to_.shutdown(net::ip::tcp::socket::shutdown_send, ignored);
            break;
        case Ending::Reset:
            // A zero linger makes the close send RST at once instead of FIN.
            to_.set_option(net::socket_base::linger(true, 0), ignored);
            to_.close(ignored);
            break;
        case Ending::Close:
            to_.close(ignored);
            break;
    }
    hooks_.ended();
}

}  // namespace velmora::link
