#pragma once

#include "platform/Services.h"

#include <deque>

namespace platform::testing {

// Keeps posted tasks until the test runs them. UI thread only.
class ManualUiQueue : public UiQueue {
public:
    void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }

    std::size_t pending() const { return tasks_.size(); }
    // Runs the tasks queued at the call, in order; tasks they post wait for the next call.
    std::size_t runPending();

private:
    std::deque<std::function<void()>> tasks_;
};

}  // namespace platform::testing
