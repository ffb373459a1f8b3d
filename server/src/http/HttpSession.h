#pragma once

#include "http/ReadPace.h"
#include "http/Response.h"
#include "http/ServerLimits.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class HttpServer;
class Router;

// One keep-alive connection: read a request, answer it, repeat. All of it runs on the
// connection's thread.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, const Router& router, const ServerLimits& limits,
                HttpServer& server);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void start();
    // Ends the connection once the answer in progress, if any, is written.
    void shutdown();

private:
    void readRequest();
    void readSome();
    void onBytes(boost::beast::error_code ec, std::size_t bytes);
    void parseBuffered();
    void onRead(boost::beast::error_code ec, std::size_t bytes);
    void answer();
    void send(Response response, bool keepAlive);
    void onWrite(bool keepAlive, boost::beast::error_code ec, std::size_t bytes);
    void close();
    void drain();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    boost::beast::http::response<boost::beast::http::string_body> response_;
    std::function<void(bool)> onSent_;
    const Router& router_;
    const ServerLimits& limits_;
    HttpServer& server_;
    ReadPace pace_;
    std::chrono::steady_clock::time_point idleUntil_;
    bool reading_ = false;
    bool closing_ = false;
    std::string logMethod_, logPath_, logQuery_;
    std::chrono::steady_clock::time_point started_;
};

} // namespace velmora
