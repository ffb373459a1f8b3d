#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

// A stand-in for an outside HTTP gateway on a free loopback port, in the test's own process.
// The n-th request is answered with statuses[n], the last status from then on; a status of 0
// reads the request and never answers it, as a gateway that hangs.
class LoopbackReceiver {
public:
    struct Received {
        std::string method;
        std::string target;
        std::string authorization;
        std::string contentType;
        std::string idempotencyKey;
        std::string body;
    };

    explicit LoopbackReceiver(std::vector<int> statuses);
    ~LoopbackReceiver();
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    // http://127.0.0.1:PORT/send
    [[nodiscard]] std::string url() const;
    [[nodiscard]] std::vector<Received> received() const;
    // Waits (at most 20 s) until that many requests came; false if they did not.
    bool waitFor(std::size_t requests) const;

private:
    void accept();
    void serve(boost::asio::ip::tcp::socket socket);

    std::vector<int> statuses_;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<boost::asio::ip::tcp::socket> held_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Received> received_;
    std::thread thread_;
};

}  // namespace velmora::test
