#pragma once

#include "services/ops/MetricsPage.h"
#include "services/ops/StoreHealth.h"

namespace velmora {

class Router;
class Store;

// /healthz and /metrics for the local monitoring agent. They go on the console's listener, which
// is loopback unless told otherwise, and need no staff session: neither shows a person's data.
class OperationsRoutes {
public:
    OperationsRoutes(Router& router, MetricsPage page, Store& store);
    OperationsRoutes(const OperationsRoutes&) = delete;
    OperationsRoutes& operator=(const OperationsRoutes&) = delete;

private:
    MetricsPage page_;
    StoreHealth health_;
};

}  // namespace velmora
