/*
 * Matches health checks to probes with two counters under mutex_: healthy takes the next asked_ as
 * its ticket, and work raises answered_ once a probe ends.
 */
#include "services/ops/StoreHealth.h"

namespace velmora {

StoreHealth::StoreHealth(std::function<void()> probe, std::chrono::milliseconds limit)
    : probe_(std::move(probe)), limit_(limit), thread_([this] { work(); })
{
}

StoreHealth::~StoreHealth()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool StoreHealth::healthy()
{
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = ++asked_;
    // The worker and other checks wait on the same condition, so notify_one could wake the wrong
    // one.
    changed_.notify_all();
    return changed_.wait_for(lock, limit_, [&] { return answered_ >= ticket; }) && lastAnswerGood_;
}

void StoreHealth::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || asked_ > answered_; });
        if (stopping_) return;
        // Read before the probe starts: if this is 3 and a fourth check comes meanwhile, answered_
        // becomes 3 and ticket 4 waits for another probe.
        const std::uint64_t covering = asked_;
        lock.unlock();
        bool good = true;
        try {
            probe_();
        } catch (...) {
            good = false;  // the reason is the store's to log; the check only says no
        }
        lock.lock();
        answered_ = covering;
        lastAnswerGood_ = good;
        changed_.notify_all();
    }
}

}  // namespace velmora
