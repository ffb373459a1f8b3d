#include "store/ConnectionPool.h"

namespace velmora {

ConnectionPool::ConnectionPool(std::size_t size, const Opener& open)
{
    for (std::size_t i = 0; i < size; ++i)
        idle_.push_back(open());
}

ConnectionPool::Lease::Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection)
    : pool_(pool), connection_(std::move(connection))
{
}

ConnectionPool::Lease::~Lease()
{
    pool_.giveBack(std::move(connection_));
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty(); });
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
}

void ConnectionPool::giveBack(std::unique_ptr<SqlConnection> connection)
{
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    available_.notify_one();
}

} // namespace velmora
