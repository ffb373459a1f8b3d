/*
 * Splits a configured gateway address into scheme, host, port and target, and refuses it with
 * std::invalid_argument when a part is unfit. parse takes the scheme off first, then cuts at the
 * first slash, then takes the port and any IPv6 brackets off what stands before it. The loopback
 * rule for plain http comes last because it needs the bare host.
 */
#include "services/gateways/GatewayUrl.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <stdexcept>

namespace velmora {

namespace {

bool isLoopback(const std::string& host)
{
    if (host == "localhost") return true;
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(host, ec);
    return !ec && address.is_loopback();
}

bool isPort(const std::string& port)
{
    // The cap of five digits keeps std::stoi within int: 70000 gets past this line and fails the
    // range check below.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return false;
    const int value = std::stoi(port);
    return value >= 1 && value <= 65535;
}

bool isPrintable(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

}  // namespace

GatewayUrl GatewayUrl::parse(const std::string& text)
{
    GatewayUrl url;
    std::string rest;
    if (text.starts_with("https://")) {
        url.tls = true;
        rest = text.substr(8);
    } else if (text.starts_with("http://")) {
        rest = text.substr(7);
    } else {
        throw std::invalid_argument("the SMS gateway address must start with https:// (or http:// on loopback)");
    }
    if (!isPrintable(rest)) throw std::invalid_argument("the SMS gateway address holds spaces or control characters");
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    url.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (authority.find('@') != std::string::npos)
        throw std::invalid_argument("the SMS gateway address must not carry a user or password: use the secret file");
    if (url.target.find('#') != std::string::npos)
        throw std::invalid_argument("the SMS gateway address must not carry a fragment");
    url.port = url.tls ? "443" : "80";
    const auto closing = authority.rfind(']');
    // A colon starts a port only when it stands after the closing bracket: [::1]:8080 gives port
    // 8080, while [::1] alone keeps the scheme's default.
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos && (closing == std::string::npos || colon > closing)) {
        url.port = authority.substr(colon + 1);
        authority.resize(colon);
    }
    // make_address and shown both need the host without brackets; shown puts them back.
    if (authority.size() > 2 && authority.front() == '[' && authority.back() == ']')
        authority = authority.substr(1, authority.size() - 2);
    url.host = authority;
    if (url.host.empty()) throw std::invalid_argument("the SMS gateway address has no host");
    if (!isPort(url.port)) throw std::invalid_argument("the SMS gateway address has a bad port");
    if (!url.tls && !isLoopback(url.host))
        throw std::invalid_argument("the SMS gateway must be reached over https:// unless it runs on this machine");
    return url;
}

std::string GatewayUrl::shown() const
{
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" + port;
}

}  // namespace velmora
