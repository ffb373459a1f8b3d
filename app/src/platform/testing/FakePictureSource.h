#pragma once

#include "platform/Services.h"

#include <deque>

namespace platform::testing {

// Picks wait until the test answers them, oldest first, as a person choosing a picture would.
class FakePictureSource : public PictureSource {
public:
    void pick(std::function<void(std::optional<Image>)> done) override { waiting_.push_back(std::move(done)); }

    std::size_t waiting() const { return waiting_.size(); }
    // Answers the oldest pick (nullopt: the person cancelled). False when none waits.
    bool answer(std::optional<Image> picture);

private:
    std::deque<std::function<void(std::optional<Image>)>> waiting_;
};

}  // namespace platform::testing
