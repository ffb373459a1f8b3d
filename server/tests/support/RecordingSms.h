#pragma once

#include "services/gateways/SmsGateway.h"

#include <mutex>
#include <string>
#include <vector>

namespace velmora::test {

// Keeps every text sent, so a test can read the code as the phone would.
class RecordingSms : public SmsGateway {
public:
    void send(const std::string& simNumber, const std::string& text) override;
    [[nodiscard]] std::size_t count() const;
    // The five-digit code of the last text to that number; empty when none was sent.
    [[nodiscard]] std::string lastCode(const std::string& simNumber) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> sent_;
};

}  // namespace velmora::test
