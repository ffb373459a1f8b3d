/*
 * Sends one HTTP POST to a gateway and reports either the status code or a text saying why there
 * is none. post runs a coroutine to its end on a private io_context, so callers see a plain
 * blocking call; the coroutine resolves, connects, adds TLS if the URL asks for it, and exchanges
 * the messages. The TLS settings are made once in the constructor and reused by each post.
 */
#include <utility>

#include "services/gateways/GatewayRequest.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <exception>

namespace velmora {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using net::use_awaitable;

// The answer's body is not used; a gateway that sends more than this is not one we know.
constexpr std::size_t kAnswerLimit = 64 * 1024;

http::request<http::string_body> makeRequest(const GatewayUrl& url, const GatewayRequest::Headers& headers,
                                             const std::string& body)
{
    http::request<http::string_body> request(http::verb::post, url.target, 11);
    request.set(http::field::host, url.host);
    request.set(http::field::user_agent, "velmora-server");
    request.set(http::field::connection, "close");
    // set replaces a field of the same name, so a caller's header overrides the defaults above,
    // and a name given twice keeps its last value.
    for (const auto& [name, value] : headers) request.set(name, value);
    request.body() = body;
    // Must follow the body, since it derives Content-Length from it.
    request.prepare_payload();
    return request;
}

template <typename Stream>
net::awaitable<int> exchange(Stream& stream, http::request<http::string_body>& request)
{
    co_await http::async_write(stream, request, use_awaitable);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A longer answer makes the read fail, so post reports an error even though a status had
    // arrived.
    parser.body_limit(kAnswerLimit);
    co_await http::async_read(stream, buffer, parser, use_awaitable);
    co_return parser.get().result_int();
}

net::awaitable<int> attempt(const GatewayUrl& url, net::ssl::context& tls,
                            std::chrono::steady_clock::time_point deadline, http::request<http::string_body> request)
{
    auto executor = co_await net::this_coro::executor;
    net::ip::tcp::resolver resolver(executor);
    const auto endpoints = co_await resolver.async_resolve(url.host, url.port, use_awaitable);
    if (!url.tls) {
        beast::tcp_stream stream(executor);
        // Set once and never renewed, so the steps from here share what is left: of a 10-second
        // time-out, a connect that takes 4 leaves 6 for the rest.
        stream.expires_at(deadline);
        co_await stream.async_connect(endpoints, use_awaitable);
        co_return co_await exchange(stream, request);
    }
    beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
    // Names the host in the handshake, so a server with several hosts can pick the matching
    // certificate.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str()))
        throw beast::system_error(static_cast<int>(ERR_get_error()), net::error::get_ssl_category());
    // Chain verification alone would accept a valid certificate of another host; this ties it to
    // url.host and has to be set before the handshake.
    stream.set_verify_callback(net::ssl::host_name_verification(url.host));
    beast::get_lowest_layer(stream).expires_at(deadline);
    co_await beast::get_lowest_layer(stream).async_connect(endpoints, use_awaitable);
    co_await stream.async_handshake(net::ssl::stream_base::client, use_awaitable);
    co_return co_await exchange(stream, request);
}

std::string describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const beast::system_error& error) {
        // This handler must stay ahead of the std::exception one, which would catch system_error
        // as well.
        if (error.code() == beast::error::timeout) return "no answer within the time-out";
        return error.code().message();
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace

GatewayRequest::GatewayRequest(GatewayUrl url, std::chrono::milliseconds timeout)
    : url_(std::move(url)), timeout_(timeout), tls_(net::ssl::context::tls_client)
{
    tls_.set_default_verify_paths();
    tls_.set_verify_mode(net::ssl::verify_peer);
    SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_2_VERSION);
}

GatewayAnswer GatewayRequest::post(const Headers& headers, const std::string& body)
{
    net::io_context ioc;
    GatewayAnswer answer;
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    net::co_spawn(ioc, attempt(url_, tls_, deadline, makeRequest(url_, headers, body)),
                  [&answer](std::exception_ptr failure, int status) {
                      if (failure)
                          answer.error = describe(failure);
                      else
                          answer.status = status;
                  });
    // Returns once the coroutine has finished, which keeps the references to answer, url_ and tls_
    // valid throughout. A status such as 500 is still an answer and leaves error unset.
    ioc.run();
    return answer;
}

}  // namespace velmora
