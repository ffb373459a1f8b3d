#pragma once

#include <functional>
#include <memory>

namespace platform {

// Runs work on worker threads and hands each result back to the UI thread.
// `work` runs on a worker and returns the continuation that then runs on the UI thread (the
// thread that created this object). The destructor waits for running work and drops the
// continuations not yet delivered, so nothing runs after the owner is gone.
class BackgroundTasks {
public:
    explicit BackgroundTasks(int maxThreads);
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    void run(std::function<std::function<void()>()> work);
    // Runs `task` on the UI thread later, never inside this call.
    void later(std::function<void()> task);
    int pending() const { return pending_; }  // started and not yet delivered
    // Blocks until no work runs; the results stay queued for the UI thread.
    void waitForWorkers();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int pending_ = 0;
};

}  // namespace platform
