#include "store/WriteGroup.h"

namespace velmora {

SqlRows WriteGroup::submit(std::string_view sql, std::span<const SqlValue> params, const Writer& writer)
{
    Write mine{sql, params, {}, nullptr, false};
    std::unique_lock guard(mutex_);
    waiting_.push_back(&mine);
    while (!mine.done) {
        if (writing_) {
            written_.wait(guard);
            continue;
        }
        // No one is writing: this caller writes everything that waits, its own write among it.
        writing_ = true;
        std::vector<Write*> batch;
        batch.swap(waiting_);
        guard.unlock();
        writer(batch);
        guard.lock();
        for (Write* write : batch) write->done = true;
        writing_ = false;
        written_.notify_all();
    }
    if (mine.failure) std::rethrow_exception(mine.failure);
    return std::move(mine.rows);
}

}  // namespace velmora
