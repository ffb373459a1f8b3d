#pragma once

#include "store/SqlConnection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

// A fixed set of connections shared by the server's threads; a caller waits for a free one.
// Each thread first tries a connection of its own choosing, so the server's threads, fewer
// than the connections, each keep to one and never queue on a shared lock to find it.
// With an idle sweep, a thread of the pool tells each free connection every `sweep` that it
// is idle (SqlConnection::idle).
class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;

    ConnectionPool(std::size_t size, const Opener& open,
                   std::chrono::microseconds sweep = std::chrono::microseconds::zero());
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    struct Slot {
        std::mutex busy;
        std::unique_ptr<SqlConnection> connection;
    };

    class Lease {
    public:
        Lease(ConnectionPool& pool, Slot& slot) : pool_(pool), slot_(slot) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqlConnection& operator*() const { return *slot_.connection; }

    private:
        ConnectionPool& pool_;
        Slot& slot_;
    };

    Lease acquire();

private:
    Slot* tryAcquire();
    void giveBack(Slot& slot);
    void sweepIdle(std::chrono::microseconds every);

    std::vector<std::unique_ptr<Slot>> slots_;
    // Only callers that found every connection taken wait here.
    std::mutex waitMutex_;
    std::condition_variable available_;
    std::atomic<int> waiting_{0};

    std::mutex sweepMutex_;
    std::condition_variable sweepStop_;
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace velmora
