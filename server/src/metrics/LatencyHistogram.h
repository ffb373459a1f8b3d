#pragma once

#include "metrics/ShardedCounters.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace velmora {

// How long things took, in fixed buckets from half a millisecond to ten seconds.
class LatencyHistogram {
public:
    static constexpr std::array<double, 14> kBounds{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                    0.1,    0.25,  0.5,    1,     2.5,  5,     10};

    struct Snapshot {
        std::array<std::uint64_t, kBounds.size() + 1> buckets{};  // not cumulative; the last is above every bound
        std::uint64_t count = 0;
        double sumSeconds = 0;
    };

    // Records the time from its making to its end, however the scope is left.
    class Scope {
    public:
        explicit Scope(LatencyHistogram& histogram) : histogram_(histogram) {}
        ~Scope()
        {
            histogram_.record(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_));
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LatencyHistogram& histogram_;
        std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    };

    void record(std::chrono::microseconds took);
    [[nodiscard]] Snapshot snapshot() const;

private:
    static constexpr std::size_t kSum = kBounds.size() + 1;
    ShardedCounters<kBounds.size() + 2> counters_;  // the buckets, then the sum in microseconds
};

}  // namespace velmora
