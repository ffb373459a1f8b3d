/*
 * Writes each SMS text to the log and, when an outbox path is set, appends it to that file with
 * the time.
 */
#include "services/OutboxSmsGateway.h"

#include "http/ServerLog.h"
#include "services/TimeText.h"
#include "security/Clock.h"

#include <fstream>

namespace velmora {

OutboxSmsGateway::OutboxSmsGateway(std::filesystem::path outbox) : outbox_(std::move(outbox)) {}

void OutboxSmsGateway::send(const std::string& simNumber, const std::string& text)
{
    ServerLog::info("sms to " + simNumber + ": " + text);
    if (outbox_.empty())
        return;
    const std::string line = TimeText::dateTime(SystemClock().now()) + " to " + simNumber + ": " + text + "\n";
    // Held while the file is opened and written, so that messages sent at once from several
    // threads do not mix.
    std::lock_guard lock(mutex_);
    std::ofstream out(outbox_, std::ios::app);
    out << line;
    if (!out)
        ServerLog::error("cannot append to the SMS outbox " + outbox_.string());
}

} // namespace velmora
