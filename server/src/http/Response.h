#pragma once

#include <functional>
#include <string>
#include <utility>

namespace velmora {

struct Response {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::string allow;            // the Allow header of a 405 answer
    std::string wwwAuthenticate;  // the WWW-Authenticate header of a 401 answer
    // Called once the answer has been written to the socket (true) or could not be (false).
    std::function<void(bool written)> onSent;

    static Response xml(std::string body)
    {
        return Response{200, "application/xml; charset=utf-8", std::move(body), {}, {}, {}};
    }
    static Response text(int status, std::string body)
    {
        return Response{status, "text/plain; charset=utf-8", std::move(body), {}, {}, {}};
    }
};

} // namespace velmora
