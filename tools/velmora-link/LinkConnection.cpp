/*
 * Carries bytes both ways between one client socket and one server socket, each direction with its
 * own read loop and shaped pipe. When framed, an HttpFramer splits the bytes: a request picks up
 * its fault as its header arrives, forwarded requests queue in waiting_, and the answer to
 * current_ is cut, held back, swallowed or passed on. The handlers share silent_, ending_ and
 * closed_, which only go from false to true, and check them before acting. The object must be
 * owned by a shared_ptr before start(), because pending operations keep it alive.
 */
#include "LinkConnection.h"

namespace velmora::link {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// The body is "bad gateway" plus a newline, 11 + 1 = 12 bytes, so Content-Length must change along
// with the text.
const std::string kBadGateway =
    "HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n"
    "Connection: close\r\n\r\nbad gateway\n";

// Statuses such as 100 and 103 are followed by the real answer to the same request, so they must
// not finish the exchange. 101 does finish it, and so does a piece without a header that ends a
// message.
bool interim(const HttpFramer::Piece& piece)
{
    return piece.start && piece.start->status >= 100 && piece.start->status < 200 && piece.start->status != 101;
}

}  // namespace

LinkConnection::LinkConnection(tcp::socket client, LinkRules& rules, bool framed)
    : rules_(rules),
      framed_(framed),
      client_(std::move(client)),
      upstream_(client_.get_executor()),
      toUpstream_(upstream_, {[this] {
                                  return PipeShape{rules_.shaping().delay, rules_.shaping().upBytesPerSecond};
                              },
                              [](std::size_t) {},
                              [this] {
                                  // Clearing the flag while testing it lets one drain start just
                                  // one read, so two reads never share the buffer.
                                  if (std::exchange(clientPaused_, false)) readClient();
                              },
                              [] {}, [this] { closeAll(); }}),
      toClient_(client_, {[this] {
                              return PipeShape{rules_.shaping().delay, rules_.shaping().downBytesPerSecond};
                          },
                          [this](std::size_t bytes) { rules_.countDown(bytes); },
                          [this] {
                              if (std::exchange(upstreamPaused_, false)) readUpstream();
                          },
                          [this] { closeAll(); }, [this] { closeAll(); }})
{
}

void LinkConnection::start(const tcp::endpoint& upstream)
{
    // weak_from_this() is still empty inside the constructor, so the pipes learn their owner here,
    // before a byte can flow. They hold it weakly, as a strong pointer in a member would keep the
    // connection alive for good.
    toUpstream_.setOwner(weak_from_this());
    toClient_.setOwner(weak_from_this());
    upstream_.async_connect(upstream, [self = shared_from_this()](const error_code& ec) {
        if (ec) return self->closeAll();
        self->readClient();
        self->readUpstream();
    });
}

void LinkConnection::closeAll()
{
    if (closed_) return;
    // Set first, since closing the sockets makes pending reads complete with an error, and
    // clientEnded() and upstreamEnded() must then do nothing.
    closed_ = true;
    toUpstream_.stop();
    toClient_.stop();
    error_code ignored;
    client_.close(ignored);
    upstream_.close(ignored);
}

template <class Got, class Ended>
void LinkConnection::readFrom(tcp::socket& from, Buffer& buffer, const ShapedPipe& onward, bool& paused, Got got,
                              Ended ended)
{
    if (closed_) return;
    // No read is left pending here, so TCP itself slows the sender until the pipe's drained hook
    // starts reading again.
    if (onward.full()) {
        paused = true;
        return;
    }
    from.async_read_some(net::buffer(buffer),
                         [self = shared_from_this(), &buffer, got, ended](const error_code& ec, std::size_t bytes) {
                             if (ec) return ended(*self, ec);
                             got(*self, std::string_view(buffer.data(), bytes));
                         });
}

void LinkConnection::readClient()
{
    readFrom(
        client_, clientBuffer_, toUpstream_, clientPaused_,
        [](LinkConnection& self, std::string_view bytes) {
            self.rules_.countUp(bytes.size());
            if (!self.framed_)
                self.toUpstream_.send(bytes);
            else if (!self.ending_)
                self.requests_.feed(bytes, [&](const HttpFramer::Piece& p) { self.onRequestPiece(p); });
            self.readClient();
        },
        [](LinkConnection& self, const error_code& ec) { self.clientEnded(ec); });
}

void LinkConnection::readUpstream()
{
    readFrom(
        upstream_, upstreamBuffer_, toClient_, upstreamPaused_,
        [](LinkConnection& self, std::string_view bytes) {
            if (!self.framed_)
                self.toClient_.send(bytes);
            else if (!self.ending_)
                self.answers_.feed(bytes, [&](const HttpFramer::Piece& p) { self.onAnswerPiece(p); });
            self.readUpstream();
        },
        [](LinkConnection& self, const error_code&) { self.upstreamEnded(); });
}

void LinkConnection::onRequestPiece(const HttpFramer::Piece& piece)
{
    // Comes before the send, because startRequest() decides whether this same piece, the header,
    // may go to the server.
    if (piece.start) startRequest(*piece.start);
    if (forwarding_ && !silent_) toUpstream_.send(piece.bytes);
    if (piece.ends && !forwarding_ && !silent_) {
        // The injected answer comes once the whole request is in, and in its turn.
        silent_ = true;
        waiting_.push_back({Fault{Fault::Kind::BadGateway}, false, 0});
        nextExchange();
    }
}

void LinkConnection::startRequest(const HttpFramer::Start& start)
{
    // Counted before the silent_ check, so requests after a drop still show in the statistics but
    // use up no armed fault.
    rules_.countRequest();
    if (silent_) return;
    auto fault = rules_.take(start.target);
    forwarding_ = true;
    if (fault && fault->kind == Fault::Kind::Drop) {
        silent_ = true;
        return;
    }
    if (fault && fault->kind == Fault::Kind::BadGateway) {
        forwarding_ = false;
        return;
    }
    waiting_.push_back({std::move(fault), start.method == "HEAD", 0});
    nextExchange();
}

bool LinkConnection::hits(const Exchange& exchange, Fault::Kind kind)
{
    return exchange.fault && exchange.fault->kind == kind;
}

void LinkConnection::nextExchange()
{
    if (current_ || waiting_.empty() || ending_) return;
    current_ = std::move(waiting_.front());
    waiting_.pop_front();
    if (hits(*current_, Fault::Kind::BadGateway)) {
        toClient_.send(kBadGateway);
        return endWith(ShapedPipe::Ending::Close);
    }
    answers_.nextAnswerHasNoBody(current_->head);
}

void LinkConnection::onAnswerPiece(const HttpFramer::Piece& piece)
{
    if (ending_) return;
    // Bytes nobody asked for (the server closing an idle connection with an answer) pass as they are.
    Exchange unasked;
    Exchange& exchange = current_ ? *current_ : unasked;
    if (hits(exchange, Fault::Kind::CutAfter)) {
        // With cutAfter 100 and pieces of 80 and 50 bytes, the first passes whole, the second has
        // room for 20, and the connection then ends at exactly 100. The subtraction cannot wrap,
        // as reaching the limit ends the exchange.
        const std::size_t room = exchange.fault->cutAfter - exchange.answerBytes;
        const auto kept = piece.bytes.substr(0, room);
        toClient_.send(kept);
        exchange.answerBytes += kept.size();
        if (exchange.answerBytes >= exchange.fault->cutAfter) return endWith(ShapedPipe::Ending::Close);
    } else if (hits(exchange, Fault::Kind::ResetAfterWrite)) {
        if (piece.ends) return endWith(ShapedPipe::Ending::Reset);
    } else if (hits(exchange, Fault::Kind::DelayAnswer)) {
        toClient_.send(piece.bytes, exchange.fault->hold);
    } else {
        toClient_.send(piece.bytes);
    }
    if (piece.ends && current_ && !interim(piece)) {
        current_.reset();
        nextExchange();
    }
}

void LinkConnection::endWith(ShapedPipe::Ending ending)
{
    ending_ = true;
    error_code ignored;
    upstream_.close(ignored);
    toUpstream_.stop();
    // What is already queued for the client still goes out before the ending; the pipe's ended
    // hook then calls closeAll().
    toClient_.finish(ending);
}

void LinkConnection::clientEnded(const error_code& ec)
{
    if (ending_ || closed_) return;
    // A client that gives up on a silent request, or drops the connection hard, ends it all;
    // a plain close is passed on so the server finishes what it was asked first.
    if (silent_ || ec != net::error::eof) return closeAll();
    toUpstream_.finish(ShapedPipe::Ending::Shutdown);
}

void LinkConnection::upstreamEnded()
{
    if (ending_ || closed_) return;
    // An answer that runs until the close gets its last piece here, which can itself trigger a
    // fault or start a waiting 502, hence the second look at ending_.
    answers_.end([this](const HttpFramer::Piece& p) { onAnswerPiece(p); });
    // A dropped request's client hears nothing, not even the server closing its side.
    if (ending_ || silent_) return;
    if (current_ && hits(*current_, Fault::Kind::ResetAfterWrite)) return endWith(ShapedPipe::Ending::Reset);
    ending_ = true;
    toClient_.finish(ShapedPipe::Ending::Close);
}

}  // namespace velmora::link
