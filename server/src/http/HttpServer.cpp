/*
 * Accepts connections and spreads them over a set of single-threaded event loops, then winds them
 * down in order. listen() opens the port and queues the first accept, but no connection is handled
 * until run() starts the loops and blocks. accept() gives each socket to a session loop and
 * records the session in sessions_, from which forget() removes it; the mutex guards that map and
 * the stop flags. Stopping closes the acceptor, tells the live sessions to shut down and lets the
 * loops run dry, with a timer as the limit.
 */
#include "http/HttpServer.h"

#include "http/HttpSession.h"
#include "http/Router.h"
#include "http/ServerLog.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace velmora {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr std::chrono::milliseconds kFirstAcceptBackoff{5};
constexpr std::chrono::milliseconds kLongestAcceptBackoff{500};
constexpr std::size_t kIdleClosedPerFailure = 8;

// The first context only accepts: connections are taken at once however long the others'
// requests take, and no request waits behind an accept.
std::vector<std::unique_ptr<net::io_context>> makeContexts(int sessionThreads)
{
    std::vector<std::unique_ptr<net::io_context>> contexts;
    // The loop bound is inclusive, which adds the accepting context: four threads give five
    // contexts, and zero or fewer still give two.
    for (int i = 0; i <= std::max(sessionThreads, 1); ++i) contexts.push_back(std::make_unique<net::io_context>(1));
    return contexts;
}

}  // namespace

HttpServer::HttpServer(const Router& router, TopicNotifier& notifier, ServerLimits limits, int threads)
    : router_(router),
      notifier_(notifier),
      limits_(limits),
      metrics_(router.routeKeys()),
      contexts_(makeContexts(threads)),
      acceptor_(*contexts_.front()),
      signals_(*contexts_.front()),
      graceTimer_(*contexts_.front()),
      acceptRetry_(*contexts_.front())
{
    // Without these guards run() would return at once from a context that has no connection yet;
    // beginStop() releases them.
    for (auto& context : contexts_) keepRunning_.push_back(net::make_work_guard(*context));
}

HttpServer::~HttpServer()
{
    std::lock_guard lock(sessionsMutex_);
    // From here on a late forget() just erases its entry and posts nothing to a context that is
    // about to go.
    destroying_ = true;
}

tcp::endpoint HttpServer::listen(const std::string& host, unsigned short port)
{
    const auto address = net::ip::make_address(host == "localhost" ? "127.0.0.1" : host);
    const tcp::endpoint endpoint(address, port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(net::socket_base::max_listen_connections);
    accept();
    // Read back from the socket, so a port of 0 yields the one the system picked.
    return acceptor_.local_endpoint();
}

void HttpServer::stopOnSignals()
{
    signals_.add(SIGINT);
    signals_.add(SIGTERM);
    signals_.async_wait([this](const boost::system::error_code& ec, int) {
        if (!ec) {
            ServerLog::info("signal received; finishing the answers in progress");
            beginStop();
        }
    });
}

net::io_context& HttpServer::nextContext()
{
    // Cycles from 1 to the last index and skips the accepting context 0: with five contexts, 1, 2,
    // 3, 4, then 1 again.
    nextContext_ = nextContext_ % (contexts_.size() - 1) + 1;
    return *contexts_[nextContext_];
}

void HttpServer::accept()
{
    acceptor_.async_accept(nextContext(), [this](const boost::system::error_code& ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
        if (ec) return onAcceptError(ec);
        acceptBackoff_ = std::chrono::milliseconds(0);
        auto session = std::make_shared<HttpSession>(std::move(socket), router_, notifier_, limits_, *this);
        {
            std::lock_guard lock(sessionsMutex_);
            sessions_.emplace(session.get(), session);
        }
        session->start();
        accept();
    });
}

void HttpServer::onAcceptError(const boost::system::error_code& ec)
{
    const std::string line = acceptErrors_.note("accept: " + ec.message(), std::chrono::steady_clock::now());
    if (!line.empty()) ServerLog::error(line);
    // These errors mean descriptors or memory ran out, so idle connections are closed to make room
    // before the retry.
    if (ec == net::error::no_descriptors || ec.value() == ENFILE || ec == net::error::no_buffer_space ||
        ec == net::error::no_memory)
        closeOldestIdle(kIdleClosedPerFailure);
    // Starts from 0 after a success: 5, 10, 20 and so on to 320, then 500 ms. Retrying at once
    // would spin while the shortage lasts.
    acceptBackoff_ = std::clamp(acceptBackoff_ * 2, kFirstAcceptBackoff, kLongestAcceptBackoff);
    acceptRetry_.expires_after(acceptBackoff_);
    acceptRetry_.async_wait([this](const boost::system::error_code& waited) {
        if (!waited && acceptor_.is_open()) accept();
    });
}

void HttpServer::closeOldestIdle(std::size_t count)
{
    // Weak pointers let the sessions be closed after the lock is released; one that ended
    // meanwhile fails to lock and is skipped.
    std::vector<std::pair<std::int64_t, std::weak_ptr<HttpSession>>> idle;
    {
        std::lock_guard lock(sessionsMutex_);
        for (const auto& [pointer, weak] : sessions_) {
            if (const auto since = pointer->idleSince(); since != 0) idle.emplace_back(since, weak);
        }
    }
    count = std::min(count, idle.size());
    std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(count), idle.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto session = idle[i].second.lock()) session->closeIfIdle();
    }
}

void HttpServer::run()
{
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < contexts_.size(); ++i) pool.emplace_back([this, i] { contexts_[i]->run(); });
    contexts_.front()->run();
    for (auto& thread : pool) thread.join();
}

void HttpServer::stop()
{
    // Posted so that a call from another thread runs beginStop() on the first context, where the
    // acceptor and timers live.
    net::post(*contexts_.front(), [this] { beginStop(); });
}

void HttpServer::beginStop()
{
    signals_.cancel();
    net::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        acceptRetry_.cancel();
    });
    std::vector<std::shared_ptr<HttpSession>> live;
    {
        std::lock_guard lock(sessionsMutex_);
        stopping_ = true;
        for (auto& [pointer, weak] : sessions_) {
            if (auto session = weak.lock()) live.push_back(std::move(session));
        }
    }
    // Called without the lock, as a session that ends here may call forget(), which takes it.
    for (auto& session : live) session->shutdown();
    for (auto& guard : keepRunning_) guard.reset();
    if (live.empty()) return;
    graceTimer_.expires_after(limits_.shutdownGrace);
    graceTimer_.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) {
            ServerLog::error("answers still in progress after the grace period; stopping anyway");
            for (auto& context : contexts_) context->stop();
        }
    });
}

void HttpServer::forget(HttpSession* session)
{
    std::lock_guard lock(sessionsMutex_);
    sessions_.erase(session);
    // Posted rather than called: it then runs after beginStop() has armed the timer, and on the
    // timer's own context. Cancelling lets the first context run out of work before the grace
    // period ends.
    if (stopping_ && !destroying_ && sessions_.empty()) net::post(*contexts_.front(), [this] { graceTimer_.cancel(); });
}

}  // namespace velmora
