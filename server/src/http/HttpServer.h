#pragma once

#include "http/RepeatedErrorLog.h"
#include "http/ServerLimits.h"
#include "metrics/RequestMetrics.h"

#include <boost/asio/executor_work_guard.hpp>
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
class TopicNotifier;

// HTTP/1.1 on Beast: one acceptor on a thread of its own, keep-alive sessions, and a graceful
// stop that lets answers in progress finish. Each of the other threads runs its own io_context
// and owns the connections handed to it in turn, so a request never crosses threads, takes no
// strand and wakes no other thread.
class HttpServer {
public:
    // `notifier` wakes the requests held open on its topics (see Response::Hold).
    HttpServer(const Router& router, TopicNotifier& notifier, ServerLimits limits, int threads);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; port 0 picks a free one. Gives the address actually bound.
    boost::asio::ip::tcp::endpoint listen(const std::string& host, unsigned short port);
    void stopOnSignals();
    // Runs the threads until stopped.
    void run();
    // Stops accepting, closes idle connections, answers held requests at once and ends run() once
    // the rest are done.
    void stop();

    void forget(HttpSession* session);
    // Requests by route and status and their times, counted by the sessions.
    [[nodiscard]] RequestMetrics& metrics() { return metrics_; }
    [[nodiscard]] const Router& router() const { return router_; }

private:
    void accept();
    void onAcceptError(const boost::system::error_code& ec);
    // Out of descriptors: the connections idle the longest make room for new ones.
    void closeOldestIdle(std::size_t count);
    void beginStop();
    boost::asio::io_context& nextContext();

    const Router& router_;
    TopicNotifier& notifier_;
    ServerLimits limits_;
    RequestMetrics metrics_;
    // Declared before the io_contexts: sessions still queued in them forget themselves while
    // they are destroyed.
    std::mutex sessionsMutex_;
    std::map<HttpSession*, std::weak_ptr<HttpSession>> sessions_;
    bool stopping_ = false;
    bool destroying_ = false;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
    // Keeps the threads of contexts without connections running until the stop.
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning_;
    std::size_t nextContext_ = 0;
    // The acceptor, signals and grace timer live on the first context; it serves no sessions.
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::signal_set signals_;
    boost::asio::steady_timer graceTimer_;
    // A failed accept waits before the next try, longer while failures go on, so a full
    // descriptor table does not spin the accepting thread.
    boost::asio::steady_timer acceptRetry_;
    std::chrono::milliseconds acceptBackoff_{0};
    RepeatedErrorLog acceptErrors_;
};

}  // namespace velmora
