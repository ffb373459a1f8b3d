#pragma once

#include "platform/Services.h"

#include <memory>

namespace platform {

// Posts tasks to the Qt event loop of the thread that created the queue (the UI thread).
// post() may be called from any thread; tasks still queued when the queue dies are dropped.
class QtUiQueue : public UiQueue {
public:
    QtUiQueue();
    ~QtUiQueue() override;
    QtUiQueue(const QtUiQueue&) = delete;
    QtUiQueue& operator=(const QtUiQueue&) = delete;

    void post(std::function<void()> task) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
