#pragma once

#include "metrics/RequestMetrics.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class Clock;
class Store;

// What the metrics address shows: the public listener's requests, the store's statement times,
// live sessions, messages waiting, SMS sent and failed, and descriptors in use, in the
// Prometheus text format. The store's figures are read at each scrape.
class MetricsPage {
public:
    struct SmsCounts {
        std::uint64_t sent = 0, failed = 0;
    };

    // Without `sms` the page leaves the SMS figures out.
    MetricsPage(const RequestMetrics& requests, Store& store, const Clock& clock, std::function<SmsCounts()> sms = {});

    [[nodiscard]] std::string render() const;

private:
    void writeStore(MetricsText& out) const;
    static void writeSms(MetricsText& out, const SmsCounts& sms);
    static void writeProcess(MetricsText& out);

    const RequestMetrics& requests_;
    Store& store_;
    const Clock& clock_;
    std::function<SmsCounts()> sms_;
};

}  // namespace velmora
