#include "store/ConnectionPool.h"

#include <algorithm>

namespace velmora {

namespace {

// Consecutive threads start at consecutive connections.
std::size_t threadNumber()
{
    static std::atomic<std::size_t> next{0};
    thread_local const std::size_t number = next++;
    return number;
}

}  // namespace

ConnectionPool::ConnectionPool(std::size_t size, const Opener& open, std::chrono::microseconds sweep)
{
    for (std::size_t i = 0; i < std::max<std::size_t>(size, 1); ++i) {
        slots_.push_back(std::make_unique<Slot>());
        slots_.back()->connection = open();
    }
    if (sweep.count() > 0) sweeper_ = std::thread([this, sweep] { sweepIdle(sweep); });
}

ConnectionPool::~ConnectionPool()
{
    {
        std::lock_guard lock(sweepMutex_);
        stopping_ = true;
    }
    sweepStop_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
}

void ConnectionPool::sweepIdle(std::chrono::microseconds every)
{
    std::unique_lock lock(sweepMutex_);
    while (!sweepStop_.wait_for(lock, every, [this] { return stopping_; })) {
        for (auto& slot : slots_) {
            if (!slot->busy.try_lock()) continue;
            slot->connection->idle();
            // A caller may have started waiting while the sweep held this connection.
            giveBack(*slot);
        }
    }
}

ConnectionPool::Lease::~Lease()
{
    pool_.giveBack(slot_);
}

ConnectionPool::Slot* ConnectionPool::tryAcquire()
{
    const std::size_t first = threadNumber();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = *slots_[(first + i) % slots_.size()];
        if (slot.busy.try_lock()) return &slot;
    }
    return nullptr;
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    if (Slot* slot = tryAcquire()) return Lease(*this, *slot);
    std::unique_lock lock(waitMutex_);
    ++waiting_;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    Slot* slot = nullptr;
    available_.wait(lock, [&] { return (slot = tryAcquire()) != nullptr; });
    --waiting_;
    return Lease(*this, *slot);
}

void ConnectionPool::giveBack(Slot& slot)
{
    slot.busy.unlock();
    // Pairs with the waiter's count before it looks for a free connection: either it sees
    // this one free or this sees it waiting.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (waiting_.load() > 0) {
        std::lock_guard lock(waitMutex_);
        available_.notify_all();
    }
}

}  // namespace velmora
