#pragma once

#include "store/SqlConnection.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace velmora {

// Group commit: single writes that arrive while another is being written wait, and the next
// writer writes them all at once, so a burst of writes costs one commit instead of one each
// and the waiters are let go together. Each caller still returns only after its write has
// committed, so an answered write is as durable as before.
class WriteGroup {
public:
    struct Write {
        std::string_view sql;
        std::span<const SqlValue> params;
        SqlRows rows;
        std::exception_ptr failure;
        bool done = false;
    };
    // Writes a batch and fills in each one's rows or failure; never throws.
    using Writer = std::function<void(std::span<Write* const> batch)>;

    SqlRows submit(std::string_view sql, std::span<const SqlValue> params, const Writer& writer);

private:
    std::mutex mutex_;
    std::condition_variable written_;
    std::vector<Write*> waiting_;
    bool writing_ = false;
};

}  // namespace velmora
