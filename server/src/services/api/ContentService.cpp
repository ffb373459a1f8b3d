/*
 * Answers the app's content requests with XML read from the store. Modules, the privacy policy,
 * the feeds and mercavo share one path: fetch the collection's spec, read its entries in the
 * spec's order and let Collections::answer write them. checkUpdates goes another way: it calls the
 * guard itself, so that one store call brings both the session and the counters, and it writes its
 * XML element by element.
 */
#include "services/api/ContentService.h"

#include "http/HttpError.h"
#include "http/Router.h"
#include "http/XmlWriter.h"
#include "services/access/SessionGuard.h"
#include "services/api/ServicePaths.h"
#include "services/rules/Collections.h"
#include "store/Store.h"

#include <array>
#include <charconv>

namespace velmora {

namespace {

struct FeedRoute {
    std::string_view path;
    std::string_view collection;
};

// A feed needs only a row here, as addRoutes registers them all with the same handler; its
// collection must be one that Collections::get knows.
constexpr std::array kFeeds = {
    FeedRoute{"api/greetings/getall", "greetings"},   FeedRoute{"api/news/getall", "news"},
    FeedRoute{"api/promotions/getall", "promotions"}, FeedRoute{"api/careers/getall", "careers"},
    FeedRoute{"api/links/getall", "links"},           FeedRoute{"API/help/getAll", "help"},
};

std::int64_t pageNumber(const Request& request)
{
    // requireDigits has vetted the text, so the from_chars result is not looked at.
    const std::string& text = request.params.requireDigits("page_number", 6);
    std::int64_t page = 0;
    std::from_chars(text.data(), text.data() + text.size(), page);
    return page;
}

}  // namespace

ContentService::ContentService(ServiceContext& context, SessionGuard& guard) : context_(context), guard_(guard) {}

void ContentService::addRoutes(Router& router)
{
    router.add("GET", ServicePaths::under(ServicePaths::kContent, "api/modules/getmodules"),
               [this](const Request& r) { return modules(r); });
    router.add("GET", ServicePaths::under(ServicePaths::kContent, "api/system/checkupdates"),
               [this](const Request& r) { return checkUpdates(r); });
    router.add("GET", ServicePaths::under(ServicePaths::kContent, "API/system/getPrivacyPolicy"),
               [this](const Request& r) { return privacyPolicy(r); });
    router.add("GET", ServicePaths::under(ServicePaths::kContent, "api/mercavo/getall"),
               [this](const Request& r) { return mercavo(r); });
    for (const auto& feedRoute : kFeeds) {
        // feedRoute is captured by value, so the handler keeps its own copy after the loop; the
        // views inside it point to string literals.
        router.add("GET", ServicePaths::under(ServicePaths::kContent, feedRoute.path),
                   [this, feedRoute](const Request& r) { return feed(feedRoute.collection, r); });
    }
}

Response ContentService::modules(const Request& request)
{
    // The checked value doubles as the owner key of the entries: "1" reads the crew's modules, "2"
    // the allottees'.
    const std::string& userType = request.params.require("is_crew");
    if (userType != "1" && userType != "2") throw HttpError(400, "is_crew must be 1 (crew) or 2 (allottee)");
    const auto& spec = Collections::get("modules");
    return Response::xml(Collections::answer(spec, context_.store.entries("modules", userType, spec.order, 0, 200)));
}

Response ContentService::checkUpdates(const Request& request)
{
    // Built once, on the first call. The path must stay the same as the one registered in
    // addRoutes, since the guard is handed this key to judge the request by.
    static const std::string route =
        Router::routeKey(ServicePaths::under(ServicePaths::kContent, "api/system/checkupdates"));
    std::optional<UpdateCounters> counters;
    // The session comes in the counters' statement; the counters count only once the guard has passed them.
    guard_.checkWithin(request, route, [&](const std::string& digest, std::int64_t usedSince) {
        // The id is read with value here, not require: a missing one must not raise its 400 before
        // the guard has judged the session.
        auto read =
            context_.store.sessionAndUpdateCounters(digest, usedSince, request.params.value("recipient_control_id"));
        // Without a session the guard gets an empty optional and counters stays unset.
        if (!read) return std::optional<Session>();
        counters = std::move(read->counters);
        return std::optional<Session>(std::move(read->session));
    });
    static_cast<void>(request.params.require("recipient_control_id"));  // a missing one is a 400, not a 404
    // Reached with a session but no counters, when the given id matches nobody.
    if (!counters) throw HttpError(404, "unknown control id");
    XmlWriter xml("Updates");
    xml.element("new_message_count", std::to_string(counters->waitingMessages))
        .element("app_version", context_.settings.appVersion)
        .element("privacy_policy_version", counters->privacyPolicyVersion)
        .element("latest_news", std::to_string(counters->news))
        .element("latest_promotion", std::to_string(counters->promotions))
        .element("careers_count", std::to_string(counters->careers));
    return Response::xml(xml.finish());
}

Response ContentService::privacyPolicy(const Request&)
{
    const auto& spec = Collections::get("privacy_policy");
    // Limit 1 takes just the first entry in the spec's order; the empty owner key is the one the
    // feeds use too.
    return Response::xml(Collections::answer(spec, context_.store.entries("privacy_policy", "", spec.order, 0, 1)));
}

Response ContentService::feed(std::string_view collection, const Request& request)
{
    const auto& spec = Collections::get(collection);
    const std::int64_t page = pageNumber(request);
    // Pages count from 0: page 0 skips nothing, page 3 skips 60 entries and gives the next 20.
    return Response::xml(Collections::answer(
        spec, context_.store.entries(std::string(collection), "", spec.order, page * kPageSize, kPageSize)));
}

Response ContentService::mercavo(const Request& request)
{
    const std::string& category = request.params.require("category");
    const auto& spec = Collections::get("mercavo");
    // The category stands where modules passes the user type. There is no paging: at most 200
    // entries are answered.
    return Response::xml(Collections::answer(spec, context_.store.entries("mercavo", category, spec.order, 0, 200)));
}

}  // namespace velmora
