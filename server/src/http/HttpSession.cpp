#include "http/HttpSession.h"

#include "http/AnswerEncoding.h"
#include "http/HttpServer.h"
#include "http/LoggedQuery.h"
#include "http/Router.h"
#include "http/ServerLog.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <cerrno>

namespace velmora {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

// The kernel takes a write while fewer than this many bytes of the answer wait unsent. Without a
// bound it takes megabytes at once, and a write would seem done long before the client has it,
// so neither a stall nor a slow client would be seen; this much leaves a slow link's minimum
// rate well within the stall time between two completions.
constexpr int kUnsentBytes = 16 * 1024;

void boundUnsent(net::ip::tcp::socket& socket)
{
    ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentBytes, sizeof kUnsentBytes);
}

}  // namespace

HttpSession::HttpSession(net::ip::tcp::socket socket, const Router& router, TopicNotifier& notifier,
                         const ServerLimits& limits, HttpServer& server)
    : stream_(std::move(socket)),
      router_(router),
      notifier_(notifier),
      limits_(limits),
      server_(server),
      pace_(limits.minBytesPerSecond, limits.rateWindow),
      holdTimer_(stream_.get_executor())
{
    boundUnsent(stream_.socket());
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
        if (self->reading_) self->stream_.cancel();
        if (self->holding_) self->resume(self->holdGeneration_);
    });
}

void HttpSession::closeIfIdle()
{
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
        if (self->idleSince_ == 0) return;
        self->idleSince_ = 0;
        self->closing_ = true;
        // No answer is on its way, so nothing needs the lingering close: the descriptor goes now.
        beast::error_code ignored;
        self->stream_.socket().close(ignored);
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
    if (buffer_.size() > 0) return parseBuffered();
    idleSince_ = now.time_since_epoch().count();
    readSome();
}

void HttpSession::readSome()
{
    // The header must come within the idle limit as ever; after that only a stall ends the read.
    auto deadline = std::chrono::steady_clock::now() + limits_.stallTimeout;
    if (!parser_->is_header_done()) deadline = std::min(deadline, idleUntil_);
    stream_.expires_at(deadline);
    stream_.async_read_some(buffer_.prepare(64 * 1024),
                            beast::bind_front_handler(&HttpSession::onBytes, shared_from_this()));
}

void HttpSession::onBytes(beast::error_code ec, std::size_t bytes)
{
    idleSince_ = 0;
    if (ec == net::error::eof)
        return onRead(parser_->got_some() ? beast::error_code(http::error::partial_message)
                                          : beast::error_code(http::error::end_of_stream),
                      0);
    if (ec) return onRead(ec, 0);
    buffer_.commit(bytes);
    const auto now = std::chrono::steady_clock::now();
    pace_.transferred(bytes, now);
    if (pace_.tooSlow(now)) return onRead(beast::error::timeout, 0);
    parseBuffered();
}

void HttpSession::parseBuffered()
{
    beast::error_code ec;
    const std::size_t used = parser_->put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec == http::error::need_more || (!ec && !parser_->is_done())) return readSome();
    onRead(ec, 0);
}

void HttpSession::onRead(beast::error_code ec, std::size_t)
{
    reading_ = false;
    started_ = std::chrono::steady_clock::now();
    logMethod_.assign(1, '-');
    logPath_.assign(1, '-');
    logQuery_.clear();
    metricsSlot_ = server_.metrics().otherSlot();
    if (ec == http::error::header_limit) return send(Response::text(431, "request header too large"), false);
    if (ec == http::error::body_limit) return send(Response::text(413, "request body too large"), false);
    if (ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message)
        return send(Response::text(400, "malformed request"), false);
    if (ec) return close();
    // RFC 9112: a request's transfer coding must end in chunked, or its length is not known.
    if (parser_->get().count(http::field::transfer_encoding) > 0 && !parser_->get().chunked())
        return send(Response::text(400, "malformed request"), false);
    answer();
}

void HttpSession::answer()
{
    auto& request = parser_->get();
    const std::string_view target(request.target().data(), request.target().size());
    const auto mark = target.find('?');
    logMethod_ = std::string(request.method_string());
    logPath_ = std::string(target.substr(0, mark));
    metricsSlot_ = server_.metrics().slot(router_.routeOf(logPath_));
    if (mark != std::string_view::npos)
        logQuery_ = router_.hasSecretQuery(logPath_) ? "[hidden]" : LoggedQuery::shown(target.substr(mark + 1));
    pending_ = Pending{std::string(target),
                       std::string(request[http::field::content_type]),
                       std::string(request[http::field::authorization]),
                       std::string(request[http::field::cookie]),
                       request.keep_alive(),
                       request.body().empty(),
                       std::nullopt};
    run(std::move(request.body()), false);
}

void HttpSession::run(std::string body, bool rerun)
{
    const std::uint64_t seen = notifier_.sequence();
    // The Authorization and Cookie headers go to the router only; no log line ever takes a header.
    Response response = router_.handle(logMethod_, pending_.target, pending_.contentType, pending_.authorization,
                                       std::move(body), rerun, pending_.cookie);
    if (response.hold && mayHold(*response.hold)) return hold(response.hold->topic, seen);
    send(std::move(response), pending_.keepAlive);
}

bool HttpSession::mayHold(const Response::Hold& hold)
{
    if (closing_ || !pending_.bodyless) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!pending_.holdUntil) pending_.holdUntil = now + hold.upTo;
    return now < *pending_.holdUntil;
}

void HttpSession::hold(const std::string& topic, std::uint64_t seen)
{
    holding_ = true;
    const std::uint64_t generation = ++holdGeneration_;
    listener_ = notifier_.listen(topic, [weak = weak_from_this(), executor = stream_.get_executor(), generation] {
        net::post(executor, [weak, generation] {
            if (const auto self = weak.lock()) self->resume(generation);
        });
    });
    // A write notified while the request ran may not be in its answer.
    if (notifier_.sequence() != seen) {
        net::post(stream_.get_executor(), [self = shared_from_this(), generation] { self->resume(generation); });
        return;
    }
    // The read and write time-outs of the stream count nothing while no operation is pending.
    holdTimer_.expires_at(std::min(*pending_.holdUntil, std::chrono::steady_clock::now() + limits_.holdRecheck));
    holdTimer_.async_wait([self = shared_from_this(), generation](beast::error_code) { self->resume(generation); });
    watchPeer(generation);
}

void HttpSession::resume(std::uint64_t generation)
{
    if (!holding_ || generation != holdGeneration_) return;
    endHold();
    run({}, true);
}

// A phone whose link dropped while its pull was held is let go at once, not at the end of the wait.
void HttpSession::watchPeer(std::uint64_t generation)
{
    auto onReadable = [self = shared_from_this(), generation](beast::error_code ec) {
        if (ec || !self->holding_ || generation != self->holdGeneration_) return;
        char next = 0;
        const auto got = ::recv(self->stream_.socket().native_handle(), &next, 1, MSG_PEEK | MSG_DONTWAIT);
        // Bytes of a next request wait in the socket until this one is answered.
        if (got > 0) return;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return self->watchPeer(generation);
        self->endHold();
        self->close();
    };
    stream_.socket().async_wait(net::socket_base::wait_read, std::move(onReadable));
}

void HttpSession::endHold()
{
    holding_ = false;
    listener_.reset();
    holdTimer_.cancel();
    beast::error_code ignored;
    stream_.socket().cancel(ignored);
}

void HttpSession::send(Response response, bool keepAlive)
{
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    response_ = {};
    response_.version(version);
    response_.result(static_cast<http::status>(response.status));
    response_.set(http::field::server, "velmora");
    response_.set(http::field::content_type, response.contentType);
    if (!response.allow.empty()) response_.set(http::field::allow, response.allow);
    if (!response.wwwAuthenticate.empty()) response_.set(http::field::www_authenticate, response.wwwAuthenticate);
    for (const auto& [name, value] : response.headers) response_.insert(name, value);
    response_.keep_alive(keepAlive && !closing_);
    response_.body() = std::move(response.body);
    encode();
    response_.prepare_payload();
    onSent_ = std::move(response.onSent);
    serializer_.emplace(response_);
    written_ = 0;
    pace_.start(std::chrono::steady_clock::now());
    writeSome();
}

// An answer is written for as long as the client keeps taking it, however long that is on a
// slow link; a client that takes nothing for the stall time, or too little over the window, is cut.
void HttpSession::writeSome()
{
    stream_.expires_after(limits_.stallTimeout);
    http::async_write_some(stream_, *serializer_,
                           beast::bind_front_handler(&HttpSession::onWritten, shared_from_this()));
}

void HttpSession::onWritten(beast::error_code ec, std::size_t bytes)
{
    written_ += bytes;
    if (ec || serializer_->is_done()) return onWrite(ec);
    const auto now = std::chrono::steady_clock::now();
    pace_.transferred(bytes, now);
    if (pace_.tooSlow(now)) return onWrite(beast::error::timeout);
    writeSome();
}

void HttpSession::encode()
{
    const auto type = response_[http::field::content_type];
    if (!AnswerEncoding::worthCompressing({type.data(), type.size()}, response_.body().size())) return;
    // Caches between here and the app must keep the two forms apart.
    response_.set(http::field::vary, "Accept-Encoding");
    if (!parser_ || !parser_->is_header_done()) return;
    const auto accepted = parser_->get()[http::field::accept_encoding];
    if (!AnswerEncoding::acceptsGzip({accepted.data(), accepted.size()})) return;
    std::string packed = AnswerEncoding::gzip(response_.body());
    if (packed.size() >= response_.body().size()) return;
    response_.body() = std::move(packed);
    response_.set(http::field::content_encoding, "gzip");
}

void HttpSession::onWrite(beast::error_code ec)
{
    if (onSent_) std::exchange(onSent_, {})(!ec);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_).count();
    ServerLog::access(logMethod_, logPath_, logQuery_, response_.result_int(), written_, micros);
    server_.metrics().record(metricsSlot_, response_.result_int(), std::chrono::microseconds(micros));
    if (ec || !response_.keep_alive()) return close();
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

}  // namespace velmora
