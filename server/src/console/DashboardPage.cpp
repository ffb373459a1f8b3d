/*
 * Renders the counts of people, live sessions and waiting work as cards that link to the pages
 * concerned. The figures are read from the store anew on each request, with the service clock
 * deciding which sessions still count as live.
 */
#include "console/DashboardPage.h"

#include "security/Clock.h"
#include "services/access/Sessions.h"
#include "services/api/SubscriptionService.h"

namespace velmora {

namespace {

// A count and what it counts, linking to the page where the staff act on it.
std::string card(std::string_view label, std::int64_t count, std::string_view href = {})
{
    // The label and address go into the HTML unescaped, so callers must pass fixed text, never
    // stored values.
    const std::string inner = "<span class=\"count\">" + std::to_string(count) + "</span> <span class=\"label\">" +
                              std::string(label) + "</span>";
    // Without an address the card is plain text instead of a link.
    if (href.empty()) return "<li class=\"card\">" + inner + "</li>";
    return "<li class=\"card\"><a href=\"" + std::string(href) + "\">" + inner + "</a></li>";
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
    // The session count gets a cutoff, the current time less the session lifetime: with a lifetime
    // of 3600 seconds and a clock at 10000, the cutoff is 6400. The status names come from
    // SubscriptionService, so the counts follow its constants.
    const std::string cards =
        "<ul class=\"cards\" aria-label=\"Counts\">" + card("people", store.countUsers(), "/people") +
        card("live app sessions", store.countSessions(now - Sessions::kLifetimeSeconds), "/people") +
        card("messages waiting for delivery", store.countAllWaitingMessages(), "/messages") +
        card("applications waiting for approval",
             store.countSubscriptionsWithStatus(std::string(SubscriptionService::kPendingApproval)), "/subscriptions") +
        card("payments waiting for review",
             store.countSubscriptionsWithStatus(std::string(SubscriptionService::kPaymentUnderReview)),
             "/subscriptions") +
        "</ul>";
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Dashboard", "/"), cards));
}

}  // namespace velmora
