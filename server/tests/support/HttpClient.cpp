/*
 * Talks plain HTTP/1.1 over one blocking loopback socket that is opened on construction and used
 * again for every call. A call writes its request whole and then reads exactly one answer, so
 * requests and answers pair up by order and no call may start before the last one has returned.
 * Socket and parse errors leave as exceptions; an HTTP error status is just a value in the reply.
 */
#include "support/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cctype>

namespace velmora::test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

HttpReply readReply(net::ip::tcp::socket& socket)
{
    // The buffer lives for one answer, so bytes that came after that answer would be dropped with
    // it. This holds as long as one answer is read per request sent.
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast refuses bodies over its default limit; 64 MiB lets large downloads through. Only a
    // parser has this setting, which is why a plain response object is not read into.
    parser.body_limit(64 * 1024 * 1024);
    http::read(socket, buffer, parser);
    const auto& response = parser.get();
    HttpReply reply{static_cast<int>(response.result_int()),
                    std::string(response[http::field::content_type]),
                    response.body(),
                    std::string(response[http::field::www_authenticate]),
                    std::string(response[http::field::content_encoding]),
                    std::string(response[http::field::vary]),
                    std::string(response[http::field::location]),
                    {},
                    std::string(response["Content-Security-Policy"])};
    // Set-Cookie may come several times, and operator[] would give just the first, so the whole
    // range is walked.
    const auto [first, last] = response.equal_range(http::field::set_cookie);
    for (auto field = first; field != last; ++field) reply.setCookies.emplace_back(field->value());
    return reply;
}

}  // namespace

HttpClient::HttpClient(unsigned short port, std::string token) : socket_(ioc_), token_(std::move(token))
{
    socket_.connect({net::ip::make_address("127.0.0.1"), port});
}

HttpReply HttpClient::get(const std::string& target, const std::map<std::string, std::string>& headers)
{
    http::request<http::string_body> request(http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) request.set(name, value);
    // Set after the caller's headers, so a non-empty token replaces an Authorization given there.
    // To send another one, leave the token empty.
    if (!token_.empty()) request.set(http::field::authorization, "Bearer " + token_);
    http::write(socket_, request);
    return readReply(socket_);
}

HttpReply HttpClient::post(const std::string& target, const std::string& contentType, const std::string& body,
                           const std::map<std::string, std::string>& headers)
{
    http::request<http::string_body> request(http::verb::post, target, 11);
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) request.set(name, value);
    if (!token_.empty()) request.set(http::field::authorization, "Bearer " + token_);
    request.set(http::field::content_type, contentType);
    request.body() = body;
    // Derives Content-Length from the body, so it has to follow the body assignment.
    request.prepare_payload();
    http::write(socket_, request);
    return readReply(socket_);
}

// The bytes must bring the server to answer or to close: the read blocks until then, and a close
// without an answer throws.
HttpReply HttpClient::raw(const std::string& bytes)
{
    net::write(socket_, net::buffer(bytes));
    return readReply(socket_);
}

std::string HttpClient::encode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and the shifts below need 0 to
    // 255. A space (0x20) takes hex[2] and hex[0] and becomes %20; UTF-8 text is encoded byte by
    // byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Pairs come out in the map's order, sorted by name, and names are written as they are: {b: "x y",
// a: "1"} gives a=1&b=x%20y.
std::string HttpClient::query(const std::map<std::string, std::string>& params)
{
    std::string out;
    for (const auto& [name, value] : params) out += (out.empty() ? "" : "&") + name + "=" + encode(value);
    return out;
}

}  // namespace velmora::test
