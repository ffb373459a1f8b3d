/*
 * Cuts one direction of an HTTP byte stream into pieces and tells the sink where each message
 * starts and ends, without changing the bytes. feed() gathers input in pending_, lets a Beast
 * parser say how much it can take, and passes on just that much; a new parser is made for each
 * message. Once the input fails to parse, framing stops for good and later bytes go straight
 * through. end() is for the close of the stream.
 */
#include "HttpFramer.h"

#include <boost/beast/http/basic_parser.hpp>

#include <limits>

namespace velmora::link {

namespace http = boost::beast::http;
using boost::beast::error_code;
using boost::beast::string_view;

namespace {

// One parser type serves both directions; the unused start-line callback of each side is empty.
template <bool isRequest>
class FramingParser : public http::basic_parser<isRequest> {
public:
    explicit FramingParser(HttpFramer::Start& start) : start_(start)
    {
        // Beast's own limit is far smaller, and exceeding it would count as a parse error and end
        // the framing.
        this->header_limit(1024 * 1024);
        // Not boost::none: this Boost compares a length against an empty limit as "too long".
        this->body_limit(std::numeric_limits<std::uint64_t>::max());
    }

private:
    void on_request_impl(http::verb, string_view method, string_view target, int, error_code&) override
    {
        // The views point into the input being parsed, so the text is copied to outlast the call.
        start_.method.assign(method.data(), method.size());
        start_.target.assign(target.data(), target.size());
    }
    void on_response_impl(int status, string_view, int, error_code&) override { start_.status = status; }
    void on_field_impl(http::field, string_view, string_view, error_code&) override {}
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    // Reports the whole body as taken; the bytes themselves reach the sink from feed().
    std::size_t on_body_impl(string_view body, error_code&) override { return body.size(); }
    void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override { return body.size(); }
    void on_finish_impl(error_code&) override {}

    HttpFramer::Start& start_;
};

}  // namespace

// Hides which of the two parser types runs behind one small interface.
class HttpFramer::Parser {
public:
    virtual ~Parser() = default;
    virtual std::size_t put(std::string_view bytes, error_code& ec) = 0;
    virtual void putEof(error_code& ec) = 0;
    virtual bool headerDone() const = 0;
    virtual bool done() const = 0;
    virtual bool gotSome() const = 0;
    virtual void skipBody() = 0;
};

namespace {

template <bool isRequest>
class ParserOf : public HttpFramer::Parser {
public:
    explicit ParserOf(HttpFramer::Start& start) : parser_(start) {}
    std::size_t put(std::string_view bytes, error_code& ec) override
    {
        return parser_.put(boost::asio::const_buffer(bytes.data(), bytes.size()), ec);
    }
    void putEof(error_code& ec) override { parser_.put_eof(ec); }
    bool headerDone() const override { return parser_.is_header_done(); }
    bool done() const override { return parser_.is_done(); }
    bool gotSome() const override { return parser_.got_some(); }
    void skipBody() override { parser_.skip(true); }

private:
    FramingParser<isRequest> parser_;
};

}  // namespace

HttpFramer::HttpFramer(bool requests) : requests_(requests)
{
    restart();
}

// Defined here, where Parser is a complete type that can be deleted.
HttpFramer::~HttpFramer() = default;

void HttpFramer::restart()
{
    // Cleared in place, because each parser keeps a reference to this same object.
    start_ = {};
    if (requests_)
        parser_ = std::make_unique<ParserOf<true>>(start_);
    else
        parser_ = std::make_unique<ParserOf<false>>(start_);
}

void HttpFramer::passThrough(const Sink& sink)
{
    if (!pending_.empty()) sink(Piece{pending_, nullptr, false});
    pending_.clear();
}

void HttpFramer::feed(std::string_view bytes, const Sink& sink)
{
    if (broken_) {
        sink(Piece{bytes, nullptr, false});
        return;
    }
    pending_.append(bytes);
    std::size_t offset = 0;
    while (offset < pending_.size()) {
        // Skipping must be set before the parser sees a message's first byte, and it applies to
        // one message. It suits an answer to HEAD, whose header may announce a length though no
        // body follows.
        if (noBody_ && !parser_->gotSome()) {
            parser_->skipBody();
            noBody_ = false;
        }
        // Read before put(), so that the piece which completes the header can be told from later
        // ones.
        const bool hadHeader = parser_->headerDone();
        error_code ec;
        const std::size_t used = parser_->put(std::string_view(pending_).substr(offset), ec);
        if (ec && ec != http::error::need_more) {
            // Not HTTP as we know it: from here on the stream goes through unframed.
            broken_ = true;
            // The bytes before offset have already gone to the sink and would be sent twice.
            pending_.erase(0, offset);
            passThrough(sink);
            return;
        }
        // The parser needs more input. The tail stays in pending_ for the next call; without this
        // the loop would never end.
        if (used == 0) break;
        const bool opens = !hadHeader && parser_->headerDone();
        const bool ends = parser_->done();
        // The piece points into pending_ and start_, so the sink must copy what it wants to keep.
        // Two 27-byte GET requests fed together give two pieces, at offsets 0 and 27, each both
        // opening and ending a message.
        sink(Piece{std::string_view(pending_).substr(offset, used), opens ? &start_ : nullptr, ends});
        offset += used;
        // Only after the sink has run, as this clears the start line it was shown.
        if (ends) restart();
    }
    pending_.erase(0, offset);
}

void HttpFramer::end(const Sink& sink)
{
    // A header cut short is passed on as it is; with nothing pending, nothing is sent.
    if (broken_ || !parser_->headerDone()) {
        passThrough(sink);
        return;
    }
    error_code ec;
    // A response with neither a length nor chunks ends when the connection closes, so this
    // completes it and an empty last piece marks the end. A body shorter than its announced length
    // gives an error and no end mark.
    parser_->putEof(ec);
    if (!ec && parser_->done()) sink(Piece{std::string_view(), nullptr, true});
    restart();
}

}  // namespace velmora::link
