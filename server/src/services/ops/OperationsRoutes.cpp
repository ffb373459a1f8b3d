/*
 * Registers the two monitoring routes and marks their answers no-store, so a cache cannot repeat
 * an old health verdict or old figures.
 */
#include "services/ops/OperationsRoutes.h"

#include "http/Router.h"
#include "store/Store.h"

namespace velmora {

namespace {

Response uncached(int status, std::string_view type, std::string body)
{
    Response response{status, std::string(type), std::move(body), {}, {}, {}};
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

}  // namespace

// The handlers capture this and the probe captures the store by reference, so both must outlive
// any use of the routes.
OperationsRoutes::OperationsRoutes(Router& router, MetricsPage page, Store& store)
    : page_(std::move(page)), health_([&store] { store.ping(); })
{
    router.add("GET", "/healthz", [this](const Request&) {
        // This can hold the request for StoreHealth's limit, 1000 ms by default.
        return health_.healthy() ? uncached(200, "text/plain; charset=utf-8", "ok\n")
                                 : uncached(503, "text/plain; charset=utf-8", "the store is not answering\n");
    });
    router.add("GET", "/metrics",
               [this](const Request&) { return uncached(200, MetricsText::kContentType, page_.render()); });
}

}  // namespace velmora
