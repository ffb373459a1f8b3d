#include "http/Router.h"

#include "http/HttpError.h"
#include "http/ServerLog.h"
#include "store/Store.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

void Router::add(std::string_view method, std::string_view path, Handler handler, Query query)
{
    Route& route = routes_[lower(path)];
    route.byMethod[std::string(method)] = std::move(handler);
    route.query = query;
}

void Router::addPrefix(std::string_view prefix, Handler handler)
{
    prefixes_[lower(prefix)] = std::move(handler);
}

bool Router::hasSecretQuery(std::string_view path) const
{
    const auto it = routes_.find(lower(path));
    return it != routes_.end() && it->second.query == Query::Secret;
}

Response Router::dispatch(const Request& request) const
{
    const std::string path = lower(request.path);
    if (const auto it = routes_.find(path); it != routes_.end()) {
        const auto handler = it->second.byMethod.find(request.method);
        if (handler != it->second.byMethod.end())
            return handler->second(request);
        Response refusal = Response::text(405, "method not allowed");
        for (const auto& [method, unused] : it->second.byMethod)
            refusal.allow += (refusal.allow.empty() ? "" : ", ") + method;
        return refusal;
    }
    for (const auto& [prefix, handler] : prefixes_) {
        if (path.starts_with(prefix)) {
            if (request.method != "GET")
                return Response{405, "text/plain; charset=utf-8", "method not allowed", "GET", {}};
            return handler(request);
        }
    }
    return Response::text(404, "no such operation");
}

Response Router::handle(std::string method, std::string_view target, std::string contentType,
                        std::string body) const
{
    try {
        Request request;
        const auto mark = target.find('?');
        request.method = std::move(method);
        request.path = std::string(target.substr(0, mark));
        request.query = mark == std::string_view::npos ? std::string() : std::string(target.substr(mark + 1));
        request.params = QueryParams::parse(request.query);
        request.contentType = std::move(contentType);
        request.body = std::move(body);
        return dispatch(request);
    } catch (const HttpError& refusal) {
        return Response::text(refusal.status(), refusal.what());
    } catch (const StoreError& failure) {
        ServerLog::error(std::string("store: ") + failure.what());
        return Response::text(503, "the store is not available; try again later");
    } catch (const std::exception& failure) {
        ServerLog::error(std::string("internal: ") + failure.what());
        return Response::text(500, "internal error");
    }
}

} // namespace velmora
