/*
 * Wires the services to one shared context and one router, with the session guard called for
 * requests. The members are built in header order, so the context, notifier, sessions and guard
 * exist before the services that take them.
 */
#include "services/api/Backend.h"

namespace velmora {

Backend::Backend(ServiceContext context)
    : context_(std::move(context)),
      sessions_(context_.store, context_.clock),
      guard_(context_.store, sessions_),
      signIn_(context_, sessions_),
      crewRecords_(context_),
      content_(context_, guard_),
      messenger_(context_, notifier_, guard_),
      reload_(context_),
      subscriptions_(context_),
      images_(context_.settings.imagesDir)
{
    signIn_.addRoutes(router_);
    crewRecords_.addRoutes(router_);
    content_.addRoutes(router_);
    messenger_.addRoutes(router_);
    reload_.addRoutes(router_);
    subscriptions_.addRoutes(router_);
    images_.addRoutes(router_);
    // Must follow the last addRoutes, as it passes the guard the route keys registered so far.
    guard_.requireRulesFor(router_.routeKeys());
    router_.setGuard([this](const Request& request, std::string_view route) { guard_.check(request, route); });
}

}  // namespace velmora
