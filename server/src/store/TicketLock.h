#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace velmora {

// A mutex that hands itself out in the order it was asked for. A plain mutex lets the thread
// that just released it take it straight back, so under a steady stream of writes one server
// thread (and every connection it serves) could wait for a second and more.
class TicketLock {
public:
    void lock()
    {
        std::unique_lock guard(mutex_);
        const std::uint64_t ticket = next_++;
        turn_.wait(guard, [&] { return serving_ == ticket; });
    }

    void unlock()
    {
        {
            std::lock_guard guard(mutex_);
            ++serving_;
        }
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ = 0;
    std::uint64_t serving_ = 0;
};

}  // namespace velmora
