#include "platform/qt/QtUiQueue.h"

#include <QMetaObject>
#include <QObject>

namespace platform {

// Queued calls whose context object is deleted are discarded by Qt, which is what drops the
// tasks of a destroyed queue.
struct QtUiQueue::Impl {
    QObject context;
};

QtUiQueue::QtUiQueue() : impl_(std::make_unique<Impl>()) {}

QtUiQueue::~QtUiQueue() = default;

void QtUiQueue::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(&impl_->context, std::move(task), Qt::QueuedConnection);
}

}  // namespace platform
