#pragma once

#include "metrics/LatencyHistogram.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The Prometheus text exposition format (version 0.0.4): each family's HELP and TYPE once, then
// its samples; label values and help texts escaped; histograms as cumulative buckets up to +Inf
// with _sum and _count.
class MetricsText {
public:
    using Labels = std::vector<std::pair<std::string_view, std::string>>;
    static constexpr std::string_view kContentType = "text/plain; version=0.0.4; charset=utf-8";

    void family(std::string_view name, std::string_view type, std::string_view help);
    void sample(std::string_view name, const Labels& labels, double value);
    void histogram(std::string_view name, const Labels& labels, const LatencyHistogram::Snapshot& snapshot);

    [[nodiscard]] const std::string& text() const { return text_; }

private:
    void line(std::string_view name, const Labels& labels, std::string_view value);

    std::string text_;
};

}  // namespace velmora
