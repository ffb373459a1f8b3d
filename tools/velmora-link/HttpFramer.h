#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::link {

// Finds HTTP/1.1 message boundaries in one direction of a byte stream (Content-Length, chunked,
// read-until-close, keep-alive), so that a fault can hit exactly one request or answer. It never
// changes a byte: what goes in comes out, split into pieces that say where messages start and end.
// Bytes it cannot frame (a malformed message) come out as they are, with no message attached.
class HttpFramer {
public:
    struct Start {
        std::string method;  // requests
        std::string target;  // requests
        int status = 0;      // answers
    };
    struct Piece {
        std::string_view bytes;
        const Start* start = nullptr;  // set on the piece that opens a message (its whole header)
        bool ends = false;             // the last byte of the piece ends the message
    };
    using Sink = std::function<void(const Piece&)>;

    explicit HttpFramer(bool requests);
    ~HttpFramer();

    // An answer to HEAD has a header only: say so before that answer's bytes come.
    void nextAnswerHasNoBody(bool noBody) { noBody_ = noBody; }
    void feed(std::string_view bytes, const Sink& sink);
    // The stream ended: an answer that runs until the close ends here.
    void end(const Sink& sink);

    // The Beast parser of one direction behind a small interface (defined in the .cpp).
    class Parser;

private:
    void restart();
    void passThrough(const Sink& sink);

    bool requests_;
    bool noBody_ = false;
    bool broken_ = false;
    std::unique_ptr<Parser> parser_;
    std::string pending_;  // bytes the parser has not taken yet (an incomplete header or chunk line)
    Start start_;
};

}  // namespace velmora::link
