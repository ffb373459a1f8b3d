#pragma once

#include "platform/Services.h"

#include <vector>

namespace platform::testing {

// Opens nothing: it records what it was asked to open, under the real browser's rule
// (http and https only).
class RecordingBrowser : public Browser {
public:
    bool open(const std::string& url) override;

    const std::vector<std::string>& opened() const { return opened_; }
    const std::vector<std::string>& refused() const { return refused_; }

private:
    std::vector<std::string> opened_;
    std::vector<std::string> refused_;
};

}  // namespace platform::testing
