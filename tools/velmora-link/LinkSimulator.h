#pragma once
// A loopback HTTP/1.1 proxy that plays a ship's link between a client and a server: delay,
// bandwidth, and faults (an answer cut short, a reset after the server wrote, a dropped request,
// an injected 502), switchable while it runs. It lives at the top of the tree, beside app/ and
// server/, because both sides' tests put it in front of the real server. Boost.Asio only, so any
// test binary may link it (the app's must never see the server's SQLite).

#include "LinkRules.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace velmora::link {

class LinkConnection;
class LinkControl;

class LinkSimulator {
public:
    using Endpoint = boost::asio::ip::tcp::endpoint;

    // Listens at once (port 0 picks a free one) and runs on a thread of its own until destroyed.
    // A link that is not `framed` carries bytes it cannot read (TLS): it shapes and counts them,
    // and has no faults.
    explicit LinkSimulator(const Endpoint& upstream, const Endpoint& listen = loopback(0),
                           const std::optional<Endpoint>& control = std::nullopt, bool framed = true);
    ~LinkSimulator();
    LinkSimulator(const LinkSimulator&) = delete;
    LinkSimulator& operator=(const LinkSimulator&) = delete;

    [[nodiscard]] Endpoint address() const { return address_; }
    [[nodiscard]] std::optional<Endpoint> controlAddress() const;
    LinkRules& rules() { return rules_; }
    [[nodiscard]] bool framed() const { return framed_; }
    // Closes every open connection, answered or not; returns once they are closed.
    void closeConnections();

    static Endpoint loopback(unsigned short port);
    // "HOST:PORT"; throws std::invalid_argument on anything else.
    static Endpoint parseEndpoint(const std::string& hostPort);

private:
    void accept();
    void closeAllNow();

    boost::asio::io_context context_{1};
    boost::asio::ip::tcp::acceptor acceptor_;
    Endpoint upstream_;
    Endpoint address_;
    bool framed_;
    LinkRules rules_;
    std::list<std::weak_ptr<LinkConnection>> connections_;
    std::unique_ptr<LinkControl> control_;
    std::thread thread_;
};

}  // namespace velmora::link
