/*
 * Accepts clients and gives each a LinkConnection to the upstream address, with the network work
 * done on the one thread that runs context_. The list holds connections weakly; their own pending
 * handlers keep them alive. Sockets and list have no lock, so closing from another thread is
 * posted to the link's thread and waited for.
 */
#include "LinkSimulator.h"

#include "LinkConnection.h"
#include "LinkControl.h"

#include <boost/asio/post.hpp>

#include <future>
#include <stdexcept>

namespace velmora::link {

namespace net = boost::asio;
using tcp = net::ip::tcp;

LinkSimulator::LinkSimulator(const Endpoint& upstream, const Endpoint& listen, const std::optional<Endpoint>& control,
                             bool framed)
    : acceptor_(context_, listen), upstream_(upstream), address_(acceptor_.local_endpoint()), framed_(framed)
{
    // All this is in place before the thread starts, so no handler runs beside it, and a control
    // port that cannot be bound throws with no thread to join.
    if (control) control_ = std::make_unique<LinkControl>(context_, *control, *this);
    accept();
    thread_ = std::thread([this] { context_.run(); });
}

LinkSimulator::~LinkSimulator()
{
    std::promise<void> closed;
    net::post(context_, [this, &closed] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        control_.reset();
        closeAllNow();
        closed.set_value();
    });
    // Waiting keeps the promise on this stack valid until the handler is done. stop() is still
    // needed, as a control session waiting for a line would keep run() going.
    closed.get_future().wait();
    context_.stop();
    thread_.join();
}

std::optional<LinkSimulator::Endpoint> LinkSimulator::controlAddress() const
{
    if (!control_) return std::nullopt;
    return control_->address();
}

void LinkSimulator::accept()
{
    acceptor_.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
        // An accept may have succeeded just before the acceptor was closed, so the error code
        // alone does not show a shutdown.
        if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true));
            auto connection = std::make_shared<LinkConnection>(std::move(socket), rules_, framed_);
            connections_.remove_if([](const auto& weak) { return weak.expired(); });
            connections_.push_back(connection);
            connection->start(upstream_);
        }
        accept();
    });
}

void LinkSimulator::closeConnections()
{
    // The control port's close command already runs on the link's thread, and waiting there for a
    // posted handler would block forever.
    if (context_.get_executor().running_in_this_thread()) return closeAllNow();
    std::promise<void> done;
    net::post(context_, [this, &done] {
        closeAllNow();
        done.set_value();
    });
    done.get_future().wait();
}

void LinkSimulator::closeAllNow()
{
    for (auto& weak : connections_)
        if (auto connection = weak.lock()) connection->closeAll();
    connections_.clear();
}

LinkSimulator::Endpoint LinkSimulator::loopback(unsigned short port)
{
    return {net::ip::address_v4::loopback(), port};
}

LinkSimulator::Endpoint LinkSimulator::parseEndpoint(const std::string& hostPort)
{
    // The last colon splits, so ::1:8080 means host ::1 and port 8080.
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == hostPort.size())
        throw std::invalid_argument("expected HOST:PORT, got '" + hostPort + "'");
    const std::string host = hostPort.substr(0, colon);
    const std::string portText = hostPort.substr(colon + 1);
    if (portText.find_first_not_of("0123456789") != std::string::npos || portText.size() > 5 ||
        std::stoul(portText) > 65535)
        throw std::invalid_argument("expected a port number in '" + hostPort + "'");
    boost::system::error_code ec;
    const auto address = net::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) throw std::invalid_argument("expected an IP address in '" + hostPort + "'");
    return {address, static_cast<unsigned short>(std::stoul(portText))};
}

}  // namespace velmora::link
