/*
 * Runs posted tasks one batch at a time.
 */
#include "platform/testing/ManualUiQueue.h"

namespace platform::testing {

std::size_t ManualUiQueue::runPending()
{
    std::deque<std::function<void()>> batch;
    // Swapping empties tasks_ first, so a running task can post without changing the deque being
    // walked.
    batch.swap(tasks_);
    for (auto& task : batch)
        if (task) task();
    return batch.size();
}

}  // namespace platform::testing
