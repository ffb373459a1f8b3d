#pragma once

#include "metrics/LatencyHistogram.h"
#include "metrics/MetricsText.h"
#include "metrics/ShardedCounters.h"

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Requests by route and status, and their times, for one listener. Routes are the router's
// keys, fixed at start; anything else counts as "other", so a client cannot grow the series.
class RequestMetrics {
public:
    explicit RequestMetrics(const std::vector<std::string>& routes);

    // The slot of a route key; the slot of "other" for a key not served.
    [[nodiscard]] std::size_t slot(std::string_view route) const;
    [[nodiscard]] std::size_t otherSlot() const { return routes_.size() - 1; }
    void record(std::size_t slot, int status, std::chrono::microseconds took);
    // The routes that have had requests; a family's HELP and TYPE come once, before its samples.
    void write(MetricsText& out) const;

private:
    // The statuses this server answers with; any other is counted as "other".
    static constexpr std::array<int, 22> kStatuses{200, 204, 206, 301, 302, 304, 400, 401, 403, 404, 405,
                                                   408, 409, 411, 413, 415, 416, 429, 431, 500, 503, 504};
    struct Route {
        std::string name;
        ShardedCounters<kStatuses.size() + 1> statuses;
        LatencyHistogram latency;
    };

    std::vector<std::unique_ptr<Route>> routes_;
    std::map<std::string, std::size_t, std::less<>> slots_;
};

}  // namespace velmora
