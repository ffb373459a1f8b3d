/*
 * Declares the handlers behind the application and payment pages, with the one desk object they
 * share and the runner for their decisions.
 */
#pragma once

#include "console/ConsoleContext.h"
#include "console/DeskActions.h"
#include "services/agency/SubscriptionDesk.h"

namespace velmora {

// Applications for a subscription and their cash-out payments: read, then decide.
class SubscriptionPages {
public:
    explicit SubscriptionPages(ConsoleContext& context);
    void addRoutes();

private:
    Response list(const StaffRequest& request) const;
    Response application(const StaffRequest& request) const;
    Response picture(const StaffRequest& request) const;
    [[nodiscard]] std::string decisions(const StaffRequest& request, const Application& a) const;
    // The route keeps work and calls it on later requests, so it must not refer to anything
    // short-lived; the id and reason arrive with each call.
    void addAction(std::string_view path, std::string_view audit, bool confirm,
                   std::function<DeskChange(SubscriptionDesk&, std::int64_t id, const std::string& reason)> work);

    ConsoleContext& context_;
    SubscriptionDesk desk_;
    DeskActions actions_;
};

}  // namespace velmora
