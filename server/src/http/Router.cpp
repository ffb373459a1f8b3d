/*
 * Turns the raw parts of a request into a Request, finds its handler and gives back the answer.
 * The work runs from handle, which splits and decodes, to dispatch, which picks the route and runs
 * the guard and then the handler. Exceptions from any of these steps end in handle, where they
 * become status codes. Routes and prefixes are stored under lower-case keys, so each lookup must
 * first pass its path through routeKey.
 */
#include "http/Router.h"

#include "http/HttpError.h"
#include "http/ServerLog.h"
#include "store/Store.h"

#include <algorithm>
#include <cctype>

namespace velmora {

std::string Router::routeKey(std::string_view path)
{
    std::string out(path);
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes above 0x7F could otherwise be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

void Router::add(std::string_view method, std::string_view path, Handler handler, Query query)
{
    // Methods of one path share a Route. The query kind belongs to the path, so the last add for a
    // path sets it for all its methods.
    Route& route = routes_[routeKey(path)];
    route.byMethod[std::string(method)] = std::move(handler);
    route.query = query;
}

void Router::addPrefix(std::string_view prefix, Handler handler)
{
    prefixes_[routeKey(prefix)] = std::move(handler);
}

void Router::setGuard(Guard guard)
{
    guard_ = std::move(guard);
}

std::vector<std::string> Router::routeKeys() const
{
    std::vector<std::string> keys;
    for (const auto& [path, route] : routes_) keys.push_back(path);
    for (const auto& [prefix, handler] : prefixes_) keys.push_back(prefix);
    return keys;
}

// The view points at the key held in the map, not at the local copy, so it stays valid after the
// return. The search order matches that of dispatch: exact path first, then the prefixes in key
// order, where the first match wins.
std::string_view Router::routeOf(std::string_view path) const
{
    const std::string key = routeKey(path);
    if (const auto it = routes_.find(key); it != routes_.end()) return it->first;
    for (const auto& [prefix, handler] : prefixes_)
        if (key.starts_with(prefix)) return prefix;
    return {};
}

bool Router::hasSecretQuery(std::string_view path) const
{
    const auto it = routes_.find(routeKey(path));
    return it != routes_.end() && it->second.query == Query::Secret;
}

Response Router::dispatch(const Request& request) const
{
    const std::string path = routeKey(request.path);
    // A known path is settled here: with a method it lacks it is answered 405 and is not tried
    // against the prefixes.
    if (const auto it = routes_.find(path); it != routes_.end()) {
        const auto handler = it->second.byMethod.find(request.method);
        if (handler != it->second.byMethod.end()) {
            if (guard_) guard_(request, it->first);
            return handler->second(request);
        }
        Response refusal = Response::text(405, "method not allowed");
        // The map is sorted, so the header reads for example "GET, POST".
        for (const auto& [method, unused] : it->second.byMethod)
            refusal.allow += (refusal.allow.empty() ? "" : ", ") + method;
        return refusal;
    }
    for (const auto& [prefix, handler] : prefixes_) {
        if (path.starts_with(prefix)) {
            // Prefix handlers are stored without a method and serve GET alone.
            if (request.method != "GET")
                return Response{405, "text/plain; charset=utf-8", "method not allowed", "GET", {}, {}};
            if (guard_) guard_(request, prefix);
            return handler(request);
        }
    }
    return Response::text(404, "no such operation");
}

Response Router::handle(std::string method, std::string_view target, std::string contentType, std::string authorization,
                        std::string body, bool rerun, std::string cookie) const
{
    try {
        Request request;
        const auto mark = target.find('?');
        request.method = std::move(method);
        // For "/a?x=1" the path is "/a" and the query "x=1"; without "?" the whole target is the
        // path.
        request.path = std::string(target.substr(0, mark));
        request.query = mark == std::string_view::npos ? std::string() : std::string(target.substr(mark + 1));
        request.params = QueryParams::parse(request.query);
        request.contentType = std::move(contentType);
        request.authorization = std::move(authorization);
        request.cookie = std::move(cookie);
        request.body = std::move(body);
        request.rerun = rerun;
        return dispatch(request);
    } catch (const HttpError& refusal) {
        Response response = Response::text(refusal.status(), refusal.what());
        // Every 401 of this server asks for the sign-in token.
        if (refusal.status() == 401) response.wwwAuthenticate = "Bearer";
        return response;
    } catch (const StoreError& failure) {
        // The cause goes to the log, while the client gets a fixed text without details.
        ServerLog::error(std::string("store: ") + failure.what());
        return Response::text(503, "the store is not available; try again later");
    } catch (const std::exception& failure) {
        ServerLog::error(std::string("internal: ") + failure.what());
        return Response::text(500, "internal error");
    }
}

}  // namespace velmora
