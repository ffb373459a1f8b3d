#include "services/gateways/OutboxSmsGateway.h"

#include "http/ServerLog.h"
#include "security/Clock.h"
#include "services/rules/TimeText.h"

#include <fstream>

namespace velmora {

OutboxSmsGateway::OutboxSmsGateway(std::filesystem::path outbox) : outbox_(std::move(outbox)) {}

void OutboxSmsGateway::send(const std::string& simNumber, const std::string& text)
{
    // Neither the number nor the code goes to the log: the outbox is the one place they are written.
    if (outbox_.empty()) {
        countFailed();
        ServerLog::error("an SMS was not sent: no SMS gateway is configured");
        return;
    }
    const std::string line = TimeText::dateTime(SystemClock().now()) + " to " + simNumber + ": " + text + "\n";
    std::lock_guard lock(mutex_);
    std::ofstream out(outbox_, std::ios::app);
    out << line;
    out.flush();
    if (!out) {
        countFailed();
        ServerLog::error("cannot append to the SMS outbox " + outbox_.string());
        return;
    }
    countSent();
}

}  // namespace velmora
