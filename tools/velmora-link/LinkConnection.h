#pragma once

#include "HttpFramer.h"
#include "LinkRules.h"
#include "ShapedPipe.h"

#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <deque>
#include <memory>
#include <optional>

namespace velmora::link {

// One client connection through the link and its own connection to the server. Requests and
// answers are framed so that each request meets the faults armed when it starts, and its answer
// (found by order, as HTTP/1.1 pairs them) suffers that fault. Runs on the link's one thread.
class LinkConnection : public std::enable_shared_from_this<LinkConnection> {
public:
    // A connection that is not `framed` carries bytes only (TLS, say): shaping and counting, no faults.
    LinkConnection(boost::asio::ip::tcp::socket client, LinkRules& rules, bool framed);
    void start(const boost::asio::ip::tcp::endpoint& upstream);
    // Ends both sides at once (a dropped request's client then sees the close).
    void closeAll();

private:
    // What the answer to one forwarded request meets.
    struct Exchange {
        std::optional<Fault> fault;
        bool head = false;
        std::size_t answerBytes = 0;
    };

    using Buffer = std::array<char, 16 * 1024>;
    // Reads from one side while the pipe onward has room; a full pipe pauses it until drained.
    template <class Got, class Ended>
    void readFrom(boost::asio::ip::tcp::socket& from, Buffer& buffer, const ShapedPipe& onward, bool& paused, Got got,
                  Ended ended);
    void readClient();
    void readUpstream();
    void onRequestPiece(const HttpFramer::Piece& piece);
    void startRequest(const HttpFramer::Start& start);
    void onAnswerPiece(const HttpFramer::Piece& piece);
    void nextExchange();
    void clientEnded(const boost::system::error_code& ec);
    void upstreamEnded();
    void endWith(ShapedPipe::Ending ending);
    static bool hits(const Exchange& exchange, Fault::Kind kind);

    LinkRules& rules_;
    const bool framed_;
    boost::asio::ip::tcp::socket client_;
    boost::asio::ip::tcp::socket upstream_;
    ShapedPipe toUpstream_;
    ShapedPipe toClient_;
    HttpFramer requests_{true};
    HttpFramer answers_{false};
    Buffer clientBuffer_{};
    Buffer upstreamBuffer_{};
    std::deque<Exchange> waiting_;
    std::optional<Exchange> current_;
    bool forwarding_ = true;  // the request being read goes to the server
    bool silent_ = false;     // after a drop or an injected 502 nothing more reaches the server
    bool ending_ = false;     // a fault ends this connection; the rest is ignored
    bool closed_ = false;
    bool clientPaused_ = false;
    bool upstreamPaused_ = false;
};

}  // namespace velmora::link
