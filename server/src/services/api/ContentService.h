#pragma once

#include "http/Request.h"
#include "http/Response.h"
#include "services/ServiceContext.h"

#include <string_view>

namespace velmora {

class Router;
class SessionGuard;

// Modules, the update counters and the feeds of the content and messaging service.
class ContentService {
public:
    static constexpr std::int64_t kPageSize = 20;

    ContentService(ServiceContext& context, SessionGuard& guard);
    void addRoutes(Router& router);

    Response modules(const Request& request);
    Response checkUpdates(const Request& request);
    Response privacyPolicy(const Request& request);
    Response feed(std::string_view collection, const Request& request);
    Response mercavo(const Request& request);

private:
    ServiceContext& context_;
    SessionGuard& guard_;
};

}  // namespace velmora
