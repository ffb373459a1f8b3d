/*
 * Stores outgoing texts in memory in the order sent, and finds codes in them by searching from the
 * newest back. One mutex covers both, as the sender and the test may be on different threads.
 */
#include "support/RecordingSms.h"

#include <regex>

namespace velmora::test {

void RecordingSms::send(const std::string& simNumber, const std::string& text)
{
    std::lock_guard lock(mutex_);
    sent_.emplace_back(simNumber, text);
}

std::size_t RecordingSms::count() const
{
    std::lock_guard lock(mutex_);
    return sent_.size();
}

std::string RecordingSms::lastCode(const std::string& simNumber) const
{
    std::lock_guard lock(mutex_);
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
        std::smatch match;
        // A text without a code is passed over for an older one. The word boundaries demand
        // exactly five digits: 12345 matches, 123456 does not.
        if (it->first == simNumber && std::regex_search(it->second, match, std::regex("\\b(\\d{5})\\b")))
            return match[1];
    }
    return {};
}

}  // namespace velmora::test
