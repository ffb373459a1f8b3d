/*
 * Sorts each time into a bucket and adds it to a running sum, both held in one set of sharded
 * counters that snapshot() later totals.
 */
#include "metrics/LatencyHistogram.h"

#include <algorithm>

namespace velmora {

void LatencyHistogram::record(std::chrono::microseconds took)
{
    const double seconds = static_cast<double>(took.count()) / 1e6;
    // A time equal to a bound falls in that bound's bucket: 0.001 s gives index 1, while 12 s
    // gives 14, past every bound.
    const auto bucket = std::lower_bound(kBounds.begin(), kBounds.end(), seconds) - kBounds.begin();
    counters_.add(static_cast<std::size_t>(bucket));
    counters_.add(kSum, static_cast<std::uint64_t>(std::max<std::int64_t>(0, took.count())));
}

LatencyHistogram::Snapshot LatencyHistogram::snapshot() const
{
    Snapshot out;
    for (std::size_t i = 0; i < out.buckets.size(); ++i) {
        out.buckets[i] = counters_.total(i);
        out.count += out.buckets[i];
    }
    out.sumSeconds = static_cast<double>(counters_.total(kSum)) / 1e6;
    return out;
}

}  // namespace velmora
