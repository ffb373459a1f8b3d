#include "console/DashboardPage.h"

#include "security/Clock.h"
#include "services/access/Sessions.h"
#include "services/api/SubscriptionService.h"

namespace velmora {

namespace {

std::string card(std::string_view label, std::int64_t count)
{
    return "<li class=\"card\"><span class=\"count\">" + std::to_string(count) + "</span> <span class=\"label\">" +
           std::string(label) + "</span></li>";
}

}  // namespace

DashboardPage::DashboardPage(ConsoleContext& context) : context_(context) {}

void DashboardPage::addRoutes()
{
    context_.routes.page("/", StaffRole::Viewer, [this](const StaffRequest& request) { return show(request); });
}

Response DashboardPage::show(const StaffRequest& request) const
{
    Store& store = context_.services.store;
    const std::int64_t now = context_.services.clock.now();
    const std::string cards =
        "<ul class=\"cards\" aria-label=\"Counts\">" + card("people", store.countUsers()) +
        card("live app sessions", store.countSessions(now - Sessions::kLifetimeSeconds)) +
        card("messages waiting for delivery", store.countAllWaitingMessages()) +
        card("applications waiting for approval",
             store.countSubscriptionsWithStatus(std::string(SubscriptionService::kPendingApproval))) +
        card("payments waiting for review",
             store.countSubscriptionsWithStatus(std::string(SubscriptionService::kPaymentUnderReview))) +
        "</ul>";
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Dashboard", "/"), cards));
}

}  // namespace velmora
