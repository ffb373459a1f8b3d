#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct Response {
    // An answer that is empty for now may be held open: the session waits up to `upTo` from the
    // request's arrival, runs the request again (Request::rerun) whenever `topic` is notified and
    // every ServerLimits::holdRecheck, and writes the first answer that is not held, or the last
    // one once the wait is over. A held answer is never written, so it carries no onSent.
    struct Hold {
        std::string topic;
        std::chrono::seconds upTo{0};
    };

    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::string allow;            // the Allow header of a 405 answer
    std::string wwwAuthenticate;  // the WWW-Authenticate header of a 401 answer
    // Called once the answer has been written to the socket (true) or could not be (false).
    std::function<void(bool written)> onSent;
    std::optional<Hold> hold;
    // Further headers as they are written (Location, Set-Cookie ...), for pages rather than the app's answers.
    std::vector<std::pair<std::string, std::string>> headers;

    static Response xml(std::string body)
    {
        return Response{200, "application/xml; charset=utf-8", std::move(body), {}, {}, {}};
    }
    static Response text(int status, std::string body)
    {
        return Response{status, "text/plain; charset=utf-8", std::move(body), {}, {}, {}};
    }
};

}  // namespace velmora
