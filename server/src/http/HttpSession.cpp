#include "http/HttpSession.h"

#include "http/HttpServer.h"
#include "http/Router.h"
#include "http/ServerLog.h"

#include <boost/asio/dispatch.hpp>

namespace velmora {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

HttpSession::HttpSession(net::ip::tcp::socket socket, const Router& router, const ServerLimits& limits,
                         HttpServer& server)
    : stream_(std::move(socket)), router_(router), limits_(limits), server_(server),
      pace_(limits.minBytesPerSecond, limits.rateWindow)
{
}

HttpSession::~HttpSession()
{
    server_.forget(this);
}

void HttpSession::start()
{
    net::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::readRequest, shared_from_this()));
}

void HttpSession::shutdown()
{
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
        self->closing_ = true;
        if (self->reading_)
            self->stream_.cancel();
    });
}

void HttpSession::readRequest()
{
    if (closing_) {
        close();
        return;
    }
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.headerBytes));
    parser_->body_limit(limits_.bodyBytes);
    parser_->eager(true);
    const auto now = std::chrono::steady_clock::now();
    idleUntil_ = now + limits_.idleTimeout;
    pace_.start(now);
    reading_ = true;
    // Bytes of the next request may already have come with the last one.
    if (buffer_.size() > 0)
        return parseBuffered();
    readSome();
}

void HttpSession::readSome()
{
    // The header must come within the idle limit as ever; after that only a stall ends the read.
    auto deadline = std::chrono::steady_clock::now() + limits_.stallTimeout;
    if (!parser_->is_header_done())
        deadline = std::min(deadline, idleUntil_);
    stream_.expires_at(deadline);
    stream_.async_read_some(buffer_.prepare(64 * 1024),
                            beast::bind_front_handler(&HttpSession::onBytes, shared_from_this()));
}

void HttpSession::onBytes(beast::error_code ec, std::size_t bytes)
{
    if (ec == net::error::eof)
        return onRead(parser_->got_some() ? beast::error_code(http::error::partial_message)
                                          : beast::error_code(http::error::end_of_stream),
                      0);
    if (ec)
        return onRead(ec, 0);
    buffer_.commit(bytes);
    const auto now = std::chrono::steady_clock::now();
    pace_.received(bytes, now);
    if (pace_.tooSlow(now))
        return onRead(beast::error::timeout, 0);
    parseBuffered();
}

void HttpSession::parseBuffered()
{
    beast::error_code ec;
    const std::size_t used = parser_->put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec == http::error::need_more || (!ec && !parser_->is_done()))
        return readSome();
    onRead(ec, 0);
}

void HttpSession::onRead(beast::error_code ec, std::size_t)
{
    reading_ = false;
    started_ = std::chrono::steady_clock::now();
    logMethod_.assign(1, '-');
    logPath_.assign(1, '-');
    logQuery_.clear();
    if (ec == http::error::header_limit)
        return send(Response::text(431, "request header too large"), false);
    if (ec == http::error::body_limit)
        return send(Response::text(413, "request body too large"), false);
    if (ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message)
        return send(Response::text(400, "malformed request"), false);
    if (ec)
        return close();
    answer();
}

void HttpSession::answer()
{
    auto& request = parser_->get();
    const std::string_view target(request.target().data(), request.target().size());
    const auto mark = target.find('?');
    logMethod_ = std::string(request.method_string());
    logPath_ = std::string(target.substr(0, mark));
    if (mark != std::string_view::npos)
        logQuery_ = router_.hasSecretQuery(logPath_) ? "[hidden]" : std::string(target.substr(mark + 1));
    // The Authorization header goes to the router only; no log line ever takes a header.
    Response response = router_.handle(logMethod_, target, std::string(request[http::field::content_type]),
                                       std::string(request[http::field::authorization]), std::move(request.body()));
    send(std::move(response), request.keep_alive());
}

void HttpSession::send(Response response, bool keepAlive)
{
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    response_ = {};
    response_.version(version);
    response_.result(static_cast<http::status>(response.status));
    response_.set(http::field::server, "velmora");
    response_.set(http::field::content_type, response.contentType);
    if (!response.allow.empty())
        response_.set(http::field::allow, response.allow);
    if (!response.wwwAuthenticate.empty())
        response_.set(http::field::www_authenticate, response.wwwAuthenticate);
    response_.keep_alive(keepAlive && !closing_);
    response_.body() = std::move(response.body);
    response_.prepare_payload();
    onSent_ = std::move(response.onSent);
    stream_.expires_after(limits_.requestTimeout);
    http::async_write(stream_, response_,
                      beast::bind_front_handler(&HttpSession::onWrite, shared_from_this(), response_.keep_alive()));
}

void HttpSession::onWrite(bool keepAlive, beast::error_code ec, std::size_t bytes)
{
    if (onSent_)
        std::exchange(onSent_, {})(!ec);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_).count();
    ServerLog::access(logMethod_, logPath_, logQuery_, response_.result_int(), bytes, micros);
    if (ec || !keepAlive)
        return close();
    readRequest();
}

void HttpSession::close()
{
    // A lingering close: the client may still be sending (an oversized header, say); reading
    // to its end keeps the kernel from answering with a reset that would swallow our answer.
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(2));
    drain();
}

void HttpSession::drain()
{
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            self->stream_.close();
            return;
        }
        self->drain();
    });
}

} // namespace velmora
