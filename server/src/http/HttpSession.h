#pragma once

#include "http/Response.h"
#include "http/ServerLimits.h"
#include "http/TopicNotifier.h"
#include "http/TransferPace.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class HttpServer;
class Router;

// One keep-alive connection: read a request, answer it, repeat. All of it runs on the
// connection's thread. An answer the handler lets wait (Response::Hold) is held on a timer of
// that thread, so the thread goes on serving its other connections meanwhile.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, const Router& router, TopicNotifier& notifier,
                const ServerLimits& limits, HttpServer& server);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void start();
    // Ends the connection once the answer in progress, if any, is written; a held one is answered at once.
    void shutdown();
    // When the connection waits for a request of which no byte came: since when (steady-clock
    // ticks), else 0. Read from the accepting thread.
    [[nodiscard]] std::int64_t idleSince() const { return idleSince_.load(std::memory_order_relaxed); }
    // Closes the connection at once if it is still idle: room for a new one when descriptors run out.
    void closeIfIdle();

private:
    void readRequest();
    void readSome();
    void onBytes(boost::beast::error_code ec, std::size_t bytes);
    void parseBuffered();
    void onRead(boost::beast::error_code ec, std::size_t bytes);
    void answer();
    void run(std::string body, bool rerun);
    [[nodiscard]] bool mayHold(const Response::Hold& hold);
    void hold(const std::string& topic, std::uint64_t seen);
    void resume(std::uint64_t generation);
    void watchPeer(std::uint64_t generation);
    void endHold();
    void send(Response response, bool keepAlive);
    // Compresses the answer's body when the request allows it and it gains.
    void encode();
    void writeSome();
    void onWritten(boost::beast::error_code ec, std::size_t bytes);
    void onWrite(boost::beast::error_code ec);
    void close();
    void drain();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    boost::beast::http::response<boost::beast::http::string_body> response_;
    // Writes the answer piece by piece, so its progress is seen and a stalled client is let go.
    std::optional<boost::beast::http::response_serializer<boost::beast::http::string_body>> serializer_;
    std::size_t written_ = 0;
    std::size_t metricsSlot_ = 0;
    std::function<void(bool)> onSent_;
    const Router& router_;
    TopicNotifier& notifier_;
    const ServerLimits& limits_;
    HttpServer& server_;
    // Reading and writing take turns on a connection, so one pace serves both.
    TransferPace pace_;
    std::chrono::steady_clock::time_point idleUntil_;
    bool reading_ = false;
    std::atomic<std::int64_t> idleSince_{0};
    bool closing_ = false;
    std::string logMethod_, logPath_, logQuery_;
    std::chrono::steady_clock::time_point started_;

    // What running the request again needs; the body goes to the first run, so only a request
    // without one is held.
    struct Pending {
        std::string target, contentType, authorization, cookie;
        bool keepAlive = false;
        bool bodyless = false;
        std::optional<std::chrono::steady_clock::time_point> holdUntil;
    };
    Pending pending_;
    boost::asio::steady_timer holdTimer_;
    std::unique_ptr<TopicNotifier::Listener> listener_;
    bool holding_ = false;
    // Tells a wake-up or timer meant for an earlier hold from one for the current hold.
    std::uint64_t holdGeneration_ = 0;
};

}  // namespace velmora
