#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <string>

namespace velmora::link {

class LinkSimulator;

// The link's control port: one command a line, one answer line each ("ok", "error: ...", or the
// counters for "stats"), so a shell script or velmora-drive can steer a running link:
//
//   shape [delay_ms=N] [rate_bps=N] [up_rate_bps=N] [down_rate_bps=N]
//                          the whole shaping (what is left out is off); rates in bytes per second
//   fault cut-after=N|reset-after-write|drop|502|delay-answer=MS [path=TEXT] [count=K]
//   clear                  disarms every fault
//   stats                  "up=N down=M requests=K"
//   reset-stats
//   close                  closes every open connection
class LinkControl {
public:
    LinkControl(boost::asio::io_context& context, const boost::asio::ip::tcp::endpoint& at, LinkSimulator& link);
    [[nodiscard]] boost::asio::ip::tcp::endpoint address() const { return address_; }

    // Carries out one command line and gives its answer.
    static std::string apply(LinkSimulator& link, const std::string& line);
    // Sends one line to the control port at HOST:PORT and gives the answer; throws
    // std::runtime_error when the port cannot be reached.
    static std::string send(const std::string& hostPort, const std::string& line);

private:
    void accept();

    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::ip::tcp::endpoint address_;
    LinkSimulator& link_;
};

}  // namespace velmora::link
