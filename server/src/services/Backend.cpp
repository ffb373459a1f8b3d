/*
 * Builds the services from one shared context and registers their routes with a single router.
 * context_ is initialised before the services that take it, and the routes are added in the
 * constructor's body, when router_, the last member, exists too.
 */
#include "services/Backend.h"

namespace velmora {

Backend::Backend(ServiceContext context)
    : context_(std::move(context)), signIn_(context_), crewRecords_(context_), content_(context_),
      messenger_(context_), reload_(context_), subscriptions_(context_), images_(context_.settings.imagesDir)
{
    signIn_.addRoutes(router_);
    crewRecords_.addRoutes(router_);
    content_.addRoutes(router_);
    messenger_.addRoutes(router_);
    reload_.addRoutes(router_);
    subscriptions_.addRoutes(router_);
    images_.addRoutes(router_);
}

} // namespace velmora
