#pragma once

#include "services/gateways/SmsGateway.h"

#include <filesystem>
#include <mutex>
#include <string>

namespace velmora {

// The demo gateway: no SMS leaves the machine. Each text is appended to an outbox file, so a
// person signing in can read the code there; the log never shows it.
class OutboxSmsGateway : public SmsGateway {
public:
    explicit OutboxSmsGateway(std::filesystem::path outbox);
    void send(const std::string& simNumber, const std::string& text) override;

private:
    std::filesystem::path outbox_;
    std::mutex mutex_;
};

}  // namespace velmora
