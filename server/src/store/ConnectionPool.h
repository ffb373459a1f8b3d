#pragma once

#include "store/SqlConnection.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora {

// A fixed set of connections shared by the server's threads; a caller waits for a free one.
class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;

    ConnectionPool(std::size_t size, const Opener& open);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqlConnection& operator*() const { return *connection_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<SqlConnection> connection_;
    };

    Lease acquire();

private:
    void giveBack(std::unique_ptr<SqlConnection> connection);

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
};

} // namespace velmora
