#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmora {

// N counters kept once per shard; each thread adds to the shard it was given, so counting on the
// hot path is a relaxed atomic add on a cache line no other thread writes, and takes no lock.
// Reading adds the shards up; a reader may see one add and not another made at the same time.
template <std::size_t N>
class ShardedCounters {
public:
    static constexpr std::size_t kShards = 16;

    void add(std::size_t counter, std::uint64_t amount = 1)
    {
        shards_[shardOfThisThread()].counters[counter].fetch_add(amount, std::memory_order_relaxed);
    }
    [[nodiscard]] std::uint64_t total(std::size_t counter) const
    {
        std::uint64_t sum = 0;
        for (const auto& shard : shards_) sum += shard.counters[counter].load(std::memory_order_relaxed);
        return sum;
    }

private:
    struct alignas(64) Shard {
        std::array<std::atomic<std::uint64_t>, N> counters{};
    };

    static std::size_t shardOfThisThread()
    {
        static std::atomic<std::size_t> next{0};
        thread_local const std::size_t shard = next.fetch_add(1, std::memory_order_relaxed) % kShards;
        return shard;
    }

    std::array<Shard, kShards> shards_{};
};

}  // namespace velmora
