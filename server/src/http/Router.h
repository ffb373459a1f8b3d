#pragma once

#include "http/Request.h"
#include "http/Response.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Maps method and path to a handler. Paths match without regard to letter case, as the app
// spells some with capitals. Refusals thrown by handlers become short plain answers.
class Router {
public:
    using Handler = std::function<Response(const Request&)>;
    // Runs before every handler with the key of the route it serves (the path or prefix in
    // lower case); refuses by throwing HttpError.
    using Guard = std::function<void(const Request&, std::string_view route)>;

    enum class Query { Plain, Secret };

    // A Secret query (credentials, codes, PINs) is never written to the access log.
    void add(std::string_view method, std::string_view path, Handler handler, Query query = Query::Plain);
    // Serves every path under `prefix` (for the pictures).
    void addPrefix(std::string_view prefix, Handler handler);
    void setGuard(Guard guard);
    // The key a path is served under: the path in lower case.
    [[nodiscard]] static std::string routeKey(std::string_view path);
    // The keys of every path and prefix served.
    [[nodiscard]] std::vector<std::string> routeKeys() const;
    // The key of the path or prefix that serves `path`; empty when none does.
    [[nodiscard]] std::string_view routeOf(std::string_view path) const;

    // The whole answer to one request, from its raw parts; never throws.
    [[nodiscard]] Response handle(std::string method, std::string_view target, std::string contentType,
                                  std::string authorization, std::string body, bool rerun = false,
                                  std::string cookie = {}) const;
    [[nodiscard]] bool hasSecretQuery(std::string_view path) const;

private:
    struct Route {
        std::map<std::string, Handler, std::less<>> byMethod;
        Query query = Query::Plain;
    };

    [[nodiscard]] Response dispatch(const Request& request) const;

    std::map<std::string, Route, std::less<>> routes_;
    std::map<std::string, Handler, std::less<>> prefixes_;
    Guard guard_;
};

}  // namespace velmora
