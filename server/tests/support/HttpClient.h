#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <map>
#include <string>
#include <vector>

namespace velmora::test {

struct HttpReply {
    int status = 0;
    std::string contentType;
    std::string body;
    std::string wwwAuthenticate;
    std::string contentEncoding;
    std::string vary;
    std::string location;
    std::vector<std::string> setCookies;
    std::string contentSecurityPolicy;
};

// One keep-alive connection to the server under test.
class HttpClient {
public:
    // With a token, every request carries it as the app sends it.
    explicit HttpClient(unsigned short port, std::string token = {});
    void setToken(std::string token) { token_ = std::move(token); }

    // Headers, if any, go with the request besides Host and Authorization.
    HttpReply get(const std::string& target, const std::map<std::string, std::string>& headers = {});
    HttpReply post(const std::string& target, const std::string& contentType, const std::string& body,
                   const std::map<std::string, std::string>& headers = {});
    // Sends bytes as they are and reads one answer (for malformed requests).
    HttpReply raw(const std::string& bytes);

    // "key=value&..." with each value percent-encoded.
    static std::string query(const std::map<std::string, std::string>& params);
    static std::string encode(const std::string& text);

private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_;
    std::string token_;
};

}  // namespace velmora::test
