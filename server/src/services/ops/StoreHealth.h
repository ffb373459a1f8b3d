#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora {

// Whether the store answers a trivial statement within a time limit. The probe runs on a thread
// of its own, so a store that hangs makes the check say so in time instead of hanging it too,
// and checks that come while a probe still hangs wait for it rather than pile up threads.
class StoreHealth {
public:
    static constexpr std::chrono::milliseconds kLimit{1000};

    explicit StoreHealth(std::function<void()> probe, std::chrono::milliseconds limit = kLimit);
    ~StoreHealth();
    StoreHealth(const StoreHealth&) = delete;
    StoreHealth& operator=(const StoreHealth&) = delete;

    // A probe begun after this call answered, without an error, within the limit.
    [[nodiscard]] bool healthy();

private:
    void work();

    std::function<void()> probe_;
    std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t asked_ = 0;
    std::uint64_t answered_ = 0;
    bool lastAnswerGood_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace velmora
