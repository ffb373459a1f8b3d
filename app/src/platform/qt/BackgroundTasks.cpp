#include "platform/qt/BackgroundTasks.h"

#include "platform/qt/QtUiQueue.h"

#include <QThreadPool>

namespace platform {

struct BackgroundTasks::Impl {
    QtUiQueue ui;  // destroyed after the pool has finished
    QThreadPool pool;
};

BackgroundTasks::BackgroundTasks(int maxThreads) : impl_(std::make_unique<Impl>())
{
    impl_->pool.setMaxThreadCount(maxThreads);
}

BackgroundTasks::~BackgroundTasks()
{
    waitForWorkers();
}

void BackgroundTasks::waitForWorkers()
{
    impl_->pool.waitForDone();
}

void BackgroundTasks::run(std::function<std::function<void()>()> work)
{
    ++pending_;
    impl_->pool.start([this, work = std::move(work)] {
        auto continuation = work();
        // pending_ is touched on the UI thread only: the decrement travels with the result.
        impl_->ui.post([this, continuation = std::move(continuation)] {
            --pending_;
            if (continuation) continuation();
        });
    });
}

void BackgroundTasks::later(std::function<void()> task)
{
    ++pending_;
    impl_->ui.post([this, task = std::move(task)] {
        --pending_;
        task();
    });
}

}  // namespace platform
