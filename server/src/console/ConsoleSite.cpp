/*
 * Builds the console as one object graph: the accounts, sessions and audit log share one store and
 * clock, a single context gathers them with the routes, and the pages are constructed from that
 * context and then add their routes to the one router.
 */
#include "console/ConsoleSite.h"

#include "console/ConsoleStyle.h"

namespace velmora {

// Members are built in the order the header declares them, not the order written here, so router_,
// sessions_ and audit_ must stay declared above routes_, context_ and the pages.
ConsoleSite::ConsoleSite(ServiceContext context, ConsoleSettings settings)
    : services_(context),
      accounts_(services_.store, services_.hasher, services_.clock),
      sessions_(services_.store, services_.clock),
      audit_(services_.store, services_.clock),
      routes_(router_, sessions_, settings),
      context_{services_, accounts_, sessions_, audit_, routes_},
      signIn_(context_),
      dashboard_(context_),
      people_(context_),
      subscriptions_(context_),
      records_(context_),
      content_(context_),
      messages_(context_),
      outbox_(context_, settings.smsOutbox),
      auditPage_(context_),
      staff_(context_)
{
    routes_.open("GET", "/console.css", [](const Request&) {
        return Response{200, "text/css; charset=utf-8", std::string(ConsoleStyle::sheet()), {}, {}, {}};
    });
    signIn_.addRoutes();
    dashboard_.addRoutes();
    people_.addRoutes();
    subscriptions_.addRoutes();
    records_.addRoutes();
    content_.addRoutes();
    messages_.addRoutes();
    outbox_.addRoutes();
    auditPage_.addRoutes();
    staff_.addRoutes();
}

}  // namespace velmora
