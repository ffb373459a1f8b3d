/*
 * Hands a picture to the pick that has waited longest.
 */
#include "platform/testing/FakePictureSource.h"

namespace platform::testing {

bool FakePictureSource::answer(std::optional<Image> picture)
{
    if (waiting_.empty()) return false;
    // Taken off the queue before it runs, so a callback may call pick() again.
    auto done = std::move(waiting_.front());
    waiting_.pop_front();
    if (done) done(std::move(picture));
    return true;
}

}  // namespace platform::testing
