#pragma once

#include "http/Request.h"
#include "http/Response.h"
#include "services/ServiceContext.h"

namespace velmora {

class Router;

// The mobile-reload service: buys prepaid load and answers with a text the app shows as is.
class ReloadService {
public:
    explicit ReloadService(ServiceContext& context);
    void addRoutes(Router& router);

    Response verifyLoadRequest(const Request& request);

private:
    ServiceContext& context_;
};

}  // namespace velmora
