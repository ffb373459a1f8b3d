#pragma once

#include "http/ServerLimits.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

class HttpSession;
class Router;

// HTTP/1.1 on Beast: one acceptor, a small pool of threads, keep-alive sessions, and a
// graceful stop that lets answers in progress finish.
class HttpServer {
public:
    HttpServer(const Router& router, ServerLimits limits, int threads);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; port 0 picks a free one. Gives the address actually bound.
    boost::asio::ip::tcp::endpoint listen(const std::string& host, unsigned short port);
    void stopOnSignals();
    // Runs the thread pool until stopped.
    void run();
    // Stops accepting, closes idle connections and ends run() once the rest are done.
    void stop();

    void forget(HttpSession* session);

private:
    void accept();
    void beginStop();

    const Router& router_;
    ServerLimits limits_;
    int threads_;
    // Declared before the io_context: sessions still queued in it forget themselves while it
    // is destroyed.
    std::mutex sessionsMutex_;
    std::map<HttpSession*, std::weak_ptr<HttpSession>> sessions_;
    bool stopping_ = false;
    bool destroying_ = false;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::signal_set signals_;
    boost::asio::steady_timer graceTimer_;
};

} // namespace velmora
