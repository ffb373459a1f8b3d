/*
 * Counts answers per route in slots laid out once by the constructor. A caller looks up a route's
 * slot, then passes it to record() with the status and time; write() later turns the totals into
 * two metric families. The layout stays fixed after construction, so record() needs no lock.
 */
#include "metrics/RequestMetrics.h"

#include <algorithm>

namespace velmora {

RequestMetrics::RequestMetrics(const std::vector<std::string>& routes)
{
    for (const auto& route : routes) {
        if (slots_.count(route)) continue;
        slots_.emplace(route, routes_.size());
        routes_.push_back(std::make_unique<Route>());
        routes_.back()->name = route;
    }
    // Appended last because otherSlot() is the last index: routes a, b, a give slots 0 and 1, with
    // "other" at 2.
    routes_.push_back(std::make_unique<Route>());
    routes_.back()->name = "other";
}

std::size_t RequestMetrics::slot(std::string_view route) const
{
    const auto it = slots_.find(route);
    return it == slots_.end() ? otherSlot() : it->second;
}

void RequestMetrics::record(std::size_t slot, int status, std::chrono::microseconds took)
{
    // A slot past the end is counted under "other" instead of reading outside the vector.
    Route& route = *routes_[std::min(slot, otherSlot())];
    const auto known = std::find(kStatuses.begin(), kStatuses.end(), status);
    // An unlisted status gives end(), whose index is kStatuses.size(): the extra counter kept for
    // the rest.
    route.statuses.add(static_cast<std::size_t>(known - kStatuses.begin()));
    route.latency.record(took);
}

void RequestMetrics::write(MetricsText& out) const
{
    // Gathered once up front, so both families cover the same routes even if another route gets
    // its first request meanwhile.
    std::vector<std::pair<const Route*, LatencyHistogram::Snapshot>> used;
    for (const auto& route : routes_) {
        auto snapshot = route->latency.snapshot();
        if (snapshot.count > 0) used.emplace_back(route.get(), snapshot);
    }
    out.family("velmora_http_requests_total", "counter", "Requests answered, by route and status.");
    for (const auto& [route, snapshot] : used) {
        for (std::size_t i = 0; i <= kStatuses.size(); ++i) {
            const std::uint64_t count = route->statuses.total(i);
            if (count == 0) continue;
            out.sample(
                "velmora_http_requests_total",
                {{"route", route->name}, {"code", i < kStatuses.size() ? std::to_string(kStatuses[i]) : "other"}},
                static_cast<double>(count));
        }
    }
    out.family("velmora_http_request_duration_seconds", "histogram",
               "From a request's last byte read to its answer's last byte written (held pulls included).");
    for (const auto& [route, snapshot] : used)
        out.histogram("velmora_http_request_duration_seconds", {{"route", route->name}}, snapshot);
}

}  // namespace velmora
